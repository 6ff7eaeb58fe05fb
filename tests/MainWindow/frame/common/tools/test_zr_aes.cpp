/*
 * Checks the AES functions of zr_aes against published examples, against mbed TLS and against
 * malformed input. The lookup tables are generated once for the suite, then a test sets a key in a
 * context and passes that context to the block or ECB functions. An ECB sequence is a 4-byte
 * big-endian length followed by the encrypted blocks. Refusal tests fill their buffers with a
 * known byte first, so that any write shows.
 */
#include "tools/zr_aes.h"

#include <gtest/gtest.h>
#include <mbedtls/aes.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Block = std::array<unsigned char, 16>;
using Bytes = std::vector<unsigned char>;

// Values go up by one from the first and wrap after 255. Starting at 0x80, 32 bytes end at 0x9f.
Bytes counting_bytes(size_t count, unsigned char first = 0)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// The caller must have 16 bytes left from the offset on, as the copy isn't checked.
Block block_of(const Bytes& bytes, size_t offset = 0)
{
    Block block;
    memcpy(block.data(), bytes.data() + offset, block.size());
    return block;
}

// The tables are made in SetUpTestSuite() because they have to be there before the first key is
// set or block is processed.
class AesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zr_aes_gen_tables(); }

    zr_aes_context keyed(const Bytes& key)
    {
        zr_aes_context ctx{};
        // EXPECT is used since ASSERT can't be used in a function that returns a value. After a
        // failure the test goes on with the zeroed context.
        EXPECT_EQ(zr_aes_setkey(&ctx, key.data(), static_cast<int>(key.size())), 0);
        return ctx;
    }
};

struct Fips197Example {
    int keyBytes;
    Block cipher;
};

