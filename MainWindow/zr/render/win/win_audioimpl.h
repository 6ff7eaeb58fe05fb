#pragma once

#include "AudioImpl.h"
#include "AudioSpec.h"

#include <atomic>
#include <memory>
#include <thread>

class CWaveOut;

namespace zr {

/// The engine's sound output: a pull thread takes blocks from the engine and feeds them to the
/// device through a ring of five blocks, 16-bit stereo at 44100 Hz.
class WinAudioImpl final : public AudioImpl {
public:
    WinAudioImpl();
    ~WinAudioImpl() override;
    WinAudioImpl(const WinAudioImpl&) = delete;
    WinAudioImpl& operator=(const WinAudioImpl&) = delete;

    int open(const AudioSpec* wanted, AudioSpec* obtained) override;
    void start(int pause) override;
    int close() override;
    void stop() override;

private:
    void audio_thread();
    void endPullThread();

    std::unique_ptr<CWaveOut> m_ring;
    AudioPullFunc m_pull = nullptr;
    void* m_user = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace zr
