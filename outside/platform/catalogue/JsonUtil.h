#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

// Reading JSON from outside without ever throwing: a value of the wrong type reads as absent.
namespace zr::platform::json {

/// true when `text` is a JSON object; `out` then holds it.
bool parseObject(const std::string& text, Json::Value& out);
/// Compact JSON, UTF-8 kept as it is.
std::string write(const Json::Value& value);
/// The member, or null when `object` is no object or lacks it.
const Json::Value* member(const Json::Value& object, const char* key);
/// The member's text; empty when it is missing or no string.
std::string text(const Json::Value& object, const char* key);
/// The member's integer; nothing when it is missing or no integer.
std::optional<std::int64_t> integer(const Json::Value& object, const char* key);
/// The whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string& out);

} // namespace zr::platform::json
