/*
 * Checks the AES, base64, MD5, padding, file-opening and logging functions against published
 * vectors, against mbed TLS's own block function and against their stated failure texts. A global
 * environment first moves the process into a temporary folder and silences the shared logger; the
 * tests then build file paths in that folder from their own names. The AES tests drive fresh
 * objects through update and finish, or through the one-call forms, and compare bytes as hex. The
 * file tests compare encrypted files with the in-memory result, and the log test lifts the
 * logger's mask for its own duration and matches the lines that each failure adds.
 */
#include "Rfc1321Suite.h"
#include "jx_log.h"
#include "zr_cryptlib.h"
#include "zr_cryptlib_aes.h"

#include <gtest/gtest.h>
#include <mbedtls/aes.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zr_crypt::AES_CBC;
using zr_crypt::AES_ECB;
using zr_crypt::CryptBuffer;

namespace {

// The whole program runs in a private temporary folder, which is also where the shared logger
// would put its file, with the logger silenced as the player silences it.
class PrivateFolder : public testing::Environment
{
public:
    static fs::path path() { return s_path; }

    // The folder change comes before the logger is acquired here, so a log file placed by the
    // current folder lands in the temporary one. If mkdtemp fails, the assertion returns at once
    // and s_path stays empty.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; the
        // string then holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "zr-crypt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_path = pattern;
        m_previous = fs::current_path();
        fs::current_path(s_path);
        jx_log_acquire()->mask = 0;
    }

    // Leaves the folder before deleting it, so that the process does not end up with a removed
    // current directory.
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(s_path);
    }

private:
    // Static, so that the free helpers can reach it through path(). It is empty until SetUp runs,
    // so path() must not be used from static initialisers.
    static inline fs::path s_path;
    fs::path m_previous;
};

// Registers the environment during static initialisation, ahead of the test run. GoogleTest takes
// ownership of the object and deletes it, so it must not be deleted here.
const testing::Environment* const privateFolder = testing::AddGlobalTestEnvironment(new PrivateFolder);

// Reads two digits per byte: "2b7e" gives the bytes 0x2b and 0x7e. The loop condition drops an odd
// last digit, so "abc" gives one byte, 0xab. A pair that does not start with a hex digit makes
// std::stoi throw.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The loop variable is unsigned because a signed char such as 0xa5 would be negative and index
// before the table. As unsigned, 0xa5 gives index 10 and then 5, written "a5".
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Copies exactly len bytes, zero bytes included, so the text stays valid after the stream reuses
// or frees its buffer.
std::string textOf(const CryptBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data), size_t(buffer.len));
}

// Copies nothing: the result points into the string, which must outlive its use. A temporary
// passed inside a call, as in viewOf(input.substr(0, 10)), lives until that whole expression ends,
// which is long enough for one update but not for a stored view.
CryptBuffer viewOf(const std::string& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size())};
}

// One AES block encrypted by mbed TLS's block function, independent of the stream code.
std::string referenceEcbBlock(const std::string& key, const std::string& block)
{
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    // mbed TLS takes the key length in bits, so a 16-byte key is passed as 128. The block must
    // hold at least 16 bytes, because the call below reads that many whatever the string's size.
    mbedtls_aes_setkey_enc(&context, reinterpret_cast<const unsigned char*>(key.data()),
                           unsigned(key.size() * 8));
    unsigned char out[16];
    mbedtls_aes_crypt_ecb(&context, MBEDTLS_AES_ENCRYPT, reinterpret_cast<const unsigned char*>(block.data()), out);
    mbedtls_aes_free(&context);
    return std::string(reinterpret_cast<const char*>(out), 16);
}

// Gives the same bytes for the same size on each call. The product alone would repeat after 256
// bytes, and swapped or repeated chunks would look right; the i / 251 term shifts the sequence.
// Byte 1 is 131, byte 2 is 262 & 0xff = 6, and byte 251 is (32881 + 1) & 0xff = 114.
std::string patternBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

// The running test's name goes in front, so that tests do not share files. The same name asked for
// twice in one test gives the same path, so loop cases overwrite each other's files. It needs a
// running test, as current_test_info() is null outside one.
fs::path testFile(const std::string& name)
{
    return PrivateFolder::path() / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name);
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, with no error. LogFile relies on this
// while no log file exists.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The key and IV of the CBC-AES128 entry in the table of known answers, 16 bytes each.
const std::string kKey128 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kIv = fromHex("000102030405060708090a0b0c0d0e0f");

enum class Mode { Ecb, Cbc };

// Runs a check on a fresh object of the mode's class.
void withAes(Mode mode, const std::string& key, unsigned char operation,
             const std::function<void(zr_crypt::AES&)>& check)
{
    // ECB gets an empty IV and CBC gets kIv. The object is destroyed when this function returns,
    // so a check must copy out what it wants to keep rather than hold on to a CryptBuffer.
    if (mode == Mode::Ecb) {
        AES_ECB aes(key, "", operation);
        check(aes);
    } else {
        AES_CBC aes(key, kIv, operation);
        check(aes);
    }
}

// ---- AES known answers (FIPS-197 appendix C, NIST SP 800-38A F.1 and F.2) ----

struct KnownAnswer
{
    const char* name;
    const char* key;
    // An empty string marks an ECB answer: MatchesPublishedKnownAnswers picks the class by it, and
    // checkKnownAnswer the number of bytes held back.
    const char* iv;
    const char* plain;
    const char* cipher;
};

// Four AES blocks, 64 bytes, shared by the ECB and CBC entries below.
const char kSp800Plain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

