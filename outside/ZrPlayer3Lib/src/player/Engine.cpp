/*
 * Runs one play on up to three threads: the reader demuxes packets into two queues, the presenter
 * shows pictures and sends the regular reports, and the sound thread decodes for the ring that the
 * output pulls. A seek is only noted by the caller; the reader applies it under a new serial,
 * which makes whatever carries an older serial stale. Pause and lack of data share one halted
 * state that stops the clock. release() closes the gate, aborts the queues and hands the object to
 * the reaper, and finish() joins the threads before the sound output goes.
 */
#include "player/Engine.h"

#include "AudioSpec.h"
#include "VideoFrame.h"
#include "audio/AudioDecoder.h"
#include "player/Reaper.h"
#include "player/ThreadStart.h"
#include "reader/Seeker.h"
#include "util/Log.h"
#include "video/Presenter.h"
#include "video/VideoDecoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
}

namespace zr::detail {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kProgressInterval = milliseconds(200);
constexpr auto kStatsInterval = milliseconds(2000);
constexpr auto kGateLimit = milliseconds(2000);
constexpr auto kIdleWait = std::chrono::microseconds(10000);
constexpr auto kSilenceLimit = std::chrono::seconds(2); // then the clock runs without sound
constexpr long long kQueueBytes = 16LL * 1024 * 1024;
constexpr int kQueuePackets = 48;

/// Decoder threads for pictures: one per core the process may run on and one more, which keeps
/// every core decoding while one thread waits on its reference picture (a seek decodes forward
/// from its keyframe a sixth faster), at most six, so that frame threading on a large machine does
/// not hold a picture per core (memory and the delay to the first frame grow with the count).
int videoThreads()
{
    // Two cores give 3 threads, sixteen give 6.
    return std::clamp(av_cpu_count() + 1, 1, 6);
}

void joinIfRunning(std::thread& thread)
{
    // A thread that was not started is not joinable, and join() on it would throw.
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
    // The render has to exist before the reader thread does, since openSource() passes the pointer
    // on to the presenter.
    if (m_table.create_render)
        m_render = m_table.create_render(&m_table);
    m_clock.reset(m_startUs > 0 ? static_cast<double>(m_startUs) / 1e6 : 0.0);
    if (!startEngineThread(EngineThread::Reader, &m_readerThread, [this] { runReader(); }))
        reportNoThread();
}

/// The program may wait in state 17 until the user has read a box, so the report gets a thread
/// of its own; only when the system refuses that one too does the caller's thread report it.
void Engine::reportNoThread()
{
    // The reader's slot is free, as its thread did not start; using it lets finish() join the
    // report thread too.
    if (!startEngineThread(EngineThread::Report, &m_readerThread, [this] { failOpen("no thread for the engine"); }))
        failOpen("no thread for the engine");
}

void Engine::release()
{
    // Only the first call goes on, so the render is destroyed and the reaper called at most once.
    if (m_released.exchange(true))
        return;
    m_abort.store(true);
    // Blocks for up to two seconds while counted calls return; a state 17 box still open is not
    // waited for. The result decides below whether the render may be destroyed, as a call could
    // still be inside it after a timeout.
    const bool drained = m_gate.close(kGateLimit);
    m_videoQueue.abort();
    m_soundQueue.abort();
    m_ring.abort();
    wake();
    // m_render stays as it is: the presenter may still hold it, but the closed gate keeps it
    // from being used.
    if (m_render && m_table.destroy_render) {
        if (drained)
            m_table.destroy_render(&m_table, m_render);
        else
            Log::write("a render call did not return; the render is left alone");
    }
    // The threads hold a bare this pointer, so a shared owner has to outlive them after the caller
    // has let go.
    Reaper::adopt(shared_from_this());
}

void Engine::setPaused(bool paused)
{
    m_paused.store(paused);
    updateHalt();
}

void Engine::updateHalt()
{
    {
        std::lock_guard<std::mutex> lock(m_haltMutex);
        // Read inside the lock, because the user's pause and the presenter's waiting come from
        // different threads. Without it, two calls at once could leave the halted flag and the
        // clock with different answers.
        const bool halted = m_paused.load() || m_waiting.load();
        m_halted.store(halted);
        m_clock.setPaused(halted);
    }
    wake();
}

void Engine::seekTo(double seconds)
{
    if (m_ended.load())
        return;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        // A newer request overwrites one not yet taken, so quick seeks collapse into the last. The
        // counter only grows, so the request differs from the applied serial until the reader has
        // dealt with it.
        m_seek.target = std::max(0.0, seconds);
        m_seek.serial = ++m_seekCounter;
        m_seek.pending = true;
    }
    wake();
}

