#include "video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zr::detail {

VideoDecoder::VideoDecoder(AVCodecContext* ctx, const AVStream* stream, PacketQueue* queue,
                           std::atomic<long long>* decoded, double startOffset, PacketDecoder::SendPacket send)
    : m_decoder(ctx, queue, send), m_timeBase(av_q2d(stream->time_base)), m_decoded(decoded),
      m_startOffset(startOffset)
{
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    m_frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    if (m_frameDuration <= 0 || m_frameDuration > 1)
        m_frameDuration = 0.04;
}

double VideoDecoder::ptsOf(const AVFrame* frame) const
{
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
        return m_lastPts < 0 ? 0 : m_lastPts + m_frameDuration;
    return static_cast<double>(frame->best_effort_timestamp) * m_timeBase - m_startOffset;
}

VideoDecoder::Result VideoDecoder::next(AVFrame* frame, std::chrono::milliseconds wait)
{
    while (true) {
        switch (m_decoder.next(frame, wait)) {
        case PacketDecoder::Result::Flushed:
            m_target = m_decoder.target();
            m_lastPts = -1;
            break;
        case PacketDecoder::Result::Frame:
            m_decoded->fetch_add(1);
            m_lastPts = ptsOf(frame);
            if (m_lastPts + m_frameDuration <= m_target + 1e-4) {
                av_frame_unref(frame); // before the seek target
                break;
            }
            return Result::Frame;
        case PacketDecoder::Result::Pending:
            return Result::Pending;
        case PacketDecoder::Result::End:
            return Result::End;
        }
    }
}

} // namespace zr::detail
