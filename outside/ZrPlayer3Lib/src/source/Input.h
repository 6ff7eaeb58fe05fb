#pragma once

#include "source/SourcePolicy.h"

#include <atomic>
#include <chrono>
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

    /// Opens the source; reads are interrupted as soon as *abort is true, or when the open
    /// takes longer than the source deadline. False with a text (no URL query in it) on failure.
    bool open(const Source& source, const std::atomic<bool>* abort, std::string* error);
    /// The next read (or seek) may take up to the source deadline from now.
    void restartDeadline();
    /// The last open or read was interrupted because the source was too slow.
    bool tooSlow() const { return m_deadline.passed.load(); }
    /// What the user is told of a source that was too slow.
    static std::string tooSlowText();

    AVFormatContext* context() const { return m_fmt; }
    int videoIndex() const { return m_video; }
    int audioIndex() const { return m_audio; }
    double durationSeconds() const;
    /// How far the chosen video stream is turned for display, clockwise: 0, 90, 180 or 270
    /// (from its display matrix, as phones record portrait video).
    int videoRotation() const;
    bool seekable() const;

    /// What interrupts FFmpeg's waits: the engine's abort and the source deadline.
    struct Deadline {
        const std::atomic<bool>* abort = nullptr;
        std::atomic<std::chrono::steady_clock::rep> at{0};
        std::atomic<bool> passed{false};
    };

private:
    Deadline m_deadline;
    AVFormatContext* m_fmt = nullptr;
    int m_video = -1;
    int m_audio = -1;
};

/// A decoder for the stream, or null. threads 0: automatic.
AVCodecContext* openDecoder(const AVStream* stream, int threads);

/// FFmpeg's text for an error code.
std::string errorText(int code);

} // namespace zr::detail
