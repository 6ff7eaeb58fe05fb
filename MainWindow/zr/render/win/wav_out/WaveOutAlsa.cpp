/*
 * Plays 16-bit PCM blocks through ALSA behind waveOut-style calls. The free functions check the
 * handle and arguments and forward to a WaveOutDevice, which owns the PCM handle and a writer
 * thread. A prepared block is written to a queue; the writer pops it, feeds it to ALSA, clears its
 * queued flag and reports it through the callback. One mutex guards the queue, the header flags
 * and the playing and closing states, while the PCM handle belongs to the writer until close has
 * joined it.
 */
#include "WaveOutAlsa.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDeviceLatency = std::chrono::milliseconds(50);
// Far longer than a working device ever holds back a block; after it the block is dropped.
constexpr auto kStallLimit = std::chrono::milliseconds(500);
constexpr auto kPollSlice = std::chrono::milliseconds(10);

const char* deviceName()
{
    const char* name = std::getenv("ZR_AUDIO_DEVICE");
    return name && *name ? name : "default";
}

// Besides the sample format this secures the divisors of playTime: a frame of at least 2 bytes and
// a rate above zero. Stereo must give a block align of 4.
bool isPlayable(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16 && format.nChannels > 0
        && format.nBlockAlign == format.nChannels * 2 && format.nSamplesPerSec > 0;
}

MMRESULT openPcm(const WAVEFORMATEX& format, snd_pcm_t** pcm)
{
    // Non-blocking, so that a busy or stalled device never holds the caller or the writer.
    if (snd_pcm_open(pcm, deviceName(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return MMSYSERR_NODRIVER;
    const auto latencyUs = std::chrono::duration_cast<std::chrono::microseconds>(kDeviceLatency).count();
    // The 1 lets ALSA resample in software when the hardware lacks the rate; the latency goes in
    // as 50000 microseconds.
    if (snd_pcm_set_params(*pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                           format.nSamplesPerSec, 1, static_cast<unsigned>(latencyUs)) < 0) {
        snd_pcm_close(*pcm);
        return WAVERR_BADFORMAT;
    }
    return MMSYSERR_NOERROR;
}

} // namespace

struct WaveOutDevice {
    WaveOutDevice(snd_pcm_t* pcm, const WAVEFORMATEX& format, WaveOutCallback callback, DWORD_PTR instance)
        : m_pcm(pcm), m_frameBytes(format.nBlockAlign), m_rate(format.nSamplesPerSec), m_callback(callback),
          m_instance(instance)
    {
    }

    MMRESULT prepare(WAVEHDR* header)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    MMRESULT unprepare(WAVEHDR* header)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (header->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    MMRESULT write(WAVEHDR* header)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!(header->dwFlags & WHDR_PREPARED))
                return WAVERR_UNPREPARED;
            if (header->dwFlags & WHDR_INQUEUE)
                return WAVERR_STILLPLAYING;
            // Flag and queue change under one lock, so a block cannot be queued twice or
            // unprepared while it waits.
            header->dwFlags |= WHDR_INQUEUE;
            m_queue.push_back(header);
        }
        m_queued.notify_one();
        return MMSYSERR_NOERROR;
    }

    MMRESULT close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The queue alone does not tell: the block being played has already left it.
            if (!m_queue.empty() || m_playing)
                return WAVERR_STILLPLAYING;
            m_closing = true;
        }
        m_queued.notify_one();
        // The writer must be gone before the drain, since both use the PCM handle. The join also
        // lets a callback still running return before the device is deleted, so close has to come
        // from another thread.
        m_writer.join();
        drain();
        snd_pcm_close(m_pcm);
        return MMSYSERR_NOERROR;
    }

