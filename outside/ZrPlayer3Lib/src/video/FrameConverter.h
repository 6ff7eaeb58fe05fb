#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace zr::detail {

/// The picture path's second half: a decoded frame to packed BGRA (QImage::Format_ARGB32 byte
/// order), stride 4 x width, with the sample aspect ratio applied to the width and then the
/// stream's display rotation (a phone's portrait recording is stored sideways).
class FrameConverter final {
public:
    FrameConverter();
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    /// Clockwise degrees: 0, 90, 180 or 270.
    void setRotation(int degrees) { m_rotation = degrees; }
    bool convert(const AVFrame* frame);
    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned char* pixels() { return reinterpret_cast<unsigned char*>(m_pixels.data()); }

private:
    /// What the scaler was made for: the decoded frame's width, height and format, the width shown.
    using Geometry = std::array<int, 4>;

    bool scale(const AVFrame* frame, int width, uint32_t* target);
    /// A scaler for the frame, made anew when its geometry changed.
    bool prepareScaler(const AVFrame* frame, int width);
    void matchColours(const AVFrame* frame);

    SwsContext* m_sws = nullptr;
    Geometry m_geometry{};
    AVFrame* m_output; ///< lends swscale the buffer to convert into
    std::vector<uint32_t> m_upright; ///< the scaled picture before it is rotated
    std::vector<uint32_t> m_pixels;
    int m_rotation = 0;
    int m_width = 0;
    int m_height = 0;
    int m_colorspace = -1;
    int m_range = -1;
};

/// Turns a packed 32-bit picture of width x height by `degrees` clockwise (90, 180, 270) into
/// `target`, which then has height x width pixels for 90 and 270.
void rotatePixels(const uint32_t* source, int width, int height, int degrees, uint32_t* target);

} // namespace zr::detail
