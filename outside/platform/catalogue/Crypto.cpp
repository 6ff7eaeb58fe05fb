#include "Crypto.h"

#include "HexDigit.h"

#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

namespace zr::platform::crypto {

namespace {

constexpr std::size_t kSha256Size = 32;

const mbedtls_md_info_t* sha256()
{
    return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
}

const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0f];
    }
    return out;
}

std::optional<std::string> unhex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = zr::hexDigitValue(text[i]);
        const int low = zr::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string hmacSha256(const std::string& key, const std::string& message)
{
    unsigned char out[kSha256Size];
    mbedtls_md_hmac(sha256(), bytes(key), key.size(), bytes(message), message.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations)
{
    unsigned char out[kSha256Size] = {};
    mbedtls_md_context_t context;
    mbedtls_md_init(&context);
    if (mbedtls_md_setup(&context, sha256(), 1) == 0)
        mbedtls_pkcs5_pbkdf2_hmac(&context, bytes(password), password.size(), bytes(salt), salt.size(),
                                  iterations, sizeof out, out);
    mbedtls_md_free(&context);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

bool equalConstantTime(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace zr::platform::crypto
