// engine_bench: figures for the playback engine ZrPlayer3Lib on generated H.264 clips with AAC
// sound (made with the ffmpeg command). Everything runs on the same three cores (the bench pins
// itself before anything starts; its threads and child processes inherit that). Prints CPU time
// and peak memory against ffmpeg's at 1080p30, 1080p60 and 2160p30 (engine and ffmpeg runs
// alternate, A B A B, so that a busy moment of the machine does not favour one of them), dropped
// frames at speed 1.0 and 2.0, how closely plays keep real time, the gaps between progress
// reports, start latency, the seek latency on a clip with a keyframe every 250 frames against
// mpv's exact seek (when mpv is installed), how long destroyLater takes.
//
//   engine_bench [--seconds N] [--pairs N] [--keep FOLDER] [--cores A,B,C]
//   engine_bench --play CLIP SECONDS copy|null    (one play at 1.0 in a process of its own, with a
//                                                  copying or a null render; prints its figures)
#include "CorePinning.h"
#include "ZrPlayer3Lib.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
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

/// What a finished child process used; cpu is -1 when it failed.
struct Usage {
    double cpu = -1;
    double peakMb = 0;
    std::string output;
};

std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

/// Starts a program with an argument list (no shell), its output into `outputFd` when one is
/// given, the terminal's otherwise; its pid, or -1.
pid_t startProgram(const std::vector<std::string>& args, int outputFd = -1)
{
    std::vector<char*> argv = argvOf(args);
    const pid_t pid = fork();
    if (pid == 0) {
        if (outputFd >= 0)
            dup2(outputFd, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

/// Runs a program to its end and keeps what it printed.
Usage runProgram(const std::vector<std::string>& args)
{
    Usage usage;
    int out[2];
    if (pipe(out) != 0)
        return usage;
    const pid_t pid = startProgram(args, out[1]);
    close(out[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        usage.output.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    rusage r{};
    if (pid < 0 || wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return usage;
    usage.cpu = cpuSeconds(r);
    usage.peakMb = static_cast<double>(r.ru_maxrss) / 1024.0;
    return usage;
}

/// The median, 90th percentile (nearest rank) and range of a list.
struct Spread {
    double median = -1;
    double p90 = -1;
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
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
    return Spread{median, v[std::max<std::size_t>(rank, 1) - 1], v.front(), v.back()};
}

/// A render like the program's, which copies every frame into its own picture; or, to compare
/// with ffmpeg's null output, one that only notes when each frame came.
class BenchRender final : public zr::RenderImpl {
public:
    explicit BenchRender(bool copies) : m_copies(copies) {}
    void prepare() override {}
    int draw_frame(zr::VideoFrame* frame, int plane) override
    {
        int format = 0, width = 0, height = 0, stride = 0, rows = 0;
        unsigned char* pixels = nullptr;
        frame->size(&format, &width, &height);
        frame->lock(plane, &pixels, &stride, &rows);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_copies) {
            m_image.resize(static_cast<std::size_t>(stride) * rows);
            std::memcpy(m_image.data(), pixels, m_image.size());
        }
        m_drawn.push_back({frame->pts(), Clock::now()});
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
        return static_cast<long long>(m_drawn.size());
    }
    /// Waits for a frame after the first `after` whose time lies in [fromMs, toMs]; when it was
    /// drawn. `firstPtsMs` receives the time of the first frame after `after`.
    bool waitFrame(long long fromMs, long long toMs, long long after, Clock::time_point* at, milliseconds limit,
                   long long* firstPtsMs = nullptr)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::size_t seen = static_cast<std::size_t>(after);
        const bool ok = m_changed.wait_for(lock, limit, [&] {
            for (; seen < m_drawn.size(); ++seen)
                if (m_drawn[seen].ptsMs >= fromMs && m_drawn[seen].ptsMs <= toMs)
                    return true;
            return false;
        });
        if (ok)
            *at = m_drawn[seen].at;
        if (firstPtsMs && m_drawn.size() > static_cast<std::size_t>(after))
            *firstPtsMs = m_drawn[static_cast<std::size_t>(after)].ptsMs;
        return ok;
    }

private:
    struct Drawn {
        long long ptsMs;
        Clock::time_point at;
    };

    const bool m_copies;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_image;
    std::vector<Drawn> m_drawn;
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
        bool copies = true;
    };

    void start(const std::string& clip, Options options)
    {
        m_sound = options.sound;
        m_copies = options.copies;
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
    BenchRender* render() { return m_render; }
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
    /// Waits for the first progress report; the duration it gave, in milliseconds.
    long long waitDurationMs(milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_durationMs > 0; });
        return m_durationMs;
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
        self->m_render = new BenchRender(self->m_copies);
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
    static void onProgress(zr::CtrlFunc* t, long long, long long duration)
    {
        auto* self = static_cast<Play*>(t->user);
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (self->m_reported)
            self->m_longestGapMs = std::max(self->m_longestGapMs, msBetween(self->m_lastReport, now));
        self->m_reported = true;
        self->m_lastReport = now;
        self->m_durationMs = duration;
        self->m_changed.notify_all();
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
    BenchRender* m_render = nullptr;
    bool m_sound = true;
    bool m_copies = true;
    Clock::time_point m_startedAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_failed = false;
    bool m_audioFreed = false;
    bool m_reported = false;
    long long m_durationMs = 0;
    Clock::time_point m_endedAt;
    Clock::time_point m_lastReport;
    double m_longestGapMs = 0;
};

/// A generated clip.
struct ClipSpec {
    const char* name;
    int width;
    int height;
    int fps;
    int gop; ///< keyframe interval in frames
    std::string path;
};

bool makeClip(const std::string& folder, int seconds, ClipSpec* clip)
{
    clip->path = folder + "/" + clip->name + ".mp4";
    if (access(clip->path.c_str(), R_OK) == 0)
        return true;
    const std::string source = "testsrc2=size=" + std::to_string(clip->width) + "x" + std::to_string(clip->height)
        + ":rate=" + std::to_string(clip->fps);
    const std::string keyframes = "keyint=" + std::to_string(clip->gop) + ":min-keyint=" + std::to_string(clip->gop)
        + ":scenecut=0";
    return runProgram({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i", source,
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", std::to_string(seconds),
                       "-c:v", "libx264", "-preset", "veryfast", "-x264-params", keyframes, "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-b:a", "128k", "-ac", "2", clip->path})
               .cpu
        >= 0;
}

/// The figures of one play at 1.0 from start to end (the --play mode's output).
struct PlayFigures {
    double frames = 0;
    double wallSeconds = 0;
    double progressGapMs = 0;
    double destroyMs = 0;
};

/// --play: plays the clip at 1.0 to its end and prints its figures; 0 when it ended.
int playOnce(const std::string& clip, int seconds, bool copies)
{
    Play play;
    Play::Options options;
    options.copies = copies;
    play.start(clip, options);
    Clock::time_point end;
    const bool ended = play.waitEnd(milliseconds(1000LL * seconds + 15000), &end);
    const long long frames = play.frames();
    const double gapMs = play.longestProgressGapMs();
    const double destroyMs = play.stop();
    std::printf("%lld %.3f %.1f %.3f\n", frames, msBetween(play.startedAt(), end) / 1000.0, gapMs, destroyMs);
    return ended ? 0 : 1;
}

/// One clip's engine / ffmpeg pairs.
struct PairFigures {
    std::vector<double> engineCpu;
    std::vector<double> ffmpegCpu;
    std::vector<double> cpuRatios;
    std::vector<double> copyingCpu; ///< the engine with a render that copies like the program's
    std::vector<double> copyingRatios;
    std::vector<double> engineMb;
    std::vector<double> ffmpegMb;
    std::vector<double> memoryRatios;
    std::vector<PlayFigures> plays;
};

/// A play at 1.0 in a process of its own; false when it did not end.
bool playInChild(const ClipSpec& clip, int seconds, bool copies, Usage* usage, PlayFigures* play)
{
    *usage = runProgram({"/proc/self/exe", "--play", clip.path, std::to_string(seconds), copies ? "copy" : "null"});
    return std::sscanf(usage->output.c_str(), "%lf %lf %lf %lf", &play->frames, &play->wallSeconds,
                       &play->progressGapMs, &play->destroyMs)
        == 4
        && usage->cpu > 0;
}

/// Each pair plays the clip with a null render (what ffmpeg's null output does with a frame), with
/// ffmpeg, and with a copying render, so the program's own copy shows apart from the engine.
PairFigures measurePairs(const ClipSpec& clip, int seconds, int pairs)
{
    PairFigures f;
    std::printf("%s, engine / ffmpeg pairs:\n", clip.name);
    for (int pair = 0; pair < pairs; ++pair) {
        Usage engine, copying;
        PlayFigures play, copyingPlay;
        const bool played = playInChild(clip, seconds, false, &engine, &play);
        const Usage ffmpeg = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-i",
                                         clip.path, "-pix_fmt", "bgra", "-f", "null", "-"});
        const bool copied = playInChild(clip, seconds, true, &copying, &copyingPlay);
        std::printf("  pair %d: cpu engine %.2f s (%.0f of %d frames shown), with a copying render %.2f s (%.0f "
                    "shown), ffmpeg %.2f s; peak memory engine %.1f MB, with a copying render %.1f MB, "
                    "ffmpeg %.1f MB\n",
                    pair + 1, engine.cpu, play.frames, clip.fps * seconds, copying.cpu, copyingPlay.frames, ffmpeg.cpu,
                    engine.peakMb, copying.peakMb, ffmpeg.peakMb);
        std::fflush(stdout);
        if (!played || !copied || ffmpeg.cpu <= 0)
            continue;
        f.plays.push_back(copyingPlay);
        f.engineCpu.push_back(engine.cpu);
        f.ffmpegCpu.push_back(ffmpeg.cpu);
        f.cpuRatios.push_back(engine.cpu / ffmpeg.cpu);
        f.copyingCpu.push_back(copying.cpu);
        f.copyingRatios.push_back(copying.cpu / ffmpeg.cpu);
        f.engineMb.push_back(engine.peakMb);
        f.ffmpegMb.push_back(ffmpeg.peakMb);
        f.memoryRatios.push_back(engine.peakMb / ffmpeg.peakMb);
    }
    return f;
}

struct Figures {
    std::vector<double> destroyMs;
    std::vector<double> startMs;
    std::vector<double> seekMs;
    std::vector<double> mpvSeekMs;
    int seekTargets = 0;
    bool mpvRan = false;
    long long framesAt2 = 0;
    double wallAt2 = -1;
    double steadyWall = -1;
};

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

/// Seek targets as slider values of 10000: 5% .. 85% of the clip, from a fixed seed.
std::vector<int> seekValues(int count)
{
    std::vector<int> values;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.push_back(500 + static_cast<int>((seed >> 8) % 8000));
    }
    return values;
}

/// The engine seeks to each value while playing and waits for the frame that covers the target.
void engineSeeks(const ClipSpec& clip, const std::vector<int>& values, Figures* f)
{
    Play play;
    play.start(clip.path, {});
    const long long durationMs = play.waitDurationMs(milliseconds(5000));
    const long long frameMs = 1000 / clip.fps + 1;
    Clock::time_point at;
    play.render()->waitFrame(0, 1000000000, 0, &at, milliseconds(5000));
    for (int value : values) {
        const long long target = static_cast<long long>(value) * durationMs / 10000;
        // Let it play a while between seeks, as a user would.
        play.render()->waitFrame(0, 1000000000, play.frames() + 12, &at, milliseconds(5000));
        const long long shown = play.frames();
        const auto start = Clock::now();
        play.player()->seek(value, 10000);
        long long firstMs = -1;
        if (play.render()->waitFrame(target - frameMs, target + 1, shown, &at, milliseconds(5000), &firstMs))
            f->seekMs.push_back(msBetween(start, at));
        if (firstMs < target - frameMs || firstMs > target + 1)
            std::printf("  seek to %lld ms: the first frame drawn after it is at %lld ms\n", target, firstMs);
    }
    f->destroyMs.push_back(play.stop());
}

/// mpv's JSON IPC: commands out, replies and events in, one per line.
class MpvControl final {
public:
    ~MpvControl()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool connectTo(const std::string& path, milliseconds limit)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return true;
            close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(milliseconds(20)); // until mpv has made its socket
        }
        return false;
    }
    bool send(const std::string& command)
    {
        const std::string line = command + "\n";
        return ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }
    /// Reads lines until one contains `text`.
    bool waitFor(const std::string& text)
    {
        while (true) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                const bool found = m_buffer.substr(0, end).find(text) != std::string::npos;
                m_buffer.erase(0, end + 1);
                if (found)
                    return true;
                continue;
            }
            char chunk[4096];
            const ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    int m_fd = -1;
    std::string m_buffer;
};

