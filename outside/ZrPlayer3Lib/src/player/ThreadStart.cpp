/*
 * Starts the engine's threads through a replaceable function, so that a refusal can be staged as
 * well as met. The caller learns of a refusal from the false result and must then do without the
 * thread.
 */
#include "player/ThreadStart.h"

#include "util/Log.h"

#include <atomic>
#include <system_error>

namespace zr::detail {

namespace {

bool systemThread(EngineThread, std::thread* thread, std::function<void()> body)
{
    // std::thread reports a refusal by throwing, before *thread is assigned, so the caller's
    // object is left as it was.
    try {
        *thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error& e) {
        Log::write("the system refused a thread: %s", e.what());
        return false;
    }
}

// Never null: replaceThreadStarter puts systemThread in for a null starter.
std::atomic<ThreadStarter> g_starter{&systemThread};

const char* nameOf(EngineThread role)
{
    switch (role) {
    case EngineThread::Reader:
        return "reader";
    case EngineThread::Presenter:
        return "presenter";
    case EngineThread::Sound:
        return "sound";
    case EngineThread::Report:
        return "report";
    }
    return "?";
}

} // namespace

bool startEngineThread(EngineThread role, std::thread* thread, std::function<void()> body)
{
    if (g_starter.load()(role, thread, std::move(body)))
        return true;
    Log::write("cannot start the %s thread", nameOf(role));
    return false;
}

ThreadStarter replaceThreadStarter(ThreadStarter starter)
{
    return g_starter.exchange(starter ? starter : &systemThread);
}

} // namespace zr::detail
