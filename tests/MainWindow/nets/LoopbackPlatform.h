#pragma once

#include <QString>

class QProcess;

// The test platform server on 127.0.0.1 with a catalogue, and an edition document beside the
// test program that names a platform, for the module manager to read when it is built.
class LoopbackPlatform
{
public:
    // Starts the server; address() is empty when it did not come up.
    LoopbackPlatform(const QString& server, const QString& catalogue);
    ~LoopbackPlatform();
    LoopbackPlatform(const LoopbackPlatform&) = delete;
    LoopbackPlatform& operator=(const LoopbackPlatform&) = delete;

    QString address() const { return m_address; }

    // The built-in edition with `address` as its service address, beside the test program.
    static void writeEdition(const QString& address);
    static void removeEdition();

private:
    QProcess* m_server;
    QString m_address;
};
