#pragma once

#include "NetObject.h"

#include <QList>

#include <json/value.h>

namespace tree {
struct ItemData;
}

// Fetches the content of one course: its folders and lessons, and its pictures into the
// course node's `pictures`.
class GetCourseList final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    // `course` is the course's node (not null); the request names the account that owns it.
    void start(const QString& course_uuid, tree::ItemData* course, const QString& token);
    std::string request_json() const;
    void build_tree(const Json::Value& node, int level, const QString& course_uuid);

    QList<tree::ItemData*> items;
    QString course_uuid;
    tree::ItemData* course = nullptr;
    QString token;

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    QString take_reply(const Json::Value& root);
};
