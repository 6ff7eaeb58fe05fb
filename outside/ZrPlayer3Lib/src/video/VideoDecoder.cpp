#include "video/VideoDecoder.h"

#include "reader/PacketQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zr::detail {

VideoDecoder::VideoDecoder(AVCodecContext* ctx, const AVStream* stream, PacketQueue* queue,
                           std::atomic<long long>* decoded, double startOffset)
    : m_ctx(ctx), m_timeBase(av_q2d(stream->time_base)), m_queue(queue), m_decoded(decoded), m_startOffset(startOffset)
{
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    m_frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    if (m_frameDuration <= 0 || m_frameDuration > 1)
        m_frameDuration = 0.04;
}

VideoDecoder::~VideoDecoder()
{
    avcodec_free_context(&m_ctx);
}

double VideoDecoder::ptsOf(const AVFrame* frame)
{
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
        return m_lastPts < 0 ? 0 : m_lastPts + m_frameDuration;
    return static_cast<double>(frame->best_effort_timestamp) * m_timeBase - m_startOffset;
}

VideoDecoder::Result VideoDecoder::next(AVFrame* frame, std::chrono::milliseconds wait)
{
    while (true) {
        if (!m_ended) {
            const int rc = avcodec_receive_frame(m_ctx, frame);
            if (rc >= 0) {
                m_decoded->fetch_add(1);
                const double pts = ptsOf(frame);
                m_lastPts = pts;
                if (pts + m_frameDuration <= m_target + 1e-4) {
                    av_frame_unref(frame); // before the seek target
                    continue;
                }
                return Result::Frame;
            }
            if (rc == AVERROR_EOF || (m_draining && rc != AVERROR(EAGAIN))) {
                m_ended = true;
                return Result::End;
            }
        }
        PacketQueue::Item item;
        if (!m_queue->get(&item, wait))
            return m_ended ? Result::End : Result::Pending;
        switch (item.type) {
        case PacketQueue::Item::Type::Flush:
            avcodec_flush_buffers(m_ctx);
            m_serial = item.serial;
            m_target = item.target;
            m_lastPts = -1;
            m_draining = false;
            m_ended = false;
            break;
        case PacketQueue::Item::Type::End:
            if (item.serial == m_serial && !m_draining && !m_ended) {
                avcodec_send_packet(m_ctx, nullptr);
                m_draining = true;
            }
            break;
        case PacketQueue::Item::Type::Packet:
            if (item.serial == m_serial && !m_draining && !m_ended)
                avcodec_send_packet(m_ctx, item.packet); // a damaged packet is skipped
            av_packet_free(&item.packet);
            break;
        }
    }
}

} // namespace zr::detail