const KnownAnswer kKnownAnswers[] = {
    {"FIPS-197 AES-128", "000102030405060708090a0b0c0d0e0f", "", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS-197 AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617", "",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS-197 AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"ECB-AES128", "2b7e151628aed2a6abf7158809cf4f3c", "", kSp800Plain,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"ECB-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "", kSp800Plain,
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
     "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
    {"ECB-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "", kSp800Plain,
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    {"CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f", kSp800Plain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "000102030405060708090a0b0c0d0e0f",
     kSp800Plain,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f", kSp800Plain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// The known answers are unpadded block sequences: a padded encryption starts with them and adds
// one padding block; a decryption stream gives back the plain blocks before its finish (CBC
// holds the last block back until the finish strips its padding).
template <typename Aes>
void checkKnownAnswer(const KnownAnswer& answer)
{
    const std::string key = fromHex(answer.key);
    const std::string iv = fromHex(answer.iv);
    const std::string plain = fromHex(answer.plain);
    const std::string cipher = fromHex(answer.cipher);

    Aes encryptor(key, iv, MBEDTLS_ENCRYPT);
    const std::string padded = encryptor.encrypt(plain);
    // PKCS#7 padding adds a full block when the input already ends on a block boundary: 64 plain
    // bytes become 80, and 16 become 32.
    ASSERT_EQ(padded.size(), cipher.size() + 16);
    EXPECT_EQ(toHex(padded.substr(0, cipher.size())), answer.cipher);

    // A separate object from the one used for decrypt() below, because a stream keeps state
    // between calls and this one is left unfinished.
    Aes streamDecryptor(key, iv, MBEDTLS_DECRYPT);
    CryptBuffer out;
    ASSERT_TRUE(streamDecryptor.aesUpdateStream(viewOf(cipher), out));
    // For the 64-byte CBC entries the update therefore returns 48 bytes, while ECB returns the 64
    // at once.
    const size_t heldBack = iv.empty() ? 0 : 16;
    EXPECT_EQ(toHex(textOf(out)), toHex(plain.substr(0, plain.size() - heldBack)));

    // Unlike the stream above, this input includes the padding block, so the finish has something
    // to strip and the result is exactly the plain text.
    Aes decryptor(key, iv, MBEDTLS_DECRYPT);
    EXPECT_EQ(toHex(decryptor.decrypt(padded)), answer.plain);
}

TEST(CryptAes, MatchesPublishedKnownAnswers)
{
    for (const KnownAnswer& answer : kKnownAnswers) {
        SCOPED_TRACE(answer.name);
        // Tests the first character: it is the terminating zero for an empty IV, which selects
        // ECB.
        if (*answer.iv)
            checkKnownAnswer<AES_CBC>(answer);
        else
            checkKnownAnswer<AES_ECB>(answer);
    }
}

// Padding an empty input gives sixteen bytes of 0x10. Encrypting those same bytes as data must
// give the same first block, followed by a padding block of its own that the comparison cuts off.
TEST(CryptAes, EmptyInputEncryptsToOnePaddingBlock)
{
    for (Mode mode : {Mode::Ecb, Mode::Cbc}) {
        SCOPED_TRACE(mode == Mode::Ecb ? "ECB" : "CBC");
        std::string cipher;
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { cipher = aes.encrypt(""); });
        std::string sixteenPaddingBytes;
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) {
            sixteenPaddingBytes = aes.encrypt(std::string(16, '\x10'));
        });
        ASSERT_EQ(cipher.size(), 16u);
        EXPECT_EQ(cipher, sixteenPaddingBytes.substr(0, 16));

        // Decrypting that block must succeed and give zero bytes, which sets an empty plain text
        // apart from a failure. A failed ASSERT inside such a lambda leaves the lambda alone, and
        // the loop goes on with the next mode.
        withAes(mode, kKey128, MBEDTLS_DECRYPT, [&](zr_crypt::AES& aes) {
            CryptBuffer out;
            ASSERT_TRUE(aes.aesUpdateStream(viewOf(cipher), out));
            ASSERT_TRUE(aes.aesFinishStream(out));
            EXPECT_EQ(out.len, 0);
        });
    }
}

// Traces 20 bytes through the stream. The first 10 give no output and wait in m_left_bytes; the
// next 10 complete one block and leave 4. The finish pads these 4 with twelve bytes of 0x0c.
TEST(CryptAes, EcbCarriesPartialBlocksToTheNextUpdate)
{
    const std::string input = patternBytes(20);
    AES_ECB aes(kKey128, "", MBEDTLS_ENCRYPT);
    CryptBuffer out;

    ASSERT_TRUE(aes.aesUpdateStream(viewOf(input.substr(0, 10)), out));
    EXPECT_EQ(out.len, 0);
    EXPECT_EQ(aes.m_left_bytes, input.substr(0, 10));

    ASSERT_TRUE(aes.aesUpdateStream(viewOf(input.substr(10)), out));
    EXPECT_EQ(toHex(textOf(out)), toHex(referenceEcbBlock(kKey128, input.substr(0, 16))));
    EXPECT_EQ(aes.m_left_bytes, input.substr(16));

    ASSERT_TRUE(aes.aesFinishStream(out));
    // The finish appends to the output of the last update: 16 bytes from before plus the 16-byte
    // padded block. A caller that writes out the update's bytes first must not write them again
    // after the finish.
    ASSERT_EQ(out.len, 32);
    EXPECT_EQ(toHex(textOf(out).substr(16)),
              toHex(referenceEcbBlock(kKey128, input.substr(16) + std::string(12, '\x0c'))));
    EXPECT_TRUE(aes.m_left_bytes.empty());
}

// Covers bad keys, IV lengths and directions, both at construction and when a working object is
// initialised again. The ECB constructor refuses a bad IV length too, although an empty IV is
// accepted for that mode.
TEST(CryptAes, FailedInitLeavesTheObjectUnusable)
{
    struct Case
    {
        const char* name;
        std::string key;
        std::string iv;
        unsigned char operation;
    };
    const Case cases[] = {
        {"15-byte key", std::string(15, 'k'), "", MBEDTLS_ENCRYPT},
        {"33-byte key", std::string(33, 'k'), "", MBEDTLS_ENCRYPT},
        {"empty key", "", "", MBEDTLS_DECRYPT},
        {"8-byte IV", kKey128, std::string(8, 'i'), MBEDTLS_ENCRYPT},
        {"15-byte IV", kKey128, std::string(15, 'i'), MBEDTLS_DECRYPT},
        {"unknown direction", kKey128, "", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(AES_ECB(c.key, c.iv, c.operation).is_aesInited());

        // A working object that is initialised again with bad values drops its old state.
        AES_ECB ecb(kKey128, "", MBEDTLS_ENCRYPT);
        AES_CBC cbc(kKey128, kIv, MBEDTLS_ENCRYPT);
        // Both objects are used through the base class, so one set of checks covers both modes.
        for (zr_crypt::AES* aes : std::initializer_list<zr_crypt::AES*>{&ecb, &cbc}) {
            ASSERT_TRUE(aes->is_aesInited());
            EXPECT_FALSE(aes->initAes(c.key, c.iv, c.operation));
            EXPECT_FALSE(aes->is_aesInited());
            CryptBuffer out;
            // The input is exactly one block, so the refusal comes from the missing initialisation
            // and not from a lack of data.
            EXPECT_FALSE(aes->aesUpdateStream(viewOf("sixteen bytes!!!"), out));
            EXPECT_EQ(aes->m_error, "aes not inited");
            // Cleared so that the next check shows that the finish sets the text itself, rather
            // than finding the one left by the update.
            aes->m_error.clear();
            EXPECT_FALSE(aes->aesFinishStream(out));
            EXPECT_EQ(aes->m_error, "aes not inited");
            // The one-call forms report failure as an empty string. A successful encryption has at
            // least one padding block, so an empty result cannot be mistaken for one.
            EXPECT_EQ(aes->encrypt("plain"), "");
            EXPECT_EQ(aes->encryptBase64("plain"), "");
        }
    }
}

// The last plain byte gives the number of padding bytes and must lie from 1 to 16. With 0x01 one
// byte is cut and 15 remain; with 0x10 the whole block goes; 0x00, 0x11 and 0xff are refused.
TEST(CryptAes, EcbFinishRefusesImpossiblePadding)
{
    struct Case
    {
        unsigned char lastByte;
        bool accepted;
        int plainLength;
    };
    const Case cases[] = {{0x00, false, 0}, {0x11, false, 0}, {0xff, false, 0}, {0x10, true, 0}, {0x01, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lastByte));
        const std::string block = std::string(15, 'A') + char(c.lastByte);
        const std::string cipher = referenceEcbBlock(kKey128, block);

        AES_ECB aes(kKey128, "", MBEDTLS_DECRYPT);
        CryptBuffer out;
        ASSERT_TRUE(aes.aesUpdateStream(viewOf(cipher), out));
        // An ECB update hands out the last block with its padding still on. The finish then
        // shortens this same output, so the caller must keep passing the same buffer.
        ASSERT_EQ(textOf(out), block);
        EXPECT_EQ(aes.aesFinishStream(out), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(out.len, c.plainLength);
        } else {
            // A refused finish leaves the length alone, so the padded block is still in the buffer
            // and the return value must be checked. decrypt() does this and drops the whole
            // result.
            EXPECT_EQ(out.len, 16);
            EXPECT_EQ(aes.m_error, "ecb: finish bad padding");
            EXPECT_EQ(AES_ECB(kKey128, "", MBEDTLS_DECRYPT).decrypt(cipher), "");
        }
    }
}

// With 10 bytes the update produces nothing, so the finish fails on its empty output. That check
// wins over the one for a partial block, as the error text shows.
TEST(CryptAes, EcbDecryptionWithoutAWholeBlockFails)
{
    for (const std::string& cipher : {std::string(), std::string(10, 'c')}) {
        SCOPED_TRACE(cipher.size());
        AES_ECB aes(kKey128, "", MBEDTLS_DECRYPT);
        EXPECT_EQ(aes.decrypt(cipher), "");
        EXPECT_EQ(aes.m_error, "aesFinish() out->len < 1");
    }
}

// A cipher text is whole blocks: bytes after the last one fail the finish, whatever the padding
// of the blocks before them.
TEST(CryptAes, EcbDecryptionWithAPartialLastBlockFails)
{
    // 40 bytes pad to 48. Adding "extra" makes 53 and leaves 5 bytes over, while cutting to 40
    // leaves 8.
    const std::string valid = AES_ECB(kKey128, "", MBEDTLS_ENCRYPT).encrypt(patternBytes(40));
    ASSERT_EQ(valid.size(), 48u);
    for (const std::string& cipher : {valid + "extra", valid.substr(0, 40)}) {
        SCOPED_TRACE(cipher.size());
        AES_ECB aes(kKey128, "", MBEDTLS_DECRYPT);
        EXPECT_EQ(aes.decrypt(cipher), "");
        EXPECT_EQ(aes.m_error, "ecb: finish partial block");
        // The carried bytes are dropped even though the finish failed, so they cannot run into
        // later input.
        EXPECT_TRUE(aes.m_left_bytes.empty());
    }
}

TEST(CryptAes, CbcFinishRefusesWhatMbedTlsRejects)
{
    std::string zeroPadded; // one block that ends in 0, CBC-encrypted without padding
    {
        // Stops after the update, because a finish would add a valid padding block. The 15 letters
        // and the zero byte thus become one block whose padding length reads as 0.
        AES_CBC aes(kKey128, kIv, MBEDTLS_ENCRYPT);
        CryptBuffer out;
        ASSERT_TRUE(aes.aesUpdateStream(viewOf(std::string(15, 'A') + '\0'), out));
        zeroPadded = textOf(out);
        ASSERT_EQ(zeroPadded.size(), 16u);
    }
    const std::string valid = AES_CBC(kKey128, kIv, MBEDTLS_ENCRYPT).encrypt(patternBytes(40));
    const std::pair<const char*, std::string> cases[] = {
        {"padding byte 0", zeroPadded},
        {"cut inside a block", valid.substr(0, 40)},
        {"empty", ""},
    };
    for (const auto& [name, cipher] : cases) {
        SCOPED_TRACE(name);
        AES_CBC aes(kKey128, kIv, MBEDTLS_DECRYPT);
        CryptBuffer out;
        ASSERT_TRUE(aes.aesUpdateStream(viewOf(cipher), out));
        // A copy of the pointer and length, compared after the refused finish to show that it
        // changes neither.
        const CryptBuffer before = out;
        EXPECT_FALSE(aes.aesFinishStream(out));
        EXPECT_EQ(out.data, before.data);
        EXPECT_EQ(out.len, before.len);
        EXPECT_EQ(AES_CBC(kKey128, kIv, MBEDTLS_DECRYPT).decrypt(cipher), "");
    }
}

// A finish on a stream that had no update must work from an untouched output buffer and give the
// same block as encrypting an empty string.
TEST(CryptAes, FinishWithoutAnUpdateGivesThePaddingBlock)
{
    for (Mode mode : {Mode::Ecb, Mode::Cbc}) {
        SCOPED_TRACE(mode == Mode::Ecb ? "ECB" : "CBC");
        std::string expected;
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { expected = aes.encrypt(""); });
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) {
            CryptBuffer out;
            ASSERT_TRUE(aes.aesFinishStream(out));
            EXPECT_EQ(toHex(textOf(out)), toHex(expected));
        });
    }
}

