#pragma once

#include <mbedtls/cipher.h>

#include <string>

// AES-128/192/256 in ECB and CBC mode with PKCS#7 padding on mbed TLS: as a stream (any number
// of updates, then one finish), over whole buffers and base64 texts, and over whole files.
// Keys and IVs come from the caller. Failures leave a text in m_error and a line in the shared
// file logger.
namespace zr_crypt {

// A view of bytes. An input points at the caller's bytes; an output points into the AES
// object's cache and stays valid until that object's next update or initAes.
struct CryptBuffer
{
    const unsigned char* data = nullptr;
    int len = 0;
};

struct CipherState
{
    mbedtls_cipher_context_t _ctx;
    unsigned char* m_cache = nullptr; // every update's output
    int m_cache_size = 0;
    unsigned char* m_combine = nullptr; // ECB: the carried-over bytes followed by the new input
    int m_combine_size = 0;
};

// A 16-, 24- or 32-byte key selects AES-128, -192 or -256. An empty IV selects an ECB cipher,
// a 16-byte IV a CBC cipher: use AES_ECB without an IV and AES_CBC with one. The operation is
// MBEDTLS_ENCRYPT or MBEDTLS_DECRYPT.
class AES
{
public:
    // The stream: updates, then one finish that receives the last update's output record and
    // appends the final block to it.
    virtual bool aesUpdateStream(const CryptBuffer& in, CryptBuffer& out) = 0;
    virtual bool aesFinishStream(CryptBuffer& out) = 0;

    AES() = default;
    // Check is_aesInited() for the outcome.
    AES(const std::string& key, const std::string& iv, unsigned char operation);
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Replaces any earlier state; a failure leaves the object not initialised.
    bool initAes(const std::string& key, const std::string& iv, unsigned char operation);
    bool is_aesInited() const;
    void release();

    // One update over the whole input and one finish; empty on failure.
    std::string encrypt(const std::string& plain);
    std::string decrypt(const std::string& cipher);
    std::string encryptBase64(const std::string& plain);
    std::string decryptBase64(const std::string& text);

    // Encrypts or decrypts a whole file, AES-CBC with the IV or AES-ECB without one. False with
    // `error` set when a file cannot be opened, a chunk, the finish or a write of the destination
    // fails, false when the source cannot be read; true once the source was read to its end and
    // all of it written. A failure after the destination was opened removes the regular file it
    // created or truncated.
    static bool cryptFile(unsigned char operation, const std::string& key, const std::string& iv,
                          const char* srcPath, const char* dstPath, std::string& error);
    static bool cryptFile(unsigned char operation, const std::string& key, const char* srcPath,
                          const char* dstPath, std::string& error);

    std::string m_error; // the last failure
    CipherState* m_d = nullptr;

protected:
    // Objects are destroyed as their own class.
    ~AES();

    std::string cryptWhole(const std::string& input);
    bool checkInited();
    bool growCache(long long inputLength);
    // Makes room for the final block after the output's bytes and points the output at the cache.
    bool reserveFinalBlock(CryptBuffer& out);
};

class AES_CBC final : public AES
{
public:
    using AES::AES;

    bool aesUpdateStream(const CryptBuffer& in, CryptBuffer& out) override;
    bool aesFinishStream(CryptBuffer& out) override;
};

class AES_ECB final : public AES
{
public:
    using AES::AES;

    bool aesUpdateStream(const CryptBuffer& in, CryptBuffer& out) override;
    bool aesFinishStream(CryptBuffer& out) override;

    std::string m_left_bytes; // input that did not fill a block yet, shorter than one block

private:
    bool finishEncrypt(CryptBuffer& out);
    bool finishDecrypt(CryptBuffer& out);
};

} // namespace zr_crypt
