#pragma once

#include <json/reader.h>

#include <memory>
#include <string>

// The request text a module received, read back for checks.
inline Json::Value requestJson(const std::string& text)
{
    Json::Value value;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    return value;
}
