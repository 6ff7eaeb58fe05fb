#pragma once

#include <optional>
#include <string>

namespace zr::platform {

/// What one route of the test platform does in place of its normal answer.
struct RouteFault {
    enum class Kind { None, Status, Delay, NonJson, ErrorReply, ExpiredSignature, Rate };
    Kind kind = Kind::None;
    int status = 0;  ///< Status: the HTTP status sent
    int delayMs = 0; ///< Delay: waits this long, then answers normally
    std::string text; ///< ErrorReply: the errmsg sent
    int bytesPerSecond = 0; ///< Rate: files are sent at this pace, as over a slow line

    /// "status:503", "delay:3000", "nonjson", "error:TEXT", "expired" or "rate:65536"; nothing
    /// otherwise.
    static std::optional<RouteFault> parse(const std::string& spec);
};

} // namespace zr::platform
