// engine_bench: figures for the playback engine ZrPlayer3Lib on a generated 1080p30 H.264 clip
// with AAC sound (made with the ffmpeg command). Prints CPU time against ffmpeg's (engine and
// ffmpeg runs alternate, A B A B, so that a busy moment of the machine does not favour one of
// them), dropped frames at speed 1.0 and 2.0, how closely plays keep real time, the gaps between
// progress reports, start and seek latencies, how long destroyLater takes and peak resident memory.
//
//   engine_bench [--seconds N] [--pairs N] [--keep FOLDER]
#include "ZrPlayer3Lib.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpuSeconds(const rusage& r)
{
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
        + static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double selfCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

/// Runs a program with an argument list (no shell); its CPU time, or -1 on failure.
double runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(usage);
}

struct Spread {
    double median = -1;
    double low = -1;
    double high = -1;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return Spread{median, v.front(), v.back()};
}

/// A render like the program's: one memcpy of every frame into its own picture.
class CopyingRender final : public zr::RenderImpl {
public:
    void prepare() override {}
    int draw_frame(zr::VideoFrame* frame, int plane) override
    {
        int format = 0, width = 0, height = 0, stride = 0, rows = 0;
        unsigned char* pixels = nullptr;
        frame->size(&format, &width, &height);
        frame->lock(plane, &pixels, &stride, &rows);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_image.resize(static_cast<std::size_t>(stride) * rows);
        std::memcpy(m_image.data(), pixels, m_image.size());
        ++m_frames;
        m_lastPts = frame->pts();
        m_lastAt = Clock::now();
        m_changed.notify_all();
        return frame->unlock();
    }
    void release() override {}
    void set_viewport(int, int, int, int) override {}
    void present() override {}
    void clear() override {}

    long long frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    /// Waits for a frame after the first `after` whose time lies in [fromMs, toMs]; when it came.
    bool waitFrame(long long fromMs, long long toMs, long long after, Clock::time_point* at, milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool ok = m_changed.wait_for(lock, limit, [&] {
            return m_frames > after && m_lastPts >= fromMs && m_lastPts <= toMs;
        });
        *at = m_lastAt;
        return ok;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_image;
    long long m_frames = 0;
    long long m_lastPts = -1;
    Clock::time_point m_lastAt;
};

/// A sound output without a device, pulling at the pace of 16-bit stereo 44100 Hz; or one whose
/// device refuses to open (the engine then plays on its steady clock).
class PacedAudio final : public zr::AudioImpl {
public:
    explicit PacedAudio(bool refuse) : m_refuse(refuse) {}
    ~PacedAudio() override { close(); }
    int open(const zr::AudioSpec* wanted, zr::AudioSpec* obtained) override
    {
        *obtained = *wanted;
        obtained->channels = 2;
        obtained->freq = 44100;
        obtained->size = 20480;
        m_pull = wanted->callback;
        m_user = wanted->userdata;
        return m_refuse ? -1 : 0;
    }
    void start(int pause) override
    {
        if (pause == 0 && !m_refuse && !m_running.exchange(true))
            m_thread = std::thread([this] {
                std::vector<unsigned char> block(4096);
                auto next = Clock::now();
                while (m_running.load()) {
                    m_pull(m_user, block.data(), 4096);
                    next += std::chrono::microseconds(4096 * 1000000LL / 176400);
                    std::this_thread::sleep_until(next); // the pace of a sound card
                }
            });
    }
    int close() override
    {
        stop();
        return 0;
    }
    void stop() override
    {
        m_running.store(false);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool m_refuse;
    zr::AudioPullFunc m_pull = nullptr;
    void* m_user = nullptr;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

/// One play of the engine with its reports.
class Play final {
public:
    struct Options {
        long long startUs = -1;
        int speed = 0;
        bool sound = true;
    };

    void start(const std::string& clip, Options options)
    {
        m_sound = options.sound;
        zr::CtrlFunc table;
        table.create_render = &createRender;
        table.destroy_render = &destroyRender;
        table.create_audio = &createAudio;
        table.destroy_audio = &destroyAudio;
        table.on_progress = &onProgress;
        table.user = this;
        table.on_state = &onState;
        table.state_user = this;
        s_current = this;
        m_startedAt = Clock::now();
        m_player = new zr::ZrPlayer;
        m_player->play_old(clip, table, options.startUs, true);
        m_player->speed(options.speed);
    }

    zr::ZrPlayer* player() { return m_player; }
    /// Made by play_old itself, on this thread.
    CopyingRender* render() { return m_render; }
    long long frames() { return m_render ? m_render->frames() : 0; }
    Clock::time_point startedAt() const { return m_startedAt; }

    /// Waits for the end report; when it came.
    bool waitEnd(milliseconds limit, Clock::time_point* at)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool ended = m_changed.wait_for(lock, limit, [this] { return m_ended; });
        *at = m_endedAt;
        return ended && !m_failed;
    }
    double longestProgressGapMs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_longestGapMs;
    }