void Engine::seekToFraction(double fraction)
{
    const double duration = m_knownDuration.load();
    // A fraction of 0.25 in a play of 200 s goes to 50 s.
    if (duration > 0)
        seekTo(fraction * duration);
}

void Engine::seekBy(double seconds)
{
    double base = 0;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        // Steps add up: with a seek to 60 still open, 10 more goes to 70, although the clock may
        // show the old place. Targets are not negative, so -1 can stand for no open seek.
        base = m_seek.serial != m_appliedSerial.load() ? m_seek.target : -1;
    }
    if (base < 0)
        base = std::max(0.0, m_clock.get());
    seekTo(base + seconds);
}

void Engine::setRate(int percent)
{
    // A request for 300 becomes 200, which is a clock speed of 2.0.
    m_ratePercent.store(std::clamp(percent, 80, 200));
    // While sound plays, the clock follows the tempo of the sound heard: what is queued at the
    // old rate plays out first.
    if (!m_soundOpen || !m_ring.drivesClock())
        m_clock.setSpeed(m_ratePercent.load() / 100.0);
}

// ---- reaper -------------------------------------------------------------------------------

void Engine::finish()
{
    // The reader is joined first: it starts the other two threads and sets m_audioOut, so those
    // members are settled only after it has ended.
    joinIfRunning(m_readerThread);
    joinIfRunning(m_presenterThread);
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
    // No condition is tested, so a stray wake-up is harmless: the callers loop and look at the
    // state again. A notify that comes just before the wait costs at most the limit.
    m_wakeCond.wait_for(lock, limit);
}

// ---- any engine thread ----------------------------------------------------------------------

void Engine::failOpen(const std::string& why)
{
    Log::write("state 17: %s", why.c_str());
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        // Set under the report mutex, so a progress report in progress finishes first and later
        // ones, unless final, are dropped before the program hears of the failure.
        m_ended.store(true);
    }
    if (CallbackGate::Pass pass = m_gate.enterLong()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 17, 0, why.c_str()); // may wait for the user
    }
    // Asked anew, since the gate may close while state 17 waits for the user; state 1 is then not
    // sent.
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 1, 0, "");
    }
}

