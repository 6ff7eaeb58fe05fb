#pragma once

#include "NetObject.h"

#include <json/value.h>

class StudentData;

// Fetches an account's library and turns its tree into the account's flat list of items.
class GetStudentList final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    // `update` goes unchanged to the account's sg_okay.
    void start(StudentData* data, bool update);
    std::string request_json() const;
    // Each node's folder, then its files, then its sub-nodes, depth first.
    static void build_tree(const Json::Value& children, int level, StudentData* data);

    bool update = false;
    StudentData* data = nullptr;

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    QString take_reply(const QString& reply);
};
