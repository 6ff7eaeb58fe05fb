#pragma once

#include "NetObject.h"

#include <QList>

#include <json/value.h>

class TreeWidget;

namespace tree {
struct ItemData;
}

// Fetches the platform's public category tree into a category tree widget. Its answer goes to
// the tree: it releases itself when it starts.
class GetCourse final : public NetObject
{
    Q_OBJECT

public:
    GetCourse(int id, TreeWidget* tree);

    void start();
    // The request carries no JSON.
    std::string request_json() const;
    void build_tree(const Json::Value& node, int level);

    QList<tree::ItemData*> items;
    TreeWidget* const tree;

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    QString take_reply(const Json::Value& root);
};