// The expected sizes are the bytes to process plus one 16-byte block, rounded up to a multiple of
// 512: 496 + 16 fits in 512, 497 + 16 = 513 needs 1024, and 4096 + 16 = 4112 needs 4608. In ECB
// carried bytes count too: 10 + 496 + 16 = 522 gives 1024.
TEST(CryptAes, CacheGrowsInStepsOf512AndNeverShrinks)
{
    struct Case
    {
        Mode mode;
        std::vector<size_t> updates;
        int capacity;
    };
    const Case cases[] = {
        {Mode::Ecb, {496}, 512},   {Mode::Ecb, {497}, 1024},      {Mode::Ecb, {4096}, 4608},
        {Mode::Ecb, {10, 496}, 1024}, {Mode::Ecb, {4096, 10}, 4608}, {Mode::Cbc, {496}, 512},
        {Mode::Cbc, {497}, 1024},  {Mode::Cbc, {4096}, 4608},     {Mode::Cbc, {4096, 10}, 4608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == Mode::Ecb ? "ECB" : "CBC") << " " << c.updates.size()
                                        << " updates, last " << c.updates.back());
        withAes(c.mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) {
            // The updates go to one object, since the case of 4096 and then 10 bytes checks that a
            // small update keeps the larger cache.
            for (size_t size : c.updates) {
                const std::string input = patternBytes(size);
                CryptBuffer out;
                ASSERT_TRUE(aes.aesUpdateStream(viewOf(input), out));
            }
            EXPECT_EQ(aes.m_d->m_cache_size, c.capacity);
        });
    }
}

