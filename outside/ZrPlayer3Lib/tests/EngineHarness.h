#pragma once

// Test doubles for the engine's outputs and callback table, and a shared fixture folder.

#include "MediaFixtures.h"
#include "ZrPlayer3Lib.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zr::detail {
class AudioRing;
class Input;
class PacketQueue;
} // namespace zr::detail

namespace zr::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// The standard fixture set, written once per test program into a fresh temporary folder.
const fixtures::StandardSet& media();
/// A temporary folder of this test program (removed at exit).
const std::string& tempFolder();
/// Writes a clip into the temporary folder once per name and spec; the path.
std::string clip(const std::string& name, const fixtures::ClipSpec& spec);

/// Something a test may wait for happened: a picture, a pulled sound block, a report.
class Events final {
public:
    void note();
    /// Waits until `condition` holds, checking it again after every event; false after `limit`.
    bool waitFor(const std::function<bool()>& condition, milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    long long m_count = 0;
};

struct DrawnFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    int rows = 0;
    int index = -1; ///< fixture frame index from the centre pixel
    /// Black near the top-left, top-right, bottom-right, bottom-left corner (the fixtures'
    /// corner mark shows which way up the picture is).
    std::array<bool, 4> darkCorners{};
    bool white = false; ///< at the centre: the flash fixtures' picture from the flash on
    long long ptsMs = 0;
};

/// Records every frame it receives.
class RecordingRender final : public RenderImpl {
public:
    explicit RecordingRender(Events* events) : m_events(events) {}
    void prepare() override {}
    int draw_frame(VideoFrame* frame, int plane) override;
    void release() override {}
    void set_viewport(int, int, int, int) override {}
    void present() override {}
    void clear() override {}

    std::vector<DrawnFrame> frames() const;
    std::size_t count() const;

private:
    Events* m_events;
    mutable std::mutex m_mutex;
    std::vector<DrawnFrame> m_frames;
};

/// From this fraction of full scale on a sample counts as sound (the flash fixtures' beep).
constexpr double kLoud = 0.1;

/// What the sound output noted of one block it pulled.
struct PulledBlock {
    double rms = 0;
    double frequency = 0; ///< of the first channel, from its zero crossings (Hz)
    int firstLoud = -1;   ///< the first frame whose first channel reaches kLoud, or -1
    double clock = 0;     ///< the engine's clock right after the pull (media seconds)
};

/// Notes a block of `frames` interleaved 16-bit frames of `channels` at `rate` (its clock aside).
PulledBlock noteBlock(const short* samples, std::size_t frames, int channels, int rate);
/// The media time the clock gave the first loud frame of `pulled` (blocks of `blockFrames` at
/// `rate`, speed 1), when a pull leaves the clock at the frame pulled `latencyFrames` before its
/// end; NaN until it was heard and a few pulls followed.
double firstLoudHeardAt(const std::vector<PulledBlock>& pulled, int blockFrames, int latencyFrames, int rate);

/// A sound output with no device: it pulls 4096-byte blocks at the pace of 16-bit stereo
/// 44100 Hz and notes each block. open() fails when told to.
class NullAudio final : public AudioImpl {
public:
    NullAudio(Events* events, bool failOpen, int channels = 2, int freq = 44100)
        : m_events(events), m_failOpen(failOpen), m_channels(channels), m_freq(freq) {}
    ~NullAudio() override { close(); }
    int open(const AudioSpec* wanted, AudioSpec* obtained) override;
    void start(int pause) override;
    int close() override;
    void stop() override;

    /// RMS of each pulled block, in pull order.
    std::vector<double> blockRms() const;
    /// Frequency of the first channel in each pulled block, from its zero crossings (Hz).
    std::vector<double> blockFrequency() const;
    /// firstLoudHeardAt of the blocks pulled so far.
    double firstLoudHeardAt() const;

private:
    void run();

    Events* m_events;
    bool m_failOpen;
    int m_channels;
    int m_freq;
    AudioPullFunc m_pull = nullptr;
    void* m_user = nullptr;
    const detail::AudioRing* m_ring = nullptr;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<PulledBlock> m_blocks;
};

struct Progress {
    long long position = 0;
    long long duration = 0;
    long long call = 0; ///< the how-manieth callback of the play
    std::size_t framesShown = 0; ///< pictures drawn when it was reported
};

