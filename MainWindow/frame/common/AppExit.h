#pragma once

#include <functional>

namespace zr {

// What must happen before the process ends (settings sync, stopping downloads), whichever way it
// ends: through exit(), which skips destructors, or through the end of the event loop, when the
// window manager closed the last window or something asked the application to quit. The handlers
// run once, in the order they were added.
class AppExit final
{
public:
    AppExit() = delete;

    static void addHandler(std::function<void()> handler);
    [[noreturn]] static void exit(int code);

private:
    static void runHandlers();
};

} // namespace zr
