#pragma once

#include <json/value.h>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Reading and writing the platform's JSON. Replies are outside input: every read checks the
// type, a member of the wrong type reads as the caller's default, and nothing throws.
class JsonFields final
{
public:
    JsonFields() = delete;

    // The reply's object; nothing when the text is not JSON or its root is not an object.
    static std::optional<Json::Value> parse_object(const QString& reply);
    // The same for UTF-8 text, read where it lies.
    static std::optional<Json::Value> parse_object(std::string_view reply);
    // A request as styled multi-line UTF-8 text.
    static std::string styled(const Json::Value& request);

    // The member, or null when `object` is not an object or lacks it.
    static const Json::Value& member(const Json::Value& object, const char* key);
    static QString text(const Json::Value& object, const char* key, const QString& fallback = QString());
    // A number truncated to int; true and false read as 1 and 0.
    static int integer(const Json::Value& object, const char* key, int fallback = 0);
    static qint64 int64(const Json::Value& object, const char* key, qint64 fallback = 0);
};
