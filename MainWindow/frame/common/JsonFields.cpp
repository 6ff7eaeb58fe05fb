#include "JsonFields.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

template <typename Integer>
std::optional<Integer> truncated(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    if (!value.isNumeric())
        return std::nullopt;
    const double number = value.asDouble();
    // Compared as doubles; the upper bound is exclusive so that 2^63 is refused.
    if (!std::isfinite(number) || number < double(std::numeric_limits<Integer>::min())
        || number >= double(std::numeric_limits<Integer>::max()) + 1.0)
        return std::nullopt;
    if (value.isInt64())
        return Integer(value.asInt64());
    return Integer(number);
}

} // namespace

std::optional<Json::Value> JsonFields::parse_object(const QString& reply)
{
    const QByteArray bytes = reply.toUtf8();
    return parse_object(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<Json::Value> JsonFields::parse_object(std::string_view reply)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    try {
        if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, nullptr))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // nesting beyond the reader's depth limit
    }
    if (!root.isObject())
        return std::nullopt;
    return root;
}

std::string JsonFields::styled(const Json::Value& request)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, request);
}

const Json::Value& JsonFields::member(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return Json::Value::nullSingleton();
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : Json::Value::nullSingleton();
}

QString JsonFields::text(const Json::Value& object, const char* key, const QString& fallback)
{
    const Json::Value& value = member(object, key);
    if (!value.isString())
        return fallback;
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return QString::fromUtf8(begin, end - begin);
}

int JsonFields::integer(const Json::Value& object, const char* key, int fallback)
{
    return truncated<int>(member(object, key)).value_or(fallback);
}

qint64 JsonFields::int64(const Json::Value& object, const char* key, qint64 fallback)
{
    return truncated<qint64>(member(object, key)).value_or(fallback);
}
