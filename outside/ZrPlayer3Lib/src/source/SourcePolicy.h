#pragma once

#include <chrono>
#include <string>

struct AVDictionary;

namespace zr::detail {

/// What the engine may open for a program URL, so that a lesson address cannot make FFmpeg read
/// other protocols, devices or nested sources: local paths and file: URLs as
/// "file:" + absolute path with the file protocol only; http:// and https:// with TLS
/// verification, a read timeout and reconnects; every other scheme and the vendor containers
/// (.zr, .zr2 to .zr9, .qkv) are refused. ZR_ENGINE_CA_FILE names extra trusted certificates
/// (PEM) for https; the system's trust store is used as well, and verification is never off.
struct Source final {
    enum class Kind { Refused, Local, Network };

    Kind kind = Kind::Refused;
    std::string ffmpegUrl;   ///< what avformat_open_input gets
    std::string path;        ///< a local source's absolute path
    std::string shownUrl;    ///< for logs and error texts: no query, no user information
    std::string refusal;     ///< why it was refused

    static Source classify(const std::string& url);

    /// Options for avformat_open_input (protocol whitelist, TLS, timeouts). Caller frees.
    AVDictionary* openOptions() const;
};

/// Network read timeout in microseconds (ZR_ENGINE_NET_TIMEOUT_MS overrides the 8 s default).
long long networkTimeoutUs();

/// How long opening a source up to its first packets, or one read while it plays, may take
/// before the source counts as too slow (ZR_ENGINE_SOURCE_DEADLINE_MS overrides the 30 s).
std::chrono::milliseconds sourceDeadline();

} // namespace zr::detail
