#include "player/Reaper.h"

#include "player/Engine.h"
#include "util/Log.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zr::detail {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;
};

/// Never destroyed: a reaper thread may still run while the process exits.
State& state()
{
    static State* s = new State;
    return *s;
}

void done()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.pending;
    }
    s.idle.notify_all();
}

} // namespace

void Reaper::adopt(std::shared_ptr<Engine> engine)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.pending;
    }
    try {
        std::thread([engine = std::move(engine)]() mutable {
            engine->finish();
            engine.reset();
            done();
        }).detach();
    } catch (const std::exception& e) {
        // No thread to spare: the engine is left to the process end rather than blocking here.
        Log::write("cannot start a reaper thread: %s", e.what());
        done();
    }
}

int Reaper::pending()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.pending;
}

bool Reaper::waitIdle(std::chrono::milliseconds limit)
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.idle.wait_for(lock, limit, [&s] { return s.pending == 0; });
}

} // namespace zr::detail