// The key and IV are fixed, so two fresh objects give the same cipher text, and the base64 form
// can be compared with the encoded plain form. Text that is not base64 decrypts to an empty
// string.
TEST(CryptAes, Base64FormsRoundTrip)
{
    const std::string plain = "课程 lesson key";
    for (Mode mode : {Mode::Ecb, Mode::Cbc}) {
        SCOPED_TRACE(mode == Mode::Ecb ? "ECB" : "CBC");
        std::string text;
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { text = aes.encryptBase64(plain); });
        std::string cipher;
        withAes(mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { cipher = aes.encrypt(plain); });
        EXPECT_EQ(text, zr_crypt::base64Encode(cipher));
        withAes(mode, kKey128, MBEDTLS_DECRYPT, [&](zr_crypt::AES& aes) {
            EXPECT_EQ(aes.decryptBase64(text), plain);
            EXPECT_EQ(aes.decryptBase64("not*base64"), "");
        });
    }
}

// ---- base64, MD5 and hex ----

TEST(CryptText, Base64MatchesRfc4648)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(zr_crypt::base64Encode(bytes), text);
        EXPECT_EQ(zr_crypt::base64Decode(text), bytes);
    }
    // These bytes include zero and values above 0x7f, which the text vectors lack. 300 is a
    // multiple of 3, so the encoding has no padding characters.
    const std::string binary = patternBytes(300);
    EXPECT_EQ(zr_crypt::base64Decode(zr_crypt::base64Encode(binary)), binary);
}

