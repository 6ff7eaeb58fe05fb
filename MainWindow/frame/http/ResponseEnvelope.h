#pragma once

#include <json/value.h>

#include <QString>

class QNetworkReply;

// A finished reply of the platform's encrypted form protocol: JSON with errcode, errmsg,
// version and the encrypted result. Every failure (network, malformed JSON, a member of the
// wrong type, a result that does not decrypt) leaves ok false with a text for the user.
class ResponseEnvelope final
{
public:
    explicit ResponseEnvelope(QNetworkReply* reply);

    bool ok = false;
    QString errorText;
    int version = 0;
    Json::Value result;
    // The raw reply and the decrypted result, credentials hidden; or the error text.
    QString logText;

private:
    void read(const QString& raw);
    bool decrypt(const Json::Value& cipher);
    void fail(const QString& error);
};
