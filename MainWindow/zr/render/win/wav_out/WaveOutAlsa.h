#pragma once

// The waveOut calls that the sound ring makes, over ALSA. The device is the PCM named by the
// environment variable ZR_AUDIO_DEVICE ("default" when unset or empty). A thread of the device
// plays the written blocks in order and hands each one back through the callback with WOM_DONE:
// within its play time plus a stall limit, also when the device stalls or fails, so a caller
// waiting for its blocks never waits forever.

#include <cstdint>

using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

using WaveOutCallback = void (*)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2);

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 1;
constexpr MMRESULT MMSYSERR_NODRIVER = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 3;
constexpr MMRESULT MMSYSERR_INVALPARAM = 4;
constexpr MMRESULT WAVERR_BADFORMAT = 5;
constexpr MMRESULT WAVERR_UNPREPARED = 6;
constexpr MMRESULT WAVERR_STILLPLAYING = 7;

constexpr UINT WAVE_MAPPER = ~0u;
constexpr WORD WAVE_FORMAT_PCM = 1;

/// Callback message: the block in param1 has been played and may be reused.
constexpr UINT WOM_DONE = 1;

constexpr DWORD WHDR_PREPARED = 1u << 0;
constexpr DWORD WHDR_INQUEUE = 1u << 1;

/// Interleaved PCM; the device plays 16-bit samples only.
struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
};

struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwFlags = 0;
};

/// Device 0 and WAVE_MAPPER both name the configured device. The callback runs on the device's
/// thread with `instance` handed back.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                     DWORD_PTR instance);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header);
/// Queues a prepared block of whole sample frames; it belongs to the device until its WOM_DONE.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header);
/// Fails with WAVERR_STILLPLAYING while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header);
/// Plays out what the device still holds (bounded) and releases it. Fails with
/// WAVERR_STILLPLAYING while blocks are queued; the device then stays open.
MMRESULT waveOutClose(HWAVEOUT device);