// FIPS-197 appendix C: key 00 01 02 ..., plain block 00 11 22 ... ff.
const Fips197Example kAppendixC[] = {
    {16, {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
    {24, {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91}},
    {32, {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
};

TEST_F(AesTest, Fips197AppendixCExamples)
{
    const Block plain = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    for (const Fips197Example& example : kAppendixC) {
        const zr_aes_context ctx = keyed(counting_bytes(example.keyBytes));
        Block encrypted{}, decrypted{};
        zr_aes_encrypt(&ctx, encrypted.data(), plain.data());
        // The published cipher block is decrypted, not the one just made, so a mistake that
        // encryption and decryption share can't cancel itself out.
        zr_aes_decrypt(&ctx, decrypted.data(), example.cipher.data());
        EXPECT_EQ(encrypted, example.cipher) << example.keyBytes << "-byte key";
        EXPECT_EQ(decrypted, plain) << example.keyBytes << "-byte key";
    }
}

TEST_F(AesTest, ContextHoldsTheKeyLengthAndLittleEndianRoundKeys)
{
    // FIPS-197 appendix A.1: w[0] = 2b7e1516, w[43] = b6630ca6.
    const Bytes key = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    const zr_aes_context ctx = keyed(key);

    EXPECT_EQ(ctx.nbytes, 16u);
    // The first key byte, 2b, is the lowest byte of the word. The standard's 2b7e1516 is therefore
    // held as 0x16157e2b, and b6630ca6 as 0xa60c63b6.
    EXPECT_EQ(ctx.erk[0], 0x16157e2bu);
    EXPECT_EQ(ctx.erk[43], 0xa60c63b6u);
    // A 16-byte key gives 11 round keys of 4 words, 44 in all. The decryption keys are kept in the
    // same order as the encryption keys, and the first and last round keys are the same in both,
    // because the inverse column mixing applies just to the ones between.
    for (int i : {0, 1, 2, 3, 40, 41, 42, 43})
        EXPECT_EQ(ctx.drk[i], ctx.erk[i]) << "word " << i;
}

TEST_F(AesTest, RandomKeysAndBlocksMatchMbedTls)
{
    // The fixed seed gives the same keys and blocks in each run, so a failing trial can be
    // repeated.
    std::mt19937 random(1197);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int keyBytes : {16, 24, 32}) {
        for (int trial = 0; trial < 200; ++trial) {
            Bytes key(keyBytes);
            Block plain;
            for (auto& b : key)
                b = static_cast<unsigned char>(byte(random));
            for (auto& b : plain)
                b = static_cast<unsigned char>(byte(random));

            mbedtls_aes_context reference;
            mbedtls_aes_init(&reference);
            // mbed TLS takes the key length in bits, zr_aes_setkey() in bytes.
            ASSERT_EQ(mbedtls_aes_setkey_enc(&reference, key.data(), keyBytes * 8), 0);
            Block expectedCipher;
            ASSERT_EQ(mbedtls_aes_crypt_ecb(&reference, MBEDTLS_AES_ENCRYPT, plain.data(), expectedCipher.data()), 0);
            // One reference context serves both directions. Setting the decryption key replaces
            // the encryption schedule, so this has to come after the encryption.
            ASSERT_EQ(mbedtls_aes_setkey_dec(&reference, key.data(), keyBytes * 8), 0);
            Block expectedPlain;
            // The random block is also decrypted as if it were cipher text. Any 16 bytes are a
            // valid input, so this tests decryption apart from encryption.
            ASSERT_EQ(mbedtls_aes_crypt_ecb(&reference, MBEDTLS_AES_DECRYPT, plain.data(), expectedPlain.data()), 0);
            mbedtls_aes_free(&reference);

            const zr_aes_context ctx = keyed(key);
            Block encrypted, decrypted;
            zr_aes_encrypt(&ctx, encrypted.data(), plain.data());
            zr_aes_decrypt(&ctx, decrypted.data(), plain.data());
            ASSERT_EQ(encrypted, expectedCipher) << keyBytes << "-byte key, trial " << trial;
            ASSERT_EQ(decrypted, expectedPlain) << keyBytes << "-byte key, trial " << trial;
        }
    }
}

TEST_F(AesTest, SetkeyRefusesOtherLengthsAndLeavesTheContext)
{
    // At 40 bytes the buffer is longer than the largest length tried, 33, so even a wrongly
    // accepted length would not read past it.
    const Bytes key = counting_bytes(40);
    for (int keyBytes : {0, 15, 20, 33, -16}) {
        zr_aes_context ctx;
        // With each byte set beforehand, the comparison below shows any change to the context,
        // including a length or a round key written before the refusal.
        memset(&ctx, 0xa5, sizeof ctx);
        const zr_aes_context before = ctx;
        EXPECT_EQ(zr_aes_setkey(&ctx, key.data(), keyBytes), -1) << keyBytes;
        EXPECT_EQ(memcmp(&ctx, &before, sizeof ctx), 0) << keyBytes;
    }
}

TEST_F(AesTest, EcbSequenceHasABigEndianHeadAndRoundTrips)
{
    const zr_aes_context ctx = keyed(counting_bytes(16, 0x40));
    const Bytes plain = counting_bytes(32, 0x80);

    // 32 plain bytes need 36: the head 00 00 00 20 and two blocks of 16.
    Bytes sequence(36);
    ASSERT_EQ(zr_aes_encrypt_ecb(&ctx, plain.data(), sequence.data(), 32), 0);
    EXPECT_EQ(Bytes(sequence.begin(), sequence.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x20}));
    // Each block must equal the plain block encrypted by itself, at 4 + 0 and 4 + 16 in the
    // sequence.
    for (size_t offset : {0, 16}) {
        Block expected;
        zr_aes_encrypt(&ctx, expected.data(), plain.data() + offset);
        EXPECT_EQ(block_of(sequence, 4 + offset), expected) << "block at " << offset;
    }

    Bytes decrypted(32);
    // The size handed to decryption includes the head, 36 here, while encryption takes the plain
    // size of 32.
    ASSERT_EQ(zr_aes_decrypt_ecb(&ctx, sequence.data(), static_cast<int>(sequence.size()), decrypted.data()), 0);
    EXPECT_EQ(decrypted, plain);
}

TEST_F(AesTest, EcbOfNothingWritesOnlyTheHead)
{
    const zr_aes_context ctx = keyed(counting_bytes(16));
    // One byte is allocated though none is encrypted, because data() of an empty vector may be
    // null.
    const Bytes plain(1);
    Bytes sequence(8, 0xee);
    ASSERT_EQ(zr_aes_encrypt_ecb(&ctx, plain.data(), sequence.data(), 0), 0);
    EXPECT_EQ(sequence, (Bytes{0x00, 0x00, 0x00, 0x00, 0xee, 0xee, 0xee, 0xee}));

    Bytes output(4, 0xee);
    ASSERT_EQ(zr_aes_decrypt_ecb(&ctx, sequence.data(), 4, output.data()), 0);
    // A length of zero is a valid sequence: decryption succeeds and leaves the output alone.
    EXPECT_EQ(output, Bytes(4, 0xee));
}

TEST_F(AesTest, EcbEncryptionRefusesSizesThatAreNotWholeBlocks)
{
    const zr_aes_context ctx = keyed(counting_bytes(16));
    const Bytes plain = counting_bytes(48);
    // There is no padding, so sizes that aren't multiples of 16 are refused. -16 is a multiple and
    // has to be caught by its sign. The refusal value is 1 here, not the -1 of zr_aes_setkey().
    for (int size : {1, 15, 17, 47, -16}) {
        Bytes sequence(52, 0xee);
        EXPECT_EQ(zr_aes_encrypt_ecb(&ctx, plain.data(), sequence.data(), size), 1) << size;
        EXPECT_EQ(sequence, Bytes(52, 0xee)) << size;
    }
}

struct BadSequence {
    const char* what;
    Bytes input;  // exactly the bytes given, so a read past them is caught by the address sanitizer
};

TEST_F(AesTest, EcbDecryptionRefusesBadSequencesWithoutWriting)
{
    const zr_aes_context ctx = keyed(counting_bytes(16));
    // Fills the head up to the total size with 0x5a. The sizes matter, not the contents: 48
    // announced bytes need 52 and have 36, and 16 need 20 and have 19. 0xfffffff0 is a multiple of
    // 16 but reads as -16 in a signed 32-bit integer, where a plain comparison with the size would
    // let it pass.
    auto sequence = [](Bytes head, size_t total) {
        head.resize(total, 0x5a);
        return head;
    };
    const BadSequence cases[] = {
        {"length 17", sequence({0, 0, 0, 17}, 4 + 32)},
        {"length 48 in 36 bytes", sequence({0, 0, 0, 48}, 36)},
        {"length 16 in 19 bytes", sequence({0, 0, 0, 16}, 19)},
        {"length near 4 GiB", sequence({0xff, 0xff, 0xff, 0xf0}, 36)},
        {"3 bytes", Bytes{0, 0, 0}},
        {"1 byte", Bytes{0}},
    };
    for (const BadSequence& c : cases) {
        Bytes output(64, 0xee);
        EXPECT_EQ(zr_aes_decrypt_ecb(&ctx, c.input.data(), static_cast<int>(c.input.size()), output.data()), 1)
            << c.what;
        EXPECT_EQ(output, Bytes(64, 0xee)) << c.what;
    }

    Bytes output(16, 0xee);
    EXPECT_EQ(zr_aes_decrypt_ecb(&ctx, nullptr, 0, output.data()), 1);
    const Bytes head = {0, 0, 0, 0};
    // The head is readable and announces nothing, so the negative size alone must cause the
    // refusal.
    EXPECT_EQ(zr_aes_decrypt_ecb(&ctx, head.data(), -4, output.data()), 1);
    EXPECT_EQ(output, Bytes(16, 0xee));
}

}  // namespace
