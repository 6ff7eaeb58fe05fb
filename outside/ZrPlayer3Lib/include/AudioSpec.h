#pragma once

#include <cstddef>

namespace zr {

/// Pull function of an audio output: fills exactly `length` bytes of samples into `buffer`.
/// The engine's pull function never blocks; it writes silence where it has no sound.
using AudioPullFunc = void (*)(void* user, unsigned char* buffer, int length);

/// Audio format record passed to zr::AudioImpl::open twice (wanted and obtained).
/// Eight words in their fixed order; typed, with real pointers.
struct AudioSpec {
    int format = 0;                 ///< word 0: sample format code; the engine asks for kFormatS16
    int channels = 0;               ///< word 1: channel count
    int freq = 0;                   ///< word 2: sample rate in Hz
    int samples = 0;                ///< word 3: sample frames per pull block the engine would like
    int silence = 0;                ///< word 4: value of a silent byte (0 for signed 16-bit)
    int size = 0;                   ///< word 5: output buffer size in bytes (its latency)
    AudioPullFunc callback = nullptr; ///< word 6: pull function
    void* userdata = nullptr;       ///< word 7: user pointer handed back to the pull function

    /// Signed 16-bit native-endian interleaved samples (the only format the engine delivers).
    static constexpr int kFormatS16 = 0x8010;
};

static_assert(offsetof(AudioSpec, channels) == 1 * sizeof(int), "word 1");
static_assert(offsetof(AudioSpec, freq) == 2 * sizeof(int), "word 2");
static_assert(offsetof(AudioSpec, size) == 5 * sizeof(int), "word 5");
static_assert(offsetof(AudioSpec, callback) >= 6 * sizeof(int), "word 6 after word 5");
static_assert(offsetof(AudioSpec, userdata) == offsetof(AudioSpec, callback) + sizeof(void*), "word 7");

} // namespace zr
