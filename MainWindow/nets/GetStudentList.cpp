#include "GetStudentList.h"

#include "INet.h"
#include "ItemReader.h"
#include "JsonFields.h"
#include "StudentData.h"

#include <QDebug>

void GetStudentList::start(StudentData* data, bool update)
{
    this->data = data;
    this->update = update;
    start_call([request = request_json(), token = data->token.toStdString()](share::INet& net, std::string& out) {
        return net.GetStudentList(request, out, token);
    });
}

std::string GetStudentList::request_json() const
{
    Json::Value request(Json::objectValue);
    request["account_id"] = data->account_id;
    request["id"] = data->id;
    return JsonFields::styled(request);
}

void GetStudentList::build_tree(const Json::Value& children, int level, StudentData* data)
{
    if (!children.isArray())
        return;
    const int extra = ItemReader::FilePath | ItemReader::Remarks;
    for (const Json::Value& node : children) {
        const Json::Value& myself = JsonFields::member(node, "myself");
        if (myself.isObject())
            data->add_item(ItemReader::folder(myself, level, extra));
        const Json::Value& files = JsonFields::member(node, "files");
        if (files.isArray()) {
            for (const Json::Value& file : files) {
                if (file.isObject())
                    data->add_item(ItemReader::file(file, level + 1, ItemReader::FilePath));
            }
        }
        build_tree(JsonFields::member(node, "children"), level + 1, data);
    }
}

void GetStudentList::call_back(const QString& reply, const QString& error)
{
    qDebug() << "library reply:" << reply;
    show_error(error.isEmpty() ? take_reply(reply) : error);
}

QString GetStudentList::take_reply(const QString& reply)
{
    const std::optional<Json::Value> root = JsonFields::parse_object(reply);
    if (!root)
        return reply;
    const Json::Value& tree = JsonFields::member(*root, "files_tree");
    if (tree.isNull())
        return tr("tree field is missing ..");
    const Json::Value& children = JsonFields::member(tree, "children");
    if (children.isNull())
        return tr("tree children field is missing ..");
    build_tree(children, 0, data);
    data->okay(update);
    emit sg_finished(id);
    return {};
}
