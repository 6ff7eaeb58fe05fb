#pragma once

#include <atomic>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace zr::detail {

/// Puts the demuxer where decoding forward reaches the picture that covers a target: at a
/// keyframe of the lead stream (the video, else the sound) at or before the target. A container
/// with an index lands there at once. One without (MPEG-TS) lands wherever its timestamps are
/// near the target, mostly after the keyframe before it; then the seek goes earlier, twice as
/// far each time, until a keyframe at or before the target comes first.
class Seeker final {
public:
    /// startOffset: the stream time of media position 0.
    Seeker(AVFormatContext* fmt, int leadStream, double startOffset, const std::atomic<bool>* abort);

    /// Seeks for `target` (media seconds). `readAhead` receives the packets already read from
    /// the new position, in order (the lead stream's from its keyframe on), to be queued before
    /// anything read later. False when the demuxer cannot seek at all.
    bool seek(double target, std::vector<AVPacket*>* readAhead);

private:
    enum class Landing { AtOrBefore, Late, Unknown };

    bool seekDemuxer(double position);
    /// Reads from the new position until the lead stream's first keyframe shows where it landed.
    Landing probe(double target, std::vector<AVPacket*>* readAhead);
    double secondsOf(const AVPacket* packet) const;

    AVFormatContext* m_fmt;
    int m_lead;
    double m_startOffset;
    const std::atomic<bool>* m_abort;
};

/// Frees every packet of the list and empties it.
void freePackets(std::vector<AVPacket*>* packets);

} // namespace zr::detail