private:
    void run()
    {
        while (WAVEHDR* block = nextBlock()) {
            play(*block);
            finish(block);
        }
    }

    // Woken by every write and by close, which only comes once nothing is queued.
    WAVEHDR* nextBlock()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queued.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty())
            return nullptr;
        WAVEHDR* block = m_queue.front();
        m_queue.pop_front();
        // Set under the same lock as the pop, so close never sees an empty queue while a block is
        // in hand.
        m_playing = true;
        return block;
    }

    void play(const WAVEHDR& block)
    {
        const auto now = Clock::now();
        const auto due = now + playTime(block.dwBufferLength);
        // The stream end moves on by the block's play time, or starts afresh from now after a gap.
        // With 23 ms blocks written back to back, the first two end 23 and 46 ms ahead, inside the
        // 50 ms lead, and do not sleep; the third, at 69 ms, waits until about 19 ms after the
        // first began.
        m_streamEnd = std::max(m_streamEnd, now) + playTime(block.dwBufferLength);
        const char* data = block.lpData;
        snd_pcm_uframes_t left = block.dwBufferLength / m_frameBytes;
        while (left > 0 && Clock::now() < due + kStallLimit) {
            const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, left);
            if (written == -EAGAIN) {
                snd_pcm_wait(m_pcm, static_cast<int>(kPollSlice.count()));
            } else if (written < 0) {
                // Recovers from an underrun or a suspend and tries the same data again; other
                // errors come back negative and end the block.
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                    break;
            } else {
                data += written * m_frameBytes;
                left -= static_cast<snd_pcm_uframes_t>(written);
            }
        }
        // A device that does not keep time (null, file) or refuses the block would let the
        // stream run faster than real time; it keeps real time here, ahead by what a device buffers.
        std::this_thread::sleep_until(m_streamEnd - kDeviceLatency);
    }

    void finish(WAVEHDR* block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            block->dwFlags &= ~WHDR_INQUEUE;
            m_playing = false;
        }
        // Called without the lock, because the callback may write the block again and the mutex is
        // not recursive. The queued flag is already cleared, so that write is not refused.
        m_callback(this, WOM_DONE, m_instance, reinterpret_cast<DWORD_PTR>(block), 0);
    }

    // On a non-blocking device the drain goes on by itself; it is watched up to a limit.
    void drain()
    {
        if (snd_pcm_drain(m_pcm) != -EAGAIN)
            return;
        const auto limit = Clock::now() + kDeviceLatency + kStallLimit;
        while (snd_pcm_state(m_pcm) == SND_PCM_STATE_DRAINING && Clock::now() < limit)
            std::this_thread::sleep_for(kPollSlice);
    }

    Clock::duration playTime(DWORD bytes) const
    {
        // Whole frames only, in 64-bit arithmetic: 4096 bytes of 4-byte frames are 1024 frames, at
        // 44100 Hz 23219 microseconds.
        return std::chrono::microseconds(1000000LL * (bytes / m_frameBytes) / m_rate);
    }

    Clock::time_point m_streamEnd;
    snd_pcm_t* const m_pcm;
    const unsigned m_frameBytes;
    const unsigned m_rate;
    const WaveOutCallback m_callback;
    const DWORD_PTR m_instance;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<WAVEHDR*> m_queue;
    bool m_playing = false;
    bool m_closing = false;
    // Has to stay last: members are initialised in the order of declaration, and run uses the ones
    // above as soon as the thread starts.
    std::thread m_writer{&WaveOutDevice::run, this};
};

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                     DWORD_PTR instance)
{
    if (!device || !format || !callback)
        return MMSYSERR_INVALPARAM;
    if (deviceId != 0 && deviceId != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (!isPlayable(*format))
        return WAVERR_BADFORMAT;
    snd_pcm_t* pcm = nullptr;
    const MMRESULT result = openPcm(*format, &pcm);
    // The caller's handle is written only on success; the constructor already starts the writer.
    if (result == MMSYSERR_NOERROR)
        *device = new WaveOutDevice(pcm, *format, callback, instance);
    return result;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    return header ? device->prepare(header) : MMSYSERR_INVALPARAM;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    return header ? device->write(header) : MMSYSERR_INVALPARAM;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    return header ? device->unprepare(header) : MMSYSERR_INVALPARAM;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    const MMRESULT result = device->close();
    if (result == MMSYSERR_NOERROR)
        delete device;
    return result;
}
