#include "player/Engine.h"

#include "AudioSpec.h"
#include "VideoFrame.h"
#include "audio/AudioDecoder.h"
#include "player/Reaper.h"
#include "util/Log.h"
#include "video/VideoDecoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zr::detail {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kProgressInterval = milliseconds(200);
constexpr auto kStatsInterval = milliseconds(2000);
constexpr auto kGateLimit = milliseconds(2000);
constexpr double kLateDrop = 0.08; // a frame later than this past its end is dropped
constexpr long long kQueueBytes = 16LL * 1024 * 1024;
constexpr int kQueuePackets = 48;

/// Decoder threads for pictures: enough for 1080p at 2x, few enough that frame threading does not
/// hold a picture per core (memory and the delay to the first frame grow with the count).
int videoThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 6u));
}

void joinIfRunning(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

} // namespace

Engine::Engine(std::string url, const CtrlFunc& table, long long startUs)
    : m_url(std::move(url)), m_table(table), m_startUs(startUs)
{
}

Engine::~Engine() = default;

// ---- GUI thread -------------------------------------------------------------------------

void Engine::start()
{
    if (m_table.create_render)
        m_render = m_table.create_render(&m_table);
    m_clock.reset(m_startUs > 0 ? static_cast<double>(m_startUs) / 1e6 : 0.0);
    try {
        m_reader = std::thread(&Engine::runReader, this);
    } catch (const std::exception& e) {
        Log::write("cannot start the reader thread: %s", e.what());
    }
}

void Engine::release()
{
    if (m_released.exchange(true))
        return;
    m_abort.store(true);
    const bool drained = m_gate.close(kGateLimit);
    m_videoQueue.abort();
    m_soundQueue.abort();
    m_ring.abort();
    wake();
    if (m_render && m_table.destroy_render) {
        if (drained)
            m_table.destroy_render(&m_table, m_render);
        else
            Log::write("a render call did not return; the render is left alone");
    }
    m_render = nullptr;
    Reaper::adopt(shared_from_this());
}

void Engine::setPaused(bool paused)
{
    m_paused.store(paused);
    m_clock.setPaused(paused);
    wake();
}

void Engine::seekTo(double seconds)
{
    if (m_ended.load())
        return;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        m_seek.target = std::max(0.0, seconds);
        m_seek.serial = ++m_seekCounter;
        m_seek.pending = true;
    }
    wake();
}

void Engine::seekToFraction(double fraction)
{
    const double duration = m_knownDuration.load();
    if (duration > 0)
        seekTo(fraction * duration);
}

void Engine::seekBy(double seconds)
{
    double base = 0;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        base = m_seek.serial != m_appliedSerial.load() ? m_seek.target : -1;
    }
    if (base < 0)
        base = std::max(0.0, m_clock.get()); // the sound clock runs a little behind 0 at the start
    seekTo(base + seconds);
}

void Engine::setRate(int percent)
{
    m_ratePercent.store(std::clamp(percent, 80, 200));
    m_clock.setSpeed(m_ratePercent.load() / 100.0);
}

// ---- reaper -------------------------------------------------------------------------------

void Engine::finish()
{
    joinIfRunning(m_reader);
    joinIfRunning(m_presenter);
    joinIfRunning(m_soundThread);
    if (m_audioOut) {
        m_audioOut->close();
        if (m_table.destroy_audio)
            m_table.destroy_audio(&m_table, m_audioOut);
        else
            delete m_audioOut;
        m_audioOut = nullptr;
    }
}

void Engine::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
    }
    m_wakeCond.notify_all();
}

void Engine::waitWake(std::chrono::microseconds limit)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCond.wait_for(lock, limit);
}

// ---- reader thread ------------------------------------------------------------------------

void Engine::failOpen(const std::string& why)
{
    Log::write("state 17: %s", why.c_str());
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        m_ended.store(true);
    }
    if (CallbackGate::Pass pass = m_gate.enterLong()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 17, 0, why.c_str()); // may wait for the user
    }
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 1, 0, "");
    }
}

