/*
 * Backs the engine tests with clips made in a temporary folder, a render and an audio device that
 * record what the engine gives them, and a session that ties these to one player. The player's
 * callbacks come back to the session through the user pointers set in play(); they store what they
 * got and then bump a shared event count, on which the waiting test wakes to look again. Audio
 * creation gets no such pointer and goes through g_current instead. The helpers near the end
 * bypass the player: they queue a file's packets and decode them directly to find when a flash or
 * a beep occurs.
 */
#include "EngineHarness.h"

#include "audio/AudioRing.h"
#include "decode/PacketDecoder.h"
#include "player/Clock.h"
#include "player/Reaper.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <unistd.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace zr::test {

namespace {

// createAudio() is called without a table, so it finds its session here. play() sets it, and the
// latest play() wins: sessions that overlap would get their audio made for the newest one.
std::atomic<Session*> g_current{nullptr};

constexpr int kBlockBytes = 4096;
constexpr int kDeviceBytes = 8192; ///< what the null output says it keeps queued
constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();

struct Folder {
    std::string path;
    Folder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/zr-engine-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("no temporary folder");
        path = made;
    }
    ~Folder()
    {
        // The overload with an error code is used because a destructor must not throw when
        // something in the folder cannot be removed.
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
    // When the lambda throws, the static stays uninitialised and the next call tries to write the
    // set again.
    static fixtures::StandardSet set = [] {
        fixtures::StandardSet s;
        std::string error;
        if (!fixtures::writeStandardSet(tempFolder() + "/media", &s, &error))
            throw std::runtime_error("fixtures: " + error);
        return s;
    }();
    return set;
}

// Files are remembered by name alone: a second call with the same name returns the first file,
// even if its spec differs, so each spec needs its own name. The lock is held while writing, so
// two callers cannot write one file at once. A failed write is not remembered.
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
            // The count is read before the condition is tested. A note() that arrives while the
            // condition runs then makes m_count differ from seen, and the wait below returns at
            // once instead of missing it. The condition runs without this lock, so it may take
            // other locks.
            std::lock_guard<std::mutex> lock(m_mutex);
            seen = m_count;
        }
        if (condition())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        // At the deadline the condition gets one last look, so a change that came without a note()
        // still counts.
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
        // Rows are found by stride, not width * 4, since a row may be padded at its end.
        auto at = [&](int x, int y) { return pixels + static_cast<std::size_t>(y) * d.stride + static_cast<std::size_t>(x) * 4; };
        const unsigned char* centre = at(d.width / 2, d.height / 2);
        d.index = fixtures::frameForBgra(centre);
        d.white = centre[0] > 200 && centre[1] > 200 && centre[2] > 200;
        // The corner samples lie a sixteenth of the size inside the picture: for 320x180 that is x
        // 20 and 299, y 11 and 168. darkCorners runs clockwise from the top left.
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
    // Called after the frame is stored and the lock released, so a woken test already finds it in
    // frames().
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
    // The engine's wishes for channels and rate are overruled, so it has to convert to what this
    // device reports here.
    obtained->channels = m_channels;
    obtained->freq = m_freq;
    obtained->size = kDeviceBytes;
    m_pull = wanted->callback;
    m_user = wanted->userdata;
    // The cast is unchecked: userdata must be the AudioRing itself, as run() reads the clock
    // through it after each pull.
    m_ring = static_cast<const detail::AudioRing*>(m_user); // the engine pulls from its ring
    return m_failOpen ? -1 : 0;
}

void NullAudio::start(int pause)
{
    if (pause != 0 || m_running.load() || !m_pull)
        return;
    // Set before the thread exists: run() tests the flag first and would otherwise leave at once.
    m_running.store(true);
    m_thread = std::thread(&NullAudio::run, this);
}

// Once this returns, the thread makes no more pulls. The join also lets start() assign a new
// thread, as assigning over a joinable one ends the program.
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
    std::vector<unsigned char> block(kBlockBytes);
    // The playing time of one block of 16-bit samples: mono at 48000 Hz gives 4096000000 / 96000 =
    // 42666 microseconds. The LL matters, as the product does not fit in 32 bits.
    const auto period = std::chrono::microseconds(kBlockBytes * 1000000LL / (2 * m_channels * m_freq));
    auto next = Clock::now();
    while (m_running.load()) {
        m_pull(m_user, block.data(), static_cast<int>(block.size()));
        // Read right after the pull, so that the reading belongs to the moment when this block,
        // and no later one, has been handed over.
        const double clock = m_ring->clock()->get();
        PulledBlock pulled = noteBlock(reinterpret_cast<const short*>(block.data()), block.size() / 2 / m_channels,
                                       m_channels, m_freq);
        pulled.clock = clock;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blocks.push_back(pulled);
        }
        m_events->note();
        // The deadline advances by whole periods instead of starting from the present, so time
        // spent in the pull does not add up to drift.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

