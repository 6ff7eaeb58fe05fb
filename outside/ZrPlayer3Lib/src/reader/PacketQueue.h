#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct AVPacket;

namespace zr::detail {

/// Packets from the reader to one decoder. A seek clears the queue and puts a flush item with
/// the new serial and target first, so that a decoder never sees packets of an older position.
class PacketQueue final {
public:
    struct Item {
        enum class Type { Packet, Flush, End };
        Type type = Type::Packet;
        AVPacket* packet = nullptr; ///< owned by the receiver of the item
        int serial = 0;
        double target = 0;          ///< Flush: drop what lies before this position (seconds)
    };

    PacketQueue() = default;
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    /// Takes ownership of packet.
    void put(AVPacket* packet, int serial);
    void putEnd(int serial);
    /// Drops every queued item and queues a flush item.
    void flush(int serial, double target);
    /// Waits up to `wait` for an item. False when none came (or the queue was aborted).
    bool get(Item* item, std::chrono::milliseconds wait);
    /// Waits up to `limit` for a flush item to be queued (or the queue to be aborted).
    void waitForFlush(std::chrono::milliseconds limit);
    void abort();

    int packets() const;
    long long bytes() const;

private:
    void dropAll();

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Item> m_items;
    long long m_bytes = 0;
    long long m_flushes = 0;
    bool m_aborted = false;
};

} // namespace zr::detail
