#pragma once

#include <chrono>
#include <mutex>

namespace zr::detail {

/// The master clock in media seconds. It stands still until something plays (the first frame
/// after a start or seek, or the first sound), then runs at the speed from its last anchor.
/// The audio output re-anchors it at every pull, so sound is master while it plays; without
/// sound it is a steady clock scaled by the speed.
class Clock final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    /// Stands still at `position` until started (a seek or the start).
    void reset(double position);
    /// Starts the clock at `position` when it stands still; otherwise nothing.
    void startAt(double position);
    /// The sound at `position` is heard now; it plays `tempo` media seconds a second.
    void sync(double position, double tempo);
    double get() const;
    bool running() const;
    void setPaused(bool paused);
    /// The rate of the clock while no sound drives it.
    void setSpeed(double speed);
    double speed() const;

private:
    double positionLocked(TimePoint now) const;

    mutable std::mutex m_mutex;
    double m_position = 0;
    TimePoint m_anchor{};
    double m_speed = 1.0;
    bool m_paused = false;
    bool m_running = false;
};

} // namespace zr::detail
