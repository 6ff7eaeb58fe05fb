#pragma once

#include <QApplication>

#include <memory>

class QLocalServer;
class QLockFile;

// One running instance per program location and user. The first instance holds a lock file
// and listens on a local socket that only the user can open; a later instance hands its
// message over and ends.
class SingleApplication final : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv);
    ~SingleApplication() override;

    // True when another instance of this program and user holds the lock.
    bool isRunning() const;
    // Delivers a message to the running instance; true once it confirmed within the time.
    bool sendMessage(const QString& message, int timeoutMs) const;

signals:
    void messageReceived(const QString& message);

private:
    void listen();
    void receive();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_running = false;
};
