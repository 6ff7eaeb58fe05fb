// engine_bench: figures for the playback engine ZrPlayer3Lib on a generated 1080p30 H.264 clip
// with AAC sound (made with the ffmpeg command). Prints CPU time against ffmpeg's, dropped
// frames at speed 1.0 and 2.0, start and seek latencies and peak resident memory.
//
//   engine_bench [--seconds N] [--keep FOLDER]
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
    /// Waits for a frame whose time lies in [fromMs, toMs]; the time it arrived.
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

/// A sound output without a device, pulling at the pace of 16-bit stereo 44100 Hz.
class PacedAudio final : public zr::AudioImpl {
public:
    ~PacedAudio() override { close(); }
    int open(const zr::AudioSpec* wanted, zr::AudioSpec* obtained) override
    {
        *obtained = *wanted;
        obtained->channels = 2;
        obtained->freq = 44100;
        obtained->size = 20480;
        m_pull = wanted->callback;
        m_user = wanted->userdata;
        return 0;
    }
    void start(int pause) override
    {
        if (pause == 0 && !m_running.exchange(true))
            m_thread = std::thread([this] {
                std::vector<unsigned char> block(4096);
                auto next = Clock::now();
                while (m_running.load()) {
                    m_pull(m_user, block.data(), 4096);
                    next += std::chrono::microseconds(4096 * 1000000LL / 176400);
                    std::this_thread::sleep_until(next);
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
    zr::AudioPullFunc m_pull = nullptr;
    void* m_user = nullptr;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

struct Play {
    CopyingRender* render = nullptr;
    std::atomic<bool> ended{false};
    std::atomic<bool> failed{false};
    std::atomic<long long> position{0};
    zr::ZrPlayer* player = nullptr;

    static zr::RenderImpl* createRender(zr::CtrlFunc* t) { return static_cast<Play*>(t->user)->render = new CopyingRender; }
    static void destroyRender(zr::CtrlFunc*, zr::RenderImpl* r) { delete r; }
    static zr::AudioImpl* createAudio() { return new PacedAudio; }
    static void destroyAudio(zr::CtrlFunc*, zr::AudioImpl* a) { delete a; }
    static void onProgress(zr::CtrlFunc* t, long long p, long long) { static_cast<Play*>(t->user)->position.store(p); }
    static void onState(void* u, int state, int, const char*)
    {
        auto* self = static_cast<Play*>(u);
        if (state == 17)
            self->failed.store(true);
        if (state == 1)
            self->ended.store(true);
    }

    void start(const std::string& clip, int speed = 0)
    {
        zr::CtrlFunc table;
        table.create_render = &createRender;
        table.destroy_render = &destroyRender;
        table.create_audio = &createAudio;
        table.destroy_audio = &destroyAudio;
        table.on_progress = &onProgress;
        table.user = this;
        table.on_state = &onState;
        table.state_user = this;
        player = new zr::ZrPlayer;
        player->play_old(clip, table, -1, true);
        player->speed(speed);
    }
    long long frames() { return render ? render->frames() : 0; }
    void stop()
    {
        zr::ZrPlayer::destroyLater(player);
        player = nullptr;
        std::this_thread::sleep_for(milliseconds(300)); // let the reaper finish this play
    }
};

bool waitUntil(const std::atomic<bool>& flag, milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(5));
    return flag.load();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 20;
    std::string folder;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(2, std::atoi(argv[++i]));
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
    const long long expectedFrames = 30LL * seconds;

    // 1. CPU time: ffmpeg in real time, then the engine playing the whole clip at 1.0.
    const double ffmpegCpu = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-i", clip,
                                         "-pix_fmt", "bgra", "-f", "null", "-"});
    double engineCpu = 0;
    long long frames1 = 0;
    {
        Play play;
        const double before = selfCpu();
        play.start(clip);
        waitUntil(play.ended, milliseconds(1000LL * seconds + 15000));
        frames1 = play.frames();
        play.stop();
        engineCpu = selfCpu() - before;
    }
    rusage afterFirst{};
    getrusage(RUSAGE_SELF, &afterFirst);
    // 2. Speed 2.0.
    long long frames2 = 0;
    double wall2 = 0;
    {
        Play play;
        const auto start = Clock::now();
        play.start(clip, 100);
        waitUntil(play.ended, milliseconds(1000LL * seconds + 15000));
        wall2 = std::chrono::duration<double>(Clock::now() - start).count();
        frames2 = play.frames();
        play.stop();
    }
    // 3. play_old to the first frame.
    std::vector<double> startMs;
    for (int i = 0; i < 9; ++i) {
        Play play;
        const auto start = Clock::now();
        play.start(clip);
        Clock::time_point at;
        while (!play.render)
            std::this_thread::yield();
        if (play.render->waitFrame(0, 1000000000, 0, &at, milliseconds(5000)))
            startMs.push_back(std::chrono::duration<double, std::milli>(at - start).count());
        play.stop();
    }
    // 4. seek to the first frame at the target, while playing.
    std::vector<double> seekMs;
    {
        Play play;
        play.start(clip);
        Clock::time_point at;
        play.render->waitFrame(0, 1000000000, 0, &at, milliseconds(5000));
        unsigned seed = 12345;
        for (int i = 0; i < 11; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int value = 500 + static_cast<int>((seed >> 8) % 8000); // 5% .. 85% of the clip
            const long long target = static_cast<long long>(value) * seconds * 1000 / 10000;
            std::this_thread::sleep_for(milliseconds(400));
            const long long shown = play.frames();
            const auto start = Clock::now();
            play.player->seek(value, 10000);
            if (play.render->waitFrame(target - 40, target + 40, shown, &at, milliseconds(5000)))
                seekMs.push_back(std::chrono::duration<double, std::milli>(at - start).count());
        }
        play.stop();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

    std::printf("cpu (user+sys), %d s at 1.0: engine %.2f s, ffmpeg -re ... -pix_fmt bgra -f null: %.2f s, ratio %.2f (target <= 1.15)\n",
                seconds, engineCpu, ffmpegCpu, ffmpegCpu > 0 ? engineCpu / ffmpegCpu : -1.0);
    std::printf("frames at 1.0: %lld of %lld shown, dropped %lld (target 0)\n", frames1, expectedFrames,
                std::max(0LL, expectedFrames - frames1));
    std::printf("frames at 2.0: %lld of %lld shown, dropped %lld (target 0), played in %.2f s\n", frames2,
                expectedFrames, std::max(0LL, expectedFrames - frames2), wall2);
    std::printf("play_old to first frame: median %.1f ms of %zu (target < 150 ms)\n", median(startMs), startMs.size());
    std::printf("seek to first frame at the target: median %.1f ms of %zu (target < 100 ms)\n", median(seekMs),
                seekMs.size());
    std::printf("peak resident memory: %.1f MB (target < 200 MB); after the first play alone: %.1f MB\n", peakMb,
                static_cast<double>(afterFirst.ru_maxrss) / 1024.0);
    if (!keep) {
        unlink(clip.c_str());
        rmdir(folder.c_str());
    }
    return 0;
}
