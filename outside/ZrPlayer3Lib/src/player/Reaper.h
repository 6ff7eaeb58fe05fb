#pragma once

#include <chrono>
#include <memory>

namespace zr::detail {

class Engine;

/// Ends released engines away from the GUI thread: one detached thread per engine joins its
/// threads (which stop by themselves once aborted), closes its sound output and frees it.
class Reaper final {
public:
    static void adopt(std::shared_ptr<Engine> engine);
    /// Engines released and not yet freed.
    static int pending();
    /// Waits until every released engine is freed; false after `limit`. For tests and tools.
    static bool waitIdle(std::chrono::milliseconds limit);
};

} // namespace zr::detail
