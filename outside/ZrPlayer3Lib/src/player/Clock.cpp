/*
 * Computes media time on demand as a position plus the steady time since its anchor, times the
 * speed. One mutex guards all of it; pausing and changing the speed first fold the elapsed time
 * into the position, so neither makes the clock jump.
 */
#include "player/Clock.h"

namespace zr::detail {

double Clock::positionLocked(TimePoint now) const
{
    if (!m_running || m_paused)
        return m_position;
    // Position 10, an anchor 2 s old and speed 1.5 give 10 + 2 * 1.5 = 13.
    return m_position + std::chrono::duration<double>(now - m_anchor).count() * m_speed;
}

void Clock::reset(double position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    m_running = false;
}

void Clock::startAt(double position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    m_position = position;
    m_anchor = std::chrono::steady_clock::now();
    m_running = true;
}

void Clock::sync(double position, double tempo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A sound pull during a pause must neither move nor start the standing clock.
    if (m_paused)
        return;
    m_position = position;
    m_anchor = std::chrono::steady_clock::now();
    m_speed = tempo;
    m_running = true;
}

double Clock::get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return positionLocked(std::chrono::steady_clock::now());
}

bool Clock::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void Clock::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TimePoint now = std::chrono::steady_clock::now();
    // Computed with the old pause state, so time spent paused is not counted on resuming.
    m_position = positionLocked(now);
    m_anchor = now;
    m_paused = paused;
}

void Clock::setSpeed(double speed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TimePoint now = std::chrono::steady_clock::now();
    m_position = positionLocked(now);
    m_anchor = now;
    m_speed = speed;
}

double Clock::speed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

} // namespace zr::detail
