#include "zr_cryptlib.h"

#include <mbedtls/base64.h>
#include <mbedtls/md5.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zr_crypt {

namespace {

constexpr size_t kFileChunkSize = 40960;

using Base64Coder = int (*)(unsigned char*, size_t, size_t*, const unsigned char*, size_t);

// mbed TLS tells the size it needs when asked without a buffer; the result is exactly the
// bytes it wrote.
std::string base64Convert(Base64Coder coder, const std::string& input)
{
    const auto* source = reinterpret_cast<const unsigned char*>(input.data());
    size_t needed = 0;
    const int probe = coder(nullptr, 0, &needed, source, input.size());
    if (probe != 0 && probe != MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL)
        return {};
    if (needed == 0)
        return {};
    try {
        std::string output(needed, '\0');
        size_t written = 0;
        if (coder(reinterpret_cast<unsigned char*>(output.data()), output.size(), &written, source,
                  input.size())
            != 0)
            return {};
        output.resize(written);
        return output;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::string digestHex(const unsigned char (&digest)[16])
{
    char hex[2 * sizeof digest + 1];
    for (size_t i = 0; i < sizeof digest; ++i)
        byteToHex(hex + 2 * i, digest[i]);
    return hex;
}

struct Md5Context
{
    Md5Context() { mbedtls_md5_init(&context); }
    ~Md5Context() { mbedtls_md5_free(&context); }
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;

    mbedtls_md5_context context;
};

} // namespace

std::string base64Encode(const std::string& bytes)
{
    return base64Convert(mbedtls_base64_encode, bytes);
}

std::string base64Decode(const std::string& text)
{
    return base64Convert(mbedtls_base64_decode, text);
}

std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[16];
    if (mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest) != 0)
        return {};
    return digestHex(digest);
}

std::string md5HexFile(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopenUtf8(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return {};
    Md5Context md5;
    if (mbedtls_md5_starts_ret(&md5.context) != 0)
        return {};
    std::vector<unsigned char> chunk(kFileChunkSize);
    while (!std::feof(file.get())) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (std::ferror(file.get()))
            return {};
        if (got > 0 && mbedtls_md5_update_ret(&md5.context, chunk.data(), got) != 0)
            return {};
    }
    unsigned char digest[16];
    if (mbedtls_md5_finish_ret(&md5.context, digest) != 0)
        return {};
    return digestHex(digest);
}

void byteToHex(char* dst, unsigned char byte)
{
    std::snprintf(dst, 3, "%02x", byte);
}

void padPkcs7(unsigned char* block, unsigned blockSize, unsigned used)
{
    std::memset(block + used, int(blockSize - used), blockSize - used);
}

} // namespace zr_crypt

namespace {

constexpr size_t kPathUnits = 512;
constexpr size_t kModeUnits = 16;

// The UTF-16 units a UTF-8 text takes with its terminator: one per sequence, two for the
// four-byte sequences that become surrogate pairs.
size_t utf16Units(const char* text)
{
    size_t units = 1;
    for (const auto* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
        if ((*byte & 0xC0) == 0x80)
            continue;
        units += *byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

FILE* fopenUtf8(const char* path, const char* mode)
{
    if (!path || !mode || utf16Units(path) > kPathUnits || utf16Units(mode) > kModeUnits)
        return nullptr;
    return std::fopen(path, mode);
}
