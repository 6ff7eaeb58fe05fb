#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace zr::detail {

class Clock;

/// Decoded, resampled sound waiting for the audio output. The decoder writes chunks (blocking
/// while the ring is full); the output's pull function drains it without waiting, applies the
/// volume and re-anchors the master clock to the sound being heard: the sample handed out one
/// device buffer ago, at the tempo it was stretched with (after a speed change the device still
/// plays sound of the old tempo for a while).
class AudioRing final {
public:
    /// Format obtained from the output; deviceBytes is its buffer size (its latency).
    void configure(int channels, int rate, int deviceBytes, Clock* clock, const std::atomic<bool>* paused);
    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    const Clock* clock() const { return m_clock; }

    /// Queues `frames` sample frames whose first one is at media time `mediaStart`, each
    /// covering `tempo / rate` media seconds. Waits while full. False when the serial is stale
    /// or the ring was aborted.
    bool write(const int16_t* samples, int frames, double mediaStart, double tempo, int serial);
    /// No more sound for this serial.
    void markEnd(int serial);
    /// Drops everything and stops the clock at `target` (a seek). Lock order: ring, then clock.
    void flush(int serial, double target);
    /// True when the end of `serial` was marked and everything was handed out.
    bool finished(int serial) const;
    /// Sound of the current position is being handed out: the clock follows its tempo.
    bool drivesClock() const;
    /// Waits up to `limit` until `frames` sample frames are queued or the end is marked.
    bool waitQueued(int frames, std::chrono::milliseconds limit) const;
    void abort();

    /// The pull function given to zr::AudioImpl (user: the ring).
    static void pull(void* user, unsigned char* buffer, int length);
    void fill(unsigned char* buffer, int length);

private:
    struct Chunk {
        std::vector<int16_t> samples;
        std::size_t readFrames = 0;
        double mediaStart = 0;
        double tempo = 1;
    };
    /// Samples handed to the output: `frames` of them ending at media time `mediaEnd`.
    struct HandedOut {
        long long frames = 0;
        double mediaEnd = 0;
        double tempo = 1;
    };

    void noteHandedOut(long long frames, double mediaEnd, double tempo);
    void syncClock();

    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    mutable std::condition_variable m_written;
    std::deque<Chunk> m_chunks;
    std::deque<HandedOut> m_handedOut; ///< the last device buffer's worth, oldest first
    long long m_handedOutFrames = 0;
    long long m_bufferedFrames = 0;
    int m_serial = 0;
    int m_endSerial = -1;
    bool m_aborted = false;
    int m_channels = 2;
    int m_rate = 44100;
    long long m_latencyFrames = 0; ///< the output's buffer
    long long m_capacityFrames = 44100 / 5;
    Clock* m_clock = nullptr;
    const std::atomic<bool>* m_paused = nullptr;
};

} // namespace zr::detail
