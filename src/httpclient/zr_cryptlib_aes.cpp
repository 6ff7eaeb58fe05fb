#include "zr_cryptlib_aes.h"

#include "jx_log.h"
#include "zr_cryptlib.h"

#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace zr_crypt {

namespace {

constexpr int kBlockSize = 16;
constexpr int kBufferStep = 512;
constexpr size_t kFileChunkSize = 40960;

void logErrorAt(int line, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

void logErrorAt(int line, const char* function, const char* format, ...)
{
    char message[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    jx_log(jx_log_acquire(), 4, "[ERROR] %s | %-4d %-20s:  \"%s\"\n", jx_log_time(kJxLogTimeFormat), line,
           function, message);
}

void logInfoAt(int line, const char* function, const char* message)
{
    jx_log(jx_log_acquire(), 8, "[INFO ] %s | %-4d %-20s:  \"%s\"\n", jx_log_time(kJxLogTimeFormat), line,
           function, message);
}

// Each line names the source line of the statement that logs.
#define ZR_LOG_ERROR(function, ...) logErrorAt(__LINE__, function, __VA_ARGS__)
#define ZR_LOG_INFO(function, message) logInfoAt(__LINE__, function, message)

// Grows a buffer to `need` rounded up to the next multiple of 512, keeping its bytes. A buffer
// that cannot grow is dropped.
bool growBuffer(unsigned char*& buffer, int& capacity, long long need)
{
    if (need <= capacity)
        return true;
    const long long rounded = (need + kBufferStep - 1) / kBufferStep * kBufferStep;
    void* grown = rounded <= INT_MAX ? std::realloc(buffer, size_t(rounded)) : nullptr;
    if (!grown) {
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        return false;
    }
    buffer = static_cast<unsigned char*>(grown);
    capacity = int(rounded);
    return true;
}

mbedtls_cipher_type_t cipherType(size_t keyLength, bool cbc)
{
    switch (keyLength) {
    case 16:
        return cbc ? MBEDTLS_CIPHER_AES_128_CBC : MBEDTLS_CIPHER_AES_128_ECB;
    case 24:
        return cbc ? MBEDTLS_CIPHER_AES_192_CBC : MBEDTLS_CIPHER_AES_192_ECB;
    case 32:
        return cbc ? MBEDTLS_CIPHER_AES_256_CBC : MBEDTLS_CIPHER_AES_256_ECB;
    default:
        return MBEDTLS_CIPHER_NONE;
    }
}

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The stream's lengths are ints.
bool viewOf(const std::string& text, CryptBuffer& view)
{
    if (text.size() > size_t(INT_MAX))
        return false;
    view = {bytesOf(text), int(text.size())};
    return true;
}

// A CBC cipher with a non-empty IV, an ECB cipher without one; the key's length picks the
// AES variant.
bool setUpCipher(mbedtls_cipher_context_t& context, const std::string& key, const std::string& iv,
                 unsigned char operation)
{
    const mbedtls_cipher_type_t type = cipherType(key.size(), !iv.empty());
    if (type == MBEDTLS_CIPHER_NONE) {
        ZR_LOG_ERROR("initAes", "=== initAes: key.length() error!");
        return false;
    }
    if (const int code = mbedtls_cipher_setup(&context, mbedtls_cipher_info_from_type(type))) {
        ZR_LOG_ERROR("initAes", "--- cipher init Error --- err_code=%d", code);
        return false;
    }
    if (const int code = mbedtls_cipher_setkey(&context, bytesOf(key), int(key.size() * 8),
                                               static_cast<mbedtls_operation_t>(operation))) {
        ZR_LOG_ERROR("initAes", "--- cipher set key Error --- err_code=%d", code);
        return false;
    }
    if (!iv.empty()) {
        if (iv.size() < kBlockSize) {
            ZR_LOG_ERROR("initAes", "=== initAes: iv.length() error!");
            return false;
        }
        if (const int code = mbedtls_cipher_set_iv(&context, bytesOf(iv), kBlockSize)) {
            ZR_LOG_ERROR("initAes", "--- cipher set iv Error --- err_code=%d", code);
            return false;
        }
    }
    // ECB ciphers refuse a padding mode; AES_ECB pads by itself.
    mbedtls_cipher_set_padding_mode(&context, MBEDTLS_PADDING_PKCS7);
    return true;
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The stream's own failure text, or `fallback` where it left none.
std::string failureText(const AES& aes, const char* fallback)
{
    return aes.m_error.empty() ? std::string(fallback) : aes.m_error;
}

// Runs the source through the stream into the destination and closes the destination. False
// with `error` set when a chunk, the finish or a write fails; false when the source cannot be
// read.
bool cryptInto(AES& aes, FILE* source, File& destination, const char* dstPath, std::string& error)
{
    std::vector<unsigned char> chunk(kFileChunkSize);
    while (!std::feof(source)) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), source);
        if (std::ferror(source))
            return false;
        CryptBuffer out;
        if (!aes.aesUpdateStream({chunk.data(), int(got)}, out)) {
            ZR_LOG_INFO("cryptFile", "> update stream : return false");
            error = failureText(aes, "update stream failed");
            return false;
        }
        // A failed finish may have freed the cache that `out` still points into.
        if (std::feof(source) && !aes.aesFinishStream(out)) {
            error = failureText(aes, "finish stream failed");
            return false;
        }
        if (out.len > 0 && std::fwrite(out.data, 1, size_t(out.len), destination.get()) != size_t(out.len)) {
            error = std::string("can't write dst_url: ") + dstPath;
            return false;
        }
    }
    // Closing writes what the stream still buffers.
    if (std::fclose(destination.release()) != 0) {
        error = std::string("can't close dst_url: ") + dstPath;
        return false;
    }
    return true;
}

bool cryptStream(AES& aes, const char* srcPath, const char* dstPath, std::string& error)
{
    File source(fopenUtf8(srcPath, "rb"), &std::fclose);
    if (!source) {
        error = std::string("can't open src_url: ") + (srcPath ? srcPath : "");
        return false;
    }
    File destination(fopenUtf8(dstPath, "wb"), &std::fclose);
    if (!destination) {
        error = std::string("can't open dst_url: ") + (dstPath ? dstPath : "");
        return false;
    }
    // Opening a regular file for writing created or truncated it; a device such as /dev/full
    // is no file of this call's.
    struct stat opened {};
    const bool regular = fstat(fileno(destination.get()), &opened) == 0 && S_ISREG(opened.st_mode);
    if (cryptInto(aes, source.get(), destination, dstPath, error))
        return true;
    // A partial result is removed, while the path still names the file that was written.
    destination.reset();
    struct stat now {};
    if (regular && lstat(dstPath, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == opened.st_dev
        && now.st_ino == opened.st_ino)
        std::remove(dstPath);
    return false;
}

} // namespace

AES::AES(const std::string& key, const std::string& iv, unsigned char operation)
{
    initAes(key, iv, operation);
}

AES::~AES()
{
    release();
}

bool AES::initAes(const std::string& key, const std::string& iv, unsigned char operation)
{
    release();
    m_d = new CipherState;
    mbedtls_cipher_init(&m_d->_ctx);
    if (setUpCipher(m_d->_ctx, key, iv, operation))
        return true;
    release();
    return false;
}

bool AES::is_aesInited() const
{
    if (m_d)
        return true;
    ZR_LOG_ERROR("is_aesInited", "### ZrCryptLib no inited ######");
    return false;
}

void AES::release()
{
    if (!m_d)
        return;
    mbedtls_cipher_free(&m_d->_ctx);
    std::free(m_d->m_cache);
    std::free(m_d->m_combine);
    delete m_d;
    m_d = nullptr;
}

std::string AES::encrypt(const std::string& plain)
{
    if (!is_aesInited())
        return {};
    assert(m_d->_ctx.operation == MBEDTLS_ENCRYPT);
    return cryptWhole(plain);
}

std::string AES::decrypt(const std::string& cipher)
{
    if (!is_aesInited())
        return {};
    assert(m_d->_ctx.operation == MBEDTLS_DECRYPT);
    return cryptWhole(cipher);
}

std::string AES::encryptBase64(const std::string& plain)
{
    const std::string cipher = encrypt(plain);
    return cipher.empty() ? std::string() : base64Encode(cipher);
}

std::string AES::decryptBase64(const std::string& text)
{
    const std::string cipher = base64Decode(text);
    return cipher.empty() ? std::string() : decrypt(cipher);
}

bool AES::cryptFile(unsigned char operation, const std::string& key, const std::string& iv,
                    const char* srcPath, const char* dstPath, std::string& error)
{
    AES_CBC aes(key, iv, operation);
    return cryptStream(aes, srcPath, dstPath, error);
}

bool AES::cryptFile(unsigned char operation, const std::string& key, const char* srcPath,
                    const char* dstPath, std::string& error)
{
    AES_ECB aes(key, std::string(), operation);
    return cryptStream(aes, srcPath, dstPath, error);
}

std::string AES::cryptWhole(const std::string& input)
{
    CryptBuffer in;
    CryptBuffer out;
    if (!viewOf(input, in) || !aesUpdateStream(in, out) || !aesFinishStream(out))
        return {};
    assert(out.len <= (int)m_d->m_cache_size);
    return std::string(reinterpret_cast<const char*>(out.data), size_t(out.len));
}

bool AES::checkInited()
{
    if (is_aesInited())
        return true;
    m_error = "aes not inited";
    return false;
}

bool AES::growCache(long long inputLength)
{
    if (growBuffer(m_d->m_cache, m_d->m_cache_size, kBlockSize + inputLength))
        return true;
    m_error = "resize cache error";
    return false;
}

bool AES::reserveFinalBlock(CryptBuffer& out)
{
    if (!growCache(out.len))
        return false;
    out.data = m_d->m_cache;
    return true;
}

bool AES_CBC::aesUpdateStream(const CryptBuffer& in, CryptBuffer& out)
{
    if (!checkInited() || !growCache(in.len))
        return false;
    size_t written = 0;
    if (mbedtls_cipher_update(&m_d->_ctx, in.data, size_t(in.len), m_d->m_cache, &written) != 0) {
        m_error = "cbc: update failed";
        ZR_LOG_ERROR("aesUpdateStream", "=== AES update failed ===");
        return false;
    }
    out = {m_d->m_cache, int(written)};
    return true;
}

bool AES_CBC::aesFinishStream(CryptBuffer& out)
{
    if (!checkInited())
        return false;
    CryptBuffer finished = out;
    if (!reserveFinalBlock(finished))
        return false;
    size_t written = 0;
    if (mbedtls_cipher_finish(&m_d->_ctx, m_d->m_cache + finished.len, &written) != 0)
        return false;
    finished.len += int(written);
    out = finished;
    return true;
}

bool AES_ECB::aesUpdateStream(const CryptBuffer& in, CryptBuffer& out)
{
    if (!checkInited())
        return false;
    const long long total = (long long)m_left_bytes.size() + in.len;
    if (!growCache(total))
        return false;
    const unsigned char* source = in.data;
    if (!m_left_bytes.empty()) {
        if (!growBuffer(m_d->m_combine, m_d->m_combine_size, kBlockSize + total)) {
            m_error = "resize combine buff error";
            return false;
        }
        std::memcpy(m_d->m_combine, m_left_bytes.data(), m_left_bytes.size());
        if (in.len > 0)
            std::memcpy(m_d->m_combine + m_left_bytes.size(), in.data, size_t(in.len));
        source = m_d->m_combine;
    }
    const int whole = int(total / kBlockSize) * kBlockSize;
    int written = 0;
    for (int at = 0; at < whole; at += kBlockSize) {
        size_t blockOut = 0;
        if (mbedtls_cipher_update(&m_d->_ctx, source + at, kBlockSize, m_d->m_cache + written, &blockOut)
            != 0) {
            m_error = "ecb: update failed";
            ZR_LOG_ERROR("aesUpdateStream", "ecb: update failed");
            return false;
        }
        written += int(blockOut);
    }
    m_left_bytes.assign(reinterpret_cast<const char*>(source) + whole, size_t(total - whole));
    out = {m_d->m_cache, written};
    return true;
}

bool AES_ECB::aesFinishStream(CryptBuffer& out)
{
    if (!checkInited())
        return false;
    return m_d->_ctx.operation == MBEDTLS_ENCRYPT ? finishEncrypt(out) : finishDecrypt(out);
}

bool AES_ECB::finishEncrypt(CryptBuffer& out)
{
    const int block_sz = kBlockSize;
    assert(m_left_bytes.length() < block_sz);
    unsigned char block[kBlockSize];
    std::memcpy(block, m_left_bytes.data(), m_left_bytes.size());
    padPkcs7(block, block_sz, unsigned(m_left_bytes.size()));
    m_left_bytes.clear();

    CryptBuffer finished = out;
    if (!reserveFinalBlock(finished))
        return false;
    size_t written = 0;
    if (mbedtls_cipher_update(&m_d->_ctx, block, block_sz, m_d->m_cache + finished.len, &written) != 0) {
        m_error = "ecb: finish update res<0";
        ZR_LOG_ERROR("aesFinishStream", "ecb: finish update res<0");
        return false;
    }
    finished.len += block_sz;
    out = finished;
    return true;
}

bool AES_ECB::finishDecrypt(CryptBuffer& out)
{
    const bool partialBlock = !m_left_bytes.empty();
    m_left_bytes.clear();
    if (out.len < 1) {
        m_error = "aesFinish() out->len < 1";
        ZR_LOG_ERROR("aesFinishStream", "aesFinish() out->len < 1");
        return false;
    }
    // A cipher text is whole blocks.
    if (partialBlock) {
        m_error = "ecb: finish partial block";
        ZR_LOG_ERROR("aesFinishStream", "ecb: finish partial block");
        return false;
    }
    const int padding = out.data[out.len - 1];
    if (padding == 0 || padding > out.len) {
        m_error = "ecb: finish bad padding";
        ZR_LOG_ERROR("aesFinishStream", "ecb: finish bad padding");
        return false;
    }
    out.len -= padding;
    return true;
}

} // namespace zr_crypt
