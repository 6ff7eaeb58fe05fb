#include "EngineHarness.h"

#include "player/Reaper.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unistd.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

namespace zr::test {

namespace {

std::atomic<Session*> g_current{nullptr};

struct Folder {
    std::string path;
    Folder()
    {
        char pattern[] = "/tmp/zr-engine-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("no temporary folder");
        path = made;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& tempFolder()
{
    static Folder folder;
    return folder.path;
}

const fixtures::StandardSet& media()
{
    static fixtures::StandardSet set = [] {
        fixtures::StandardSet s;
        std::string error;
        if (!fixtures::writeStandardSet(tempFolder() + "/media", &s, &error))
            throw std::runtime_error("fixtures: " + error);
        return s;
    }();
    return set;
}

std::string clip(const std::string& name, const fixtures::ClipSpec& spec)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const std::string path = tempFolder() + "/" + name;
    std::string error;
    if (!fixtures::writeClip(path, spec, &error))
        throw std::runtime_error("clip " + name + ": " + error);
    made[name] = path;
    return path;
}

// ---- Events ---------------------------------------------------------------------------------

void Events::note()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    m_cond.notify_all();
}

bool Events::waitFor(const std::function<bool()>& condition, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (true) {
        long long seen = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            seen = m_count;
        }
        if (condition())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cond.wait_until(lock, deadline, [&] { return m_count != seen; }))
            return condition();
    }
}

// ---- RecordingRender ------------------------------------------------------------------------

int RecordingRender::draw_frame(VideoFrame* frame, int plane)
{
    DrawnFrame d;
    int format = -1;
    frame->size(&format, &d.width, &d.height);
    unsigned char* pixels = nullptr;
    frame->lock(plane, &pixels, &d.stride, &d.rows);
    if (pixels && d.width > 0 && d.height > 0) {
        auto at = [&](int x, int y) { return pixels + static_cast<std::size_t>(y) * d.stride + static_cast<std::size_t>(x) * 4; };
        d.index = fixtures::frameForBgra(at(d.width / 2, d.height / 2));
        const int left = d.width / 16;
        const int top = d.height / 16;
        const int right = d.width - 1 - left;
        const int bottom = d.height - 1 - top;
        const int corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (int i = 0; i < 4; ++i) {
            const unsigned char* p = at(corners[i][0], corners[i][1]);
            d.darkCorners[i] = p[0] < 8 && p[1] < 8 && p[2] < 8;
        }
    }
    d.ptsMs = frame->pts();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(d);
    }
    m_events->note();
    return frame->unlock();
}

std::vector<DrawnFrame> RecordingRender::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::size_t RecordingRender::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

// ---- NullAudio ---------------------------------------------------------------------------------

int NullAudio::open(const AudioSpec* wanted, AudioSpec* obtained)
{
    *obtained = *wanted;
    obtained->channels = m_channels;
    obtained->freq = m_freq;
    obtained->size = 8192;
    m_pull = wanted->callback;
    m_user = wanted->userdata;
    return m_failOpen ? -1 : 0;
}

void NullAudio::start(int pause)
{
    if (pause != 0 || m_running.load() || !m_pull)
        return;
    m_running.store(true);
    m_thread = std::thread(&NullAudio::run, this);
}

void NullAudio::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

int NullAudio::close()
{
    stop();
    return 0;
}

void NullAudio::run()
{
    std::vector<unsigned char> block(4096);
    const auto period = std::chrono::microseconds(4096 * 1000000LL / (2 * m_channels * m_freq));
    auto next = Clock::now();
    while (m_running.load()) {
        m_pull(m_user, block.data(), static_cast<int>(block.size()));
        const auto* samples = reinterpret_cast<const short*>(block.data());
        double sum = 0;
        for (std::size_t i = 0; i < block.size() / 2; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        int crossings = 0;
        const std::size_t frames = block.size() / 2 / static_cast<std::size_t>(m_channels);
        for (std::size_t i = 1; i < frames; ++i)
            crossings += (samples[(i - 1) * m_channels] < 0) != (samples[i * m_channels] < 0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rms.push_back(std::sqrt(sum / (block.size() / 2)));
            m_frequency.push_back(crossings / 2.0 * m_freq / static_cast<double>(frames));
        }
        m_events->note();
        next += period;
        std::this_thread::sleep_until(next);
    }
}

std::vector<double> NullAudio::blockRms() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rms;
}

std::vector<double> NullAudio::blockFrequency() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frequency;
}

// ---- Session ----------------------------------------------------------------------------------

Session::Session(Sound sound) : m_sound(sound), m_testThread(std::this_thread::get_id()) {}

