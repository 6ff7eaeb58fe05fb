#pragma once

#include "decode/PacketDecoder.h"
#include "video/NalReferences.h"

#include <atomic>
#include <chrono>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace zr::detail {

class PacketQueue;

/// The picture path's first half: packets -> decoder -> frames at or after the seek target
/// (accurate seeks: the reader goes to a keyframe at or before the target, this drops the
/// frames before it and does not decode those of them that no other frame refers to).
class VideoDecoder final {
public:
    enum class Result { Frame, Pending, End };

    /// Takes ownership of ctx.
    VideoDecoder(AVCodecContext* ctx, const AVStream* stream, PacketQueue* queue, std::atomic<long long>* decoded,
                 double startOffset, PacketDecoder::SendPacket send = nullptr);

    void setInitialTarget(double target) { m_target = target; }
    /// The next frame to show into `frame`, waiting at most `wait` for packets.
    Result next(AVFrame* frame, std::chrono::milliseconds wait);
    /// Serial of the position the decoder works on (of the last flush it took).
    int serial() const { return m_decoder.serial(); }
    /// Presentation time of the frame last returned by next().
    double lastPts() const { return m_lastPts; }
    double frameDuration() const { return m_frameDuration; }

private:
    double ptsOf(const AVFrame* frame) const;
    /// A frame starting at `pts` ends at or before the seek target: it is not shown.
    bool beforeTarget(double pts) const;
    int send(AVCodecContext* ctx, const AVPacket* packet);

    PacketDecoder::SendPacket m_send;
    PacketDecoder m_decoder;
    NalReferences m_references;
    double m_timeBase;
    double m_frameDuration;
    std::atomic<long long>* m_decoded;
    double m_startOffset;
    double m_target = 0;
    double m_lastPts = -1;
};

} // namespace zr::detail
