#pragma once

#include "AudioImpl.h"
#include "CtrlFunc.h"
#include "RenderImpl.h"
#include "audio/AudioRing.h"
#include "player/CallbackGate.h"
#include "player/Clock.h"
#include "player/Playback.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct AVPacket;

namespace zr::detail {

class AudioDecoder;
class Presenter;
class VideoDecoder;

/// One play: the reader thread (open, demux, seeks), the presenter thread (video decode and
/// presentation on the master clock, progress, statistics, the end) and the sound thread
/// (decode into the ring that the output pulls). Owned by a shared pointer; after release()
/// the reaper joins the threads, closes the sound output and frees everything.
class Engine final : public Playback, public std::enable_shared_from_this<Engine> {
public:
    Engine(std::string url, const CtrlFunc& table, long long startUs);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // GUI thread.
    void start();
    void release() override;
    void setPaused(bool paused) override;
    bool paused() const override { return m_paused.load(); }
    void seekTo(double seconds);
    /// Nothing while the duration is unknown or 0: there is no position to go to.
    void seekToFraction(double fraction) override;
    void seekBy(double seconds) override;
    void setRate(int percent) override;

    // Reaper.
    void finish();

private:
    struct SeekRequest {
        bool pending = false;
        double target = 0;
        int serial = 0;
    };

    // Reader thread.
    void runReader();
    bool openSource();
    void openSound();
    void seekDemuxer(double target);
    bool startDecoding();
    void stopDecoding();
    void readPackets();
    void queuePacket(AVPacket* packet);
    bool takeSeek(double* target, int* serial);
    void applySeek(double target, int serial);
    bool queuesFull() const;

    // Presenter thread.
    void runPresenter();
    void notePosition(int serial);
    void reportWhenDue();
    void reportStats(double seconds);
    void startClockWhenIdle(int serial);
    void waitWhileDry(int serial);
    bool ranDry(int serial) const;
    bool refilled(int serial) const;
    void setWaiting(bool waiting);
    void updateHalt();
    bool playedToEnd(int serial);
    void finishPlay();

    // Any engine thread (the caller's when no thread could be had).
    void reportNoThread();
    void failOpen(const std::string& why);
    bool seekPending() const;
    void waitWake(std::chrono::microseconds limit);
    void wake();
    void reportProgress(bool final);

    // Fixed at construction or before the engine's threads start.
    const std::string m_url;
    CtrlFunc m_table;
    const long long m_startUs;
    RenderImpl* m_render = nullptr;
    AudioImpl* m_audioOut = nullptr;
    Input m_input;
    double m_duration = 0;
    double m_startOffset = 0;
    std::atomic<bool> m_seekable{true}; // until the reader knows better
    std::unique_ptr<VideoDecoder> m_video;
    std::unique_ptr<Presenter> m_pictures;
    std::unique_ptr<AudioDecoder> m_sound;

    std::atomic<double> m_knownDuration{0}; ///< m_duration, published for the GUI thread
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_paused{false};  ///< by the user
    std::atomic<bool> m_waiting{false}; ///< for data from a source that cannot keep up
    std::atomic<bool> m_halted{false};  ///< paused or waiting: nothing plays, the clock stands
    std::mutex m_haltMutex;
    std::atomic<int> m_ratePercent{100};
    std::atomic<bool> m_soundOpen{false}; ///< the sound output opened: sound drives the clock
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_appliedSerial{0};
    std::atomic<int> m_readerEndSerial{-1};
    std::atomic<long long> m_decodedFrames{0};
    std::atomic<long long> m_bytesRead{0};
    std::atomic<bool> m_released{false};

    CallbackGate m_gate;
    Clock m_clock;
    AudioRing m_ring;
    PacketQueue m_videoQueue;
    PacketQueue m_soundQueue;

    mutable std::mutex m_seekMutex;
    SeekRequest m_seek;
    int m_seekCounter = 0;

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCond;

    std::mutex m_reportMutex;
    long long m_lastReportedMs = -1;
    int m_reportSerial = -1;

    // Presenter thread only.
    int m_positionSerial = -1;
    std::chrono::steady_clock::time_point m_positionSince{};
    std::chrono::steady_clock::time_point m_nextProgress{};
    std::chrono::steady_clock::time_point m_lastStats{};
    long long m_statsPresented = 0;
    long long m_statsDropped = 0;
    long long m_statsBytes = 0;

    std::thread m_readerThread;
    std::thread m_presenterThread;
    std::thread m_soundThread;
};

} // namespace zr::detail
