#include "GetCourseList.h"

#include "GetStudentList.h"
#include "INet.h"
#include "ItemData.h"
#include "ItemReader.h"
#include "JsonFields.h"

void GetCourseList::start(const QString& course_uuid, tree::ItemData* course, const QString& token)
{
    this->course_uuid = course_uuid;
    this->course = course;
    this->token = token;
    start_call([request = request_json(), token = token.toStdString()](share::INet& net, std::string& out) {
        return net.GetCourseList(request, out, token);
    });
}

std::string GetCourseList::request_json() const
{
    Json::Value request(Json::objectValue);
    request["account_id"] = course->account_id;
    request["course_uuid"] = course_uuid.toStdString();
    return JsonFields::styled(request);
}

void GetCourseList::build_tree(const Json::Value& node, int level, const QString& course_uuid)
{
    const Json::Value& myself = JsonFields::member(node, "myself");
    if (myself.isObject() && JsonFields::text(myself, "uuid") != course_uuid)
        items.append(ItemReader::folder(myself, level, ItemReader::NoExtra));
    const Json::Value& files = JsonFields::member(node, "files");
    if (files.isArray()) {
        for (const Json::Value& element : files) {
            if (!element.isObject())
                continue;
            tree::ItemData* file = ItemReader::file(element, level + 1, ItemReader::NoExtra);
            (file->is_picture() ? course->pictures : items).append(file);
        }
    }
    const Json::Value& children = JsonFields::member(node, "children");
    if (children.isArray()) {
        for (const Json::Value& child : children)
            build_tree(child, level + 1, course_uuid);
    }
}

void GetCourseList::call_back(const QString& reply, const QString& error)
{
    show_error(read_reply(reply, error, Errmsg::Ignored, [this](const Json::Value& root) { return take_reply(root); }));
}

// A reply without the course's tree, or for another node, changes nothing, the course's
// pictures included.
QString GetCourseList::take_reply(const Json::Value& root)
{
    const Json::Value& tree = JsonFields::member(root, "files_tree");
    if (!tree.isObject())
        return GetStudentList::missing_tree();
    const Json::Value& myself = JsonFields::member(tree, "myself");
    if (!myself.isNull() && JsonFields::text(myself, "uuid") != course_uuid)
        return QObject::tr("查询接口返回节点不对应！");
    course->pictures.clear();
    if (!myself.isNull())
        build_tree(tree, -1, course_uuid);
    emit sg_finished(id);
    return {};
}