void Engine::reportProgress(bool final)
{
    // Held through the callback, so reports from the reader and the presenter arrive one after the
    // other. The seek mutex is taken inside this one, an order that other code must keep.
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (m_ended.load() && !final)
        return;
    double position = 0;
    int serial = 0;
    {
        std::lock_guard<std::mutex> seekLock(m_seekMutex);
        serial = m_appliedSerial.load();
        // A seek asked for but not yet applied reports its target, so the shown position does not
        // fall back to the old place in between.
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
    // Within one serial the position only rises: after 5000 ms a clock reading of 4980 is sent as
    // 5000. A seek brings a new serial and may go back.
    if (serial == m_reportSerial)
        positionMs = std::max(positionMs, m_lastReportedMs);
    if (final) {
        // The end reports the full length even if the clock stopped short, say 60000 for 59970;
        // with no known length it is the highest position so far.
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

// ---- reader thread ------------------------------------------------------------------------

void Engine::runReader()
{
    if (!openSource() || m_abort.load())
        return;
    if (!startDecoding()) {
        // The sound thread may be running already when the presenter's cannot start. It is stopped
        // before the report, which may wait long for the user.
        stopDecoding();
        failOpen("no thread for the engine");
        return;
    }
    readPackets();
}

bool Engine::openSource()
{
    const Source source = Source::classify(m_url);
    std::string error;
    if (!m_input.open(source, &m_abort, &error)) {
        // An open broken off by release() is not an error to show.
        if (!m_abort.load())
            failOpen(error);
        return false;
    }
    AVFormatContext* fmt = m_input.context();
    m_duration = m_input.durationSeconds();
    m_seekable = m_input.seekable();
    m_knownDuration.store(m_duration);
    // Sources may begin at a time other than 0: a start_time of 1400000 gives 1.4 s, which the
    // decoders and the Seeker are told.
    m_startOffset = fmt->start_time != AV_NOPTS_VALUE ? static_cast<double>(fmt->start_time) / AV_TIME_BASE : 0.0;

    // A picture stream whose decoder does not open is no failure in itself: m_video stays null and
    // the sound can play alone.
    if (m_input.videoIndex() >= 0) {
        const AVStream* st = fmt->streams[m_input.videoIndex()];
        if (AVCodecContext* ctx = openDecoder(st, videoThreads())) {
            m_video = std::make_unique<VideoDecoder>(ctx, st, &m_videoQueue, &m_decodedFrames, m_startOffset);
            m_pictures = std::make_unique<Presenter>(m_video.get(), m_input.videoRotation(), &m_clock, &m_gate,
                                                     m_render, &m_halted);
        }
    }
    if (m_input.audioIndex() >= 0)
        openSound();
    // A sound stream without a decoder or an output still runs silently on the steady clock, so
    // the error is kept for a source that has no such stream and no pictures.
    if (!m_video && !m_sound && m_input.audioIndex() < 0) {
        failOpen("no stream of " + source.shownUrl + " decodes");
        return false;
    }
    for (int index : {m_input.videoIndex(), m_input.audioIndex()}) {
        if (index < 0)
            continue;
        const bool used = (index == m_input.videoIndex() && m_video) || (index == m_input.audioIndex() && m_sound);
        // Lets the demuxer skip packets that queuePacket() would only free again.
        if (!used)
            fmt->streams[index]->discard = AVDISCARD_ALL;
    }

    // The start position is not a seek: the serial stays 0 and no flush item is queued, so the
    // decoders are given the target directly, before their threads run.
    const double target = m_startUs > 0 ? static_cast<double>(m_startUs) / 1e6 : 0.0;
    if (target > 0) {
        if (m_seekable)
            seekDemuxer(target);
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
    // ctx belongs to this method until AudioDecoder is built with it, so both early returns free
    // it.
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
    // 1024 samples of 2 channels at 2 bytes each.
    wanted.size = 4096;
    wanted.callback = &AudioRing::pull;
    wanted.userdata = &m_ring;
    AudioSpec obtained = wanted;
    // After a failed open m_audioOut stays set; finish() closes and destroys it as it does an open
    // one.
    if (m_audioOut->open(&wanted, &obtained) != 0) {
        Log::write("no sound output; playing on the steady clock");
        avcodec_free_context(&ctx);
        return;
    }
    // Answers outside 1 to 2 channels or 8000 to 192000 Hz fall back to the values asked for, so 6
    // channels count as 2.
    const int channels = obtained.channels == 1 || obtained.channels == 2 ? obtained.channels : 2;
    const int rate = obtained.freq >= 8000 && obtained.freq <= 192000 ? obtained.freq : 44100;
    m_ring.configure(channels, rate, obtained.size, &m_clock, &m_halted);
    AudioDecoder::Shared shared;
    shared.queue = &m_soundQueue;
    shared.ring = &m_ring;
    shared.abort = &m_abort;
    shared.ratePercent = &m_ratePercent;
    shared.decodedFrames = &m_decodedFrames;
    shared.startOffset = m_startOffset;
    m_sound = std::make_unique<AudioDecoder>(ctx, st, shared);
    m_soundOpen = true;
    // Comes last, once the ring is configured, because the output's callback reads from that ring.
    m_audioOut->start(0);
}

/// Positions the demuxer for the target and queues what was read to find the position.
void Engine::seekDemuxer(double target)
{
    // Pictures lead when they are decoded, as their decoding has to begin at a keyframe.
    const int lead = m_video ? m_input.videoIndex() : m_sound ? m_input.audioIndex() : -1;
    std::vector<AVPacket*> readAhead;
    m_input.restartDeadline();
    Seeker(m_input.context(), lead, m_startOffset, &m_abort).seek(target, &readAhead);
    // queuePacket() stamps the applied serial, so a seek has to store its new serial before it
    // comes here. It also takes over each packet.
    for (AVPacket* packet : readAhead)
        queuePacket(packet);
}

bool Engine::startDecoding()
{
    if (m_sound && !startEngineThread(EngineThread::Sound, &m_soundThread, [this] { m_sound->run(); }))
        return false;
    return startEngineThread(EngineThread::Presenter, &m_presenterThread, [this] { runPresenter(); });
}

void Engine::stopDecoding()
{
    m_abort.store(true);
    m_videoQueue.abort();
    m_soundQueue.abort();
    m_ring.abort();
}

void Engine::readPackets()
{
    AVFormatContext* fmt = m_input.context();
    AVPacket* packet = av_packet_alloc();
    bool atEnd = false;
    while (packet && !m_abort.load()) {
        double target = 0;
        int serial = 0;
        // Looked at before each read and also at the end of the source, so a play that has read
        // everything can still go back.
        if (takeSeek(&target, &serial)) {
            applySeek(target, serial);
            atEnd = false;
            continue;
        }
        if (atEnd || queuesFull()) {
            waitWake(milliseconds(10));
            continue;
        }
        m_input.restartDeadline();
        const int rc = av_read_frame(fmt, packet);
        if (rc < 0) {
            // Checked first, so that a read failing during release is taken neither for a slow
            // source nor for the end.
            if (m_abort.load())
                break;
            if (m_input.tooSlow()) {
                failOpen(Input::tooSlowText() + ": " + Source::classify(m_url).shownUrl);
                break;
            }
            // No data just now; the end marks must not be queued for this.
            if (rc == AVERROR(EAGAIN)) {
                waitWake(milliseconds(5));
                continue;
            }
            // Other read errors are logged and then handled like the end: what is queued still
            // plays out.
            if (rc != AVERROR_EOF)
                Log::write("read stopped: %s", errorText(rc).c_str());
            const int current = m_appliedSerial.load();
            m_videoQueue.putEnd(current);
            m_soundQueue.putEnd(current);
            // A serial and not a plain flag, so an end reached before a seek does not count for
            // the new position.
            m_readerEndSerial.store(current);
            atEnd = true;
            continue;
        }
        // The data moves into a packet of its own that the queue will own, while the one read into
        // is used again. If this allocation fails, the unref drops the data and queuePacket()
        // ignores the null.
        AVPacket* queued = av_packet_alloc();
        if (queued)
            av_packet_move_ref(queued, packet);
        av_packet_unref(packet);
        queuePacket(queued);
    }
    av_packet_free(&packet);
}

void Engine::queuePacket(AVPacket* packet)
{
    if (!packet)
        return;
    // Counted before the packet is given away, and for packets of unplayed streams too, so the
    // statistics show what was read.
    m_bytesRead.fetch_add(packet->size);
    const int index = packet->stream_index;
    if (m_video && index == m_input.videoIndex())
        m_videoQueue.put(packet, m_appliedSerial.load());
    else if (m_sound && index == m_input.audioIndex())
        m_soundQueue.put(packet, m_appliedSerial.load());
    else
        av_packet_free(&packet);
}

bool Engine::takeSeek(double* target, int* serial)
{
    std::lock_guard<std::mutex> lock(m_seekMutex);
    if (!m_seek.pending)
        return false;
    m_seek.pending = false;
    if (!m_seekable || m_ended.load()) {
        // Taking on the applied serial closes the request: seekPending() turns false and progress
        // reports follow the clock again.
        m_seek.serial = m_appliedSerial.load(); // answered by going on where we are
        return false;
    }
    *target = m_duration > 0 ? std::min(m_seek.target, m_duration) : m_seek.target;
    *serial = m_seek.serial;
    return true;
}

void Engine::applySeek(double target, int serial)
{
    {
        // The new serial first: from here on everything of an older one is stale.
        std::lock_guard<std::mutex> lock(m_reportMutex);
        // Serial and clock change together under the report lock. Otherwise a report could send
        // the old time under the new serial, and since positions only rise within a serial, a seek
        // from 100 s back to 20 s would stay shown at 100. The -1 matches no serial, so the old
        // end no longer counts.
        m_readerEndSerial.store(-1);
        m_appliedSerial.store(serial);
        if (m_soundOpen)
            m_ring.flush(serial, target);
        else
            m_clock.reset(target);
    }
    // The flush goes in ahead of the packets that seekDemuxer() queues, so each decoder learns the
    // new serial before it meets them.
    m_videoQueue.flush(serial, target);
    m_soundQueue.flush(serial, target);
    // Sent before the demuxer moves, which may take long on a slow source.
    reportProgress(false);
    seekDemuxer(target);
    wake();
}

bool Engine::queuesFull() const
{
    if (!m_video && !m_sound)
        return false; // nothing is decoded: read through to the end
    // The bytes of both queues together bound the memory, even while one of them is empty.
    if (m_videoQueue.bytes() + m_soundQueue.bytes() > kQueueBytes)
        return true;
    // Both played streams need more than 48 packets before reading stops, so one full queue does
    // not starve the other in a badly interleaved source.
    const bool videoEnough = !m_video || m_videoQueue.packets() > kQueuePackets;
    const bool soundEnough = !m_sound || m_soundQueue.packets() > kQueuePackets;
    return videoEnough && soundEnough;
}

// ---- presenter thread ---------------------------------------------------------------------

void Engine::runPresenter()
{
    m_nextProgress = m_lastStats = SteadyClock::now();
    while (!m_abort.load()) {
        // Read once, so that the steps of one round judge the same position even if the reader
        // applies a seek meanwhile.
        const int serial = m_appliedSerial.load();
        notePosition(serial);
        reportWhenDue();
        const std::chrono::microseconds wait = m_pictures ? m_pictures->step(serial) : kIdleWait;
        startClockWhenIdle(serial);
        waitWhileDry(serial);
        if (playedToEnd(serial)) {
            finishPlay();
            return;
        }
        if (wait.count() > 0)
            waitWake(wait);
    }
}

void Engine::notePosition(int serial)
{
    if (serial == m_positionSerial)
        return;
    m_positionSerial = serial;
    // The silence limit in startClockWhenIdle() is measured from here, so each seek gets its two
    // seconds anew.
    m_positionSince = SteadyClock::now();
}

void Engine::reportWhenDue()
{
    const auto now = SteadyClock::now();
    if (now >= m_nextProgress) {
        reportProgress(false);
        // Counted from now and not from the time it was due, so a round that was held up is not
        // followed by a burst of reports.
        m_nextProgress = now + kProgressInterval;
    }
    if (now - m_lastStats >= kStatsInterval) {
        // The time really passed, not the nominal two seconds, keeps the rates right after a late
        // round.
        reportStats(std::chrono::duration<double>(now - m_lastStats).count());
        m_lastStats = now;
    }
}

void Engine::reportStats(double seconds)
{
    const long long bytesNow = m_bytesRead.load();
    const long long presented = m_pictures ? m_pictures->presented() : 0;
    const long long droppedNow = m_pictures ? m_pictures->dropped() : 0;
    const long long shown = presented - m_statsPresented;
    const long long dropped = droppedNow - m_statsDropped;
    const long long bytes = bytesNow - m_statsBytes;
    m_statsPresented = presented;
    m_statsDropped = droppedNow;
    m_statsBytes = bytesNow;
    // 45 shown and 5 dropped give 4500 / 50 = 90. An interval without pictures, as in a play of
    // sound alone, gives 100 and avoids dividing by zero.
    const int quality = shown + dropped > 0 ? static_cast<int>(shown * 100 / (shown + dropped)) : 100;
    if (CallbackGate::Pass pass = m_gate.enter()) {
        // 500000 bytes in 2 s are 500000 * 8 / 1000 / 2 = 2000 kilobits a second.
        if (m_table.on_stats)
            m_table.on_stats(m_table.state_user, quality, 0, static_cast<double>(shown) / seconds,
                             static_cast<double>(bytes) * 8.0 / 1000.0 / seconds);
    }
}

/// The clock waits for the first picture or sound at a position; it starts without them when
/// nothing else can start it.
void Engine::startClockWhenIdle(int serial)
{
    if (m_clock.running() || m_paused.load())
        return;
    const bool nothingSetsIt = !m_video && !m_soundOpen; // the steady clock only
    // The decoder ran out without a picture to show, as after a seek behind the last one, so no
    // frame will start the clock.
    const bool noPicture = m_pictures && m_pictures->decoderEndedAt(serial) && !m_pictures->shownAt(serial);
    const bool silentTooLong = SteadyClock::now() - m_positionSince > kSilenceLimit;
    // The clock stands here, so get() returns the position of the last start or seek and it runs
    // on from there.
    if (nothingSetsIt || noPicture || silentTooLong)
        m_clock.startAt(m_clock.get());
}

/// A source that cannot keep up makes the play wait, as a player waits for its cache to fill:
/// the clock stands until enough is buffered, so nothing shown or reported runs ahead of the
/// data and no burst of late frames is dropped afterwards. The program hears 5 and then 0.
void Engine::waitWhileDry(int serial)
{
    // The two tests lie far apart, nothing left against 24 packets queued, so the play does not
    // flicker between waiting and playing.
    if (m_waiting.load() ? refilled(serial) : ranDry(serial))
        setWaiting(!m_waiting.load());
}

bool Engine::ranDry(int serial) const
{
    // Empty queues are no shortage when the reader has finished, a seek is on its way or the clock
    // stands anyway.
    if (m_ended.load() || m_paused.load() || !m_clock.running() || m_readerEndSerial.load() == serial || seekPending())
        return false;
    const bool noPicture = !m_pictures || !m_pictures->holding();
    const bool noSound = !m_sound || !m_ring.waitQueued(1, milliseconds(0));
    // Everything has to be empty, the held picture and the ring included; one stream running out
    // alone does not stop the play.
    return noPicture && noSound && m_videoQueue.packets() == 0 && m_soundQueue.packets() == 0;
}

bool Engine::refilled(int serial) const
{
    const PacketQueue& lead = m_video ? m_videoQueue : m_soundQueue;
    // The 24 packets may not fit: with packets of 1 MB the byte limit stops the reader at 17.
    // Without queuesFull() the play would then wait for ever, and without the end test it would do
    // so on a short rest.
    return m_readerEndSerial.load() == serial || seekPending() || queuesFull() || lead.packets() >= kQueuePackets / 2;
}

void Engine::setWaiting(bool waiting)
{
    m_waiting.store(waiting);
    // Follows the flag it computes from and precedes the callback, so the clock already stands
    // when the program hears 5.
    updateHalt();
    Log::write(waiting ? "waiting for data" : "enough data: playing on");
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, waiting ? 5 : 0, 0, "");
    }
}

bool Engine::playedToEnd(int serial)
{
    const double clock = m_clock.get();
    const bool readerDone = m_readerEndSerial.load() == serial;
    const bool videoDone = !m_pictures || m_pictures->finishedAt(serial, clock);
    // An output that stops pulling would leave the ring unfinished, so with a known length of 60 s
    // the sound counts as done once the clock reaches 61.
    const bool soundDone = !m_sound || m_ring.finished(serial) || (m_duration > 0 && clock >= m_duration + 1.0);
    // With neither stream decoded only the clock can tell the end, so a silent play lasts its full
    // length if that is known.
    const bool timeDone = m_video || m_sound || m_duration <= 0 || clock >= m_duration;
    return readerDone && videoDone && soundDone && timeDone && !seekPending();
}

void Engine::finishPlay()
{
    // Streams that opened but gave not a single frame are an error and not a normal end;
    // failOpen() sends state 1 itself.
    if ((m_video || m_sound) && m_decodedFrames.load() == 0) {
        failOpen("nothing in the source decodes");
        return;
    }
    // Sends the full length before state 1 and sets m_ended, after which seeks are ignored.
    reportProgress(true);
    if (CallbackGate::Pass pass = m_gate.enter()) {
        if (m_table.on_state)
            m_table.on_state(m_table.state_user, 1, 0, "");
    }
}

} // namespace zr::detail
