#pragma once

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

/// The player's encrypted form envelope as the platform reads and answers it. A request is the
/// form body "version=V[&token=T]&result=R", its values taken as they are (no percent-decoding),
/// R the Base64 of the request JSON encrypted with AES-128-ECB and PKCS#7 padding under the
/// version's 16-byte key. A reply is {"errcode", "errmsg", "version", "result"} whose result is
/// encrypted the same way. Header-only, on mbed TLS.
namespace zr::platform::envelope {

/// The form's fields by name; a field without "=" has an empty value.
inline std::map<std::string, std::string> formFields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string field = body.substr(start, end - start);
        const std::size_t equals = field.find('=');
        fields[field.substr(0, equals)] = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

/// Nothing for a key that is not 16 bytes.
inline std::optional<std::string> encrypt(const std::string& plain, const std::string& key)
{
    if (key.size() != 16)
        return std::nullopt;
    const std::size_t pad = 16 - plain.size() % 16;
    std::string blocks = plain + std::string(pad, char(pad));
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    for (std::size_t i = 0; i < blocks.size(); i += 16) {
        auto* block = reinterpret_cast<unsigned char*>(&blocks[i]);
        mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, block, block);
    }
    mbedtls_aes_free(&aes);
    std::size_t length = 0;
    mbedtls_base64_encode(nullptr, 0, &length, reinterpret_cast<const unsigned char*>(blocks.data()), blocks.size());
    std::string base64(length, '\0');
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(&base64[0]), base64.size(), &length,
                          reinterpret_cast<const unsigned char*>(blocks.data()), blocks.size());
    base64.resize(length);
    return base64;
}

/// Nothing for a key that is not 16 bytes, malformed Base64, a length that is not whole blocks
/// or a wrong padding.
inline std::optional<std::string> decrypt(const std::string& base64, const std::string& key)
{
    if (key.size() != 16)
        return std::nullopt;
    const auto* text = reinterpret_cast<const unsigned char*>(base64.data());
    std::size_t length = 0;
    if (mbedtls_base64_decode(nullptr, 0, &length, text, base64.size()) == MBEDTLS_ERR_BASE64_INVALID_CHARACTER)
        return std::nullopt;
    std::string blocks(length, '\0');
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(&blocks[0]), blocks.size(), &length, text,
                              base64.size()) != 0
        || length == 0 || length % 16 != 0)
        return std::nullopt;
    blocks.resize(length);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_dec(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    for (std::size_t i = 0; i < blocks.size(); i += 16) {
        auto* block = reinterpret_cast<unsigned char*>(&blocks[i]);
        mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_DECRYPT, block, block);
    }
    mbedtls_aes_free(&aes);
    const std::size_t pad = static_cast<unsigned char>(blocks.back());
    if (pad == 0 || pad > 16 || blocks.compare(blocks.size() - pad, pad, std::string(pad, char(pad))) != 0)
        return std::nullopt;
    blocks.resize(blocks.size() - pad);
    return blocks;
}

} // namespace zr::platform::envelope
