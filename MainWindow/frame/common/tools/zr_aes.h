#pragma once

#include <cstdint>

// AES (FIPS-197) for 128-, 192- and 256-bit keys, one 16-byte block at a time, and an ECB
// block sequence with a 4-byte big-endian length head.

struct zr_aes_context {
    uint32_t nbytes;    // key length in bytes: 16, 24 or 32
    uint32_t erk[60];   // encryption round keys, little-endian words
    uint32_t drk[60];   // round keys of the equivalent inverse cipher, in encryption order
};
static_assert(sizeof(zr_aes_context) == 121 * sizeof(uint32_t), "zr_aes_context is 121 words");

// The tables are shared by the whole process: build them before setting a key, and never
// while another thread encrypts or decrypts.
void zr_aes_gen_tables();

// 0, or -1 (context unchanged) when keyBytes is not 16, 24 or 32.
int zr_aes_setkey(zr_aes_context* ctx, const unsigned char* key, int keyBytes);
void zr_aes_encrypt(const zr_aes_context* ctx, unsigned char output[16], const unsigned char input[16]);
void zr_aes_decrypt(const zr_aes_context* ctx, unsigned char output[16], const unsigned char input[16]);

// Writes 4 + size bytes. Returns 1 without writing when size is negative or not a multiple of 16.
int zr_aes_encrypt_ecb(const zr_aes_context* ctx, const unsigned char* input, unsigned char* output, int size);
// Writes the stored length's bytes. Returns 1 without writing when the input has no length head,
// or the stored length is not a multiple of 16 or exceeds what follows the head.
int zr_aes_decrypt_ecb(const zr_aes_context* ctx, const unsigned char* input, int inputSize, unsigned char* output);
