// The decoders' hand-off: every packet reaches the decoder, also when it cannot take one yet.
#include "EngineHarness.h"
#include "decode/PacketDecoder.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace zr::test;
using zr::detail::PacketDecoder;
using zr::detail::PacketQueue;

namespace {

std::atomic<bool> g_refuseNext{true};
std::atomic<int> g_sends{0};

int acceptEvery(AVCodecContext* ctx, const AVPacket* packet)
{
    return avcodec_send_packet(ctx, packet);
}

/// A decoder whose input is full at every first try: each packet (and the end) is refused once.
int refuseEachOnce(AVCodecContext* ctx, const AVPacket* packet)
{
    if (g_refuseNext.exchange(!g_refuseNext.load()))
        return AVERROR(EAGAIN);
    return avcodec_send_packet(ctx, packet);
}

/// The seventh packet is damaged: refused as invalid data without reaching the decoder.
int damageSeventh(AVCodecContext* ctx, const AVPacket* packet)
{
    if (packet && g_sends.fetch_add(1) == 6)
        return AVERROR_INVALIDDATA;
    return avcodec_send_packet(ctx, packet);
}

struct Decoded {
    int frames = 0;
    long long samples = 0;
    bool ended = false;
};

/// Queues every packet of the stream of `type` in `file`, then decodes them all.
Decoded decodeAll(const std::string& file, AVMediaType type, PacketDecoder::SendPacket send)
{
    g_refuseNext.store(true);
    g_sends.store(0);
    zr::detail::Input input;
    std::atomic<bool> never{false};
    std::string error;
    EXPECT_TRUE(input.open(zr::detail::Source::classify(file), &never, &error)) << error;
    const int index = type == AVMEDIA_TYPE_VIDEO ? input.videoIndex() : input.audioIndex();
    EXPECT_GE(index, 0);
    if (index < 0)
        return {};
    PacketQueue queue;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input.context(), packet) >= 0) {
        if (packet->stream_index == index) {
            AVPacket* queued = av_packet_alloc();
            av_packet_move_ref(queued, packet);
            queue.put(queued, 0);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    queue.putEnd(0);

    PacketDecoder decoder(zr::detail::openDecoder(input.context()->streams[index], 1), &queue, send);
    AVFrame* frame = av_frame_alloc();
    Decoded out;
    for (int round = 0; round < 100000 && !out.ended; ++round) {
        switch (decoder.next(frame, milliseconds(0))) {
        case PacketDecoder::Result::Frame:
            ++out.frames;
            out.samples += frame->nb_samples;
            av_frame_unref(frame);
            break;
        case PacketDecoder::Result::End:
            out.ended = true;
            break;
        default:
            break;
        }
    }
    av_frame_free(&frame);
    return out;
}

} // namespace

TEST(Decode, ARefusedPacketIsSentAgainNeverDropped)
{
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        SCOPED_TRACE(av_get_media_type_string(type));
        const Decoded all = decodeAll(media().mp4, type, &acceptEvery);
        ASSERT_TRUE(all.ended);
        ASSERT_GT(all.frames, 40);
        const Decoded refused = decodeAll(media().mp4, type, &refuseEachOnce);
        EXPECT_TRUE(refused.ended) << "the refused end is sent again too";
        EXPECT_EQ(refused.frames, all.frames);
        EXPECT_EQ(refused.samples, all.samples);
    }
    EXPECT_EQ(decodeAll(media().mp4, AVMEDIA_TYPE_VIDEO, &acceptEvery).frames, 50) << "every frame of a 2 s clip";
}

TEST(Decode, ADamagedPacketIsSkippedAndDecodingGoesOn)
{
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        SCOPED_TRACE(av_get_media_type_string(type));
        const Decoded all = decodeAll(media().mp4, type, &acceptEvery);
        const Decoded damaged = decodeAll(media().mp4, type, &damageSeventh);
        EXPECT_TRUE(damaged.ended);
        EXPECT_LT(damaged.frames, all.frames);
        EXPECT_GE(damaged.frames, all.frames - 10) << "only what depends on the damaged packet is lost";
    }
}
