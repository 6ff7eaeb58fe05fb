/*
 * Keeps one volume and one mute switch for the process in atomics, which apply reads as it scales
 * a block.
 */
#include "player/Volume.h"

#include <algorithm>
#include <cstring>

namespace zr::detail {

namespace {
std::atomic<int> g_volume{100};
std::atomic<bool> g_muted{false};
} // namespace

void Volume::set(int percent)
{
    g_volume.store(std::clamp(percent, 0, 100));
}

int Volume::get()
{
    return g_volume.load();
}

void Volume::setMuted(bool muted)
{
    g_muted.store(muted);
}

bool Volume::muted()
{
    return g_muted.load();
}

void Volume::apply(short* samples, int count)
{
    // Read once, so one block is scaled evenly. Muting leaves the stored volume as it was.
    const int volume = muted() ? 0 : get();
    if (volume >= 100)
        return;
    if (volume <= 0) {
        std::memset(samples, 0, static_cast<std::size_t>(count) * sizeof(short));
        return;
    }
    // The product is an int and the division cuts towards zero: at 50, -3001 becomes -1500.
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<short>(samples[i] * volume / 100);
}

} // namespace zr::detail
