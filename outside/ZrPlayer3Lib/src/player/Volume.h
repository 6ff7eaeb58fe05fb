#pragma once

#include <atomic>

namespace zr::detail {

/// The process-wide volume (0..100) and mute switch, read by every player's sound at each pull.
class Volume final {
public:
    static void set(int percent);
    static int get();
    static void setMuted(bool muted);
    static bool muted();
    /// Scales interleaved 16-bit samples in place by the volume, or zeroes them when muted.
    static void apply(short* samples, int count);
};

} // namespace zr::detail
