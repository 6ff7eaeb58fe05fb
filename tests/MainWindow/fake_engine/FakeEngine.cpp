/*
 * Implements the engine's classes without playing anything: player methods write their name and
 * arguments to one process-wide record, which the FakeEngine functions let a test read, clear or
 * steer. Playing also stores the program's callback table there, and mute and pause calls update
 * state that later queries return. Meta reads arrive on other threads, so they share a mutex and a
 * condition variable with the test that holds them back.
 */
#include "FakeEngine.h"

#include "ZrParser.h"
#include "ZrPlayer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// The mutex is taken for calls, metaReads and metaHeld, and metaLetGo waits on it.
struct Record
{
    std::mutex mutex;
    std::vector<std::string> calls;
    zr::CtrlFunc table;
    bool played = false;
    bool muted = false;
    std::map<const zr::ZrPlayer*, bool> paused;
    std::vector<std::string> metaReads;
    bool metaHeld = false;
    std::condition_variable metaLetGo;
};

Record& record()
{
    static Record instance;
    return instance;
}

// Atomic because ending threads raise it while a test reads it, without the mutex.
std::atomic<int> g_readerThreadsEnded{0};

// Destroyed when a thread that read meta text ends, after it has handed its answer over.
struct ReaderThread
{
    ~ReaderThread() { ++g_readerThreadsEnded; }
};

// Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
void note(const std::string& call)
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().calls.push_back(call);
}

std::string args(long long a, long long b)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

std::string arg(long long a)
{
    return "(" + std::to_string(a) + ")";
}

} // namespace

namespace FakeEngine {

std::vector<std::string> calls()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    return record().calls;
}

void clear()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    // Only the two lists are emptied; the stored table, the mute and pause states, a hold on meta
    // reads and the thread count carry over.
    record().calls.clear();
    record().metaReads.clear();
}

zr::CtrlFunc* last_table()
{
    // The pointer leads into the record itself, so the next play_old changes what it shows.
    return record().played ? &record().table : nullptr;
}

void set_muted(bool muted)
{
    record().muted = muted;
}

int reader_threads_ended()
{
    return g_readerThreadsEnded;
}

std::vector<std::string> meta_reads()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    return record().metaReads;
}

void hold_meta_reads()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().metaHeld = true;
}

void let_meta_reads_go()
{
    {
        // The inner scope frees the mutex before notifying, so a woken reader can take it at once.
        std::lock_guard<std::mutex> lock(record().mutex);
        record().metaHeld = false;
    }
    record().metaLetGo.notify_all();
}

} // namespace FakeEngine

namespace zr {

// Meta reads run on the meta reader's thread; an empty URL or one naming "unplayable" is refused.
std::string ZrParser::read_meta_ex(const char* url)
{
    // Constructed the first time a thread passes here and destroyed when that thread ends, so a
    // thread that reads several URLs counts once.
    thread_local ReaderThread thread;
    const std::string source(url);
    {
        std::unique_lock<std::mutex> lock(record().mutex);
        // Recorded before the wait, so a test can see that a read has begun while it is still
        // held.
        record().metaReads.push_back(source);
        // Waiting releases the mutex, which lets the test lift the hold. After a timeout the read
        // simply goes on.
        record().metaLetGo.wait_for(lock, std::chrono::seconds(10), [] { return !record().metaHeld; });
    }
    if (source.empty() || source.find("unplayable") != std::string::npos)
        throw std::runtime_error("refused");
    return R"({"duration":3000})";
}

ZrPlayer::ZrPlayer() = default;
ZrPlayer::~ZrPlayer() = default;

void ZrPlayer::play_old(const std::string& url, CtrlFunc table, long long start, bool)
{
    note("play_old(" + url + "," + std::to_string(start) + ")");
    record().table = table;
    record().played = true;
}

void ZrPlayer::destroyLater(ZrPlayer* player)
{
    if (!player)
        return;
    note("destroyLater()");
    // Without this, a new player allocated at the same address would start out with the old one's
    // pause state.
    record().paused.erase(player);
    delete player;
}

void ZrPlayer::pause()
{
    note("pause()");
    record().paused[this] = true;
}

void ZrPlayer::resume()
{
    note("resume()");
    record().paused[this] = false;
}

bool ZrPlayer::isPaused() const
{
    // A player that was never paused or resumed has no entry and counts as not paused.
    const auto found = record().paused.find(this);
    return found != record().paused.end() && found->second;
}

void ZrPlayer::seek(int value, int maximum)
{
    note("seek" + args(value, maximum));
}

void ZrPlayer::seekIncrement(int step)
{
    note("seekIncrement" + arg(step));
}

void ZrPlayer::speed(int v)
{
    note("speed" + arg(v));
}

void ZrPlayer::setVolume(int value, int maximum)
{
    note("setVolume" + args(value, maximum));
}

void ZrPlayer::S_setVolume(int value)
{
    note("S_setVolume" + arg(value));
}

void ZrPlayer::muteSound(bool on, int unused)
{
    note("muteSound" + args(on, unused));
    record().muted = on;
}

void ZrPlayer::S_muteSound(bool on)
{
    note("S_muteSound" + arg(on));
    record().muted = on;
}

bool ZrPlayer::isMutedSound() const
{
    return record().muted;
}

} // namespace zr
