#include "video/FrameConverter.h"

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace zr::detail {

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_sws);
}

bool FrameConverter::convert(const AVFrame* frame)
{
    if (frame->width <= 0 || frame->height <= 0)
        return false;
    int width = frame->width;
    const int height = frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        const long scaled = std::lround(static_cast<double>(width) * sar.num / sar.den);
        width = static_cast<int>(std::max(1L, std::min(scaled, 16384L)));
    }
    SwsContext* sws = sws_getCachedContext(m_sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                           width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    if (sws != m_sws) {
        m_sws = sws;
        m_colorspace = -1;
    }
    const int colorspace = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
        : frame->colorspace == AVCOL_SPC_BT2020_NCL            ? SWS_CS_BT2020
                                                               : SWS_CS_DEFAULT;
    const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (colorspace != m_colorspace || range != m_range) {
        int* invTable = nullptr;
        int* table = nullptr;
        int srcRange = 0;
        int dstRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(m_sws, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation)
            >= 0)
            sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorspace), range, table, dstRange, brightness,
                                     contrast, saturation);
        m_colorspace = colorspace;
        m_range = range;
    }
    m_width = width;
    m_height = height;
    m_pixels.resize(static_cast<std::size_t>(width) * height * 4 + 64);
    uint8_t* dst[4] = {m_pixels.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {width * 4, 0, 0, 0};
    return sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
}

} // namespace zr::detail
