/*
 * Carries the sound of one stream from compressed packets to 16-bit samples in the ring. run()
 * loops over the packet decoder; each frame goes through decodeFrame(), which dates and trims it,
 * then resample(), then emit(), which writes to the ring directly or through the tempo filter.
 * Media times travel along in seconds, so the ring can tell the clock what is heard. A false
 * result coming back up means the ring refused the write after a seek or an abort; the loop
 * carries on, and the Flushed result then clears the state of the old position.
 */
#include "audio/AudioDecoder.h"

#include "audio/AudioRing.h"
#include "reader/PacketQueue.h"
#include "util/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace zr::detail {

namespace {
constexpr int64_t kMicroseconds = 1000000;
} // namespace

AudioDecoder::AudioDecoder(AVCodecContext* ctx, const AVStream* stream, Shared shared, PacketDecoder::SendPacket send)
    : m_decoder(ctx, shared.queue, send), m_timeBase(av_q2d(stream->time_base)), m_shared(shared)
{
}

// The codec context is freed by m_decoder and the filter graph by m_tempo, so only the resampler
// is left to release.
AudioDecoder::~AudioDecoder()
{
    swr_free(&m_swr);
}

// Runs after the packet decoder has taken the flush, so target() already gives the new position.
// The resampler and the tempo filter are dropped undrained: what they hold belongs to the position
// just left.
void AudioDecoder::reset()
{
    swr_free(&m_swr);
    m_swrFormat = -1;
    m_tempo.close();
    m_tempoMediaStart = -1;
    m_tempoInFrames = 0;
    m_tempoOutFrames = 0;
    m_target = m_decoder.target();
}

void AudioDecoder::run()
{
    // `ended` is needed because next() reports End again on each call until a flush comes; the
    // ring is to get its end mark once per serial. The 20 ms wait bounds how long an abort goes
    // unnoticed while the queue is empty.
    AVFrame* frame = av_frame_alloc();
    bool ended = false;
    while (frame && !m_shared.abort->load()) {
        switch (m_decoder.next(frame, std::chrono::milliseconds(20))) {
        case PacketDecoder::Result::Flushed:
            reset();
            ended = false;
            break;
        case PacketDecoder::Result::Frame:
            m_shared.decodedFrames->fetch_add(1);
            decodeFrame(frame); // false: a seek made it stale; the flush follows
            av_frame_unref(frame);
            break;
        case PacketDecoder::Result::End:
            if (!ended)
                endOfStream();
            ended = true;
            break;
        case PacketDecoder::Result::Pending:
            break;
        }
    }
    av_frame_free(&frame);
}

// Example: 1024 samples at 48000 Hz with pts 9.990 and target 10.0 end at about 10.011, so the
// frame is kept; 480 samples are skipped and the other 544 start at exactly 10.0.
bool AudioDecoder::decodeFrame(const AVFrame* frame)
{
    if (frame->sample_rate <= 0 || frame->nb_samples <= 0)
        return true;
    // A frame without a timestamp is taken to follow directly on the one before it.
    double pts = m_nextPts;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        pts = static_cast<double>(frame->best_effort_timestamp) * m_timeBase - m_shared.startOffset;
    const double length = static_cast<double>(frame->nb_samples) / frame->sample_rate;
    m_nextPts = pts + length;
    if (pts + length <= m_target)
        return true; // before the seek target
    int skip = 0;
    if (pts < m_target)
        skip = std::min(frame->nb_samples, static_cast<int>(std::lround((m_target - pts) * frame->sample_rate)));
    return resample(frame, skip, pts + static_cast<double>(skip) / frame->sample_rate);
}

