#include "RequestEnvelope.h"

#include "Common.h"
#include "EnvelopeKey.h"
#include "EnvelopeLog.h"
#include "JsonFields.h"

namespace {

QString bodyOf(const QString& token, const QString& cipher)
{
    QString body = QStringLiteral("version=%1").arg(envelopeVersion());
    if (!token.isEmpty())
        body += QStringLiteral("&token=%1").arg(token);
    return body + QStringLiteral("&result=%1").arg(cipher);
}

} // namespace

RequestEnvelope::RequestEnvelope(const Json::Value& request)
{
    const QByteArray key = envelopeKey(envelopeVersion()).toLatin1();
    if (key.isEmpty()) {
        errorText = noEnvelopeKeyText();
        logText = errorText;
        return;
    }
    const std::string text = request.toStyledString();
    const QString cipher = QString::fromStdString(
        zr::Common::aesEncryptBase64(text.c_str(), reinterpret_cast<const unsigned char*>(key.constData())));
    const QString token = JsonFields::text(request, "token");
    ok = true;
    formBody = bodyOf(token, cipher);
    logText = QString::fromStdString(EnvelopeLog::masked(request).toStyledString()) + " ----> "
        + bodyOf(token.isEmpty() ? QString() : EnvelopeLog::kHidden, cipher);
}