struct StateReport {
    int state = 0;
    std::string text;
    bool onTestThread = false;
    long long call = 0;
};

/// One play: fills the callback table, records every report, and checks that nothing reaches
/// it after destroyLater returned.
class Session final {
public:
    enum class Sound { Pulling, Refused, None, Mono48k };

    explicit Session(Sound sound = Sound::Pulling);
    ~Session();

    void play(const std::string& url, long long startUs = -1);
    void destroy();

    bool waitState(int state, milliseconds limit);
    bool waitFrames(std::size_t count, milliseconds limit);
    /// Waits for `reports` progress reports after those already received: the presenter has
    /// gone round its loop since (it reports about five times a second, also while paused).
    bool waitMoreProgress(std::size_t reports, milliseconds limit);
    bool waitFor(const std::function<bool()>& condition, milliseconds limit);

    ZrPlayer* player() { return m_player; }
    RecordingRender* render();
    /// RMS of each block the sound output pulled (before destroy).
    std::vector<double> blockRms() const;
    /// Frequency of the first channel in each pulled block (before destroy).
    std::vector<double> blockFrequency() const;
    /// NullAudio::firstLoudHeardAt (before destroy).
    double firstLoudHeardAt() const;
    std::vector<Progress> progress() const;
    std::vector<StateReport> states() const;
    int statsReports() const { return m_stats.load(); }
    int callsAfterDestroy() const { return m_afterDestroy.load(); }
    /// The number of the last callback so far (reports and statistics).
    long long lastCall() const { return m_calls.load(); }
    bool renderDestroyedOnTestThread() const { return m_renderDestroyedOnTestThread.load(); }
    bool renderDestroyed() const { return m_renderDestroyed.load(); }
    std::vector<DrawnFrame> frames();

    /// Called on the engine thread for state 17 before it returns (a blocking box).
    std::function<void()> onCannotOpen;

private:
    static RenderImpl* createRender(CtrlFunc* table);
    static void destroyRender(CtrlFunc* table, RenderImpl* render);
    static AudioImpl* createAudio();
    static void destroyAudio(CtrlFunc* table, AudioImpl* audio);
    static void onProgress(CtrlFunc* table, long long position, long long duration);
    static void onState(void* user, int state, int code, const char* text);
    static void onStats(void* user, int quality, int code, double fps, double kbps);
    long long noteCall();

    Sound m_sound;
    ZrPlayer* m_player = nullptr;
    std::thread::id m_testThread;
    std::atomic<bool> m_destroyed{false};
    std::atomic<int> m_afterDestroy{0};
    std::atomic<long long> m_calls{0};
    std::atomic<int> m_stats{0};
    std::atomic<bool> m_renderDestroyed{false};
    std::atomic<bool> m_renderDestroyedOnTestThread{false};
    RecordingRender* m_render = nullptr; // owned until destroy_render
    std::atomic<NullAudio*> m_audio{nullptr};
    std::vector<DrawnFrame> m_framesAtDestroy;
    Events m_events;
    mutable std::mutex m_mutex;
    std::vector<Progress> m_progress;
    std::vector<StateReport> m_states;
};

/// Presentation time of the first picture of a play of `file` from its start (frame 0).
long long firstFramePtsMs(const std::string& file);
/// The index of the frame on screen at `targetMs` in a clip of 25 fps whose frame 0 is at
/// `firstMs`.
int frameAt(long long targetMs, long long firstMs);

/// Opens `file` into `input` and queues every packet of its video (or else sound) stream, then
/// the end, all of serial 0: what the reader would hand a decoder. The stream index, or -1.
int queueStream(const std::string& file, bool video, detail::Input* input, detail::PacketQueue* queue);

/// Waits until every released engine has been freed by the reaper.
bool allEnginesReaped(milliseconds limit);

/// How many times the session reported `state`.
long long stateCount(const Session& s, int state);
/// The mean of blocks[from, to).
double meanRms(const std::vector<double>& blocks, std::size_t from, std::size_t to);

/// When the first loud sound of `file` comes by the timestamps of its frames as libavcodec
/// decodes them (seconds on the stream's timeline; NaN when there is none).
double firstLoudSoundTime(const std::string& file);
/// How long after the first white picture the first loud sound comes in `file`, the same way.
double beepAfterFlash(const std::string& file);

} // namespace zr::test
