#pragma once

#include "CtrlFunc.h"

#include <cstdio>
#include <memory>
#include <string>

namespace zr {

namespace detail {
class Playback;
}

/// One play. Created with new; released with destroyLater once played (or deleted directly
/// when never played). Every operation is called on the GUI thread.
class ZrPlayer final {
public:
    ZrPlayer();
    ~ZrPlayer();
    ZrPlayer(const ZrPlayer&) = delete;
    ZrPlayer& operator=(const ZrPlayer&) = delete;

    /// Starts playing and returns at once. `start`: microseconds, -1 (or 0) for the beginning.
    /// Calls table.create_render before it returns. A second call is ignored.
    void play_old(const std::string& url, CtrlFunc table, long long start, bool async);

    /// Releases the player (null: nothing): returns within a frame time; no callback of the
    /// table that reaches the program (progress, state, stats, render) runs after it returned,
    /// except an on_state(17) that was already waiting. destroy_render runs inside this call.
    static void destroyLater(ZrPlayer* player);

    void pause();
    void resume();
    bool isPaused() const;
    /// Position = value / maximum of the duration; nothing when maximum or duration is 0.
    void seek(int value, int maximum);
    /// step seconds forward (+10) or back (-10).
    void seekIncrement(int step);
    /// Rate 1 + v / 100, v from -20 to 100 (0.8x to 2.0x); pitch is kept.
    void speed(int v);
    /// Volume 0..maximum (maximum 100). Process-wide: it also sets the default of later players.
    void setVolume(int value, int maximum);
    static void S_setVolume(int value);
    /// Mute on or off; the second argument is not read. Process-wide like the volume.
    void muteSound(bool on, int unused);
    static void S_muteSound(bool on);
    bool isMutedSound() const;
    /// No effect (kept for the interface).
    void mouseMotionEvent();
    /// The engine's log goes to `file` (null: standard error). Before a call the engine is silent.
    static void logOpen(FILE* file);

private:
    std::shared_ptr<detail::Playback> m_engine;
};

} // namespace zr
