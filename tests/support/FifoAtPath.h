#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO where the program expects a file of its own. Opening it for reading waits for a writer;
// a call stuck there is let go once the patience has run out, so that a failing test still ends.
class FifoAtPath
{
public:
    explicit FifoAtPath(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        ::unlink(m_path.constData());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~FifoAtPath() { ::unlink(m_path.constData()); }

    bool made() const { return m_made; }

    // The milliseconds that `call` took.
    qint64 time(const std::function<void()>& call, std::chrono::milliseconds patience = std::chrono::seconds(10))
    {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread rescuer([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (returned.wait_for(lock, patience, [&] { return done; }))
                return;
            while (!done) {
                release();
                returned.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
        QElapsedTimer timer;
        timer.start();
        call();
        const qint64 took = timer.elapsed();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        returned.notify_all();
        rescuer.join();
        return took;
    }

private:
    // A writer that comes and goes: a reader waiting in open() goes on and reads the end.
    void release() const
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_path;
    bool m_made = false;
};
