/*
 * Plays PCM data through a waveOut device from a ring of blocks. Write copies the data into the
 * current block, queues it, takes it off m_freeCount and waits until some block is free before
 * moving on; the device's WOM_DONE callback counts blocks back in. m_lock guards that count, which
 * the writer and the callback share. Open must come before Write, because it sets the block index
 * and the format.
 */
#include "CWaveOut.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(10);

} // namespace

CWaveOut::CWaveOut(int blockSize, int count)
    : m_blockCount(count), m_freeCount(count), m_nBlockSize(blockSize)
{
    AllocBlocks(blockSize, count);
}

CWaveOut::~CWaveOut()
{
    Close();
}

int CWaveOut::Open(int rate, int bits, int channels)
{
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<WORD>(channels);
    m_format.nSamplesPerSec = static_cast<DWORD>(rate);
    m_format.wBitsPerSample = static_cast<WORD>(bits);
    // 16 bits and 2 channels give 4 bytes a frame, so 44100 Hz needs 176400 bytes a second.
    m_format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
    m_current = 0;

    MMRESULT result = OpenDevice(0);
    if (result != MMSYSERR_NOERROR)
        result = OpenDevice(WAVE_MAPPER);
    if (result != MMSYSERR_NOERROR) {
        std::puts("CWaveOut::Open - Failed !");
        std::fprintf(stderr, "CWaveOut::Open - Failed  %u\n", result);
        std::fflush(stderr);
        return -1;
    }
    m_opened = true;
    return 0;
}

void CWaveOut::Write(const void* data, int nSize)
{
    assert(nSize <= m_nBlockSize && "nSize>=0 && nSize <= m_nBlockSize");
    // In a build without asserts, an oversized write is dropped here instead of overrunning the
    // block.
    if (nSize <= 0 || nSize > m_nBlockSize)
        return;
    if (!QueueBlock(m_blocks[m_current]->header, data, nSize)) {
        // No block comes back from a device that did not take it: keep its pace instead.
        std::this_thread::sleep_for(PlayTime(nSize));
        return;
    }
    // The device may finish the block before this decrement; both changes are made under m_lock,
    // so the count still comes out right.
    TakeFreeBlock();
    // Blocks come back in the order they were queued, so once one is free it is the next in the
    // ring.
    WaitFreeBlock();
    NextBlock();
}

int CWaveOut::Close()
{
    if (!m_opened)
        return 0;
    m_opened = false;
    // The device still reads from queued blocks, and their headers cannot be unprepared until it
    // has returned them.
    WaitDone();
    for (const auto& block : m_blocks) {
        if (block->header.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(m_device, &block->header);
    }
    const MMRESULT result = waveOutClose(m_device);
    m_device = nullptr;
    return static_cast<int>(result);
}

void CWaveOut::WaveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    if (message != WOM_DONE)
        return;
    auto* ring = reinterpret_cast<CWaveOut*>(instance);
    std::lock_guard<std::mutex> lock(ring->m_lock);
    // Only the count changes here, since waveOut calls from inside this callback can deadlock;
    // unpreparing is left to QueueBlock and Close.
    ++ring->m_freeCount;
}

void CWaveOut::AllocBlocks(int blockSize, int count)
{
    m_blocks.resize(static_cast<std::size_t>(count));
    for (auto& block : m_blocks) {
        // make_unique value-initialises the block, so dwFlags starts at 0 and reads as not
        // prepared. The header then points into data, which must not be resized.
        block = std::make_unique<Block>();
        block->data.assign(static_cast<std::size_t>(blockSize), 0);
        block->header.lpData = block->data.data();
    }
}

MMRESULT CWaveOut::OpenDevice(UINT deviceId)
{
    return waveOutOpen(&m_device, deviceId, &m_format, &CWaveOut::WaveOutProc, reinterpret_cast<DWORD_PTR>(this));
}

bool CWaveOut::QueueBlock(WAVEHDR& block, const void* data, int nSize)
{
    // A reused header is still prepared from its last round and must be released before its length
    // changes.
    if (block.dwFlags & WHDR_PREPARED)
        waveOutUnprepareHeader(m_device, &block);
    std::memcpy(block.lpData, data, static_cast<std::size_t>(nSize));
    block.dwBufferLength = static_cast<DWORD>(nSize);
    waveOutPrepareHeader(m_device, &block);
    return waveOutWrite(m_device, &block) == MMSYSERR_NOERROR;
}

void CWaveOut::TakeFreeBlock()
{
    std::lock_guard<std::mutex> lock(m_lock);
    --m_freeCount;
}

int CWaveOut::FreeCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_freeCount;
}

// The device hands back every queued block in bounded time, so these waits end.
void CWaveOut::WaitFreeBlock()
{
    while (FreeCount() == 0)
        std::this_thread::sleep_for(kPollSlice);
}

void CWaveOut::WaitDone()
{
    while (FreeCount() < m_blockCount)
        std::this_thread::sleep_for(kPollSlice);
}

void CWaveOut::NextBlock()
{
    m_current = (m_current + 1) % static_cast<unsigned int>(m_blockCount);
}

std::chrono::microseconds CWaveOut::PlayTime(int nSize) const
{
    // At 176400 bytes a second, 17640 bytes last 100000 microseconds; the LL factor keeps the
    // product from overflowing an int.
    return std::chrono::microseconds(1000000LL * nSize / m_format.nAvgBytesPerSec);
}
