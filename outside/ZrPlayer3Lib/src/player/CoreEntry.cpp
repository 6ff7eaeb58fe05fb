/*
 * Hands the loader a constant table of functions. play() installs the log hook before the engine
 * exists and starts it only once a shared pointer owns it, which release() relies on.
 */
#include "player/Core.h"
#include "player/Engine.h"
#include "player/MetaReader.h"
#include "util/Log.h"

namespace zr::detail {

namespace {

std::shared_ptr<Playback> play(const std::string& url, const CtrlFunc& table, long long startUs)
{
    Log::installFfmpegHook();
    auto engine = std::make_shared<Engine>(url, table, startUs);
    engine->start();
    return engine;
}

const Core kCore{play, readMeta, Log::open};

} // namespace

} // namespace zr::detail

extern "C" __attribute__((visibility("default"))) const zr::detail::Core* zr_engine_core()
{
    return &zr::detail::kCore;
}
