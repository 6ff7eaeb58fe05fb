#pragma once

#include "CtrlFunc.h"
#include "player/Playback.h"

#include <cstdio>
#include <memory>
#include <string>

namespace zr::detail {

/// The engine's decoding half: everything that needs FFmpeg, in a library of its own beside this
/// one. It is loaded on first use, so that a program linking the engine starts without loading
/// FFmpeg's libraries.
struct Core {
    /// A started play (create_render has run).
    std::shared_ptr<Playback> (*play)(const std::string& url, const CtrlFunc& table, long long startUs);
    /// ZrParser::read_meta_ex.
    std::string (*readMeta)(const char* url);
    /// ZrPlayer::logOpen.
    void (*logOpen)(FILE* file);
};

/// The decoding half, loaded once; null when it cannot be loaded, with the reason in `error`.
const Core* loadedCore(std::string* error = nullptr);

} // namespace zr::detail

/// Exported by the decoding half's library.
extern "C" const zr::detail::Core* zr_engine_core();
