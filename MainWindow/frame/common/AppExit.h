#pragma once

#include <functional>

namespace zr {

// Ends the process with exit(), which skips destructors: the handlers registered here (settings
// sync, stopping downloads) run first, in the order they were added.
class AppExit final
{
public:
    AppExit() = delete;

    static void addHandler(std::function<void()> handler);
    [[noreturn]] static void exit(int code);
};

} // namespace zr
