/*
 * Moves the demuxer to a keyframe from which a target can be decoded. seek lets seekDemuxer jump
 * and probe read on to see where the jump landed, then repeats both from further back while the
 * landing is late. The packets that the last probe kept have left the demuxer, so the caller must
 * queue them before reading on.
 */
#include "reader/Seeker.h"

#include "util/Log.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>

namespace zr::detail {

namespace {

constexpr double kFirstStepBack = 1.0;  // seconds before the target of the second try
constexpr double kLongestStepBack = 64.0; // then the picture after the target has to do
constexpr int kProbePackets = 20000;    // a lead stream without timestamps is not probed forever

} // namespace

void freePackets(std::vector<AVPacket*>* packets)
{
    for (AVPacket*& packet : *packets)
        av_packet_free(&packet);
    packets->clear();
}

Seeker::Seeker(AVFormatContext* fmt, int leadStream, double startOffset, const std::atomic<bool>* abort)
    : m_fmt(fmt), m_lead(leadStream), m_startOffset(startOffset), m_abort(abort)
{
}

bool Seeker::seek(double target, std::vector<AVPacket*>* readAhead)
{
    double from = target;
    double stepBack = kFirstStepBack;
    // For a target of 10 s the tries start at 10, 9, 8, 6, 2 and then 0, as -6 is held at the
    // start. A try from 0 is the last one, however it lands.
    while (true) {
        // Packets of the try before belong to another position and would be read twice.
        freePackets(readAhead);
        const bool atStart = from <= 0;
        if (!seekDemuxer(std::max(0.0, from)))
            return false;
        if (m_lead < 0)
            return true;
        const Landing landing = probe(target, readAhead);
        // After the try 64 s back stepBack is 128, which ends the search with the late landing
        // accepted.
        if (landing != Landing::Late || atStart || stepBack > kLongestStepBack || m_abort->load())
            return true;
        from = target - stepBack;
        stepBack *= 2;
    }
}

bool Seeker::seekDemuxer(double position)
{
    // Stream -1 takes times in AV_TIME_BASE units: position 2 s with an offset of 1.4 s is
    // 3400000.
    const auto ts = static_cast<int64_t>(std::llround((position + m_startOffset) * AV_TIME_BASE));
    // The upper bound equals the wanted time, so that the demuxer does not choose a later point.
    // The older call is the fallback.
    if (avformat_seek_file(m_fmt, -1, INT64_MIN, ts, ts, 0) >= 0 || av_seek_frame(m_fmt, -1, ts, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    Log::write("seek to %.3f s failed", position);
    return false;
}

Seeker::Landing Seeker::probe(double target, std::vector<AVPacket*>* readAhead)
{
    for (int n = 0; n < kProbePackets && !m_abort->load(); ++n) {
        AVPacket* packet = av_packet_alloc();
        if (!packet || av_read_frame(m_fmt, packet) < 0) {
            av_packet_free(&packet);
            return Landing::Late; // the end came before a keyframe: go earlier
        }
        if (packet->stream_index != m_lead) {
            // Kept, as the other stream's packets read on the way would otherwise be missing after
            // the seek.
            readAhead->push_back(packet);
            continue;
        }
        const double at = secondsOf(packet);
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        // A keyframe without a time cannot be compared with the target, so it is accepted as the
        // place to start.
        if (key && std::isnan(at)) {
            readAhead->push_back(packet);
            return Landing::Unknown;
        }
        // The margin of 0.1 ms absorbs rounding, so a keyframe exactly on the target is not taken
        // for a late one.
        if (!std::isnan(at) && at > target + 1e-4) {
            // Whatever keyframe comes now lies after the target.
            readAhead->push_back(packet);
            return Landing::Late;
        }
        if (key) {
            readAhead->push_back(packet);
            return Landing::AtOrBefore;
        }
        av_packet_free(&packet); // before the first keyframe: nothing can decode it
    }
    return Landing::Unknown;
}

double Seeker::secondsOf(const AVPacket* packet) const
{
    // The decoding time stands in for a missing presentation time; with neither, NAN tells probe
    // that the time is unknown.
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return NAN;
    return static_cast<double>(ts) * av_q2d(m_fmt->streams[m_lead]->time_base) - m_startOffset;
}

} // namespace zr::detail
