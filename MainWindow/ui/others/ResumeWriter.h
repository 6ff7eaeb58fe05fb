#pragma once

#include <QString>

#include <functional>

// The resume position of the lesson that plays. Each write rewrites the settings file on the GUI
// thread, so while the lesson plays its position is written at most every few seconds; a pause,
// a stop, the end of the lesson and the program's exit write the last report at once, and the
// first report after a seek is written at once.
class ResumeWriter final
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    static constexpr qint64 kIntervalMs = 5000;

    // Replaces the clock of every writer (tests); an empty clock brings the steady one back.
    static void set_clock(Clock clock);

    void report(const QString& url, qint64 position, qint64 duration);
    void write_now();
    void write_next_report();

private:
    void write();

    QString m_url;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_pending = false;
    qint64 m_nextWriteAt = 0;
    bool m_writeNext = true;
};
