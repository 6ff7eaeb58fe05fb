// The decoders' hand-off: every packet reaches the decoder, also when it cannot take one yet;
// decoding towards a seek target leaves out the pictures that nothing refers to.
#include "EngineHarness.h"
#include "decode/PacketDecoder.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"
#include "video/FrameConverter.h"
#include "video/NalReferences.h"
#include "video/VideoDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

using namespace zr::test;
using zr::detail::PacketDecoder;
using zr::detail::PacketQueue;
using zr::detail::VideoDecoder;
using zr::fixtures::ClipSpec;
using zr::fixtures::Container;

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

/// 4 s at 25 fps, a keyframe every 50 frames, no sound.
std::string longGopClip(Container container, const char* name)
{
    ClipSpec spec;
    spec.container = container;
    spec.seconds = 4.0;
    spec.gop = 50;
    spec.audio = false;
    return clip(name, spec);
}

/// The fixture index of a decoded frame, from its centre pixel.
int indexOf(const AVFrame* frame)
{
    zr::detail::FrameConverter converter;
    if (!converter.convert(frame))
        return -1;
    const auto width = static_cast<std::size_t>(converter.width());
    const std::size_t centre = static_cast<std::size_t>(converter.height() / 2) * width + width / 2;
    return zr::fixtures::frameForBgra(converter.pixels() + 4 * centre);
}

struct FirstFrame {
    int index = -1;
    long long decoded = 0; ///< frames out of the decoder up to this one
};

/// Decodes the video of `file` from its start as after a seek to `target` seconds.
FirstFrame decodeTowards(const std::string& file, double target, int threads)
{
    zr::detail::Input input;
    PacketQueue queue;
    const int index = queueStream(file, true, &input, &queue);
    EXPECT_GE(index, 0);
    if (index < 0)
        return {};
    const AVFormatContext* fmt = input.context();
    const double startOffset =
        fmt->start_time != AV_NOPTS_VALUE ? static_cast<double>(fmt->start_time) / AV_TIME_BASE : 0;
    const AVStream* stream = fmt->streams[index];
    std::atomic<long long> decoded{0};
    VideoDecoder decoder(zr::detail::openDecoder(stream, threads), stream, &queue, &decoded, startOffset);
    decoder.setInitialTarget(target);
    AVFrame* frame = av_frame_alloc();
    FirstFrame first;
    for (int round = 0; round < 100000; ++round) {
        const VideoDecoder::Result result = decoder.next(frame, milliseconds(0));
        if (result == VideoDecoder::Result::Frame) {
            first = FirstFrame{indexOf(frame), decoded.load()};
            break;
        }
        if (result == VideoDecoder::Result::End)
            break;
    }
    av_frame_free(&frame);
    return first;
}

/// The packets of the video of `file`, in order.
std::vector<AVPacket*> videoPackets(const std::string& file, zr::detail::Input* input)
{
    PacketQueue queue;
    std::vector<AVPacket*> packets;
    if (queueStream(file, true, input, &queue) < 0)
        return packets;
    PacketQueue::Item item;
    while (queue.get(&item, milliseconds(0)) && item.packet)
        packets.push_back(item.packet);
    return packets;
}

/// How many frames the decoder hands out for `packets`, with `skip` as its skip_frame.
int framesDecoded(const AVCodecParameters* codec, const std::vector<AVPacket*>& packets, AVDiscard skip)
{
    const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    if (ctx && frame && avcodec_parameters_to_context(ctx, codec) >= 0 && avcodec_open2(ctx, decoder, nullptr) >= 0) {
        ctx->skip_frame = skip;
        for (AVPacket* packet : packets) {
            avcodec_send_packet(ctx, packet);
            while (avcodec_receive_frame(ctx, frame) >= 0)
                ++frames;
        }
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) >= 0)
            ++frames;
    }
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return frames;
}

