/*
 * Stretches 16-bit sound through a small libavfilter graph: buffer source, atempo, aformat, buffer
 * sink. open() builds the graph, process() feeds one block and lets drain() collect whatever is
 * ready, which may be nothing or several frames. Feeding the end brings out the remainder, after
 * which the graph must be reopened before it takes sound again. A single frame object serves for
 * both input and output.
 */
#include "audio/TempoFilter.h"

#include "util/Log.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace zr::detail {

TempoFilter::~TempoFilter()
{
    close();
}

// May be called at any time, also twice: both free functions accept null and reset the pointer,
// which is what isOpen() tests. Source and sink belong to the graph and go with it.
void TempoFilter::close()
{
    avfilter_graph_free(&m_graph);
    m_source = nullptr;
    m_sink = nullptr;
    av_frame_free(&m_frame);
}

// Any failure ends in close(), so a false result leaves isOpen() false.
bool TempoFilter::open(double tempo, int channels, int rate)
{
    close();
    m_tempo = tempo;
    m_channels = channels;
    m_rate = rate;
    m_pts = 0;
    m_graph = avfilter_graph_alloc();
    m_frame = av_frame_alloc();
    if (!m_graph || !m_frame) {
        close();
        return false;
    }
    // Describes mono or stereo only, so `channels` must be 1 or 2, in agreement with the layout
    // process() gives its frames.
    const char* layout = channels == 1 ? "mono" : "stereo";
    char args[256];
    std::snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=s16:channel_layout=%s:time_base=1/%d", rate,
                  layout, rate);
    int rc = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in", args, nullptr, m_graph);
    if (rc >= 0)
        rc = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                          m_graph);
    // The names are seen from outside the chain: the source's open output feeds the chain's input,
    // and the chain's output feeds the sink.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (rc >= 0 && outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        char chain[256];
        // The closing aformat guarantees interleaved 16-bit samples at the same rate, which
        // drain() relies on when it reads data[0].
        std::snprintf(chain, sizeof chain, "atempo=%.3f,aformat=sample_fmts=s16:sample_rates=%d:channel_layouts=%s",
                      tempo, rate, layout);
        rc = avfilter_graph_parse_ptr(m_graph, chain, &inputs, &outputs, nullptr);
        if (rc >= 0)
            rc = avfilter_graph_config(m_graph, nullptr);
    } else if (rc >= 0) {
        rc = AVERROR(ENOMEM);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0) {
        Log::write("tempo filter %.2f cannot be built", tempo);
        close();
        return false;
    }
    return true;
}

// Only appends to `out`; clearing it is the caller's part. False means the filter is not open or
// did not take the input.
bool TempoFilter::process(const int16_t* samples, int frames, std::vector<int16_t>* out)
{
    if (!m_graph)
        return false;
    int rc = 0;
    if (samples && frames > 0) {
        av_frame_unref(m_frame);
        m_frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&m_frame->ch_layout, m_channels);
        m_frame->sample_rate = m_rate;
        m_frame->nb_samples = frames;
        // The time base is 1/rate, so timestamps simply count frames: blocks of 1024 get 0, 1024,
        // 2048.
        m_frame->pts = m_pts;
        m_pts += frames;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        std::memcpy(m_frame->data[0], samples, static_cast<std::size_t>(frames) * m_channels * sizeof(int16_t));
        // The source takes over the frame's buffer and leaves the frame blank, so drain() can
        // reuse it at once.
        rc = av_buffersrc_add_frame(m_source, m_frame);
    } else {
        rc = av_buffersrc_add_frame(m_source, nullptr);
    }
    if (rc < 0)
        return false;
    drain(out);
    return true;
}

void TempoFilter::drain(std::vector<int16_t>* out)
{
    while (true) {
        av_frame_unref(m_frame);
        // A negative result is either "needs more input" or the end of the stream; both mean
        // nothing more now.
        if (av_buffersink_get_frame(m_sink, m_frame) < 0)
            break;
        const auto* data = reinterpret_cast<const int16_t*>(m_frame->data[0]);
        out->insert(out->end(), data, data + static_cast<std::size_t>(m_frame->nb_samples) * m_channels);
    }
    av_frame_unref(m_frame);
}

} // namespace zr::detail