bool Engine::openSource()
{
    const Source source = Source::classify(m_url);
    std::string error;
    if (!m_input.open(source, &m_abort, &error)) {
        if (!m_abort.load())
            failOpen(error);
        return false;
    }
    AVFormatContext* fmt = m_input.context();
    m_duration = m_input.durationSeconds();
    m_seekable = m_input.seekable();
    m_knownDuration.store(m_duration);
    m_startOffset = fmt->start_time != AV_NOPTS_VALUE ? static_cast<double>(fmt->start_time) / AV_TIME_BASE : 0.0;

    if (m_input.videoIndex() >= 0) {
        const AVStream* st = fmt->streams[m_input.videoIndex()];
        if (AVCodecContext* ctx = openDecoder(st, videoThreads()))
            m_video = std::make_unique<VideoDecoder>(ctx, st, &m_videoQueue, &m_decodedFrames, m_startOffset);
    }
    if (m_input.audioIndex() >= 0)
        openSound();
    if (!m_video && !m_sound && m_input.audioIndex() < 0) {
        failOpen("no stream of " + source.shownUrl + " decodes");
        return false;
    }
    for (int index : {m_input.videoIndex(), m_input.audioIndex()}) {
        if (index < 0)
            continue;
        const bool used = (index == m_input.videoIndex() && m_video) || (index == m_input.audioIndex() && m_sound);
        if (!used)
            fmt->streams[index]->discard = AVDISCARD_ALL;
    }

    const double target = m_startUs > 0 ? static_cast<double>(m_startUs) / 1e6 : 0.0;
    if (target > 0) {
        if (m_seekable) {
            const int64_t ts = static_cast<int64_t>((target + m_startOffset) * AV_TIME_BASE);
            if (avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) < 0)
                av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD);
        }
        if (m_video)
            m_video->setInitialTarget(target);
        if (m_sound)
            m_sound->setInitialTarget(target);
    }
    return true;
}

void Engine::openSound()
{
    const AVStream* st = m_input.context()->streams[m_input.audioIndex()];
    AVCodecContext* ctx = openDecoder(st, 1);
    if (!ctx)
        return;
    if (m_table.create_audio) {
        if (CallbackGate::Pass pass = m_gate.enter())
            m_audioOut = m_table.create_audio();
    }
    if (!m_audioOut) {
        avcodec_free_context(&ctx);
        return;
    }
    AudioSpec wanted;
    wanted.format = AudioSpec::kFormatS16;
    wanted.channels = 2;
    wanted.freq = 44100;
    wanted.samples = 1024;
    wanted.silence = 0;
    wanted.size = 4096;
    wanted.callback = &AudioRing::pull;
    wanted.userdata = &m_ring;
    AudioSpec obtained = wanted;
    if (m_audioOut->open(&wanted, &obtained) != 0) {
        Log::write("no sound output; playing on the steady clock");
        avcodec_free_context(&ctx);
        return;
    }
    const int channels = obtained.channels == 1 || obtained.channels == 2 ? obtained.channels : 2;
    const int rate = obtained.freq >= 8000 && obtained.freq <= 192000 ? obtained.freq : 44100;
    m_ring.configure(channels, rate, obtained.size, &m_clock, &m_paused);
    AudioDecoder::Shared shared;
    shared.queue = &m_soundQueue;
    shared.ring = &m_ring;
    shared.abort = &m_abort;
    shared.ratePercent = &m_ratePercent;
    shared.decodedFrames = &m_decodedFrames;
    shared.startOffset = m_startOffset;
    m_sound = std::make_unique<AudioDecoder>(ctx, st, shared);
    m_soundOpen = true;
    m_audioOut->start(0);
}

bool Engine::takeSeek(double* target, int* serial)
{
    std::lock_guard<std::mutex> lock(m_seekMutex);
    if (!m_seek.pending)
        return false;
    m_seek.pending = false;
    if (!m_seekable || m_ended.load()) {
        m_seek.serial = m_appliedSerial.load(); // answered by going on where we are
        return false;
    }
    *target = m_duration > 0 ? std::min(m_seek.target, m_duration) : m_seek.target;
    *serial = m_seek.serial;
    return true;
}

void Engine::applySeek(double target, int serial)
{
    AVFormatContext* fmt = m_input.context();
    const int64_t ts = static_cast<int64_t>((target + m_startOffset) * AV_TIME_BASE);
    if (avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) < 0 && av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD) < 0)
        Log::write("seek to %.3f s failed", target);
    {
        // The new serial first: from here on everything of an older one is stale.
        std::lock_guard<std::mutex> lock(m_reportMutex);
        m_readerEndSerial.store(-1);
        m_appliedSerial.store(serial);
        if (m_soundOpen)
            m_ring.flush(serial, target);
        else
            m_clock.reset(target);
    }
    m_videoQueue.flush(serial, target);
    m_soundQueue.flush(serial, target);
    reportProgress(false);
    wake();
}