TEST(CryptText, Base64DecodeRefusesCharactersOutsideTheAlphabet)
{
    // One bad character voids the whole result, even after a good group such as "Zm9v". The
    // URL-safe characters - and _ count as bad. The last text is built with an explicit length, as
    // a plain literal would end at its zero byte.
    const std::string texts[] = {"Zm9v!A==", "Zm9-", "Zm9_", "Zm9v\x80\x80\x80\x80", std::string("Zm\0v", 4)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(toHex(text));
        EXPECT_EQ(zr_crypt::base64Decode(text), "");
    }
}

TEST(CryptText, Md5MatchesRfc1321ForTextsAndFiles)
{
    for (const auto& [text, digest] : kRfc1321Suite) {
        SCOPED_TRACE(text);
        EXPECT_EQ(zr_crypt::md5Hex(text), digest);
        const fs::path file = testFile("suite.txt");
        writeFile(file, text);
        EXPECT_EQ(zr_crypt::md5HexFile(file.string()), digest);
    }
    // Several read chunks, the last one partial.
    const std::string big = patternBytes(100003);
    const fs::path file = testFile("big.bin");
    writeFile(file, big);
    EXPECT_EQ(zr_crypt::md5HexFile(file.string()), zr_crypt::md5Hex(big));
}

TEST(CryptText, Md5OfAFileThatCannotBeReadIsEmpty)
{
    EXPECT_EQ(zr_crypt::md5HexFile(testFile("missing").string()), "");
    // A folder opens on Linux but cannot be read.
    EXPECT_EQ(zr_crypt::md5HexFile(PrivateFolder::path().string()), "");
}

TEST(CryptText, ByteToHexWritesTwoLowerCaseDigits)
{
    const std::pair<unsigned char, const char*> cases[] = {{0x00, "00"}, {0x0a, "0a"}, {0xa5, "a5"}, {0xff, "ff"}};
    for (const auto& [byte, hex] : cases) {
        // Filled with x to show how far the call writes: two digits and a terminating zero, three
        // bytes in total, with the fourth left as it was.
        char text[4] = {'x', 'x', 'x', 'x'};
        zr_crypt::byteToHex(text, byte);
        EXPECT_STREQ(text, hex);
        EXPECT_EQ(text[3], 'x');
    }
}

// The fill value equals the number of missing bytes: with 10 of 16 used, bytes 10 to 15 become 6.
// A full block, 16 of 16, is left unchanged; adding a further block is up to the caller.
TEST(CryptText, PadPkcs7FillsTheRestOfTheBlock)
{
    struct Case
    {
        unsigned blockSize;
        unsigned used;
    };
    for (const Case& c : {Case{16, 0}, Case{16, 10}, Case{16, 16}, Case{255, 1}}) {
        SCOPED_TRACE(testing::Message() << c.blockSize << "/" << c.used);
        // The extra byte at the end is a guard that must keep 0xAA. The fill values here, 16, 6
        // and 254, all differ from 0xAA (170), so a stray write shows.
        std::vector<unsigned char> block(c.blockSize + 1, 0xAA);
        zr_crypt::padPkcs7(block.data(), c.blockSize, c.used);
        for (unsigned i = 0; i <= c.blockSize; ++i)
            ASSERT_EQ(block[i], i < c.used || i == c.blockSize ? 0xAA : c.blockSize - c.used) << i;
    }
}

// ---- files ----

TEST(CryptFiles, FopenUtf8KeepsThePathAndModeLimitsInUtf16Units)
{
    struct Case
    {
        const char* name;
        std::string fileName;
        // The name's length in UTF-16 units, given by hand because fileName.size() counts UTF-8
        // bytes.
        size_t fileNameUnits;
        size_t pathUnits; // 0: the shortest path
        const char* mode;
        bool opens;
    };
    // Each pair of characters takes 6 bytes but 2 units, so 40 pairs make 80 units. The name stays
    // below the 255 bytes that Linux file systems commonly allow for one name.
    std::string chinese; // 240 bytes
    for (int i = 0; i < 40; ++i)
        chinese += "课程";
    // Each character takes 4 bytes and 2 units, so 50 of them make 100 units.
    std::string faces; // 200 bytes, each character a surrogate pair
    for (int i = 0; i < 50; ++i)
        faces += "\xF0\x9F\x98\x80";
    const Case cases[] = {
        {"511 units", "f", 1, 511, "rb", true},
        {"512 units", "f", 1, 512, "rb", false},
        {"511 units of more than 511 bytes", chinese, 80, 511, "rb", true},
        {"512 units counting surrogate pairs twice", faces, 100, 512, "rb", false},
        {"15-unit mode", "f", 1, 0, "rbbbbbbbbbbbbbb", true},
        {"16-unit mode", "f", 1, 0, "rbbbbbbbbbbbbbbb", false},
    };
    // Its size in bytes is used below as a number of units, which holds for an ASCII temporary
    // path.
    const std::string folder = PrivateFolder::path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(PrivateFolder::path() / c.fileName, "x");
        // Repeated separators lengthen the path without changing the file it names.
        const size_t separators = c.pathUnits ? c.pathUnits - folder.size() - c.fileNameUnits : 1;
        // With a folder of 20 characters, the long Chinese case needs 511 - 20 - 80 = 411
        // separators. That is 671 bytes, so a limit counted in bytes would refuse it. The
        // surrogate case has 392 separators and just 462 characters, but 512 units, so a limit
        // counted in characters would let it through.
        const std::string path = folder + std::string(separators, '/') + c.fileName;
        FILE* file = fopenUtf8(path.c_str(), c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file)
            std::fclose(file);
    }
    EXPECT_EQ(fopenUtf8(nullptr, "rb"), nullptr);
}

