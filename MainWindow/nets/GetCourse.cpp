/*
 * Fetches the course categories and shows them in a tree widget. call_back() passes the parsed
 * reply to take_reply(), which flattens the nested nodes into items through build_tree() and hands
 * over the whole list at once.
 */
#include "GetCourse.h"

#include "GetStudentList.h"
#include "INet.h"
#include "ItemReader.h"
#include "JsonFields.h"
#include "TreeWidget.h"

#include <QDebug>

GetCourse::GetCourse(int id, TreeWidget* tree)
    : NetObject(id)
    , tree(tree)
{
}

void GetCourse::start()
{
    start_call([](share::INet& net, std::string& out) { return net.GetCourse(out); });
    release();
}

std::string GetCourse::request_json() const
{
    return {};
}

// Depth first, a folder before its children, so the flat list keeps the tree's order. The level
// grows by one per step down, even below a node without "myself": root 0, child 1, grandchild 2.
void GetCourse::build_tree(const Json::Value& node, int level)
{
    const Json::Value& myself = JsonFields::member(node, "myself");
    if (myself.isObject())
        items.append(ItemReader::folder(myself, level, ItemReader::FilePath));
    const Json::Value& children = JsonFields::member(node, "children");
    if (children.isArray()) {
        for (const Json::Value& child : children)
            build_tree(child, level + 1);
    }
}

void GetCourse::call_back(const QString& reply, const QString& error)
{
    qDebug() << "category tree reply:" << reply.size() << "characters";
    show_error(read_reply(reply, error, Errmsg::Ignored, [this](const Json::Value& root) { return take_reply(root); }));
}

QString GetCourse::take_reply(const Json::Value& root)
{
    const Json::Value& categories = JsonFields::member(root, "course_tree");
    if (!categories.isArray())
        return GetStudentList::missing_tree();
    for (const Json::Value& node : categories)
        build_tree(node, 0);
    tree->set_items(items, QString());
    emit sg_finished(id);
    return {};
}
