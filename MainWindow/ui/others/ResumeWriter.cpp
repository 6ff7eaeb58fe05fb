/*
 * Holds the latest reported position in memory and passes it to save_play_time when the interval
 * has run out or m_writeNext forces it; write_now flushes a report that is still pending.
 */
#include "ResumeWriter.h"

#include "PlayTime.h"

#include <chrono>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ResumeWriter::Clock& currentClock()
{
    static ResumeWriter::Clock current = steadyMs;
    return current;
}

} // namespace

void ResumeWriter::set_clock(Clock replacement)
{
    currentClock() = replacement ? std::move(replacement) : Clock(steadyMs);
}

void ResumeWriter::report(const QString& url, qint64 position, qint64 duration)
{
    m_url = url;
    m_position = position;
    m_duration = duration;
    m_pending = true;
    // After a write at 20000 ms, reports are held until 25000; a new writer's first report passes
    // because m_writeNext starts true.
    if (m_writeNext || currentClock()() >= m_nextWriteAt)
        write();
}

void ResumeWriter::write_now()
{
    if (m_pending)
        write();
}

void ResumeWriter::write_next_report()
{
    m_writeNext = true;
}

void ResumeWriter::write()
{
    save_play_time(m_url, int(m_position), int(m_duration));
    m_pending = false;
    m_writeNext = false;
    m_nextWriteAt = currentClock()() + kIntervalMs;
}
