#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest time the GUI thread went without running its event loop, seen by a timer that
// ticks on it every `intervalMs`.
class EventLoopWatchdog
{
public:
    explicit EventLoopWatchdog(int intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longestMs = std::max(m_longestMs, m_sinceTick.restart()); });
        restart();
    }

    void restart()
    {
        m_longestMs = 0;
        m_sinceTick.start();
        m_timer.start();
    }

    // Counts the wait since the last tick too, so a stall still under way is not missed.
    qint64 longest_gap_ms() const { return std::max(m_longestMs, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};