bool AudioDecoder::resample(const AVFrame* frame, int skip, double mediaStart)
{
    AudioRing& ring = *m_shared.ring;
    // The resampler is kept from frame to frame because it holds samples between calls; it is
    // rebuilt when the input format changes in mid-stream. If that fails m_swr stays null, so this
    // frame is skipped and the next one tries again.
    if (!m_swr || m_swrFormat != frame->format || m_swrRate != frame->sample_rate
        || m_swrChannels != frame->ch_layout.nb_channels) {
        swr_free(&m_swr);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, ring.channels());
        // Zeroed: the copy releases what the target held before.
        AVChannelLayout inLayout{};
        // An unspecified order tells only the number of channels, so the usual layout for that
        // number stands in.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, ring.rate(), &inLayout,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (rc < 0 || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return true;
        }
        m_swrFormat = frame->format;
        m_swrRate = frame->sample_rate;
        m_swrChannels = frame->ch_layout.nb_channels;
    }
    const int inFrames = frame->nb_samples - skip;
    if (inFrames <= 0)
        return true;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
    const int planes = planar ? frame->ch_layout.nb_channels : 1;
    // `in` has a fixed number of entries; a planar frame with more channels than that is passed
    // over.
    if (planes > AV_NUM_DATA_POINTERS)
        return true;
    // Skipping 480 frames of 16-bit stereo moves 960 bytes in each plane when planar, but 1920
    // bytes in the single plane when interleaved.
    for (int p = 0; p < planes; ++p)
        in[p] = frame->extended_data[p] + static_cast<std::size_t>(skip) * bytesPerSample * (planar ? 1 : m_swrChannels);
    const int capacity = swr_get_out_samples(m_swr, inFrames) + 32;
    m_converted.resize(static_cast<std::size_t>(capacity) * ring.channels());
    uint8_t* out = reinterpret_cast<uint8_t*>(m_converted.data());
    // The resampler still holds the end of the earlier input: that comes out first.
    const double outputStart = mediaStart - static_cast<double>(swr_get_delay(m_swr, kMicroseconds)) / kMicroseconds;
    const int produced = swr_convert(m_swr, &out, capacity, in, inFrames);
    if (produced <= 0)
        return true;
    return emit(m_converted.data(), produced, outputStart);
}

// The rate is read anew for each block, so a speed change takes effect at the next one: the old
// filter is drained, then a new one is opened or, at 1.0, none. If no filter can be built the
// sound goes out unstretched and is labelled 1.0, which keeps the clock true to what is heard.
bool AudioDecoder::emit(const int16_t* samples, int frames, double mediaStart)
{
    AudioRing& ring = *m_shared.ring;
    const double tempo = m_shared.ratePercent->load() / 100.0;
    if (m_tempo.isOpen() && std::fabs(m_tempo.tempo() - tempo) > 0.001 && !drainTempo())
        return false;
    if (std::fabs(tempo - 1.0) < 0.001)
        return ring.write(samples, frames, mediaStart, 1.0, m_decoder.serial());
    if (!m_tempo.isOpen()) {
        if (!m_tempo.open(tempo, ring.channels(), ring.rate()))
            return ring.write(samples, frames, mediaStart, 1.0, m_decoder.serial());
        m_tempoMediaStart = mediaStart;
        m_tempoInFrames = 0;
        m_tempoOutFrames = 0;
    }
    m_stretched.clear();
    m_tempo.process(samples, frames, &m_stretched);
    m_tempoInFrames += frames;
    return writeStretched();
}

/// What the filter still holds goes out at its own tempo before another one takes over, so
/// neither sound nor clock time is lost at a speed change. Its last fragment may reach past
/// what its input lasts; that surplus is cut, or the sound after it would start before the
/// clock's position and turn it back.
bool AudioDecoder::drainTempo()
{
    m_stretched.clear();
    m_tempo.process(nullptr, 0, &m_stretched);
    const int channels = m_shared.ring->channels();
    // Example at tempo 1.5: 44100 frames fed in are worth 29400 out; with 28000 already given,
    // 1400 are due, and if the filter still yields 2000 the last 600 are cut.
    const long long due = std::llround(static_cast<double>(m_tempoInFrames) / m_tempo.tempo()) - m_tempoOutFrames;
    const auto held = static_cast<long long>(m_stretched.size() / channels);
    m_stretched.resize(static_cast<std::size_t>(std::clamp(due, 0LL, held)) * channels);
    const bool written = writeStretched();
    // Closed even when the write was refused: the graph has been told its input ended and takes no
    // more, so emit() has to open another.
    m_tempo.close();
    return written;
}

// The start time is counted from where the filter was opened, not taken from the latest block,
// because the filter gives sound out later than it takes it in. Example: after 29400 frames at
// tempo 1.5 and 44100 Hz, the next one lies 1.0 s past m_tempoMediaStart. An empty result is
// normal while the filter gathers input.
bool AudioDecoder::writeStretched()
{
    AudioRing& ring = *m_shared.ring;
    const int outFrames = static_cast<int>(m_stretched.size() / ring.channels());
    if (outFrames <= 0)
        return true;
    const double tempo = m_tempo.tempo();
    const double start = m_tempoMediaStart + static_cast<double>(m_tempoOutFrames) * tempo / ring.rate();
    m_tempoOutFrames += outFrames;
    return ring.write(m_stretched.data(), outFrames, start, tempo, m_decoder.serial());
}

// The tail has to be in the ring before the mark, since the ring counts as finished once it is
// marked and empty.
void AudioDecoder::endOfStream()
{
    if (m_tempo.isOpen())
        drainTempo();
    m_shared.ring->markEnd(m_decoder.serial());
}

} // namespace zr::detail
