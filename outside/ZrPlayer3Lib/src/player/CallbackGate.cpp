/*
 * Counts the calls under way into the program, so that closing can refuse new ones and wait for
 * those inside; a long pass is checked against the closed flag but not counted.
 */
#include "player/CallbackGate.h"

namespace zr::detail {

CallbackGate::Pass CallbackGate::enter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return Pass(nullptr, false);
    // Counted under the same lock as the closed check, so close() cannot slip in between and miss
    // this call.
    ++m_inFlight;
    return Pass(this, true);
}

CallbackGate::Pass CallbackGate::enterLong()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed ? Pass(nullptr, false) : Pass(this, false);
}

void CallbackGate::leave()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_inFlight;
    }
    m_cond.notify_all();
}

bool CallbackGate::close(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    return m_cond.wait_for(lock, limit, [this] { return m_inFlight == 0; });
}

bool CallbackGate::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_closed;
}

} // namespace zr::detail