std::vector<double> NullAudio::blockRms() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<double> rms;
    for (const PulledBlock& block : m_blocks)
        rms.push_back(block.rms);
    return rms;
}

std::vector<double> NullAudio::blockFrequency() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<double> frequency;
    for (const PulledBlock& block : m_blocks)
        frequency.push_back(block.frequency);
    return frequency;
}

double NullAudio::firstLoudHeardAt() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The qualification is needed because the member of the same name hides the free function.
    // Bytes become frames here: in mono a block is 2048 frames and the queue 4096.
    return zr::test::firstLoudHeardAt(m_blocks, kBlockBytes / (2 * m_channels), kDeviceBytes / (2 * m_channels), m_freq);
}

PulledBlock noteBlock(const short* samples, std::size_t frames, int channels, int rate)
{
    PulledBlock block;
    const std::size_t count = frames * channels;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // The level covers all channels, while the frequency and the first loud sample below look at
    // the first channel only.
    block.rms = std::sqrt(sum / static_cast<double>(count));
    int crossings = 0;
    for (std::size_t i = 1; i < frames; ++i)
        crossings += (samples[(i - 1) * channels] < 0) != (samples[i * channels] < 0);
    // A tone crosses zero twice per period: 37 crossings in 2048 frames at 48000 Hz give 18.5 *
    // 48000 / 2048, about 434 Hz. One crossing more or less shifts this by about 12 Hz, so compare
    // with a tolerance.
    block.frequency = crossings / 2.0 * rate / static_cast<double>(frames);
    for (std::size_t i = 0; i < frames && block.firstLoud < 0; ++i)
        if (std::abs(samples[i * channels]) >= kLoud * 32767)
            block.firstLoud = static_cast<int>(i);
    return block;
}

/// A clock reading can only come late: the earliest of a few is kept.
double firstLoudHeardAt(const std::vector<PulledBlock>& pulled, int blockFrames, int latencyFrames, int rate)
{
    constexpr int kReadings = 4;
    const auto loud = std::find_if(pulled.begin(), pulled.end(), [](const PulledBlock& b) { return b.firstLoud >= 0; });
    if (loud == pulled.end())
        return kNoTime;
    const long long frame = (loud - pulled.begin()) * static_cast<long long>(blockFrames) + loud->firstLoud;
    double earliest = kNoTime;
    int readings = 0;
    for (std::size_t n = 0; n < pulled.size() && readings < kReadings; ++n) {
        // After pull n the device has been given n + 1 blocks, of which the last latencyFrames are
        // still queued. With blocks of 2048, a latency of 4096 and the loud sample at frame 6244,
        // n = 4 has heard 6144 and is passed over; n = 5 has heard 8192, so its clock is taken
        // back by 1948 frames.
        const long long heard = static_cast<long long>(n + 1) * blockFrames - latencyFrames;
        if (heard < frame)
            continue;
        const double at = pulled[n].clock - static_cast<double>(heard - frame) / rate;
        earliest = readings++ == 0 ? at : std::min(earliest, at);
    }
    // Fewer than four readings count as no result, so the sound must be pulled for some blocks
    // beyond the loud sample.
    return readings == kReadings ? earliest : kNoTime;
}

// ---- Session ----------------------------------------------------------------------------------

Session::Session(Sound sound) : m_sound(sound), m_testThread(std::this_thread::get_id()) {}

Session::~Session()
{
    if (m_player)
        destroy();
    // The callbacks hold a pointer to this session, so the engines are given up to ten seconds to
    // finish before its members go away.
    allEnginesReaped(milliseconds(10000));
    Session* self = this;
    // Cleared only if it still points here; a later session's entry is left alone.
    g_current.compare_exchange_strong(self, nullptr);
}

