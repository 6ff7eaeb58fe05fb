#pragma once

#include <functional>
#include <thread>

namespace zr::detail {

enum class EngineThread { Reader, Presenter, Sound, Report };

/// Starts `body` on a new thread into *thread; false when the system refuses one.
using ThreadStarter = bool (*)(EngineThread role, std::thread* thread, std::function<void()> body);

/// Starts an engine thread with the current starter; a refusal is logged.
bool startEngineThread(EngineThread role, std::thread* thread, std::function<void()> body);
/// Puts another starter in place (null: the system's threads) and returns the one before. Tests
/// use it to see how a play copes when the system refuses a thread.
ThreadStarter replaceThreadStarter(ThreadStarter starter);

} // namespace zr::detail
