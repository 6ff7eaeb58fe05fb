#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321). Text results are malloc'ed; the caller frees them.

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];  // bits hashed so far, low word first
    unsigned char buffer[64];
    unsigned char digest[16];
};

void md5_init(Md5Context* ctx);
void md5_update(Md5Context* ctx, const unsigned char* input, size_t length);
void md5_final(Md5Context* ctx);
void md5_transform(Md5Context* ctx, const unsigned char block[64]);
// Little-endian; length is in bytes and a multiple of 4.
void md5_encode(unsigned char* output, const uint32_t* input, size_t length);
void md5_decode(uint32_t* output, const unsigned char* input, size_t length);

char* md5_hex(const unsigned char digest[16]);
// Each digest byte ANDed with 0xFC before it is written.
char* md5_hex_masked(const unsigned char digest[16]);

char* md5_buffer(const void* bytes, size_t length);
char* md5_string(const char* text);
char* md5_string_masked(const char* text);
// Null when the file cannot be opened.
char* md5_file(const char* path);
// Keeps the middle 16 digits of a 32-digit text in place; any other text is left as it is.
char* md5_short(char* hex32);