bool Engine::queuesFull() const
{
    if (!m_video && !m_sound)
        return false; // nothing is decoded: read through to the end
    if (m_videoQueue.bytes() + m_soundQueue.bytes() > kQueueBytes)
        return true;
    const bool videoEnough = !m_video || m_videoQueue.packets() > kQueuePackets;
    const bool soundEnough = !m_sound || m_soundQueue.packets() > kQueuePackets;
    return videoEnough && soundEnough;
}

void Engine::runReader()
{
    if (!openSource() || m_abort.load())
        return;
    try {
        m_presenter = std::thread(&Engine::runPresenter, this);
        if (m_sound)
            m_soundThread = std::thread(&Engine::runSound, this);
    } catch (const std::exception& e) {
        Log::write("cannot start the engine threads: %s", e.what());
        m_abort.store(true);
        return;
    }

    AVFormatContext* fmt = m_input.context();
    const int videoIndex = m_video ? m_input.videoIndex() : -1;
    const int soundIndex = m_sound ? m_input.audioIndex() : -1;
    AVPacket* packet = av_packet_alloc();
    bool atEnd = false;
    while (packet && !m_abort.load()) {
        double target = 0;
        int serial = 0;
        if (takeSeek(&target, &serial)) {
            applySeek(target, serial);
            atEnd = false;
            continue;
        }
        if (atEnd || queuesFull()) {
            waitWake(milliseconds(10));
            continue;
        }
        const int rc = av_read_frame(fmt, packet);
        if (rc < 0) {
            if (m_abort.load())
                break;
            if (rc == AVERROR(EAGAIN)) {
                waitWake(milliseconds(5));
                continue;
            }
            if (rc != AVERROR_EOF)
                Log::write("read stopped: %s", errorText(rc).c_str());
            const int current = m_appliedSerial.load();
            m_videoQueue.putEnd(current);
            m_soundQueue.putEnd(current);
            m_readerEndSerial.store(current);
            atEnd = true;
            continue;
        }
        m_bytesRead.fetch_add(packet->size);
        if (packet->stream_index == videoIndex || packet->stream_index == soundIndex) {
            AVPacket* queued = av_packet_alloc();
            if (queued) {
                av_packet_move_ref(queued, packet);
                (queued->stream_index == videoIndex ? m_videoQueue : m_soundQueue).put(queued, m_appliedSerial.load());
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

void Engine::runSound()
{
    m_sound->run();
}

// ---- presenter thread ---------------------------------------------------------------------

void Engine::present(AVFrame* frame, double pts)
{
    if (!m_converter.convert(frame))
        return;
    VideoFrame picture(m_converter.width(), m_converter.height(), m_converter.pixels(), 4 * m_converter.width(),
                       std::llround(pts * 1000));
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_render) {
            if (m_presented == 0)
                m_render->prepare();
            m_render->draw_frame(&picture, 0);
            m_render->present();
        }
    }
    ++m_presented;
}

void Engine::reportProgress(bool final)
{
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (m_ended.load() && !final)
        return;
    double position = 0;
    int serial = 0;
    {
        std::lock_guard<std::mutex> seekLock(m_seekMutex);
        serial = m_appliedSerial.load();
        if (m_seek.serial != serial) {
            serial = m_seek.serial;
            position = m_seek.target;
        } else {
            position = -1;
        }
    }
    if (position < 0)
        position = m_clock.get();
    const long long durationMs = std::llround(m_duration * 1000);
    long long positionMs = std::llround(std::max(0.0, position) * 1000);
    if (durationMs > 0)
        positionMs = std::min(positionMs, durationMs);
    if (serial == m_reportSerial)
        positionMs = std::max(positionMs, m_lastReportedMs);
    if (final) {
        positionMs = durationMs > 0 ? durationMs : std::max(positionMs, m_lastReportedMs);
        m_ended.store(true);
    }
    m_reportSerial = serial;
    m_lastReportedMs = positionMs;
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_progress)
            m_table.on_progress(&m_table, positionMs, durationMs > 0 ? durationMs : positionMs);
    }
}

bool Engine::seekPending() const
{
    std::lock_guard<std::mutex> lock(m_seekMutex);
    return m_seek.serial != m_appliedSerial.load();
}

