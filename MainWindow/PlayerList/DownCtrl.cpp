#include "DownCtrl.h"

#include "PlayItemWidget.h"

#include <QTimerEvent>

DownCtrl* DownCtrl::instance()
{
    static DownCtrl* const queue = new DownCtrl;
    return queue;
}

DownCtrl::DownCtrl()
    : m_timerId(startTimer(1000))
{
}

int DownCtrl::acquire()
{
    for (int slot = 0; slot < 2; ++slot) {
        if (m_slots[slot] == 0) {
            m_slots[slot] = 1;
            return slot;
        }
    }
    return -1;
}

void DownCtrl::release(int slot)
{
    if (slot == 0 || slot == 1)
        m_slots[slot] = 0;
}

void DownCtrl::enqueue(PlayItemWidget* row)
{
    if (!m_queue.contains(row))
        m_queue.append(row);
}

void DownCtrl::dequeue(PlayItemWidget* row)
{
    m_queue.removeAll(row);
}

void DownCtrl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && !m_queue.isEmpty())
        m_queue.first()->on_toolButton_download_clicked();
}
