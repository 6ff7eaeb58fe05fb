#pragma once

#include <QEvent>
#include <QObject>
#include <QStringList>

#include <functional>

// Records the calls an Http object makes of it, and whether each came through the event loop
// (a queued call) rather than from inside the code that made it.
class Receiver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Receiver)

public:
    Receiver() = default;

    QStringList calls;
    bool everyCallQueued = true;
    void* reply = nullptr;
    std::function<void()> onFinished;

public slots:
    void progress(qint64 received, qint64 total)
    {
        note(QStringLiteral("progress %1/%2").arg(received).arg(total));
    }

    void finished(void* finishedReply)
    {
        reply = finishedReply;
        note(QStringLiteral("finished"));
        if (onFinished)
            onFinished();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return QObject::event(event);
        ++m_delivering;
        const bool handled = QObject::event(event);
        --m_delivering;
        return handled;
    }

private:
    void note(const QString& call)
    {
        calls.append(call);
        everyCallQueued = everyCallQueued && m_delivering > 0;
    }

    int m_delivering = 0;
};
