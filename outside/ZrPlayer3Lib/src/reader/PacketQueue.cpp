/*
 * Passes packets, flush items and end items between threads in the order queued, under one mutex.
 * A flush first frees what is waiting, and an abort makes get return false even while items
 * remain; those are freed by the destructor.
 */
#include "reader/PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace zr::detail {

PacketQueue::~PacketQueue()
{
    dropAll();
}

// Takes no lock itself: flush calls it with the mutex held, and the destructor relies on no other
// thread using the queue any more.
void PacketQueue::dropAll()
{
    for (Item& item : m_items)
        av_packet_free(&item.packet);
    m_items.clear();
    m_bytes = 0;
}

void PacketQueue::put(AVPacket* packet, int serial)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The packet belongs to the queue even after an abort, so it is freed here and the caller
        // must not touch it again.
        if (m_aborted) {
            av_packet_free(&packet);
            return;
        }
        m_bytes += packet->size;
        m_items.push_back(Item{Item::Type::Packet, packet, serial, 0});
    }
    m_cond.notify_one();
}

void PacketQueue::putEnd(int serial)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(Item{Item::Type::End, nullptr, serial, 0});
    }
    m_cond.notify_one();
}

void PacketQueue::flush(int serial, double target)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropAll();
        m_items.push_back(Item{Item::Type::Flush, nullptr, serial, target});
        ++m_flushes;
    }
    // Wakes those waiting in get and in waitForFlush alike, as both use this condition.
    m_cond.notify_all();
}

bool PacketQueue::get(Item* item, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cond.wait_for(lock, wait, [this] { return m_aborted || !m_items.empty(); }))
        return false;
    if (m_aborted)
        return false;
    *item = m_items.front();
    m_items.pop_front();
    // The packet now belongs to the caller, so only its size is taken off. Flush and end items
    // carry none.
    if (item->packet)
        m_bytes -= item->packet->size;
    return true;
}

void PacketQueue::waitForFlush(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Compares counts instead of looking for the item, which get may have removed before this
    // thread wakes. A flush made before this line does not count.
    const long long flushes = m_flushes;
    m_cond.wait_for(lock, limit, [&] { return m_aborted || m_flushes != flushes; });
}

void PacketQueue::abort()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
    }
    m_cond.notify_all();
}

int PacketQueue::packets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flush and end items are counted too.
    return static_cast<int>(m_items.size());
}

long long PacketQueue::bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

} // namespace zr::detail
