/*
 * Moves sound from the engine's pull callback to a CWaveOut ring on a thread of its own. open sets
 * up the ring and keeps the callback, start launches the loop, and stop and close end it; open has
 * to come before start, which needs both.
 */
#include "win_audioimpl.h"

#include "CWaveOut.h"

#include <cassert>
#include <cstdio>
#include <vector>

namespace zr {

namespace {

constexpr int kBlockSize = 4096;
constexpr int kBlockCount = 5;
constexpr int kChannels = 2;
constexpr int kRate = 44100;
constexpr int kBits = 16;

} // namespace

WinAudioImpl::WinAudioImpl() = default;

WinAudioImpl::~WinAudioImpl()
{
    close();
}

int WinAudioImpl::open(const AudioSpec* wanted, AudioSpec* obtained)
{
    *obtained = *wanted;
    m_ring = std::make_unique<CWaveOut>(kBlockSize, kBlockCount);
    obtained->channels = kChannels;
    obtained->freq = kRate;
    // The whole ring: 5 blocks of 4096 bytes, 20480 in all.
    obtained->size = kBlockSize * kBlockCount;
    m_user = wanted->userdata;
    m_pull = wanted->callback;
    const int result = m_ring->Open(kRate, kBits, kChannels);
    std::fprintf(stderr, "-- open audio finished, res = %d \n", result);
    std::fflush(stderr);
    return result;
}

void WinAudioImpl::start(int pause)
{
    assert(m_ring && m_pull && "au && cb");
    if (pause != 0 || m_thread.joinable() || !m_ring || !m_pull)
        return;
    // Set before the thread exists, or its loop could see false and end at once.
    m_running = true;
    m_thread = std::thread(&WinAudioImpl::audio_thread, this);
}

void WinAudioImpl::stop()
{
    endPullThread();
}

int WinAudioImpl::close()
{
    // The thread writes to the ring, so it is joined before the ring closes.
    endPullThread();
    if (m_ring)
        m_ring->Close();
    return 0;
}

// Each pass ends within one pull and one block of the device, so the join is bounded.
void WinAudioImpl::endPullThread()
{
    if (!m_thread.joinable())
        return;
    m_running = false;
    m_thread.join();
}

void WinAudioImpl::audio_thread()
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(m_ring->BlockSize()));
    while (m_running) {
        m_pull(m_user, buffer.data(), static_cast<int>(buffer.size()));
        m_ring->Write(buffer.data(), static_cast<int>(buffer.size()));
    }
}

} // namespace zr
