#pragma once

#include <optional>
#include <string>

// The few primitives of the platform, on mbed TLS. Byte strings in, byte strings out.
namespace zr::platform::crypto {

std::string hex(const std::string& bytes);
/// Lower- or upper-case hex to bytes; nothing for an odd length or a non-hex digit.
std::optional<std::string> unhex(const std::string& text);
std::string hmacSha256(const std::string& key, const std::string& message);
/// PBKDF2-HMAC-SHA256, 32 bytes.
std::string pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations);
/// Compares without leaking where the first difference lies.
bool equalConstantTime(const std::string& a, const std::string& b);

} // namespace zr::platform::crypto
