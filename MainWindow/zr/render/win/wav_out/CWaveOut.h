#pragma once

#include "WaveOutAlsa.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

/// A ring of equal blocks queued at the sound device. Write fills the next block and waits
/// while every block is queued, so its caller runs at the device's pace.
class CWaveOut final {
public:
    CWaveOut(int blockSize, int count);
    ~CWaveOut();
    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    /// 0 when a device opened, -1 when none did.
    int Open(int rate, int bits, int channels);
    /// At most one block of bytes.
    void Write(const void* data, int nSize);
    /// Returns once every queued block has been played; 0 when nothing was open.
    int Close();
    int BlockSize() const { return m_nBlockSize; }

    static void WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                            DWORD_PTR param2);

private:
    struct Block {
        WAVEHDR header;
        std::vector<char> data;
    };

    void AllocBlocks(int blockSize, int count);
    MMRESULT OpenDevice(UINT deviceId);
    bool QueueBlock(WAVEHDR& block, const void* data, int nSize);
    void TakeFreeBlock();
    int FreeCount();
    void WaitFreeBlock();
    void WaitDone();
    void NextBlock();
    std::chrono::microseconds PlayTime(int nSize) const;

    HWAVEOUT m_device = nullptr;
    WAVEFORMATEX m_format;
    std::vector<std::unique_ptr<Block>> m_blocks;
    unsigned int m_current = ~0u;
    int m_blockCount = 0;
    int m_freeCount = 0;
    std::mutex m_lock;
    int m_nBlockSize = 0;
    bool m_opened = false;
};
