#pragma once

#include <cstdio>
#include <string>

// Base64, MD5 and padding helpers of the network library on mbed TLS. Paths and texts are UTF-8.
namespace zr_crypt {

// Standard base64 with '=' padding and no line breaks; empty when encoding fails.
std::string base64Encode(const std::string& bytes);
// Empty when the text is not valid base64.
std::string base64Decode(const std::string& text);

// MD5 as 32 lower-case hex digits.
std::string md5Hex(const std::string& bytes);
// Empty when the file cannot be opened or read.
std::string md5HexFile(const std::string& path);

// Writes two lower-case hex digits and a terminating zero: dst holds at least 3 characters.
void byteToHex(char* dst, unsigned char byte);

// PKCS#7: fills block[used, blockSize) with bytes of the value blockSize - used.
// blockSize is at most 255 and used at most blockSize.
void padPkcs7(unsigned char* block, unsigned blockSize, unsigned used);

} // namespace zr_crypt

// Opens a file by UTF-8 path and mode. A path longer than 511 UTF-16 units or a mode longer
// than 15 is not opened, as on the platforms where the path is converted into fixed buffers.
FILE* fopenUtf8(const char* path, const char* mode);
