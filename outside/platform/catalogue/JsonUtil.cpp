#include "JsonUtil.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace zr::platform::json {

bool parseObject(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return false;
    } catch (const std::exception&) {
        return false; // nesting beyond the reader's limit
    }
    if (!root.isObject())
        return false;
    out = std::move(root);
    return true;
}

std::string write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

const Json::Value* member(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return nullptr;
    return object.find(key, key + std::strlen(key));
}

std::string text(const Json::Value& object, const char* key)
{
    const Json::Value* value = member(object, key);
    return value && value->isString() ? value->asString() : std::string();
}

std::optional<std::int64_t> integer(const Json::Value& object, const char* key)
{
    const Json::Value* value = member(object, key);
    if (!value || !value->isInt64())
        return std::nullopt;
    return value->asInt64();
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    out = content.str();
    return !file.bad();
}

} // namespace zr::platform::json
