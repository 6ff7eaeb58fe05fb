#include "std_md5.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr size_t kFileBlockSize = 10240;

uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The round function and the message word that step i of the transform uses.
uint32_t round_function(int step, uint32_t b, uint32_t c, uint32_t d)
{
    switch (step / 16) {
    case 0: return (b & c) | (~b & d);
    case 1: return (b & d) | (c & ~d);
    case 2: return b ^ c ^ d;
    default: return c ^ (b | ~d);
    }
}

int message_index(int step)
{
    switch (step / 16) {
    case 0: return step;
    case 1: return (5 * step + 1) % 16;
    case 2: return (3 * step + 5) % 16;
    default: return (7 * step) % 16;
    }
}

void digest_of(const void* bytes, size_t length, unsigned char digest[16])
{
    Md5Context ctx;
    md5_init(&ctx);
    md5_update(&ctx, static_cast<const unsigned char*>(bytes), length);
    md5_final(&ctx);
    memcpy(digest, ctx.digest, 16);
}

char* hex_text(const unsigned char digest[16], unsigned char mask)
{
    static const char digits[] = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; ++i) {
        const unsigned char byte = digest[i] & mask;
        text[2 * i] = digits[byte >> 4];
        text[2 * i + 1] = digits[byte & 0x0f];
    }
    text[32] = '\0';
    return strdup(text);
}

}  // namespace

void md5_init(Md5Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count[0] = 0;
    ctx->count[1] = 0;
}

void md5_update(Md5Context* ctx, const unsigned char* input, size_t length)
{
    if (length == 0)
        return;  // input may then be null, which memcpy does not accept
    const size_t buffered = (ctx->count[0] >> 3) & 0x3f;
    const uint64_t bits = ((uint64_t(ctx->count[1]) << 32) | ctx->count[0]) + uint64_t(length) * 8;
    ctx->count[0] = uint32_t(bits);
    ctx->count[1] = uint32_t(bits >> 32);

    const size_t room = 64 - buffered;
    if (length < room) {
        memcpy(ctx->buffer + buffered, input, length);
        return;
    }
    memcpy(ctx->buffer + buffered, input, room);
    md5_transform(ctx, ctx->buffer);
    size_t done = room;
    for (; done + 64 <= length; done += 64)
        md5_transform(ctx, input + done);
    memcpy(ctx->buffer, input + done, length - done);
}

void md5_final(Md5Context* ctx)
{
    static const unsigned char padding[64] = {0x80};
    unsigned char bitCount[8];
    md5_encode(bitCount, ctx->count, sizeof bitCount);

    const size_t buffered = (ctx->count[0] >> 3) & 0x3f;
    md5_update(ctx, padding, buffered < 56 ? 56 - buffered : 120 - buffered);
    md5_update(ctx, bitCount, sizeof bitCount);

    md5_encode(ctx->digest, ctx->state, sizeof ctx->digest);
    memset(ctx->state, 0, sizeof ctx->state);
    memset(ctx->count, 0, sizeof ctx->count);
    memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void md5_transform(Md5Context* ctx, const unsigned char block[64])
{
    uint32_t words[16];
    md5_decode(words, block, 64);

    uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    for (int step = 0; step < 64; ++step) {
        const uint32_t sum = a + round_function(step, b, c, d) + kSineTable[step] + words[message_index(step)];
        a = d;
        d = c;
        c = b;
        b += rotate_left(sum, kShifts[step / 16][step % 4]);
    }
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}

void md5_encode(unsigned char* output, const uint32_t* input, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4) {
        const uint32_t word = input[i / 4];
        output[i] = word & 0xff;
        output[i + 1] = (word >> 8) & 0xff;
        output[i + 2] = (word >> 16) & 0xff;
        output[i + 3] = word >> 24;
    }
}

void md5_decode(uint32_t* output, const unsigned char* input, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4)
        output[i / 4] = uint32_t(input[i]) | (uint32_t(input[i + 1]) << 8) | (uint32_t(input[i + 2]) << 16)
                        | (uint32_t(input[i + 3]) << 24);
}

char* md5_hex(const unsigned char digest[16]) { return hex_text(digest, 0xff); }

char* md5_hex_masked(const unsigned char digest[16]) { return hex_text(digest, 0xfc); }

char* md5_buffer(const void* bytes, size_t length)
{
    unsigned char digest[16];
    digest_of(bytes, length, digest);
    return md5_hex(digest);
}

char* md5_string(const char* text) { return md5_buffer(text, strlen(text)); }

char* md5_string_masked(const char* text)
{
    unsigned char digest[16];
    digest_of(text, strlen(text), digest);
    return md5_hex_masked(digest);
}

char* md5_file(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return nullptr;

    Md5Context ctx;
    md5_init(&ctx);
    unsigned char block[kFileBlockSize];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        md5_update(&ctx, block, got);
    fclose(file);

    md5_final(&ctx);
    return md5_hex(ctx.digest);
}

char* md5_short(char* hex32)
{
    if (!hex32 || strlen(hex32) != 32)
        return hex32;
    memmove(hex32, hex32 + 8, 16);
    hex32[16] = '\0';
    return hex32;
}
