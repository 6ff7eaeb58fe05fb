/*
 * Hands sound from the decoder's thread to the output's pull callback through a bounded queue of
 * chunks, all under one mutex. write() waits for room and fill() makes it, recording the media
 * time of what it hands out so that syncClock() can work out what is being heard. Each seek brings
 * a new serial through flush(), and writes or end marks with another serial are refused.
 * configure() has to come before the sound starts, because channels() and rate() are read without
 * the lock.
 */
#include "audio/AudioRing.h"

#include "player/Clock.h"
#include "player/Volume.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zr::detail {

void AudioRing::configure(int channels, int rate, int deviceBytes, Clock* clock, const std::atomic<bool>* paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels = channels;
    m_rate = rate;
    // Two bytes per sample: 8192 bytes of stereo are 2048 frames of latency.
    m_latencyFrames = deviceBytes > 0 ? deviceBytes / (2 * channels) : 0;
    m_capacityFrames = rate / 5; // 200 ms ahead of the output
    m_clock = clock;
    m_paused = paused;
}

bool AudioRing::write(const int16_t* samples, int frames, double mediaStart, double tempo, int serial)
{
    if (frames <= 0)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A block goes into an empty ring whatever its size; otherwise one larger than the capacity,
    // say 10000 frames against 8820, would wait forever.
    while (!m_aborted && serial == m_serial && m_bufferedFrames > 0
           && m_bufferedFrames + frames > m_capacityFrames)
        m_space.wait_for(lock, std::chrono::milliseconds(20));
    // Checked again because the wait also ends when a seek or an abort came meanwhile.
    if (m_aborted || serial != m_serial)
        return false;
    Chunk chunk;
    chunk.samples.assign(samples, samples + static_cast<std::size_t>(frames) * m_channels);
    chunk.mediaStart = mediaStart;
    chunk.tempo = tempo;
    m_chunks.push_back(std::move(chunk));
    m_bufferedFrames += frames;
    lock.unlock();
    m_written.notify_all();
    return true;
}

// An end reported late, after a seek, must not end the new position, hence the serial check. The
// wake-up is for waitQueued(), which may be waiting for more frames than will ever come.
void AudioRing::markEnd(int serial)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (serial == m_serial)
            m_endSerial = serial;
    }
    m_written.notify_all();
}

void AudioRing::flush(int serial, double target)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.clear();
        m_bufferedFrames = 0;
        m_handedOut.clear();
        m_handedOutFrames = 0;
        m_serial = serial;
        m_endSerial = -1;
        // Reset while the ring is still locked, so that fill() cannot set the clock back to the
        // old position afterwards.
        if (m_clock)
            m_clock->reset(target);
    }
    // A writer blocked on a full ring wakes, sees the new serial and gives up.
    m_space.notify_all();
}

bool AudioRing::finished(int serial) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_endSerial == serial && m_serial == serial && m_chunks.empty();
}

// False after a flush until the output has pulled some sound, and false again once the marked end
// has been handed out.
bool AudioRing::drivesClock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool played = m_endSerial == m_serial && m_chunks.empty();
    return !m_handedOut.empty() && !played;
}

bool AudioRing::waitQueued(int frames, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // False on a timeout as well as on an abort; an end mark counts as success even with fewer
    // frames queued.
    return m_written.wait_for(lock, limit, [&] {
        return m_aborted || m_bufferedFrames >= frames || m_endSerial == m_serial;
    }) && !m_aborted;
}

void AudioRing::abort()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
    }
    m_space.notify_all();
    m_written.notify_all();
}

void AudioRing::pull(void* user, unsigned char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    if (!user) {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        return;
    }
    static_cast<AudioRing*>(user)->fill(buffer, length);
}

// Never waits for sound: what the ring cannot supply is filled with silence, and a pause or an
// abort gives a whole buffer of it. Silence is not recorded as handed out, so it does not move the
// clock.
void AudioRing::fill(unsigned char* buffer, int length)
{
    auto* out = reinterpret_cast<int16_t*>(buffer);
    int copiedSamples = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int channels = m_channels;
        const int wantFrames = length / (2 * channels);
        int copiedFrames = 0;
        const bool paused = m_paused && m_paused->load();
        while (!m_aborted && !paused && copiedFrames < wantFrames && !m_chunks.empty()) {
            Chunk& chunk = m_chunks.front();
            const std::size_t chunkFrames = chunk.samples.size() / channels;
            const std::size_t take = std::min<std::size_t>(chunkFrames - chunk.readFrames,
                                                           static_cast<std::size_t>(wantFrames - copiedFrames));
            std::memcpy(out + copiedFrames * channels, chunk.samples.data() + chunk.readFrames * channels,
                        take * channels * sizeof(int16_t));
            chunk.readFrames += take;
            copiedFrames += static_cast<int>(take);
            // readFrames already includes this run, so the time is that of its end: 4410 frames
            // read at tempo 1.5 and 44100 Hz from a chunk starting at 10.0 give 10.15.
            noteHandedOut(static_cast<long long>(take),
                          chunk.mediaStart + static_cast<double>(chunk.readFrames) * chunk.tempo / m_rate, chunk.tempo);
            if (chunk.readFrames >= chunkFrames)
                m_chunks.pop_front();
        }
        m_bufferedFrames -= copiedFrames;
        copiedSamples = copiedFrames * channels;
        if (copiedFrames > 0)
            syncClock();
    }
    m_space.notify_all();
    std::memset(buffer + copiedSamples * 2, 0, static_cast<std::size_t>(length - copiedSamples * 2));
    Volume::apply(out, copiedSamples);
}

// Keeps just enough runs to cover the latency. With 2048 frames of latency and runs of 1024, the
// third run makes 3072 and the oldest is dropped. The newest run stays even at latency 0, where
// syncClock() uses its end.
void AudioRing::noteHandedOut(long long frames, double mediaEnd, double tempo)
{
    m_handedOut.push_back(HandedOut{frames, mediaEnd, tempo});
    m_handedOutFrames += frames;
    while (m_handedOut.size() > 1 && m_handedOutFrames - m_handedOut.front().frames >= m_latencyFrames) {
        m_handedOutFrames -= m_handedOut.front().frames;
        m_handedOut.pop_front();
    }
}

/// The sample heard now left the ring one device buffer ago: walk back that many frames through
/// what was handed out, each run at its own tempo. Until a whole device buffer of sound has been
/// handed out (at the start and after a seek), the device still plays what came before it, and
/// the clock waits at its position.
void AudioRing::syncClock()
{
    if (!m_clock || m_handedOut.empty() || m_handedOutFrames < m_latencyFrames)
        return;
    // Example at 44100 Hz with a latency of 2205: a newest run of 441 frames leaves 1764 to go
    // back; if the run before it has 4410 frames at tempo 2 and ends at 10.0, the clock is set to
    // 9.92.
    long long back = m_latencyFrames;
    for (auto run = m_handedOut.rbegin(); run != m_handedOut.rend(); ++run) {
        if (back <= run->frames) {
            m_clock->sync(run->mediaEnd - static_cast<double>(back) * run->tempo / m_rate, run->tempo);
            return;
        }
        back -= run->frames;
    }
}

} // namespace zr::detail
