#pragma once

#include <vector>

struct AVFrame;
struct SwsContext;

namespace zr::detail {

/// The picture path's second half: a decoded frame to packed BGRA (QImage::Format_ARGB32 byte
/// order), stride 4 x width, with the sample aspect ratio applied to the width.
class FrameConverter final {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    bool convert(const AVFrame* frame);
    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned char* pixels() { return m_pixels.data(); }

private:
    SwsContext* m_sws = nullptr;
    std::vector<unsigned char> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_colorspace = -1;
    int m_range = -1;
};

} // namespace zr::detail
