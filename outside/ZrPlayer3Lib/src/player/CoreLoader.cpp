/*
 * Loads the decoding library at the first request and keeps the outcome, table or error text, for
 * the life of the process.
 */
#include "player/Core.h"

#include <dlfcn.h>

namespace zr::detail {

namespace {

constexpr char kCoreFile[] = "libZrPlayer3Core.so";

struct Loaded {
    const Core* core = nullptr;
    std::string error;
};

/// The decoding half is taken from this library's own folder, never from a search path.
std::string corePath()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&loadedCore), &self) || !self.dli_fname)
        return kCoreFile;
    const std::string path = self.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? kCoreFile : path.substr(0, slash + 1) + kCoreFile;
}

Loaded load()
{
    const std::string path = corePath();
    // RTLD_NOW makes unresolved symbols fail here, with an error text, and not in the middle of a
    // play. The handle is not closed, since the table points into the library.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {nullptr, "the engine's decoders cannot be loaded: " + std::string(dlerror())};
    auto* entry = reinterpret_cast<decltype(&zr_engine_core)>(dlsym(library, "zr_engine_core"));
    if (!entry)
        return {nullptr, "the engine's decoders lack their entry: " + path};
    return {entry(), std::string()};
}

} // namespace

const Core* loadedCore(std::string* error)
{
    // Initialised once even when several threads call; a failed load is not tried again.
    static const Loaded loaded = load();
    if (error)
        *error = loaded.error;
    return loaded.core;
}

} // namespace zr::detail
