#include "video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zr::detail {

VideoDecoder::VideoDecoder(AVCodecContext* ctx, const AVStream* stream, PacketQueue* queue,
                           std::atomic<long long>* decoded, double startOffset, PacketDecoder::SendPacket send)
    : m_send(send ? send : &avcodec_send_packet),
      m_decoder(ctx, queue, [this](AVCodecContext* c, const AVPacket* p) { return this->send(c, p); }),
      m_references(stream->codecpar), m_timeBase(av_q2d(stream->time_base)), m_decoded(decoded),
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

bool VideoDecoder::beforeTarget(double pts) const
{
    return pts + m_frameDuration <= m_target + 1e-4;
}

int VideoDecoder::send(AVCodecContext* ctx, const AVPacket* packet)
{
    // A picture before the target is not shown: when no other picture refers to it either, it
    // need not be decoded. When the packet tells, it is not even sent; otherwise the decoder leaves
    // it out (it takes skip_frame with each packet, so the picture at the target is decoded).
    const bool unseen = packet && packet->pts != AV_NOPTS_VALUE
        && beforeTarget(static_cast<double>(packet->pts) * m_timeBase - m_startOffset);
    if (unseen && m_references.unreferenced(*packet))
        return 0;
    ctx->skip_frame = unseen ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    return m_send(ctx, packet);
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
            if (beforeTarget(m_lastPts)) {
                av_frame_unref(frame);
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
