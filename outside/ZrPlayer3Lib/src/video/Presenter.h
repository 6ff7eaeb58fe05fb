#pragma once

#include "video/FrameConverter.h"

#include <atomic>
#include <chrono>

struct AVFrame;

namespace zr {
class RenderImpl;
}

namespace zr::detail {

class CallbackGate;
class Clock;
class VideoDecoder;

/// The picture path's end, on the presenter thread: takes the decoder's frames, drops those of a
/// position left by a seek, waits until the master clock reaches each one and shows it (or drops
/// it when it comes too late). The first picture at a new position is shown at once and starts
/// the clock there.
class Presenter final {
public:
    Presenter(VideoDecoder* decoder, int rotation, Clock* clock, CallbackGate* gate, RenderImpl* render,
              const std::atomic<bool>* paused);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    /// One round at the position `serial`; how long the thread may wait before the next one.
    std::chrono::microseconds step(int serial);

    /// A decoded picture waits to be shown.
    bool holding() const { return m_holding; }
    /// A picture of this position was shown.
    bool shownAt(int serial) const { return m_shownSerial == serial; }
    /// The decoder handed out every frame of this position.
    bool decoderEndedAt(int serial) const { return m_endSerial == serial; }
    /// The decoder ended this position, no frame waits, and `clock` passed the last frame.
    bool finishedAt(int serial, double clock) const;
    long long presented() const { return m_presented; }
    long long dropped() const { return m_dropped; }

private:
    void waitForFrame(int serial);
    void dropStale(int serial);
    std::chrono::microseconds presentWhenDue();
    std::chrono::microseconds waitForClock(double clock) const;
    void showFirstAtNewPosition();
    void present();
    void release();

    VideoDecoder* m_decoder;
    Clock* m_clock;
    CallbackGate* m_gate;
    RenderImpl* m_render;
    const std::atomic<bool>* m_paused;
    FrameConverter m_converter;

    AVFrame* m_frame;
    bool m_holding = false;  ///< m_frame waits to be shown
    int m_frameSerial = -1;
    double m_framePts = 0;
    int m_serial = -1;       ///< the position of the last round
    int m_shownSerial = -1;
    int m_endSerial = -1;
    double m_lastEnd = 0;    ///< end of the last frame shown or dropped at this position
    long long m_presented = 0;
    long long m_dropped = 0;
};

} // namespace zr::detail
