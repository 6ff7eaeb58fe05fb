#include "AppExit.h"

#include <QCoreApplication>

#include <cstdlib>
#include <vector>

namespace zr {

namespace {

std::vector<std::function<void()>>& handlers()
{
    static std::vector<std::function<void()>> registered;
    return registered;
}

} // namespace

void AppExit::addHandler(std::function<void()> handler)
{
    static bool watchingEventLoop = false;
    if (!watchingEventLoop && QCoreApplication::instance())
        watchingEventLoop = bool(QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                                  &AppExit::runHandlers));
    handlers().push_back(std::move(handler));
}

void AppExit::exit(int code)
{
    runHandlers();
    std::exit(code);
}

// A second way out after the first (exit() called once the event loop has ended) finds the work
// done.
void AppExit::runHandlers()
{
    static bool ran = false;
    if (ran)
        return;
    ran = true;
    for (const auto& handler : handlers())
        handler();
}

} // namespace zr
