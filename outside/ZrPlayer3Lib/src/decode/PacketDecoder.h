#pragma once

#include "reader/PacketQueue.h"

#include <chrono>
#include <functional>
#include <optional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace zr::detail {

/// One stream's packets from its queue into decoded frames, for the position of the last flush
/// item taken (its serial); packets of an older position are dropped. A packet the decoder
/// cannot take yet (EAGAIN) stays pending and is sent again after frames were taken out; it is
/// never dropped. Shared by the picture and the sound path.
class PacketDecoder final {
public:
    /// avcodec_send_packet, or a stand-in (tests, or one that sets the decoder up per packet).
    using SendPacket = std::function<int(AVCodecContext*, const AVPacket*)>;
    enum class Result {
        Frame,   ///< a decoded frame of serial()
        Flushed, ///< a seek's flush item was taken: serial() and target() tell the new position
        Pending, ///< nothing within the wait
        End,     ///< every frame of serial() was handed out
    };

    /// Takes ownership of ctx.
    PacketDecoder(AVCodecContext* ctx, PacketQueue* queue, SendPacket send = nullptr);
    ~PacketDecoder();
    PacketDecoder(const PacketDecoder&) = delete;
    PacketDecoder& operator=(const PacketDecoder&) = delete;

    /// The next frame into `frame`, waiting at most `wait` for packets.
    Result next(AVFrame* frame, std::chrono::milliseconds wait);
    int serial() const { return m_serial; }
    double target() const { return m_target; }

private:
    enum class Receive { Frame, NeedsInput, Ended };

    Receive receive(AVFrame* frame);
    /// Takes the next queue item into m_pending; false when none came (or a flush was taken).
    bool takeItem(std::chrono::milliseconds wait, bool* flushed);
    /// Sends m_pending; false when the decoder could not take it yet.
    bool sendPending();
    void dropPending();
    void flush(const PacketQueue::Item& item);

    AVCodecContext* m_ctx;
    PacketQueue* m_queue;
    SendPacket m_send;
    std::optional<PacketQueue::Item> m_pending; ///< a packet, or the end (drain), not sent yet
    int m_serial = 0;
    double m_target = 0;
    bool m_draining = false;
    bool m_ended = false;
};

} // namespace zr::detail