/// mpv's exact seek to the same targets while it plays: from the command to its playback-restart
/// event (the first frame at the target is out, to a null output like the bench's render).
void mpvSeeks(const ClipSpec& clip, const std::string& folder, double durationSeconds, const std::vector<int>& values,
              Figures* f)
{
    const std::string socketPath = folder + "/mpv.sock";
    unlink(socketPath.c_str());
    const pid_t pid = startProgram({"mpv", "--no-config", "--no-terminal", "--really-quiet", "--vo=null", "--ao=null",
                                    "--hwdec=no", "--keep-open=always", "--input-ipc-server=" + socketPath, clip.path});
    if (pid < 0)
        return;
    MpvControl mpv;
    if (mpv.connectTo(socketPath, milliseconds(5000)) && mpv.waitFor("\"playback-restart\"")) {
        f->mpvRan = true;
        for (int value : values) {
            std::this_thread::sleep_for(milliseconds(12 * 1000 / clip.fps)); // plays a while, as above
            const double target = value * durationSeconds / 10000;
            const auto start = Clock::now();
            if (mpv.send("{\"command\":[\"seek\"," + std::to_string(target) + ",\"absolute+exact\"]}")
                && mpv.waitFor("\"playback-restart\""))
                f->mpvSeekMs.push_back(msBetween(start, Clock::now()));
        }
        mpv.send("{\"command\":[\"quit\"]}");
    } else {
        kill(pid, SIGTERM);
    }
    waitpid(pid, nullptr, 0);
    unlink(socketPath.c_str());
}

