/*
 * Builds a JSON description of a source out of the streams that prove they can decode. readMeta
 * opens the source through Input, which picks at most one video and one sound stream, and
 * findDecodingStreams then feeds packets to their decoders until each has given a frame or the
 * probe ends. A stream without a frame is left out of the text; with none left, readMeta throws.
 * The place of a stream in the index list is also its place among the decoders and flags, so the
 * three must stay in step.
 */
#include "player/MetaReader.h"

#include "source/Input.h"
#include "source/SourcePolicy.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zr {

namespace {

constexpr int kProbePackets = 400;

// Null gives an empty JSON string. Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it
// is.
std::string jsonText(const char* text)
{
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        // Where char is signed, a byte of 0x80 or more would be negative and pass for a control
        // character below.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct CodecDeleter {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

/// Which of the chosen streams give at least one decoded frame within the first packets.
void findDecodingStreams(AVFormatContext* fmt, const std::vector<int>& streams, std::vector<bool>* decodes)
{
    std::vector<CodecPtr> decoders(streams.size());
    // One thread each, as frame threading would delay the first frame by several packets. A
    // decoder that cannot be opened stays null, and its stream's flag stays false.
    for (std::size_t i = 0; i < streams.size(); ++i)
        decoders[i].reset(detail::openDecoder(fmt->streams[streams[i]], 1));
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Counts only opened decoders, so a stream without one does not keep the loop reading to its
    // limit.
    auto remaining = [&] {
        for (std::size_t i = 0; i < streams.size(); ++i)
            if (decoders[i] && !(*decodes)[i])
                return true;
        return false;
    };
    auto drain = [&](std::size_t i) {
        while (avcodec_receive_frame(decoders[i].get(), frame) >= 0) {
            (*decodes)[i] = true;
            av_frame_unref(frame);
        }
    };
    bool atEnd = false;
    // The limit counts all packets read, whichever stream they belong to.
    for (int n = 0; packet && frame && remaining() && n < kProbePackets; ++n) {
        if (av_read_frame(fmt, packet) < 0) {
            atEnd = true;
            break;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (packet->stream_index == streams[i] && decoders[i] && !(*decodes)[i]) {
                avcodec_send_packet(decoders[i].get(), packet);
                drain(i);
            }
        }
        av_packet_unref(packet);
    }
    // A decoder may hold frames back for reordering. The null packet makes it give them out, so a
    // clip of a few packets still counts as decoding.
    if (frame && (atEnd || remaining())) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (decoders[i] && !(*decodes)[i]) {
                avcodec_send_packet(decoders[i].get(), nullptr);
                drain(i);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace

std::string detail::readMeta(const char* url)
{
    if (!url)
        throw std::invalid_argument("no source given");
    const detail::Source source = detail::Source::classify(url);
    detail::Input input;
    // Nothing sets this flag, so only the deadline interrupts the reading. It is started in open
    // and not restarted here, so it covers the probe too.
    std::atomic<bool> never{false};
    std::string error;
    if (!input.open(source, &never, &error))
        throw std::runtime_error(error);
    AVFormatContext* fmt = input.context();
    std::vector<int> streams;
    for (int index : {input.videoIndex(), input.audioIndex()})
        if (index >= 0)
            streams.push_back(index);
    std::vector<bool> decodes(streams.size(), false);
    findDecodingStreams(fmt, streams, &decodes);

    std::string video;
    std::string audio;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (!decodes[i])
            continue;
        const AVStream* st = fmt->streams[streams[i]];
        const AVCodecParameters* par = st->codecpar;
        char entry[512];
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            // The average rate is preferred; the other one steps in when the container gives no
            // average. With neither, fps is 0.
            const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
            const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
            // A quarter turn swaps the sides: 1920x1080 stored with a rotation of 90 or 270 is
            // reported as 1080x1920.
            const bool sideways = input.videoRotation() % 180 != 0;
            std::snprintf(entry, sizeof entry, "{\"index\":%d,\"codec\":%s,\"width\":%d,\"height\":%d,\"fps\":%.3f}",
                          streams[i], jsonText(avcodec_get_name(par->codec_id)).c_str(),
                          sideways ? par->height : par->width, sideways ? par->width : par->height, fps);
            video += (video.empty() ? "" : ",") + std::string(entry);
        } else {
            std::snprintf(entry, sizeof entry, "{\"index\":%d,\"codec\":%s,\"sample_rate\":%d,\"channels\":%d}",
                          streams[i], jsonText(avcodec_get_name(par->codec_id)).c_str(), par->sample_rate,
                          par->ch_layout.nb_channels);
            audio += (audio.empty() ? "" : ",") + std::string(entry);
        }
    }
    if (video.empty() && audio.empty())
        throw std::runtime_error("no stream of " + source.shownUrl + " decodes");
    // Whole milliseconds, rounded: 12.3456 s gives 12346, an unknown duration 0.
    const long long durationMs = std::llround(input.durationSeconds() * 1000);
    return "{\"format\":" + jsonText(fmt->iformat ? fmt->iformat->name : "") + ",\"duration\":"
        + std::to_string(durationMs) + ",\"seekable\":" + (input.seekable() ? "true" : "false") + ",\"video\":["
        + video + "],\"audio\":[" + audio + "]}";
}

} // namespace zr
