/*
 * Opens a source with FFmpeg, picks the streams to play and answers questions about them. open
 * turns down refused sources and local paths that are no regular files before FFmpeg sees them.
 * FFmpeg then polls interruptCallback while it blocks, which ends the wait on an abort or at the
 * deadline held in m_deadline. restartDeadline must run again before later reading that is to have
 * its full time.
 */
#include "source/Input.h"

#include "util/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::detail {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A result of 1 makes FFmpeg give up the blocking call. Only the deadline sets passed, so an abort
// is not marked as a source that was too slow.
int interruptCallback(void* opaque)
{
    auto* deadline = static_cast<Input::Deadline*>(opaque);
    if (deadline->abort && deadline->abort->load())
        return 1;
    if (SteadyClock::now().time_since_epoch().count() < deadline->at.load())
        return 0;
    deadline->passed.store(true);
    return 1;
}

/// Opening a FIFO or a device would block or never end; the check itself must not block.
bool isRegularFile(const std::string& path)
{
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return true; // FFmpeg says why it cannot be opened
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

/// Why the open failed, in words the user can act on.
std::string openFailure(const Source& source, int code, bool tooSlow)
{
    // Asked first, since the code of an interrupted open would not tell the user that time ran
    // out.
    if (tooSlow)
        return Input::tooSlowText() + ": " + source.shownUrl;
    if (Log::takeCertificateRefusal())
        return "the server's certificate is not trusted: " + source.shownUrl;
    return "cannot open " + source.shownUrl + ": " + errorText(code);
}

int pickStream(AVFormatContext* fmt, AVMediaType type)
{
    const int index = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    if (index < 0)
        return -1;
    const AVStream* st = fmt->streams[index];
    // FFmpeg lists cover art as a video stream. It is a single still picture, so a song with a
    // cover counts as having no video.
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return -1;
    if (!avcodec_find_decoder(st->codecpar->codec_id))
        return -1;
    return index;
}

} // namespace

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Input::~Input()
{
    if (m_fmt)
        avformat_close_input(&m_fmt);
}

// Each false result comes with a text in *error. After a failure past avformat_open_input the
// context stays in m_fmt for the destructor to close.
bool Input::open(const Source& source, const std::atomic<bool>* abort, std::string* error)
{
    Log::installFfmpegHook();
    if (source.kind == Source::Kind::Refused) {
        *error = "refused source " + source.shownUrl + ": " + source.refusal;
        return false;
    }
    if (source.kind == Source::Kind::Local && !isRegularFile(source.path)) {
        *error = "refused source " + source.shownUrl + ": not a regular file";
        return false;
    }
    // Allocated here rather than by avformat_open_input, because the callback must be in place
    // before the opening starts to block.
    m_fmt = avformat_alloc_context();
    if (!m_fmt) {
        *error = "out of memory";
        return false;
    }
    m_deadline.abort = abort;
    restartDeadline();
    m_fmt->interrupt_callback.callback = interruptCallback;
    // FFmpeg keeps this address, so the Input must not move while the context is open.
    m_fmt->interrupt_callback.opaque = &m_deadline;
    AVDictionary* options = source.openOptions();
    // The result is dropped on purpose: an older refusal must not be given as the reason if this
    // open fails.
    Log::takeCertificateRefusal();
    int rc = avformat_open_input(&m_fmt, source.ffmpegUrl.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, which is still ours
    // to free.
    av_dict_free(&options);
    if (rc < 0) {
        m_fmt = nullptr; // freed by avformat_open_input on failure
        *error = openFailure(source, rc, tooSlow());
        return false;
    }
    rc = avformat_find_stream_info(m_fmt, nullptr);
    if (rc < 0) {
        *error = tooSlow() ? tooSlowText() + ": " + source.shownUrl
                           : "cannot read streams of " + source.shownUrl + ": " + errorText(rc);
        return false;
    }
    m_video = pickStream(m_fmt, AVMEDIA_TYPE_VIDEO);
    m_audio = pickStream(m_fmt, AVMEDIA_TYPE_AUDIO);
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i) {
        // The demuxer can then skip these packets, so nobody has to read and free them.
        if (static_cast<int>(i) != m_video && static_cast<int>(i) != m_audio)
            m_fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    if (m_video < 0 && m_audio < 0) {
        *error = "no playable stream in " + source.shownUrl;
        return false;
    }
    return true;
}

void Input::restartDeadline()
{
    m_deadline.passed.store(false);
    // Stored as a clock tick count, the same unit that interruptCallback compares with.
    m_deadline.at.store((SteadyClock::now() + sourceDeadline()).time_since_epoch().count());
}

std::string Input::tooSlowText()
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(sourceDeadline()).count();
    // A limit below one second is shown as 1 s, not 0 s.
    return "the source is too slow: nothing usable came within " + std::to_string(std::max(1LL, seconds)) + " s";
}

double Input::durationSeconds() const
{
    if (!m_fmt)
        return 0;
    if (m_fmt->duration > 0)
        return static_cast<double>(m_fmt->duration) / AV_TIME_BASE;
    // Without a container duration the longer of the chosen streams counts: 900000 ticks of
    // 1/90000 s are 10 s. 0 means unknown.
    double longest = 0;
    for (int index : {m_video, m_audio}) {
        if (index < 0)
            continue;
        const AVStream* st = m_fmt->streams[index];
        if (st->duration > 0)
            longest = std::max(longest, static_cast<double>(st->duration) * av_q2d(st->time_base));
    }
    return longest;
}

int Input::videoRotation() const
{
    if (!m_fmt || m_video < 0)
        return 0;
    std::size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(m_fmt->streams[m_video], AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit values; shorter data must not be read as one.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    // FFmpeg's angle runs counterclockwise, the result clockwise in 0, 90, 180 or 270. An angle of
    // 90 gives -1 quarters, which the double modulo turns into 3, so 270.
    const long quarters = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

bool Input::seekable() const
{
    // A source of unknown duration counts as not seekable, even if its bytes can be reached
    // freely.
    return m_fmt && m_fmt->pb && (m_fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) && durationSeconds() > 0;
}

// Returns an opened decoder that the caller must free with avcodec_free_context, or null when any
// step fails.
AVCodecContext* openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
    // carry.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace zr::detail
