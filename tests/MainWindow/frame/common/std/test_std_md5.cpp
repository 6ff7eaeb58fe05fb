#include "std/std_md5.h"
#include "Rfc1321Suite.h"

#include <gtest/gtest.h>
#include <mbedtls/md5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Text = std::unique_ptr<char, decltype(&free)>;

Text text(char* raw) { return Text(raw, &free); }

std::string reference_md5(const std::vector<unsigned char>& bytes)
{
    unsigned char digest[16];
    EXPECT_EQ(mbedtls_md5_ret(bytes.data(), bytes.size(), digest), 0);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

class Md5FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/test_std_md5.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write_file(const std::vector<unsigned char>& bytes)
    {
        const std::string path = (dir / ("data" + std::to_string(files++))).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    std::filesystem::path dir;
    int files = 0;
};

TEST(Md5, StringsGiveTheRfc1321Digests)
{
    for (const Rfc1321Case& c : kRfc1321Suite) {
        EXPECT_STREQ(text(md5_string(c.message)).get(), c.digest) << '"' << c.message << '"';
        EXPECT_STREQ(text(md5_buffer(c.message, strlen(c.message))).get(), c.digest) << '"' << c.message << '"';
    }
}

TEST(Md5, EveryLengthAcrossThePaddingBoundariesMatchesMbedTls)
{
    for (size_t length = 0; length <= 200; ++length) {
        std::vector<unsigned char> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(255 - i);
        EXPECT_STREQ(text(md5_buffer(bytes.data(), length)).get(), reference_md5(bytes).c_str()) << length << " bytes";
    }
}

TEST(Md5, PiecewiseUpdatesGiveTheDigestOfTheWhole)
{
    std::vector<unsigned char> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    const std::string expected = reference_md5(bytes);

    for (size_t split : {0, 1, 55, 56, 63, 64, 65, 200}) {
        Md5Context ctx;
        md5_init(&ctx);
        md5_update(&ctx, bytes.data(), split);
        md5_update(&ctx, bytes.data() + split, bytes.size() - split);
        md5_final(&ctx);
        EXPECT_STREQ(text(md5_hex(ctx.digest)).get(), expected.c_str()) << "split at " << split;
    }
}

TEST(Md5, FinalKeepsOnlyTheDigest)
{
    Md5Context ctx;
    md5_init(&ctx);
    md5_update(&ctx, reinterpret_cast<const unsigned char*>("abc"), 3);
    md5_final(&ctx);

    EXPECT_STREQ(text(md5_hex(ctx.digest)).get(), "900150983cd24fb0d6963f7d28e17f72");
    const Md5Context cleared{};
    EXPECT_EQ(memcmp(ctx.state, cleared.state, sizeof ctx.state), 0);
    EXPECT_EQ(memcmp(ctx.count, cleared.count, sizeof ctx.count), 0);
    EXPECT_EQ(memcmp(ctx.buffer, cleared.buffer, sizeof ctx.buffer), 0);
}

TEST(Md5, WordsTravelLittleEndian)
{
    const uint32_t words[2] = {0x04030201, 0xddccbbaa};
    const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb, 0xcc, 0xdd};

    unsigned char encoded[8];
    md5_encode(encoded, words, sizeof encoded);
    EXPECT_EQ(memcmp(encoded, bytes, sizeof bytes), 0);

    uint32_t decoded[2];
    md5_decode(decoded, bytes, sizeof bytes);
    EXPECT_EQ(decoded[0], words[0]);
    EXPECT_EQ(decoded[1], words[1]);
}

TEST(Md5, MaskedHexClearsTheLowTwoBitsOfEveryByte)
{
    unsigned char counting[16];
    unsigned char ones[16];
    for (int i = 0; i < 16; ++i) {
        counting[i] = static_cast<unsigned char>(i);
        ones[i] = 0xff;
    }
    EXPECT_STREQ(text(md5_hex_masked(counting)).get(), "0000000004040404080808080c0c0c0c");
    EXPECT_STREQ(text(md5_hex_masked(ones)).get(), "fcfcfcfcfcfcfcfcfcfcfcfcfcfcfcfc");
    EXPECT_STREQ(text(md5_string_masked("abc")).get(), "900050983cd04cb0d4943c7c28e07c70");
}

TEST(Md5, ShortKeepsTheMiddleSixteenDigits)
{
    char hex[] = "900150983cd24fb0d6963f7d28e17f72";
    EXPECT_EQ(md5_short(hex), hex);
    EXPECT_STREQ(hex, "3cd24fb0d6963f7d");
}

TEST(Md5, ShortLeavesOtherLengthsAlone)
{
    for (const char* original : {"", "3cd24fb0d6963f7d", "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f72a"}) {
        std::string copy = original;
        EXPECT_EQ(md5_short(copy.data()), copy.data());
        EXPECT_EQ(copy, original);
    }
    EXPECT_EQ(md5_short(nullptr), nullptr);
}

TEST_F(Md5FileTest, FilesOfTheRfc1321SuiteGiveItsDigests)
{
    for (const Rfc1321Case& c : kRfc1321Suite) {
        const std::string path = write_file(std::vector<unsigned char>(c.message, c.message + strlen(c.message)));
        EXPECT_STREQ(text(md5_file(path.c_str())).get(), c.digest) << '"' << c.message << '"';
    }
}

TEST_F(Md5FileTest, FilesAroundTheReadBlockGiveTheDigestOfTheirBytes)
{
    for (size_t size : {0, 10239, 10240, 10241, 3 * 10240 + 17}) {
        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>((i * 131) ^ (i >> 8));
        const std::string path = write_file(bytes);
        EXPECT_STREQ(text(md5_file(path.c_str())).get(), reference_md5(bytes).c_str()) << size << " bytes";
    }
}

TEST_F(Md5FileTest, MissingFileGivesNull)
{
    EXPECT_EQ(md5_file((dir / "missing").c_str()), nullptr);
}

}  // namespace
