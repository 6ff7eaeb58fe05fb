#pragma once

#include <QList>
#include <QObject>

class PlayItemWidget;

// The download queue of the program: two slots, so that at most two lessons download at once,
// and the rows that wait for one, oldest first. Once a second the first waiting row is run as
// if its button were clicked; it stays first until it has a slot. GUI thread only.
class DownCtrl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownCtrl)

public:
    // Made on first use, never destroyed.
    static DownCtrl* instance();

    // Slot 0 or 1, taken now; -1 when both are taken.
    int acquire();
    void release(int slot);
    void enqueue(PlayItemWidget* row);
    void dequeue(PlayItemWidget* row);
    bool queued(const PlayItemWidget* row) const { return m_queue.contains(row); }
    const QList<PlayItemWidget*>& queue() const { return m_queue; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    DownCtrl();

    int m_slots[2] = {0, 0};
    QList<PlayItemWidget*> m_queue;
    int m_timerId = 0;
};
