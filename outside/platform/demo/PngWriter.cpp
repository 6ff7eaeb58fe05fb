/*
 * Encodes an RGB picture as a complete PNG in memory, then writes it to disk in one go. The rows
 * are gathered with their filter bytes, deflated by zlib as one stream and wrapped in checksummed
 * chunks behind the PNG signature. The output file is opened only once encoding has succeeded, so
 * a wrong size or a failed compression leaves an existing file untouched.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>

namespace zr::platform {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    // The checksum covers type and data together, while the length field counts the data alone.
    const std::string typed = std::string(type, 4) + data;
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

} // namespace

bool writePng(const std::string& path, const RgbImage& image, std::string& error)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // The sign tests come first, since a negative width has already wrapped rowBytes to a huge
    // number.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != rowBytes * image.height) {
        error = "picture size does not match its pixels";
        return false;
    }
    std::string rows;
    for (int y = 0; y < image.height; ++y) {
        rows += '\0'; // filter type "none"
        rows.append(reinterpret_cast<const char*>(image.pixels.data()) + y * rowBytes, rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }
    // compress2 has put the real length in packedSize; the unused end of the worst-case buffer
    // must not reach the IDAT chunk.
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});

    std::ofstream file(path, std::ios::binary);
    if (!(file << png) || !file.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace zr::platform
