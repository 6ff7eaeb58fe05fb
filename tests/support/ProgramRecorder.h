#pragma once

#include <QString>
#include <QStringList>

// A stand-in program that records the arguments it was started with.
class ProgramRecorder
{
public:
    explicit ProgramRecorder(const QString& folder);

    QString path() const { return m_script; }
    // Waits (bounded) for the recorded arguments; empty when the program never ran.
    QStringList arguments(int timeoutMs = 5000) const;

private:
    QString m_script;
    QString m_record;
};
