/*
 * Converts decoded frames to BGRA pixels in a reused buffer. convert works out the display width,
 * lets scale fill the buffer through swscale, and for a rotated stream scales into m_upright first
 * and turns that into m_pixels. The scaler is kept between frames and rebuilt by prepareScaler on
 * a geometry change, after which matchColours must set the colour details again. The pixels stay
 * valid until the next convert, which overwrites them and may move the buffer.
 */
#include "video/FrameConverter.h"

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace zr::detail {

namespace {

constexpr int kTile = 64; // rotated in tiles, so both pictures are walked in cache-sized pieces
constexpr std::size_t kSlack = 16; // swscale may write a little past the last row

void keepPixels(void*, uint8_t*) {} // the converter's own buffer, lent to swscale for one frame

} // namespace

// Source and target must not overlap, as pixels are written while others are still to be read. For
// a picture 3 wide and 2 high, the top left pixel goes to index 1 at 90 degrees (top right of a 2
// wide picture), to 5 at 180 and to 4 at 270 (bottom left). Any value other than 90 and 180 is
// treated as 270.
void rotatePixels(const uint32_t* source, int width, int height, int degrees, uint32_t* target)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    for (int y0 = 0; y0 < height; y0 += kTile) {
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int yEnd = std::min(height, y0 + kTile);
            const int xEnd = std::min(width, x0 + kTile);
            for (int y = y0; y < yEnd; ++y) {
                const uint32_t* row = source + static_cast<std::size_t>(y) * w;
                for (int x = x0; x < xEnd; ++x) {
                    std::size_t at = 0;
                    if (degrees == 90)
                        at = static_cast<std::size_t>(x) * h + (h - 1 - y);
                    else if (degrees == 180)
                        at = (h - 1 - y) * w + (w - 1 - x);
                    else
                        at = (w - 1 - x) * h + y;
                    target[at] = row[x];
                }
            }
        }
    }
}

FrameConverter::FrameConverter() : m_output(av_frame_alloc()) {}

FrameConverter::~FrameConverter()
{
    av_frame_free(&m_output);
    sws_freeContext(m_sws);
}

bool FrameConverter::convert(const AVFrame* frame)
{
    if (!m_output || frame->width <= 0 || frame->height <= 0)
        return false;
    int width = frame->width;
    const int height = frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    // An unknown ratio has a zero numerator and leaves the width as it is. Otherwise only the
    // width changes: 1440 with 4:3 becomes 1920.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        const long scaled = std::lround(static_cast<double>(width) * sar.num / sar.den);
        // Keeps an extreme ratio from giving a zero width or a huge allocation.
        width = static_cast<int>(std::max(1L, std::min(scaled, 16384L)));
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Resizing to an unchanged size does not reallocate, so a steady stream reuses the same
    // memory.
    m_pixels.resize(pixels + kSlack);
    if (m_rotation == 0) {
        m_width = width;
        m_height = height;
        return scale(frame, width, m_pixels.data());
    }
    m_upright.resize(pixels + kSlack);
    if (!scale(frame, width, m_upright.data()))
        return false;
    rotatePixels(m_upright.data(), width, height, m_rotation, m_pixels.data());
    // A quarter turn swaps the sides: 1920 x 1080 is reported as 1080 x 1920.
    const bool sideways = m_rotation == 90 || m_rotation == 270;
    m_width = sideways ? height : width;
    m_height = sideways ? width : height;
    return true;
}

bool FrameConverter::scale(const AVFrame* frame, int width, uint32_t* target)
{
    if (!prepareScaler(frame, width))
        return false;
    matchColours(frame);
    // sws_scale_frame writes only into a frame with a buffer, so the reused pixels get one.
    auto* pixels = reinterpret_cast<uint8_t*>(target);
    // The buffer reference only wraps the vector's memory. keepPixels frees nothing, so the vector
    // remains the owner when the reference goes away.
    m_output->buf[0] = av_buffer_create(pixels, static_cast<std::size_t>(width) * 4 * frame->height, &keepPixels,
                                        nullptr, 0);
    if (!m_output->buf[0])
        return false;
    m_output->data[0] = pixels;
    m_output->linesize[0] = width * 4;
    m_output->width = width;
    m_output->height = frame->height;
    m_output->format = AV_PIX_FMT_BGRA;
    const int rc = sws_scale_frame(m_sws, m_output, frame);
    // Drops the borrowed reference on success and failure alike, so m_output holds no pointer into
    // a vector that may be resized later. It also resets the fields, which is why they are filled
    // in for each frame.
    av_frame_unref(m_output);
    return rc >= 0;
}

bool FrameConverter::prepareScaler(const AVFrame* frame, int width)
{
    const Geometry geometry{frame->width, frame->height, frame->format, width};
    // The display width is part of the key, so a change of aspect ratio alone also rebuilds the
    // scaler.
    if (m_sws && geometry == m_geometry)
        return true;
    sws_freeContext(m_sws);
    m_sws = sws_alloc_context();
    // A new context starts with default colour details; the impossible value makes matchColours
    // apply them again even if the frame's colours did not change.
    m_colorspace = -1;
    const std::pair<const char*, int64_t> options[] = {
        {"srcw", frame->width},      {"srch", frame->height}, {"src_format", frame->format},
        {"dstw", width},             {"dsth", frame->height}, {"dst_format", AV_PIX_FMT_BGRA},
        {"sws_flags", SWS_BILINEAR},
        // One thread: slices on several cost more CPU in all (at 2160p they contend for memory
        // bandwidth with each other and the decoder), and a frame takes a few milliseconds.
        {"threads", 1},
    };
    // Covers a failed allocation as well: with a null context no option is set and the error path
    // below is taken.
    bool set = m_sws != nullptr;
    for (const auto& [name, value] : options)
        set = set && av_opt_set_int(m_sws, name, value, 0) >= 0;
    if (!set || sws_init_context(m_sws, nullptr, nullptr) < 0) {
        sws_freeContext(m_sws);
        // The null pointer makes the next frame try again, whatever m_geometry still holds.
        m_sws = nullptr;
        return false;
    }
    m_geometry = geometry;
    return true;
}

void FrameConverter::matchColours(const AVFrame* frame)
{
    // Colour spaces other than BT.709 and BT.2020, unspecified included, use swscale's default,
    // the BT.601 coefficients.
    const int colorspace = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
        : frame->colorspace == AVCOL_SPC_BT2020_NCL            ? SWS_CS_BT2020
                                                               : SWS_CS_DEFAULT;
    // 1 means full range; an unspecified range counts as limited, the usual one for video.
    const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (colorspace == m_colorspace && range == m_range)
        return;
    int* invTable = nullptr;
    int* table = nullptr;
    int srcRange = 0;
    int dstRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    // The current settings are read first because the setter takes them all at once; only the
    // source coefficients and source range are replaced.
    if (sws_getColorspaceDetails(m_sws, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation)
        >= 0)
        sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorspace), range, table, dstRange, brightness, contrast,
                                 saturation);
    // Remembered even if swscale rejected the change, so it is not tried again for every frame.
    m_colorspace = colorspace;
    m_range = range;
}

} // namespace zr::detail