Session::~Session()
{
    if (m_player)
        destroy();
    allEnginesReaped(milliseconds(10000));
    Session* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

void Session::play(const std::string& url, long long startUs)
{
    g_current.store(this);
    m_player = new ZrPlayer;
    CtrlFunc table;
    table.create_render = &Session::createRender;
    table.destroy_render = &Session::destroyRender;
    table.create_audio = &Session::createAudio;
    table.destroy_audio = &Session::destroyAudio;
    table.on_progress = &Session::onProgress;
    table.user = this;
    table.on_state = &Session::onState;
    table.on_stats = &Session::onStats;
    table.state_user = this;
    m_player->play_old(url, table, startUs, true);
}

void Session::destroy()
{
    ZrPlayer::destroyLater(m_player);
    m_player = nullptr;
    m_destroyed.store(true);
}

long long Session::noteCall()
{
    if (m_destroyed.load())
        m_afterDestroy.fetch_add(1);
    return m_calls.fetch_add(1) + 1;
}

RenderImpl* Session::createRender(CtrlFunc* table)
{
    auto* self = static_cast<Session*>(table->user);
    self->m_render = new RecordingRender(&self->m_events);
    return self->m_render;
}

void Session::destroyRender(CtrlFunc* table, RenderImpl* render)
{
    auto* self = static_cast<Session*>(table->user);
    self->m_renderDestroyedOnTestThread.store(std::this_thread::get_id() == self->m_testThread);
    self->m_framesAtDestroy = self->m_render ? self->m_render->frames() : std::vector<DrawnFrame>{};
    self->m_render = nullptr;
    delete render;
    self->m_renderDestroyed.store(true);
}

AudioImpl* Session::createAudio()
{
    Session* self = g_current.load();
    if (!self || self->m_sound == Sound::None)
        return nullptr;
    auto* audio = self->m_sound == Sound::Mono48k ? new NullAudio(&self->m_events, false, 1, 48000)
                                                  : new NullAudio(&self->m_events, self->m_sound == Sound::Refused);
    self->m_audio.store(audio);
    return audio;
}

void Session::destroyAudio(CtrlFunc* table, AudioImpl* audio)
{
    auto* self = static_cast<Session*>(table->user);
    self->m_audio.store(nullptr);
    delete audio;
}

std::vector<double> Session::blockRms() const
{
    NullAudio* audio = m_audio.load();
    return audio ? audio->blockRms() : std::vector<double>{};
}

std::vector<double> Session::blockFrequency() const
{
    NullAudio* audio = m_audio.load();
    return audio ? audio->blockFrequency() : std::vector<double>{};
}

void Session::onProgress(CtrlFunc* table, long long position, long long duration)
{
    auto* self = static_cast<Session*>(table->user);
    const long long call = self->noteCall();
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_progress.push_back(Progress{position, duration, call, self->m_render ? self->m_render->count() : 0});
    }
    self->m_events.note();
}

void Session::onState(void* user, int state, int, const char* text)
{
    auto* self = static_cast<Session*>(user);
    const long long call = self->noteCall();
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_states.push_back(
            StateReport{state, text ? text : "", std::this_thread::get_id() == self->m_testThread, call});
    }
    self->m_events.note();
    if (state == 17 && self->onCannotOpen)
        self->onCannotOpen();
}

void Session::onStats(void* user, int, int, double, double)
{
    auto* self = static_cast<Session*>(user);
    self->noteCall();
    self->m_stats.fetch_add(1);
    self->m_events.note();
}

bool Session::waitFor(const std::function<bool()>& condition, milliseconds limit)
{
    return m_events.waitFor(condition, limit);
}

bool Session::waitState(int state, milliseconds limit)
{
    return waitFor(
        [&] {
            for (const StateReport& s : states())
                if (s.state == state)
                    return true;
            return false;
        },
        limit);
}

bool Session::waitFrames(std::size_t count, milliseconds limit)
{
    return waitFor([&] { return m_render && m_render->count() >= count; }, limit);
}

bool Session::waitMoreProgress(std::size_t reports, milliseconds limit)
{
    const std::size_t target = progress().size() + reports;
    return waitFor([&] { return progress().size() >= target; }, limit);
}

RecordingRender* Session::render()
{
    return m_render;
}

std::vector<DrawnFrame> Session::frames()
{
    if (m_render)
        return m_render->frames();
    return m_framesAtDestroy;
}

std::vector<Progress> Session::progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

std::vector<StateReport> Session::states() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_states;
}

bool allEnginesReaped(milliseconds limit)
{
    return detail::Reaper::waitIdle(limit);
}

long long firstFramePtsMs(const std::string& file)
{
    Session s;
    s.play(file);
    if (!s.waitFrames(1, milliseconds(5000)))
        throw std::runtime_error("no picture from " + file);
    const DrawnFrame first = s.frames().front();
    if (first.index != 0)
        throw std::runtime_error("the first picture of " + file + " is not frame 0");
    return first.ptsMs;
}

int frameAt(long long targetMs, long long firstMs)
{
    return targetMs <= firstMs ? 0 : static_cast<int>((targetMs - firstMs) / 40);
}

int queueStream(const std::string& file, bool video, detail::Input* input, detail::PacketQueue* queue)
{
    std::atomic<bool> never{false};
    std::string error;
    if (!input->open(detail::Source::classify(file), &never, &error))
        return -1;
    const int index = video ? input->videoIndex() : input->audioIndex();
    if (index < 0)
        return -1;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(input->context(), packet) >= 0) {
        if (packet->stream_index == index) {
            AVPacket* queued = av_packet_alloc();
            av_packet_move_ref(queued, packet);
            queue->put(queued, 0);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    queue->putEnd(0);
    return index;
}

long long stateCount(const Session& s, int state)
{
    long long n = 0;
    for (const StateReport& r : s.states())
        n += r.state == state;
    return n;
}

double meanRms(const std::vector<double>& blocks, std::size_t from, std::size_t to)
{
    double sum = 0;
    int n = 0;
    for (std::size_t i = from; i < to && i < blocks.size(); ++i) {
        sum += blocks[i];
        ++n;
    }
    return n ? sum / n : 0;
}

} // namespace zr::test
