#include "ResponseEnvelope.h"

#include "Common.h"
#include "EnvelopeKey.h"
#include "EnvelopeLog.h"
#include "JsonFields.h"
#include "ReplyGuard.h"

#include <QNetworkReply>
#include <QObject>

#include <cstdio>
#include <optional>

namespace {

QString networkError(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QObject::tr("请求失败，服务器拒绝请求");
    case QNetworkReply::RemoteHostClosedError:
        return QObject::tr("请求失败，网络正忙，请重试");
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return QObject::tr("未联网，请求失败");
    case QNetworkReply::TimeoutError:
        return QObject::tr("请求超时，请求失败");
    case QNetworkReply::SslHandshakeFailedError:
        return QObject::tr("请求失败，服务器的安全证书未通过校验");
    default:
        return QObject::tr("请求失败,未知错误 %1").arg(int(code));
    }
}

QString failure(const QNetworkReply* reply)
{
    switch (zr::ReplyGuard::stopOf(reply)) {
    case zr::ReplyGuard::Stop::TimedOut:
        return networkError(QNetworkReply::TimeoutError);
    case zr::ReplyGuard::Stop::TooLarge:
        return QObject::tr("请求失败，服务器返回的数据过大");
    case zr::ReplyGuard::Stop::None:
        break;
    }
    return networkError(reply->error());
}

// A missing member reads as 0; one that is not an int makes the reply malformed.
std::optional<int> integer(const Json::Value& object, const char* key)
{
    const Json::Value& value = JsonFields::member(object, key);
    if (value.isNull())
        return 0;
    if (!value.isInt())
        return std::nullopt;
    return value.asInt();
}

} // namespace

ResponseEnvelope::ResponseEnvelope(QNetworkReply* reply)
    : errorText(QObject::tr("请求失败"))
{
    if (reply->error() != QNetworkReply::NoError || zr::ReplyGuard::stopOf(reply) != zr::ReplyGuard::Stop::None) {
        errorText = failure(reply);
        logText = errorText;
        return;
    }
    read(QString::fromUtf8(reply->readAll()));
}

void ResponseEnvelope::read(const QString& raw)
{
    logText = raw;
    const std::optional<Json::Value> root = JsonFields::parse_object(raw);
    if (!root)
        return;
    const std::optional<int> errcode = integer(*root, "errcode");
    const Json::Value& errmsg = JsonFields::member(*root, "errmsg");
    const std::optional<int> replyVersion = integer(*root, "version");
    if (!errcode || !replyVersion || !(errmsg.isNull() || errmsg.isString())) {
        fail(errorText);
        return;
    }
    if (*errcode != 0) {
        const QString refusal = JsonFields::text(*root, "errmsg");
        fail(refusal.isEmpty() ? errorText : refusal);
        return;
    }
    version = *replyVersion;
    if (!decrypt(JsonFields::member(*root, "result")))
        return;
    ok = true;
    errorText = JsonFields::text(*root, "errmsg");
}

bool ResponseEnvelope::decrypt(const Json::Value& cipher)
{
    const QByteArray key = envelopeKey(envelopeVersion()).toLatin1();
    if (key.isEmpty()) {
        fail(noEnvelopeKeyText());
        return false;
    }
    const std::string plain = cipher.isString() ? zr::Common::aesDecryptBase64(
                                  cipher.asCString(), reinterpret_cast<const unsigned char*>(key.constData()))
                                                : std::string();
    const std::optional<Json::Value> parsed = JsonFields::parse_object(QString::fromStdString(plain));
    std::fputs(parsed ? "http decode okay \n" : "http decode failed \n", stderr);
    if (!parsed) {
        fail(errorText);
        return false;
    }
    result = *parsed;
    logText += " ----> " + EnvelopeLog::text(QString::fromStdString(plain), result);
    return true;
}

void ResponseEnvelope::fail(const QString& error)
{
    ok = false;
    errorText = error;
    logText += " ----> " + error;
}