/// Copies of the packets in Annex B form (start codes, as in MPEG-TS) and the parameters that go
/// with them.
std::vector<AVPacket*> toAnnexB(const AVCodecParameters* codec, const std::vector<AVPacket*>& packets,
                                AVCodecParameters* annexB)
{
    AVBSFContext* bsf = nullptr;
    std::vector<AVPacket*> out;
    if (av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &bsf) < 0
        || avcodec_parameters_copy(bsf->par_in, codec) < 0 || av_bsf_init(bsf) < 0) {
        av_bsf_free(&bsf);
        return out;
    }
    avcodec_parameters_copy(annexB, bsf->par_out);
    for (const AVPacket* packet : packets) {
        AVPacket* copy = av_packet_clone(packet);
        const bool sent = copy && av_bsf_send_packet(bsf, copy) >= 0;
        av_packet_free(&copy);
        if (!sent)
            break;
        AVPacket* converted = av_packet_alloc();
        while (av_bsf_receive_packet(bsf, converted) >= 0) {
            out.push_back(converted);
            converted = av_packet_alloc();
        }
        av_packet_free(&converted);
    }
    av_bsf_free(&bsf);
    return out;
}

void freeAll(std::vector<AVPacket*>* packets)
{
    for (AVPacket*& packet : *packets)
        av_packet_free(&packet);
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

// Of the frames before the target only those that others refer to are decoded (H.264: not even
// sent; MPEG-2: left out by the decoder), and the frame at the target is the first handed out,
// also with frame threads.
TEST(Decode, TowardsATargetOnlyReferencedFramesAreDecodedAndTheTargetComesFirst)
{
    const std::pair<Container, const char*> clips[] = {
        {Container::Mp4, "long-gop.mp4"}, {Container::Mkv, "long-gop.mkv"}, {Container::Ts, "long-gop.ts"}};
    for (const auto& [container, name] : clips) {
        const std::string file = longGopClip(container, name);
        for (int threads : {1, 4}) {
            for (int target : {0, 1, 2, 3, 29, 47, 48, 49, 50, 51, 76, 99}) {
                SCOPED_TRACE(file + ", " + std::to_string(threads) + " threads, frame " + std::to_string(target));
                const FirstFrame first = decodeTowards(file, target * 0.04 + 0.02, threads);
                EXPECT_EQ(first.index, target);
                if (target >= 20) {
                    EXPECT_LE(first.decoded, target) << "every frame before the target was decoded";
                }
            }
        }
    }
}

// Whether H.264 framed with lengths (MP4) or start codes (MPEG-TS): a packet is known to hold a
// picture that nothing refers to exactly for the frames the decoder itself would leave out.
TEST(Decode, AnUnreferencedH264PictureIsKnownFromItsPacket)
{
    zr::detail::Input input;
    std::vector<AVPacket*> packets = videoPackets(longGopClip(Container::Mp4, "long-gop.mp4"), &input);
    ASSERT_EQ(packets.size(), 100u);
    const AVCodecParameters* lengths = input.context()->streams[input.videoIndex()]->codecpar;
    const int skippable =
        framesDecoded(lengths, packets, AVDISCARD_DEFAULT) - framesDecoded(lengths, packets, AVDISCARD_NONREF);
    ASSERT_GT(skippable, 10);

    const zr::detail::NalReferences fromLengths(lengths);
    std::vector<bool> unreferenced;
    for (const AVPacket* packet : packets)
        unreferenced.push_back(fromLengths.unreferenced(*packet));
    EXPECT_EQ(std::count(unreferenced.begin(), unreferenced.end(), true), skippable);

    AVCodecParameters* startCodes = avcodec_parameters_alloc();
    std::vector<AVPacket*> annexB = toAnnexB(lengths, packets, startCodes);
    ASSERT_EQ(annexB.size(), unreferenced.size());
    const zr::detail::NalReferences fromStartCodes(startCodes);
    for (std::size_t i = 0; i < annexB.size(); ++i)
        EXPECT_EQ(fromStartCodes.unreferenced(*annexB[i]), unreferenced[i]) << "packet " << i;
    freeAll(&annexB);
    freeAll(&packets);
    avcodec_parameters_free(&startCodes);
}