void Session::play(const std::string& url, long long startUs)
{
    // Has to come before play_old, since createAudio() returns no audio while this is null.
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
    // Set once destroyLater has returned: callbacks from here on are counted in m_afterDestroy,
    // those during the call are not.
    m_destroyed.store(true);
}

// Numbers calls from 1 in one sequence for progress, state and stats, so the order of reports of
// different kinds can be compared.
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
    // Saved before the render is deleted, so that frames() still answers afterwards. The flag is
    // set last, when the copy is complete.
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

// Empty before the audio is created and after it is destroyed, so read the blocks while the player
// lives.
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

double Session::firstLoudHeardAt() const
{
    NullAudio* audio = m_audio.load();
    return audio ? audio->firstLoudHeardAt() : kNoTime;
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
    // Runs on the reporting thread after the report is stored and m_mutex released, so the hook
    // may call states() without blocking itself.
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

// Searches all reports so far, so a state that was reported before the call satisfies it at once.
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
    // Only reports after this call count: with 5 present and 3 asked for, it waits for 8.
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

// Plays the file in a session of its own, which takes over g_current and leaves it null at the
// end. Call it before starting the session under test.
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
    // Frames last 40 ms: with the first at 10, a target of 129 gives frame 2 and 130 gives frame
    // 3. There is no upper limit at the clip's end.
    return targetMs <= firstMs ? 0 : static_cast<int>((targetMs - firstMs) / 40);
}

// Reads the whole stream into the queue before returning, so a decoder can then run without
// waiting. The index refers to the input's streams, so the input must outlive their use. On -1 no
// end was queued, and a decoder would never see one.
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
        // Drops packets of other streams; after a move the packet is already blank and this does
        // nothing.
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

namespace {

/// Decodes the video (or else the sound) of `file` until `timeIn` finds a time in a frame (it is
/// given the frame's timestamp in seconds, and gives NaN when the frame has none): that time.
double firstTimeIn(const std::string& file, bool video, double (*timeIn)(const AVFrame&, double))
{
    detail::Input input;
    detail::PacketQueue queue;
    const int index = queueStream(file, video, &input, &queue);
    if (index < 0)
        return kNoTime;
    const AVStream* stream = input.context()->streams[index];
    detail::PacketDecoder decoder(detail::openDecoder(stream, 1), &queue);
    AVFrame* frame = av_frame_alloc();
    double found = kNoTime;
    while (frame && std::isnan(found)) {
        const detail::PacketDecoder::Result result = decoder.next(frame, milliseconds(100));
        if (result == detail::PacketDecoder::Result::End)
            break;
        // Frames without a timestamp are passed over. Times stay on the file's own scale, with no
        // start offset taken off, which cancels out when two of them are subtracted.
        if (result == detail::PacketDecoder::Result::Frame && frame->best_effort_timestamp != AV_NOPTS_VALUE)
            found = timeIn(*frame, static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    return found;
}

double whitePictureTime(const AVFrame& frame, double pts)
{
    // Takes the first plane as 8-bit luma, so it suits planar YUV pictures only.
    const uint8_t luma = frame.data[0][static_cast<std::size_t>(frame.height / 2) * frame.linesize[0] + frame.width / 2];
    return luma > 200 ? pts : kNoTime;
}

/// Float planar sound (the flash fixtures' WMA and AAC decode to it).
double loudSampleTime(const AVFrame& frame, double pts)
{
    if (frame.format != AV_SAMPLE_FMT_FLTP)
        return kNoTime;
    const auto* first = reinterpret_cast<const float*>(frame.extended_data[0]);
    // Looks at the first channel. The position inside the frame is added: sample 480 at 48000 Hz
    // is 0.01 s after pts.
    for (int i = 0; i < frame.nb_samples; ++i)
        if (std::fabs(first[i]) >= kLoud)
            return pts + static_cast<double>(i) / frame.sample_rate;
    return kNoTime;
}

} // namespace

double firstLoudSoundTime(const std::string& file)
{
    return firstTimeIn(file, false, &loudSampleTime);
}

double beepAfterFlash(const std::string& file)
{
    // Positive when the sound comes after the picture. If either is not found the result is NaN,
    // which fails every less-than or greater-than check.
    return firstLoudSoundTime(file) - firstTimeIn(file, true, &whitePictureTime);
}

// Averages the blocks from `from` up to but not including `to`, cut off at the end of the list. An
// empty range gives 0, the same as silence, so check that enough blocks exist before expecting
// quiet.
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
