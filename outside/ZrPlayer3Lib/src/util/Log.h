#pragma once

#include <cstdio>
#include <string>

namespace zr::detail {

/// The engine's log: silent until ZrPlayer::logOpen. FFmpeg's own messages are routed here too
/// (warnings and errors only), with every URL's query and user part removed: a signed URL's
/// query and a URL's user part are credentials.
class Log final {
public:
    static void open(FILE* file);
    static void installFfmpegHook();
    static void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// Whether FFmpeg refused a server's certificate on this thread since the last call.
    static bool takeCertificateRefusal();
};

/// The text with every URL cut before its query or fragment and without user information.
std::string redactUrls(const std::string& text);

} // namespace zr::detail