struct FileCase
{
    Mode mode;
    size_t size;
};

// Picks the overload: the one with an IV runs CBC, the one without runs ECB. The key is always
// kKey128, so tests of other keys call the class directly.
bool cryptFile(Mode mode, unsigned char operation, const fs::path& source, const fs::path& destination,
               std::string& error)
{
    // Named strings, because path::string() returns a temporary and the pointers must stay valid
    // during the call.
    const std::string src = source.string();
    const std::string dst = destination.string();
    return mode == Mode::Cbc ? zr_crypt::AES::cryptFile(operation, kKey128, kIv, src.c_str(), dst.c_str(), error)
                             : zr_crypt::AES::cryptFile(operation, kKey128, src.c_str(), dst.c_str(), error);
}

TEST(CryptFiles, CryptFileRoundTripsAcrossReadChunks)
{
    // Empty, exactly two read chunks (the end shows on a third, empty read) and a partial last
    // chunk that does not fill its last block.
    const FileCase cases[] = {{Mode::Ecb, 0},     {Mode::Cbc, 0},     {Mode::Ecb, 81920},
                              {Mode::Cbc, 81920}, {Mode::Ecb, 100003}, {Mode::Cbc, 100003}};
    for (const FileCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == Mode::Ecb ? "ECB " : "CBC ") << c.size);
        const std::string plain = patternBytes(c.size);
        const fs::path source = testFile("plain.bin");
        const fs::path encrypted = testFile("encrypted.bin");
        const fs::path decrypted = testFile("decrypted.bin");
        writeFile(source, plain);

        std::string error;
        ASSERT_TRUE(cryptFile(c.mode, MBEDTLS_ENCRYPT, source, encrypted, error)) << error;
        const std::string cipher = readFile(encrypted);
        // Rounds down to whole blocks and adds one: 0 gives 16, 81920 gives 81936, and 100003
        // gives 100000 + 16 = 100016.
        EXPECT_EQ(cipher.size(), c.size / 16 * 16 + 16);
        // The chunked file result must equal the one-call result. Comparing inside EXPECT_TRUE
        // keeps a failure from printing both texts in full.
        withAes(c.mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { EXPECT_TRUE(aes.encrypt(plain) == cipher); });

        ASSERT_TRUE(cryptFile(c.mode, MBEDTLS_DECRYPT, encrypted, decrypted, error)) << error;
        EXPECT_TRUE(readFile(decrypted) == plain);
        EXPECT_EQ(error, "");
    }
}

// A missing source and a missing destination folder fail at the open and name the path. A folder
// given as the source opens but fails at the read, where the test checks the return value alone.
TEST(CryptFiles, CryptFileReportsFilesItCannotOpenOrRead)
{
    const fs::path source = testFile("plain.bin");
    writeFile(source, "some bytes");
    const fs::path missing = testFile("missing.bin");
    const fs::path noFolder = PrivateFolder::path() / "no-such-folder" / "out.bin";
    for (Mode mode : {Mode::Ecb, Mode::Cbc}) {
        SCOPED_TRACE(mode == Mode::Ecb ? "ECB" : "CBC");
        std::string error;
        EXPECT_FALSE(cryptFile(mode, MBEDTLS_ENCRYPT, missing, testFile("out.bin"), error));
        EXPECT_EQ(error, "can't open src_url: " + missing.string());
        EXPECT_FALSE(cryptFile(mode, MBEDTLS_ENCRYPT, source, noFolder, error));
        EXPECT_EQ(error, "can't open dst_url: " + noFolder.string());

        error.clear();
        EXPECT_FALSE(cryptFile(mode, MBEDTLS_ENCRYPT, PrivateFolder::path(), testFile("out.bin"), error));
    }
}

