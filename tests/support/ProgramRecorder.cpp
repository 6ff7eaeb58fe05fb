/*
 * Writes a shell script that stores its arguments, one per line, in a file beside it, then waits
 * for that file to read them back.
 */
#include "ProgramRecorder.h"

#include <QDir>
#include <QFile>
#include <QTest>

ProgramRecorder::ProgramRecorder(const QString& folder)
    : m_script(folder + "/recorder.sh")
    , m_record(folder + "/arguments")
{
    QDir().mkpath(folder);
    QFile::remove(m_record);
    QFile file(m_script);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The record is written under another name and then renamed, so a waiting arguments() never
    // sees half of it.
    file.write("#!/bin/sh\nd=$(dirname \"$0\")\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/arguments.tmp\"\n"
               "mv \"$d/arguments.tmp\" \"$d/arguments\"\n");
    file.close();
    QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList ProgramRecorder::arguments(int timeoutMs) const
{
    QFile record(m_record);
    if (!QTest::qWaitFor([&] { return record.exists(); }, timeoutMs))
        return {};
    record.open(QIODevice::ReadOnly);
    // Empty arguments are lost here, and one containing a newline comes back as two.
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}
