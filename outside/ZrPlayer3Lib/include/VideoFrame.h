#pragma once

namespace zr {

/// One decoded picture handed to zr::RenderImpl::draw_frame for the duration of that call.
/// Pixels are packed 32-bit BGRA (the byte order of QImage::Format_ARGB32 on little-endian
/// machines), rows without gaps: stride == 4 * width. The frame never owns its pixels.
class VideoFrame final {
public:
    static constexpr int kFormatBgra = 0;

    VideoFrame() = default;
    VideoFrame(int width, int height, unsigned char* pixels, int stride, long long ptsMs)
        : m_width(width), m_height(height), m_pixels(pixels), m_stride(stride), m_ptsMs(ptsMs) {}

    /// Out: pixel format (kFormatBgra), width, height. Null pointers are skipped.
    void size(int* format, int* width, int* height) const
    {
        if (format) *format = kFormatBgra;
        if (width) *width = m_width;
        if (height) *height = m_height;
    }

    /// Access to the pixels. `plane` is passed on unchanged by the render and must be 0.
    /// Out: pixel address, row stride in bytes, row count. Returns 0, or -1 for another plane.
    int lock(int plane, unsigned char** pixels, int* stride, int* rows)
    {
        const bool ok = plane == 0;
        if (pixels) *pixels = ok ? m_pixels : nullptr;
        if (stride) *stride = ok ? m_stride : 0;
        if (rows) *rows = ok ? m_height : 0;
        return ok ? 0 : -1;
    }

    /// Ends the access; 0. Its result is the result of draw_frame.
    int unlock() { return 0; }

    /// Presentation time of the picture in milliseconds.
    long long pts() const { return m_ptsMs; }

private:
    int m_width = 0;
    int m_height = 0;
    unsigned char* m_pixels = nullptr;
    int m_stride = 0;
    long long m_ptsMs = 0;
};

} // namespace zr