bool mpvInstalled()
{
    return runProgram({"mpv", "--version"}).cpu >= 0;
}

/// Engine and mpv take turns, each half of the targets at a time, on the same targets.
void measureSeeks(const ClipSpec& clip, const std::string& folder, Figures* f)
{
    const std::vector<int> values = seekValues(22);
    f->seekTargets = static_cast<int>(values.size());
    const bool withMpv = mpvInstalled();
    double durationSeconds = 0;
    {
        Play probe;
        probe.start(clip.path, {});
        durationSeconds = static_cast<double>(probe.waitDurationMs(milliseconds(5000))) / 1000.0;
        f->destroyMs.push_back(probe.stop());
    }
    const std::size_t half = values.size() / 2;
    for (const auto& part : {std::vector<int>(values.begin(), values.begin() + static_cast<long>(half)),
                             std::vector<int>(values.begin() + static_cast<long>(half), values.end())}) {
        engineSeeks(clip, part, f);
        if (withMpv)
            mpvSeeks(clip, folder, durationSeconds, part, f);
    }
}

void printPairs(const char* name, const PairFigures& f, int pairs)
{
    const Spread cpu = spreadOf(f.cpuRatios);
    const Spread copying = spreadOf(f.copyingRatios);
    const Spread memory = spreadOf(f.memoryRatios);
    std::printf("%s, %zu of %d pairs: cpu (user+sys) engine / ffmpeg median %.2f (range %.2f-%.2f; target <= 1.00), "
                "engine %.2f s, ffmpeg %.2f s; with a copying render %.2f (range %.2f-%.2f), %.2f s; peak memory "
                "engine / ffmpeg median %.2f (range %.2f-%.2f; target <= 1.00), engine %.1f MB, ffmpeg %.1f MB\n",
                name, f.cpuRatios.size(), pairs, cpu.median, cpu.low, cpu.high, spreadOf(f.engineCpu).median,
                spreadOf(f.ffmpegCpu).median, copying.median, copying.low, copying.high, spreadOf(f.copyingCpu).median,
                memory.median, memory.low, memory.high, spreadOf(f.engineMb).median, spreadOf(f.ffmpegMb).median);
}

