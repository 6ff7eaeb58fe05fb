#pragma once

#include <json/value.h>

#include <QString>

// A platform request as the encrypted form body "version=..&token=..&result=..": the request's
// styled JSON, AES-128-ECB encrypted with the version's key and Base64-encoded. Without a key
// nothing is encrypted: ok stays false with the error text.
class RequestEnvelope final
{
public:
    explicit RequestEnvelope(const Json::Value& request);

    bool ok = false;
    QString errorText;
    QString formBody;
    // The request and the body, credentials hidden.
    QString logText;
};
