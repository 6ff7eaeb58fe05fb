#include "AppExit.h"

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
    handlers().push_back(std::move(handler));
}

void AppExit::exit(int code)
{
    for (const auto& handler : handlers())
        handler();
    std::exit(code);
}

} // namespace zr