// A full device takes the open but no byte: a small result fails as the stream's buffer is
// written at the close, a result bigger than that buffer already at its write.
TEST(CryptFiles, CryptFileReportsADestinationItCannotWrite)
{
    const fs::path full = "/dev/full";
    if (!fs::is_character_file(full))
        GTEST_SKIP() << "no /dev/full";
    struct Case
    {
        Mode mode;
        size_t size;
        std::string error;
    };
    // 100 bytes encrypt to 112, which fit in the stream's buffer and so reach the device at the
    // close.
    const Case cases[] = {
        {Mode::Ecb, 100, "can't close dst_url: /dev/full"},
        {Mode::Cbc, 100, "can't close dst_url: /dev/full"},
        {Mode::Ecb, 100003, "can't write dst_url: /dev/full"},
        {Mode::Cbc, 100003, "can't write dst_url: /dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == Mode::Ecb ? "ECB " : "CBC ") << c.size);
        const fs::path source = testFile("plain.bin");
        writeFile(source, patternBytes(c.size));
        std::string error;
        EXPECT_FALSE(cryptFile(c.mode, MBEDTLS_ENCRYPT, source, full, error));
        EXPECT_EQ(error, c.error);
        // Only a file the call wrote is removed, never the device.
        EXPECT_TRUE(fs::is_character_file(full));
    }
}

// The last block replaced by one that decrypts to `lastPlain` after the block before it (the
// IV for the first block).
std::string withLastBlockDecryptingTo(Mode mode, const std::string& cipher, const std::string& lastPlain)
{
    // A CBC decryption XORs the block cipher's output with the previous cipher block, so the
    // wanted text is XORed with that block before it is encrypted. For a cipher text of 100016
    // bytes the previous block starts at 99984 and the replaced one at 100000. lastPlain must be
    // 16 bytes long.
    const std::string before = cipher.size() >= 32 ? cipher.substr(cipher.size() - 32, 16) : kIv;
    std::string input = lastPlain;
    if (mode == Mode::Cbc)
        for (size_t i = 0; i < 16; ++i)
            input[i] = char(input[i] ^ before[i]);
    return cipher.substr(0, cipher.size() - 16) + referenceEcbBlock(kKey128, input);
}

TEST(CryptFiles, CryptFileFailsWithTheStreamsErrorAndLeavesNoDestination)
{
    struct Case
    {
        const char* name;
        Mode mode;
        unsigned char operation;
        std::string key;
        // Builds the source file's content from the valid cipher text. The cases with a refused
        // key encrypt, so they ignore the argument and return a plain text.
        std::function<std::string(const std::string& cipher)> source; // from a valid cipher text
        std::string error;
    };
    const std::string badPadding = std::string(15, 'A') + '\0';
    // CBC leaves no text of its own when mbed TLS refuses the finish.
    const Case cases[] = {
        {"ECB key refused", Mode::Ecb, MBEDTLS_ENCRYPT, "short key", [](const std::string&) { return "plain"; },
         "aes not inited"},
        {"CBC key refused", Mode::Cbc, MBEDTLS_ENCRYPT, "short key", [](const std::string&) { return "plain"; },
         "aes not inited"},
        {"ECB padding byte 0", Mode::Ecb, MBEDTLS_DECRYPT, kKey128,
         [&](const std::string& cipher) { return withLastBlockDecryptingTo(Mode::Ecb, cipher, badPadding); },
         "ecb: finish bad padding"},
        {"CBC padding byte 0", Mode::Cbc, MBEDTLS_DECRYPT, kKey128,
         [&](const std::string& cipher) { return withLastBlockDecryptingTo(Mode::Cbc, cipher, badPadding); },
         "finish stream failed"},
        {"ECB cut inside a block", Mode::Ecb, MBEDTLS_DECRYPT, kKey128,
         [](const std::string& cipher) { return cipher.substr(0, cipher.size() - 8); }, "ecb: finish partial block"},
        {"CBC cut inside a block", Mode::Cbc, MBEDTLS_DECRYPT, kKey128,
         [](const std::string& cipher) { return cipher.substr(0, cipher.size() - 8); }, "finish stream failed"},
        {"ECB bytes after the last block", Mode::Ecb, MBEDTLS_DECRYPT, kKey128,
         [](const std::string& cipher) { return cipher + "extra"; }, "ecb: finish partial block"},
        {"CBC bytes after the last block", Mode::Cbc, MBEDTLS_DECRYPT, kKey128,
         [](const std::string& cipher) { return cipher + "extra"; }, "finish stream failed"},
        {"ECB empty", Mode::Ecb, MBEDTLS_DECRYPT, kKey128, [](const std::string&) { return ""; },
         "aesFinish() out->len < 1"},
        {"CBC empty", Mode::Cbc, MBEDTLS_DECRYPT, kKey128, [](const std::string&) { return ""; },
         "finish stream failed"},
    };
    // Three read chunks, the last one partial.
    const std::string plain = patternBytes(100003);
    // The damage sits at the end of a long file, so in the bad-padding and cut cases earlier
    // chunks have already passed through the stream when the finish fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cipher;
        withAes(c.mode, kKey128, MBEDTLS_ENCRYPT, [&](zr_crypt::AES& aes) { cipher = aes.encrypt(plain); });
        ASSERT_EQ(cipher.size(), 100016u);
        const fs::path source = testFile("source.bin");
        const fs::path destination = testFile("destination.bin");
        writeFile(source, c.source(cipher));
        // Puts a file at the destination beforehand, so that its absence afterwards shows that the
        // failing call removed it, not just that none was created.
        writeFile(destination, "an earlier result");

        std::string error;
        const std::string src = source.string();
        const std::string dst = destination.string();
        // Calls the class directly because the helper above fixes the key, and two of the cases
        // need a refused one.
        EXPECT_FALSE(c.mode == Mode::Cbc
                         ? zr_crypt::AES::cryptFile(c.operation, c.key, kIv, src.c_str(), dst.c_str(), error)
                         : zr_crypt::AES::cryptFile(c.operation, c.key, src.c_str(), dst.c_str(), error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(fs::exists(destination));
    }
}

// Writes through fopenUtf8 and reads back through the standard stream, so both must resolve the
// UTF-8 name to the same file. Hashing and both directions of cryptFile then use such names too.
TEST(CryptFiles, ChineseFileNamesOpenHashAndEncrypt)
{
    const std::string plain = patternBytes(5000);
    const fs::path source = testFile("课程视频.bin");
    const fs::path encrypted = testFile("加密的课程.bin");
    const fs::path decrypted = testFile("解密的课程.bin");

    FILE* file = fopenUtf8(source.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(plain.data(), 1, plain.size(), file), plain.size());
    std::fclose(file);
    EXPECT_TRUE(readFile(source) == plain);
    EXPECT_EQ(zr_crypt::md5HexFile(source.string()), zr_crypt::md5Hex(plain));

    std::string error;
    ASSERT_TRUE(cryptFile(Mode::Cbc, MBEDTLS_ENCRYPT, source, encrypted, error)) << error;
    ASSERT_TRUE(cryptFile(Mode::Cbc, MBEDTLS_DECRYPT, encrypted, decrypted, error)) << error;
    EXPECT_TRUE(readFile(decrypted) == plain);
}

// ---- log lines ----

// Lets every level through to the log file for one test and reads what was added.
class LogFile
{
public:
    LogFile() { jx_log_acquire()->mask = 0xffff; }
    // Sets the mask back to the silent value chosen by PrivateFolder. Copying is ruled out below,
    // since destroying a copy would silence the logger while the other object still needs it.
    ~LogFile() { jx_log_acquire()->mask = 0; }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The offset is capped at the current size because substr throws when it starts beyond the
    // end.
    std::string textSince(size_t offset) const { return readFile(path()).substr(std::min(offset, size())); }
    size_t size() const { return readFile(path()).size(); }

private:
    // Searches on each call, as the log file may not exist before the first line is written. With
    // no match it returns an empty path, which reads as an empty file of size 0. rfind with
    // position 0 matches at the start of the name alone.
    static fs::path path()
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(PrivateFolder::path()))
            if (entry.path().filename().string().rfind("tpw_", 0) == 0)
                return entry.path();
        return {};
    }
};

