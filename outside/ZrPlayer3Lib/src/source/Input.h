#pragma once

#include "source/SourcePolicy.h"

#include <atomic>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;

namespace zr::detail {

/// An opened source: the demuxer context and the chosen video and audio streams.
class Input final {
public:
    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    /// Opens the source; reads are interrupted as soon as *abort is true. False with a text
    /// (no URL query in it) on failure.
    bool open(const Source& source, const std::atomic<bool>* abort, std::string* error);

    AVFormatContext* context() const { return m_fmt; }
    int videoIndex() const { return m_video; }
    int audioIndex() const { return m_audio; }
    double durationSeconds() const;
    /// How far the chosen video stream is turned for display, clockwise: 0, 90, 180 or 270
    /// (from its display matrix, as phones record portrait video).
    int videoRotation() const;
    bool seekable() const;

private:
    AVFormatContext* m_fmt = nullptr;
    int m_video = -1;
    int m_audio = -1;
};

/// A decoder for the stream, or null. threads 0: automatic.
AVCodecContext* openDecoder(const AVStream* stream, int threads);

/// FFmpeg's text for an error code.
std::string errorText(int code);

} // namespace zr::detail