    /// destroyLater, then waits until the engine freed its sound output (the last thing it does);
    /// how long destroyLater took, in milliseconds.
    double stop()
    {
        const auto before = Clock::now();
        zr::ZrPlayer::destroyLater(m_player);
        const double took = msBetween(before, Clock::now());
        m_player = nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_audioFreed; });
        return took;
    }

private:
    static zr::RenderImpl* createRender(zr::CtrlFunc* t)
    {
        auto* self = static_cast<Play*>(t->user);
        self->m_render = new CopyingRender;
        return self->m_render;
    }
    static void destroyRender(zr::CtrlFunc*, zr::RenderImpl* r) { delete r; }
    static zr::AudioImpl* createAudio() { return new PacedAudio(!s_current.load()->m_sound); }
    static void destroyAudio(zr::CtrlFunc* t, zr::AudioImpl* a)
    {
        delete a;
        auto* self = static_cast<Play*>(t->user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_audioFreed = true;
        self->m_changed.notify_all();
    }
    static void onProgress(zr::CtrlFunc* t, long long, long long)
    {
        auto* self = static_cast<Play*>(t->user);
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (self->m_reported)
            self->m_longestGapMs = std::max(self->m_longestGapMs, msBetween(self->m_lastReport, now));
        self->m_reported = true;
        self->m_lastReport = now;
    }
    static void onState(void* u, int state, int, const char*)
    {
        auto* self = static_cast<Play*>(u);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (state == 17)
            self->m_failed = true;
        if (state == 1 && !self->m_ended) {
            self->m_ended = true;
            self->m_endedAt = Clock::now();
        }
        self->m_changed.notify_all();
    }

    static inline std::atomic<Play*> s_current{nullptr};

    zr::ZrPlayer* m_player = nullptr;
    CopyingRender* m_render = nullptr;
    bool m_sound = true;
    Clock::time_point m_startedAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_failed = false;
    bool m_audioFreed = false;
    bool m_reported = false;
    Clock::time_point m_endedAt;
    Clock::time_point m_lastReport;
    double m_longestGapMs = 0;
};

struct Figures {
    std::vector<double> engineCpu;
    std::vector<double> ffmpegCpu;
    std::vector<double> ratios;
    std::vector<double> framesAt1;
    std::vector<double> wallAt1;
    std::vector<double> progressGapMs;
    std::vector<double> destroyMs;
    std::vector<double> startMs;
    std::vector<double> seekMs;
    long long framesAt2 = 0;
    double wallAt2 = -1;
    double steadyWall = -1;
    double firstPlayRssMb = 0;
};

/// The engine plays the whole clip at 1.0; its CPU time, or -1.
double enginePlay(const std::string& clip, int seconds, Figures* f)
{
    Play play;
    const double before = selfCpu();
    play.start(clip, {});
    Clock::time_point end;
    const bool ended = play.waitEnd(milliseconds(1000LL * seconds + 15000), &end);
    if (ended) {
        f->framesAt1.push_back(static_cast<double>(play.frames()));
        f->wallAt1.push_back(msBetween(play.startedAt(), end) / 1000.0);
        f->progressGapMs.push_back(play.longestProgressGapMs());
    }
    f->destroyMs.push_back(play.stop());
    return ended ? selfCpu() - before : -1;
}

void measureCpu(const std::string& clip, int seconds, int pairs, Figures* f)
{
    for (int pair = 0; pair < pairs; ++pair) {
        const double engine = enginePlay(clip, seconds, f);
        const double ffmpeg = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-i", clip,
                                          "-pix_fmt", "bgra", "-f", "null", "-"});
        std::printf("  pair %d: engine %.2f s, ffmpeg %.2f s\n", pair + 1, engine, ffmpeg);
        std::fflush(stdout);
        if (pair == 0) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            f->firstPlayRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
        if (engine <= 0 || ffmpeg <= 0)
            continue;
        f->engineCpu.push_back(engine);
        f->ffmpegCpu.push_back(ffmpeg);
        f->ratios.push_back(engine / ffmpeg);
    }
}

void measureSpeedTwo(const std::string& clip, int seconds, Figures* f)
{
    Play play;
    play.start(clip, {-1, 100, true});
    Clock::time_point end;
    if (play.waitEnd(milliseconds(1000LL * seconds + 15000), &end)) {
        f->wallAt2 = msBetween(play.startedAt(), end) / 1000.0;
        f->framesAt2 = play.frames();
    }
    f->destroyMs.push_back(play.stop());
}

/// The last `tail` seconds without a sound output: the engine's steady clock.
void measureSteadyClock(const std::string& clip, int seconds, int tail, Figures* f)
{
    Play play;
    play.start(clip, {1000000LL * (seconds - tail), 0, false});
    Clock::time_point first;
    Clock::time_point end;
    if (play.render()->waitFrame(0, 1000000000, 0, &first, milliseconds(5000))
        && play.waitEnd(milliseconds(1000LL * tail + 10000), &end))
        f->steadyWall = msBetween(first, end) / 1000.0;
    f->destroyMs.push_back(play.stop());
}

