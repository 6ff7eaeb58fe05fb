#pragma once

#include "LibraryIndex.h"
#include "NetObject.h"

#include <json/value.h>

#include <QList>

#include <memory>

class StudentData;

// Fetches an account's library and turns its tree into the account's flat list of items. The
// reply is read and its items and their index are built on the worker thread; the GUI thread
// only hands them to the account. Nobody reads the request after its answer: it releases itself
// when it starts.
class GetStudentList final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    // `update` goes unchanged to the account's sg_okay.
    void start(StudentData* data, bool update);
    std::string request_json() const;
    // Each node's folder, then its files, then its sub-nodes, depth first; pictures are cached
    // in the folder `pictures`.
    static void build_tree(const Json::Value& children, int level, const QString& pictures,
                           QList<tree::ItemData*>& items);
    // The error for a reply that lacks its tree, said the same way by every request for a tree.
    static QString missing_tree();

    bool update = false;
    StudentData* data = nullptr;

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    // What the worker made of the reply: the library, or the text to show in its place.
    struct Library
    {
        bool built = false;
        qsizetype reply_length = 0;
        QString error;
        QList<tree::ItemData*> items;
        LibraryIndex index;
    };

    static Library read_library(const std::string& reply, const QString& pictures);
    QString adopt_library();

    std::shared_ptr<Library> m_library;
};