void Engine::reportStats(double seconds)
{
    const long long bytesNow = m_bytesRead.load();
    const long long shown = m_presented - m_statsPresented;
    const long long dropped = m_dropped - m_statsDropped;
    const long long bytes = bytesNow - m_statsBytes;
    m_statsPresented = m_presented;
    m_statsDropped = m_dropped;
    m_statsBytes = bytesNow;
    const int quality = shown + dropped > 0 ? static_cast<int>(shown * 100 / (shown + dropped)) : 100;
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_stats)
            m_table.on_stats(m_table.state_user, quality, 0, static_cast<double>(shown) / seconds,
                             static_cast<double>(bytes) * 8.0 / 1000.0 / seconds);
    }
}

void Engine::reportEnd()
{
    reportProgress(true);
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 1, 0, "");
    }
}

void Engine::runPresenter()
{
    AVFrame* frame = av_frame_alloc();
    bool pending = false;
    int pendingSerial = -1;
    double pendingPts = 0;
    int shownSerial = -1;
    int videoEndSerial = -1;
    double lastEnd = 0;
    int seenSerial = -1;
    auto serialSince = SteadyClock::now();
    auto nextProgress = SteadyClock::now();
    auto lastStats = SteadyClock::now();

    while (frame && !m_abort.load()) {
        const int serial = m_appliedSerial.load();
        const auto now = SteadyClock::now();
        if (serial != seenSerial) {
            seenSerial = serial;
            serialSince = now;
            lastEnd = 0;
        }
        if (now >= nextProgress) {
            reportProgress(false);
            nextProgress = now + kProgressInterval;
        }
        if (now - lastStats >= kStatsInterval) {
            reportStats(std::chrono::duration<double>(now - lastStats).count());
            lastStats = now;
        }

        std::chrono::microseconds wait(10000);
        if (m_video) {
            if (!pending) {
                const VideoDecoder::Result result = m_video->next(frame, milliseconds(5));
                if (result == VideoDecoder::Result::Frame) {
                    pending = true;
                    pendingSerial = m_video->serial();
                    pendingPts = m_video->lastPts();
                } else if (result == VideoDecoder::Result::End && m_video->serial() == serial) {
                    videoEndSerial = serial;
                }
                wait = std::chrono::microseconds(0);
            }
            if (pending && pendingSerial != m_appliedSerial.load()) {
                av_frame_unref(frame); // of a position left by a seek
                pending = false;
            }
            if (pending) {
                const double end = pendingPts + m_video->frameDuration();
                if (shownSerial != pendingSerial) {
                    present(frame, pendingPts); // the first picture at a new position: at once
                    m_clock.startAt(pendingPts);
                    shownSerial = pendingSerial;
                    pending = false;
                    lastEnd = end;
                } else if (!m_paused.load()) {
                    const double clock = m_clock.get();
                    if (clock >= pendingPts) {
                        if (clock > end + kLateDrop)
                            ++m_dropped;
                        else
                            present(frame, pendingPts);
                        pending = false;
                        lastEnd = end;
                    } else {
                        const double ahead = (pendingPts - clock) / std::max(0.1, m_clock.speed());
                        wait = std::min(std::chrono::microseconds(10000),
                                        std::chrono::microseconds(static_cast<long long>(ahead * 1e6)));
                    }
                }
                if (!pending)
                    av_frame_unref(frame);
            }
        }
        if (!m_clock.running() && !m_paused.load()) {
            const bool nothingSetsIt = !m_video && !m_soundOpen;            // steady clock only
            const bool noPicture = m_video && videoEndSerial == serial && shownSerial != serial;
            const bool silentTooLong = now - serialSince > std::chrono::seconds(2);
            if (nothingSetsIt || noPicture || silentTooLong)
                m_clock.startAt(m_clock.get());
        }

        const double clock = m_clock.get();
        const bool readerDone = m_readerEndSerial.load() == serial;
        const bool videoDone = !m_video || (videoEndSerial == serial && !pending && clock >= lastEnd - 0.001);
        const bool soundDone = !m_sound || m_ring.finished(serial) || (m_duration > 0 && clock >= m_duration + 1.0);
        const bool timeDone = m_video || m_sound || m_duration <= 0 || clock >= m_duration;
        if (readerDone && videoDone && soundDone && timeDone && !seekPending()) {
            if ((m_video || m_sound) && m_decodedFrames.load() == 0)
                failOpen("nothing in the source decodes");
            else
                reportEnd();
            break;
        }
        if (wait.count() > 0)
            waitWake(wait);
    }
    av_frame_free(&frame);
}

} // namespace zr::detail
