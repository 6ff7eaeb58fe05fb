#include "zr_aes.h"

namespace {

// One direction of the cipher: the byte substitution of its last round, and the round tables
// that join substitution, row shift and column mixing for the other rounds (table r for row r).
struct Direction {
    uint8_t box[256];
    uint32_t table[4][256];
};

Direction forward;
Direction inverse;
uint32_t roundConstants[10];

uint8_t times_x(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

uint8_t gf_multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = times_x(a)) {
        if (b & 1)
            product ^= a;
    }
    return product;
}

uint8_t rotate_byte(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

uint32_t rotate_word(uint32_t x, int bits) { return (x << bits) | (x >> ((32 - bits) & 31)); }

uint8_t byte_of(uint32_t word, int index) { return uint8_t(word >> (8 * index)); }

uint32_t column(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24);
}

uint32_t load_word(const unsigned char* bytes) { return column(bytes[0], bytes[1], bytes[2], bytes[3]); }

void store_word(unsigned char* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = byte_of(word, i);
}

uint32_t substitute_word(uint32_t word)
{
    const uint8_t* box = forward.box;
    return column(box[byte_of(word, 0)], box[byte_of(word, 1)], box[byte_of(word, 2)], box[byte_of(word, 3)]);
}

// The inverse round tables begin with the inverse substitution; the forward box cancels it.
uint32_t inverse_mix_column(uint32_t word)
{
    uint32_t mixed = 0;
    for (int row = 0; row < 4; ++row)
        mixed ^= inverse.table[row][forward.box[byte_of(word, row)]];
    return mixed;
}

void fill_tables(Direction& direction, const uint8_t mix[4])
{
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = direction.box[x];
        const uint32_t mixed = column(gf_multiply(s, mix[0]), gf_multiply(s, mix[1]), gf_multiply(s, mix[2]),
                                      gf_multiply(s, mix[3]));
        for (int row = 0; row < 4; ++row)
            direction.table[row][x] = rotate_word(mixed, 8 * row);
    }
}

// One column of a round's output before its key is added. Row r is taken from the column
// `shift` x r further on: shift 1 encrypts, 3 (one back) decrypts.
uint32_t round_column(const Direction& direction, const uint32_t state[4], int c, int shift, bool lastRound)
{
    uint32_t result = 0;
    for (int row = 0; row < 4; ++row) {
        const uint8_t b = byte_of(state[(c + shift * row) % 4], row);
        result ^= lastRound ? uint32_t(direction.box[b]) << (8 * row) : direction.table[row][b];
    }
    return result;
}

// The round keys are read from `keys` onward in steps of `keyStep` words.
void run_cipher(const Direction& direction, int shift, const uint32_t* keys, int keyStep, int rounds,
                unsigned char output[16], const unsigned char input[16])
{
    uint32_t state[4];
    for (int c = 0; c < 4; ++c)
        state[c] = load_word(input + 4 * c) ^ keys[c];

    for (int round = 1; round <= rounds; ++round) {
        keys += keyStep;
        uint32_t next[4];
        for (int c = 0; c < 4; ++c)
            next[c] = round_column(direction, state, c, shift, round == rounds) ^ keys[c];
        for (int c = 0; c < 4; ++c)
            state[c] = next[c];
    }
    for (int c = 0; c < 4; ++c)
        store_word(output + 4 * c, state[c]);
}

int round_count(const zr_aes_context* ctx) { return int(ctx->nbytes / 4) + 6; }

void write_length_head(unsigned char* bytes, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(length >> (8 * (3 - i)));
}

uint32_t read_length_head(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

}  // namespace

void zr_aes_gen_tables()
{
    // Powers and logarithms of the generator 3 give the multiplicative inverses.
    uint8_t power[256];
    uint8_t logarithm[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = uint8_t(i);
        x ^= times_x(x);
    }

    for (int value = 0; value < 256; ++value) {
        const uint8_t inv = value ? power[(255 - logarithm[value]) % 255] : 0;
        const uint8_t s = inv ^ rotate_byte(inv, 1) ^ rotate_byte(inv, 2) ^ rotate_byte(inv, 3)
                          ^ rotate_byte(inv, 4) ^ 0x63;
        forward.box[value] = s;
        inverse.box[s] = uint8_t(value);
    }

    static const uint8_t mixColumns[4] = {0x02, 0x01, 0x01, 0x03};
    static const uint8_t inverseMixColumns[4] = {0x0e, 0x09, 0x0d, 0x0b};
    fill_tables(forward, mixColumns);
    fill_tables(inverse, inverseMixColumns);

    uint8_t rcon = 1;
    for (uint32_t& constant : roundConstants) {
        constant = rcon;
        rcon = times_x(rcon);
    }
}

int zr_aes_setkey(zr_aes_context* ctx, const unsigned char* key, int keyBytes)
{
    if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)
        return -1;

    ctx->nbytes = uint32_t(keyBytes);
    const int keyWords = keyBytes / 4;
    const int rounds = round_count(ctx);
    const int totalWords = 4 * (rounds + 1);

    uint32_t* w = ctx->erk;
    for (int i = 0; i < keyWords; ++i)
        w[i] = load_word(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t word = w[i - 1];
        if (i % keyWords == 0)
            word = substitute_word(rotate_word(word, 24)) ^ roundConstants[i / keyWords - 1];
        else if (keyWords > 6 && i % keyWords == 4)
            word = substitute_word(word);
        w[i] = w[i - keyWords] ^ word;
    }

    for (int i = 0; i < totalWords; ++i) {
        const bool outerRound = i < 4 || i >= 4 * rounds;
        ctx->drk[i] = outerRound ? ctx->erk[i] : inverse_mix_column(ctx->erk[i]);
    }
    return 0;
}

void zr_aes_encrypt(const zr_aes_context* ctx, unsigned char output[16], const unsigned char input[16])
{
    run_cipher(forward, 1, ctx->erk, 4, round_count(ctx), output, input);
}

void zr_aes_decrypt(const zr_aes_context* ctx, unsigned char output[16], const unsigned char input[16])
{
    const int rounds = round_count(ctx);
    run_cipher(inverse, 3, ctx->drk + 4 * rounds, -4, rounds, output, input);
}

int zr_aes_encrypt_ecb(const zr_aes_context* ctx, const unsigned char* input, unsigned char* output, int size)
{
    if (size < 0 || size % 16 != 0)
        return 1;
    write_length_head(output, uint32_t(size));
    for (int offset = 0; offset < size; offset += 16)
        zr_aes_encrypt(ctx, output + 4 + offset, input + offset);
    return 0;
}

int zr_aes_decrypt_ecb(const zr_aes_context* ctx, const unsigned char* input, int inputSize, unsigned char* output)
{
    if (!input || inputSize < 4)
        return 1;
    const uint32_t length = read_length_head(input);
    if (length % 16 != 0 || length > uint32_t(inputSize - 4))
        return 1;
    for (uint32_t offset = 0; offset < length; offset += 16)
        zr_aes_decrypt(ctx, output + offset, input + 4 + offset);
    return 0;
}