void printFigures(const PairFigures& at30, const Figures& f, int seconds, int tail)
{
    const long long expected = 30LL * seconds;
    std::vector<double> frames;
    std::vector<double> walls;
    std::vector<double> gaps;
    std::vector<double> destroyMs = f.destroyMs;
    for (const PlayFigures& play : at30.plays) {
        frames.push_back(play.frames);
        walls.push_back(play.wallSeconds);
        gaps.push_back(play.progressGapMs);
        destroyMs.push_back(play.destroyMs);
    }
    const Spread frames1 = spreadOf(frames);
    std::printf("frames at 1.0 (1080p30): %.0f-%.0f of %lld shown over the plays, dropped at most %.0f (target 0)\n",
                frames1.low, frames1.high, expected, std::max(0.0, static_cast<double>(expected) - frames1.low));
    const Spread wall1 = spreadOf(walls);
    std::printf("play_old to the end at 1.0: median %.2f s (range %.2f-%.2f) for %d s of clip\n", wall1.median,
                wall1.low, wall1.high, seconds);
    std::printf("frames at 2.0: %lld of %lld shown, dropped %lld (target 0), played in %.2f s (clip / 2 = %.1f s)\n",
                f.framesAt2, expected, std::max(0LL, expected - f.framesAt2), f.wallAt2, seconds / 2.0);
    std::printf("steady clock (no sound output), last %d s from a start position: first frame to end %.2f s "
                "(target %d +- 0.4 s)\n",
                tail, f.steadyWall, tail);
    std::printf("longest gap between progress reports: %.0f ms (target <= 500 ms)\n", spreadOf(gaps).high);
    std::printf("play_old to first frame: median %.1f ms of %zu (target < 150 ms)\n", spreadOf(f.startMs).median,
                f.startMs.size());
    const Spread seek = spreadOf(f.seekMs);
    std::printf("seek to the frame at the target (1080p60, keyframe every 250 frames): median %.1f ms, p90 %.1f ms, "
                "max %.1f ms, %zu of %d targets reached (target: max <= 300 ms)\n",
                seek.median, seek.p90, seek.high, f.seekMs.size(), f.seekTargets);
    if (f.mpvRan) {
        const Spread mpv = spreadOf(f.mpvSeekMs);
        std::printf("mpv exact seek on the same targets: median %.1f ms, p90 %.1f ms, max %.1f ms, %zu of %d; "
                    "engine / mpv median %.2f (target <= 0.90)\n",
                    mpv.median, mpv.p90, mpv.high, f.mpvSeekMs.size(), f.seekTargets, seek.median / mpv.median);
    } else {
        std::printf("mpv exact seek: mpv is not installed, no comparison\n");
    }
    const Spread destroy = spreadOf(destroyMs);
    std::printf("destroyLater returns in: median %.2f ms, longest %.2f ms of %zu (target < 40 ms, a frame time)\n",
                destroy.median, destroy.high, destroyMs.size());
    std::printf("peak resident memory of a 1080p30 play: %.1f MB (target < 200 MB)\n", spreadOf(at30.engineMb).high);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && !std::strcmp(argv[1], "--play"))
        return playOnce(argv[2], std::atoi(argv[3]), !std::strcmp(argv[4], "copy"));
    int seconds = 20;
    int pairs = 5;
    std::string folder;
    std::string cores;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(6, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc)
            pairs = std::max(0, std::atoi(argv[++i])); // 0: no cpu and memory pairs
        else if (!std::strcmp(argv[i], "--cores") && i + 1 < argc)
            cores = argv[++i];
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
    ClipSpec clips[] = {{"bench-1080p30", 1920, 1080, 30, 30, {}},
                        {"bench-1080p60-gop250", 1920, 1080, 60, 250, {}},
                        {"bench-2160p30", 3840, 2160, 30, 30, {}}};
    for (ClipSpec& clip : clips) {
        std::printf("clip: %s.mp4 (%d s, %dx%d %d fps H.264, keyframe every %d frames, AAC 44100 Hz stereo)\n",
                    clip.name, seconds, clip.width, clip.height, clip.fps, clip.gop);
        std::fflush(stdout);
        if (!makeClip(folder, seconds, &clip)) {
            std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
            return 1;
        }
    }
    std::string pinned;
    if (!pinToThreeCores(cores, &pinned)) {
        std::fprintf(stderr, "cannot pin to three cores (%s)\n", pinned.c_str());
        return 1;
    }
    std::printf("engine, ffmpeg and mpv run on cores %s\n", pinned.c_str());

    const int tail = 5;
    std::vector<PairFigures> pairFigures;
    for (const ClipSpec& clip : clips)
        pairFigures.push_back(measurePairs(clip, seconds, pairs));
    Figures figures;
    measureSpeedTwo(clips[0].path, seconds, &figures);
    measureSteadyClock(clips[0].path, seconds, tail, &figures);
    measureStarts(clips[0].path, &figures);
    measureSeeks(clips[1], folder, &figures);
    for (std::size_t i = 0; i < pairFigures.size(); ++i)
        printPairs(clips[i].name, pairFigures[i], pairs);
    printFigures(pairFigures[0], figures, seconds, tail);
    if (!keep) {
        for (const ClipSpec& clip : clips)
            unlink(clip.path.c_str());
        rmdir(folder.c_str());
    }
    return 0;
}
