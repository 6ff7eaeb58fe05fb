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

/// Decodes every packet of the video (or the sound) of `file`.
Decoded decodeAll(const std::string& file, bool video, PacketDecoder::SendPacket send)
{
    g_refuseNext.store(true);
    g_sends.store(0);
    zr::detail::Input input;
    PacketQueue queue;
    const int index = queueStream(file, video, &input, &queue);
    EXPECT_GE(index, 0);
    if (index < 0)
        return {};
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
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "video" : "sound");
        const Decoded all = decodeAll(media().mp4, video, &acceptEvery);
        ASSERT_TRUE(all.ended);
        ASSERT_GT(all.frames, 40);
        const Decoded refused = decodeAll(media().mp4, video, &refuseEachOnce);
        EXPECT_TRUE(refused.ended) << "the refused end is sent again too";
        EXPECT_EQ(refused.frames, all.frames);
        EXPECT_EQ(refused.samples, all.samples);
    }
    EXPECT_EQ(decodeAll(media().mp4, true, &acceptEvery).frames, 50) << "every frame of a 2 s clip";
}

TEST(Decode, ADamagedPacketIsSkippedAndDecodingGoesOn)
{
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "video" : "sound");
        const Decoded all = decodeAll(media().mp4, video, &acceptEvery);
        const Decoded damaged = decodeAll(media().mp4, video, &damageSeventh);
        EXPECT_TRUE(damaged.ended);
        EXPECT_LT(damaged.frames, all.frames);
        EXPECT_GE(damaged.frames, all.frames - 10) << "only what depends on the damaged packet is lost";
    }
}