// Puts a backslash before each character with a meaning in a regular expression; $& in the
// replacement stands for the matched character. "len()" becomes "len\(\)".
std::string escapeRegex(const std::string& text)
{
    static const std::regex special(R"([.^$|()\\[\]{}*+?])");
    return std::regex_replace(text, special, R"(\$&)");
}

TEST(CryptLog, FailuresWriteFixedFormatLines)
{
    struct Case
    {
        const char* tag;
        const char* function;
        std::string message;
        // Causes the failure. It runs in the loop further down, after the logger's mask has been
        // lifted, not while the table is built.
        std::function<void()> fail;
    };
    const fs::path source = testFile("plain.bin");
    writeFile(source, "some bytes");
    // Decrypts to sixteen zero bytes, whose last byte is no valid padding length.
    const std::string badPadding = referenceEcbBlock(kKey128, std::string(16, '\0'));
    const Case cases[] = {
        {"ERROR", "initAes", "=== initAes: key.length() error!",
         [] { AES_ECB(std::string(15, 'k'), "", MBEDTLS_ENCRYPT); }},
        {"ERROR", "initAes", "=== initAes: iv.length() error!",
         [] { AES_CBC(kKey128, std::string(8, 'i'), MBEDTLS_ENCRYPT); }},
        {"ERROR", "initAes", "--- cipher set key Error --- err_code=" + std::to_string(MBEDTLS_ERR_CIPHER_BAD_INPUT_DATA),
         [] { AES_ECB(kKey128, "", 7); }},
        {"ERROR", "is_aesInited", "### ZrCryptLib no inited ######", [] { AES_ECB().is_aesInited(); }},
        {"ERROR", "aesUpdateStream", "=== AES update failed ===",
         [] {
             // A CBC stream on an ECB cipher: mbed TLS refuses a part of a block.
             AES_CBC aes(kKey128, "", MBEDTLS_ENCRYPT);
             // Ten bytes are less than a block, which this stream cannot take.
             CryptBuffer out;
             aes.aesUpdateStream(viewOf("ten bytes!"), out);
         }},
        {"ERROR", "aesFinishStream", "aesFinish() out->len < 1",
         [] { AES_ECB(kKey128, "", MBEDTLS_DECRYPT).decrypt(""); }},
        {"ERROR", "aesFinishStream", "ecb: finish bad padding",
         [&] { AES_ECB(kKey128, "", MBEDTLS_DECRYPT).decrypt(badPadding); }},
        {"ERROR", "aesFinishStream", "ecb: finish partial block",
         [] { AES_ECB(kKey128, "", MBEDTLS_DECRYPT).decrypt(std::string(20, 'c')); }},
        {"INFO ", "cryptFile", "> update stream : return false",
         [&] {
             std::string error;
             const std::string src = source.string();
             const std::string dst = testFile("out.bin").string();
             zr_crypt::AES::cryptFile(MBEDTLS_ENCRYPT, "short key", src.c_str(), dst.c_str(), error);
         }},
    };
    LogFile log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Remembers where the log ended, so that a line from an earlier case cannot satisfy this
        // one.
        const size_t before = log.size();
        c.fail();
        char tail[128];
        // Pads the function name to 20 columns: "initAes" is followed by 13 spaces, then the
        // colon, two spaces and the opening quote.
        std::snprintf(tail, sizeof tail, "%-20s:  \"", c.function);
        // Fixes the tag, the spacing, the function column and the message, and leaves the digits
        // of the time and of the number after the bar open. The tag includes its own padding, as
        // in "INFO ".
        const std::regex line("\\[" + escapeRegex(c.tag) + R"(\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d   \| \d+ +)"
                              + escapeRegex(tail + c.message) + "\"\n");
        const std::string added = log.textSince(before);
        // Searches instead of matching the whole text, because one failure may log several lines:
        // a short key, for example, also logs its own initAes error. The line must be readable in
        // the file as soon as the failing call returns.
        EXPECT_TRUE(std::regex_search(added, line)) << added;
    }
}

} // namespace
