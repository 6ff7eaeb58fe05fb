/*
 * Drives libavcodec's send and receive calls from a packet queue. next() first asks the codec for
 * a frame and only then feeds it, holding at most one item in m_pending until the codec accepts
 * it. A flush item starts a new serial, and items of any other serial are dropped. An end item
 * drains the codec, after which End is reported until the next flush.
 */
#include "decode/PacketDecoder.h"

#include "source/Input.h"
#include "util/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zr::detail {

// A `send` given here must follow avcodec_send_packet's results: sendPending() reads EAGAIN as
// "keep the packet and offer it again".
PacketDecoder::PacketDecoder(AVCodecContext* ctx, PacketQueue* queue, SendPacket send)
    : m_ctx(ctx), m_queue(queue), m_send(send ? send : &avcodec_send_packet)
{
}

PacketDecoder::~PacketDecoder()
{
    dropPending();
    avcodec_free_context(&m_ctx);
}

PacketDecoder::Result PacketDecoder::next(AVFrame* frame, std::chrono::milliseconds wait)
{
    bool refused = false;
    while (true) {
        // Once ended, the codec is left alone and the queue is watched only for a flush.
        if (!m_ended) {
            const Receive got = receive(frame);
            if (got == Receive::Frame)
                return Result::Frame;
            if (got == Receive::Ended) {
                m_ended = true;
                dropPending();
                return Result::End;
            }
            if (refused) {
                // Neither takes the packet nor gives a frame (a decoder working on threads of
                // its own): give it time, unless a seek makes the packet stale meanwhile.
                m_queue->waitForFlush(wait);
                return Result::Pending;
            }
        }
        if (!m_pending) {
            bool flushed = false;
            // A dropped stale item returns true with nothing pending, so the loop goes round for
            // another.
            if (!takeItem(wait, &flushed))
                return flushed ? Result::Flushed : m_ended ? Result::End : Result::Pending;
        }
        if (m_pending)
            refused = !sendPending();
    }
}

PacketDecoder::Receive PacketDecoder::receive(AVFrame* frame)
{
    const int rc = avcodec_receive_frame(m_ctx, frame);
    if (rc >= 0)
        return Receive::Frame;
    // While draining, even EAGAIN counts as the end, since no further input will come to resolve
    // it.
    if (m_draining || rc == AVERROR_EOF)
        return Receive::Ended; // after the drain nothing else can come
    // Other errors cost just the damaged frame: the caller goes on feeding.
    if (rc != AVERROR(EAGAIN))
        Log::write("a frame could not be decoded: %s", errorText(rc).c_str());
    return Receive::NeedsInput;
}

// False makes next() return: nothing arrived in time, or a flush was carried out.
bool PacketDecoder::takeItem(std::chrono::milliseconds wait, bool* flushed)
{
    PacketQueue::Item item;
    if (!m_queue->get(&item, wait))
        return false;
    if (item.type == PacketQueue::Item::Type::Flush) {
        flush(item);
        *flushed = true;
        return false;
    }
    if (item.serial != m_serial || m_draining || m_ended) {
        av_packet_free(&item.packet); // of a position left by a seek, or after the end
        return true;
    }
    m_pending = item;
    return true;
}

// False only when the codec is full; the item then stays pending. Any other error gives the packet
// up.
bool PacketDecoder::sendPending()
{
    const bool end = m_pending->type == PacketQueue::Item::Type::End;
    const int rc = m_send(m_ctx, end ? nullptr : m_pending->packet);
    if (rc == AVERROR(EAGAIN))
        return false;
    if (end)
        m_draining = true; // whatever the answer: no packet follows the end
    else if (rc < 0)
        Log::write("a damaged packet was skipped: %s", errorText(rc).c_str());
    dropPending();
    return true;
}

void PacketDecoder::dropPending()
{
    if (m_pending)
        av_packet_free(&m_pending->packet);
    m_pending.reset();
}

// Flushing the codec also lifts its drained state, so it accepts packets again after an end.
// Serial and target are set before next() returns Flushed, as the caller reads them then.
void PacketDecoder::flush(const PacketQueue::Item& item)
{
    dropPending();
    avcodec_flush_buffers(m_ctx);
    m_serial = item.serial;
    m_target = item.target;
    m_draining = false;
    m_ended = false;
}

} // namespace zr::detail
