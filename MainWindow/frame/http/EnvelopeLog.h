#pragma once

#include <json/value.h>

#include <QString>

// Log texts of the request envelope carry no credentials: tokens, passwords and signed URLs
// are written as kHidden.
class EnvelopeLog final
{
public:
    EnvelopeLog() = delete;

    static constexpr char kHidden[] = "***";

    // A copy of the value, at every depth, with the credentials' values hidden.
    static Json::Value masked(const Json::Value& value);
    // The text as it is when its JSON carries no credential, else the masked JSON as styled text.
    static QString text(const QString& text, const Json::Value& value);
};
