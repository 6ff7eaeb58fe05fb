#pragma once

#include "audio/TempoFilter.h"
#include "decode/PacketDecoder.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVStream;
struct SwrContext;

namespace zr::detail {

class AudioRing;
class PacketQueue;

/// The sound path: packets -> decoder -> samples before the seek target dropped -> resampled to
/// the output's format -> atempo when the speed is not 1 -> ring. Runs on its own thread.
class AudioDecoder final {
public:
    struct Shared {
        PacketQueue* queue = nullptr;
        AudioRing* ring = nullptr;
        const std::atomic<bool>* abort = nullptr;
        const std::atomic<int>* ratePercent = nullptr;
        std::atomic<long long>* decodedFrames = nullptr;
        double startOffset = 0; ///< stream time of media position 0
    };

    /// Takes ownership of ctx.
    AudioDecoder(AVCodecContext* ctx, const AVStream* stream, Shared shared, PacketDecoder::SendPacket send = nullptr);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    /// Drop sound before this position in the first serial (the start position).
    void setInitialTarget(double target) { m_target = target; }
    void run();

private:
    bool decodeFrame(const AVFrame* frame);
    bool resample(const AVFrame* frame, int skip, double mediaStart);
    bool emit(const int16_t* samples, int frames, double mediaStart);
    bool drainTempo();
    bool writeStretched();
    void endOfStream();
    void reset();

    PacketDecoder m_decoder;
    double m_timeBase;
    Shared m_shared;
    SwrContext* m_swr = nullptr;
    int m_swrFormat = -1;
    int m_swrRate = 0;
    int m_swrChannels = 0;
    TempoFilter m_tempo;
    double m_tempoMediaStart = -1;
    long long m_tempoInFrames = 0;  ///< fed to the tempo filter since it opened
    long long m_tempoOutFrames = 0; ///< given out by it
    std::vector<int16_t> m_converted;
    std::vector<int16_t> m_stretched;
    double m_target = 0;
    double m_nextPts = 0;
};

} // namespace zr::detail
