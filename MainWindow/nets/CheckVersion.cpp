/*
 * Sends the program's name and version to the platform and signals the answer. start() hands the
 * request to start_call(); call_back() takes the reply, and take_reply() returns an error text or,
 * after both signals, an empty string.
 */
#include "CheckVersion.h"

#include "AppData.h"
#include "INet.h"
#include "JsonFields.h"
#include "Mgr.h"

void CheckVersion::start(const QString& text)
{
    this->text = text;
    // The lambda captures copies of both strings, so it needs nothing of this object after
    // release().
    start_call([request = request_json(), text = text.toStdString()](share::INet& net, std::string& out) {
        return net.CheckVersion(request, out, text);
    });
    release();
}

std::string CheckVersion::request_json() const
{
    Json::Value request(Json::objectValue);
    request["app_name"] = g_mgr->appData->appname().toStdString();
    request["app_version"] = g_mgr->appData->version().toStdString();
    request["app_type"] = 1;
    request["machine_id"] = "win_machine";
    return JsonFields::styled(request);
}

void CheckVersion::call_back(const QString& reply, const QString& error)
{
    show_error(read_reply(reply, error, Errmsg::NonEmptyIsError, [this](const Json::Value& root) {
        return take_reply(root);
    }));
}

QString CheckVersion::take_reply(const Json::Value& root)
{
    const Json::Value& info = JsonFields::member(root, "version_info");
    if (!info.isObject())
        return tr("课程平台没有返回版本信息，请稍后重试。");
    // Handed to the three value lookups; the remark goes without it.
    const QString own = g_mgr->appData->version();
    emit sg_newversion(JsonFields::text(info, "value1", own), JsonFields::text(info, "value2", own),
                       JsonFields::text(info, "value3", own), JsonFields::text(info, "remark"));
    emit sg_finished(id);
    return {};
}
