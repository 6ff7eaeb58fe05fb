#include "SignedUrlRequest.h"

#include "INet.h"
#include "JsonFields.h"

#include <QDebug>

void SignedUrlRequest::start_request(const Json::Value& request, Operation operation, bool now)
{
    const std::string text = JsonFields::styled(request);
    const std::string bearer = token.toStdString();
    start_call([text, bearer, operation](share::INet& net, std::string& out) {
        return (net.*operation)(text, out, bearer);
    }, now);
}

Json::Value SignedUrlRequest::account_fields() const
{
    Json::Value request(Json::objectValue);
    request["url"] = url.toStdString();
    request["student_id"] = student_id;
    request["account_id"] = account_id;
    return request;
}

QString SignedUrlRequest::take_signed_url()
{
    wait_answer();
    const QString url = signed_url;
    release();
    return url;
}

void SignedUrlRequest::call_back(const QString& reply, const QString& error)
{
    const QString shown = read_reply(reply, error, Errmsg::NonEmptyIsError, [this](const Json::Value& root) {
        return take_reply(root);
    });
    qDebug() << "******* sg_finished()";
    emit sg_finished();
    show_error(shown);
    if (!shown.isEmpty())
        emit sg_newversion(QString(), QString(), QString(), false);
}

QString SignedUrlRequest::take_reply(const Json::Value& root)
{
    const QString url = JsonFields::text(root, "signed_url");
    if (url.isEmpty())
        return tr("课程平台没有返回可用的地址，请稍后重试。");
    signed_url = url;
    emit sg_finished(id);
    return {};
}
