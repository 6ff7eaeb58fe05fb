#pragma once

#include <string>
#include <vector>

namespace zr::platform {

/// An 8-bit RGB picture, rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; ///< width * height * 3 bytes
};

/// Writes the picture as a PNG file; false with a text on failure.
bool writePng(const std::string& path, const RgbImage& image, std::string& error);

} // namespace zr::platform