void measureStarts(const std::string& clip, Figures* f)
{
    for (int i = 0; i < 9; ++i) {
        Play play;
        play.start(clip, {});
        Clock::time_point at;
        if (play.render()->waitFrame(0, 1000000000, 0, &at, milliseconds(5000)))
            f->startMs.push_back(msBetween(play.startedAt(), at));
        f->destroyMs.push_back(play.stop());
    }
}

void measureSeeks(const std::string& clip, int seconds, Figures* f)
{
    Play play;
    play.start(clip, {});
    Clock::time_point at;
    play.render()->waitFrame(0, 1000000000, 0, &at, milliseconds(5000));
    unsigned seed = 12345;
    for (int i = 0; i < 11; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int value = 500 + static_cast<int>((seed >> 8) % 8000); // 5% .. 85% of the clip
        const long long target = static_cast<long long>(value) * seconds * 1000 / 10000;
        // Let it play a while between seeks, as a user would.
        const long long shownBefore = play.frames();
        play.render()->waitFrame(0, 1000000000, shownBefore + 12, &at, milliseconds(5000));
        const long long shown = play.frames();
        const auto start = Clock::now();
        play.player()->seek(value, 10000);
        if (play.render()->waitFrame(target - 40, target + 40, shown, &at, milliseconds(5000)))
            f->seekMs.push_back(msBetween(start, at));
    }
    f->destroyMs.push_back(play.stop());
}

void printFigures(const Figures& f, int seconds, int pairs, int tail)
{
    const long long expected = 30LL * seconds;
    const Spread ratio = spreadOf(f.ratios);
    std::printf("cpu (user+sys), %d s at 1.0, %zu of %d pairs alternating: engine / ffmpeg ratio median %.2f "
                "(range %.2f-%.2f; target <= 1.15); engine median %.2f s, ffmpeg -re ... -pix_fmt bgra -f null "
                "median %.2f s\n",
                seconds, f.ratios.size(), pairs, ratio.median, ratio.low, ratio.high, spreadOf(f.engineCpu).median,
                spreadOf(f.ffmpegCpu).median);
    const Spread frames1 = spreadOf(f.framesAt1);
    std::printf("frames at 1.0: %.0f-%.0f of %lld shown over the plays, dropped at most %.0f (target 0)\n",
                frames1.low, frames1.high, expected, std::max(0.0, static_cast<double>(expected) - frames1.low));
    const Spread wall1 = spreadOf(f.wallAt1);
    std::printf("play_old to the end at 1.0: median %.2f s (range %.2f-%.2f) for %d s of clip\n", wall1.median,
                wall1.low, wall1.high, seconds);
    std::printf("frames at 2.0: %lld of %lld shown, dropped %lld (target 0), played in %.2f s (clip / 2 = %.1f s)\n",
                f.framesAt2, expected, std::max(0LL, expected - f.framesAt2), f.wallAt2, seconds / 2.0);
    std::printf("steady clock (no sound output), last %d s from a start position: first frame to end %.2f s "
                "(target %d +- 0.4 s)\n",
                tail, f.steadyWall, tail);
    std::printf("longest gap between progress reports: %.0f ms (target <= 500 ms)\n",
                spreadOf(f.progressGapMs).high);
    std::printf("play_old to first frame: median %.1f ms of %zu (target < 150 ms)\n", spreadOf(f.startMs).median,
                f.startMs.size());
    std::printf("seek to first frame at the target: median %.1f ms of %zu (target < 100 ms)\n",
                spreadOf(f.seekMs).median, f.seekMs.size());
    const Spread destroy = spreadOf(f.destroyMs);
    std::printf("destroyLater returns in: median %.2f ms, longest %.2f ms of %zu (target < 40 ms, a frame time)\n",
                destroy.median, destroy.high, f.destroyMs.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MB (target < 200 MB); after the first play alone: %.1f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0, f.firstPlayRssMb);
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 20;
    int pairs = 5;
    std::string folder;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(6, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) {
            folder = argv[++i];
            keep = true;
        }
    }
    if (folder.empty()) {
        char pattern[] = "/tmp/zr-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
    }
    const std::string clip = folder + "/bench-1080p30.mp4";
    const std::string length = std::to_string(seconds);
    std::printf("clip: %s (%d s, 1920x1080 30 fps H.264 + AAC 44100 Hz stereo)\n", clip.c_str(), seconds);
    if (access(clip.c_str(), R_OK) != 0
        && runProgram({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                       "-t", length, "-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-b:a", "128k", "-ac", "2", clip})
            < 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }

    const int tail = 5;
    Figures figures;
    measureCpu(clip, seconds, pairs, &figures);
    measureSpeedTwo(clip, seconds, &figures);
    measureSteadyClock(clip, seconds, tail, &figures);
    measureStarts(clip, &figures);
    measureSeeks(clip, seconds, &figures);
    printFigures(figures, seconds, pairs, tail);
    if (!keep) {
        unlink(clip.c_str());
        rmdir(folder.c_str());
    }
    return 0;
}
