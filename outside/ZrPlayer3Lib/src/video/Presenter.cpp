/*
 * Shows decoded pictures in time with the clock, holding at most one frame at a time. Each step
 * fetches a frame if none is held, discards it if a seek has made it stale, and otherwise shows
 * it, drops it or returns how long to wait. Serials tell positions apart: the one passed to step,
 * the held frame's, and those last shown and ended are compared, so leftovers of an earlier
 * position do not count for the new one.
 */
#include "video/Presenter.h"

#include "RenderImpl.h"
#include "VideoFrame.h"
#include "player/CallbackGate.h"
#include "player/Clock.h"
#include "video/VideoDecoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace zr::detail {

namespace {

using std::chrono::microseconds;

// Upper limit of one wait, so a pause, resume or seek is noticed within about 10 ms.
constexpr microseconds kIdleWait(10000);
constexpr auto kDecodeWait = std::chrono::milliseconds(5);
constexpr double kLateDrop = 0.08; // a frame later than this past its end is dropped

} // namespace

Presenter::Presenter(VideoDecoder* decoder, int rotation, Clock* clock, CallbackGate* gate, RenderImpl* render,
                     const std::atomic<bool>* paused)
    : m_decoder(decoder), m_clock(clock), m_gate(gate), m_render(render), m_paused(paused),
      m_frame(av_frame_alloc())
{
    m_converter.setRotation(rotation);
}

Presenter::~Presenter()
{
    av_frame_free(&m_frame);
}

microseconds Presenter::step(int serial)
{
    if (serial != m_serial) {
        m_serial = serial;
        // The previous position's end would otherwise hold back finishedAt after a seek backwards
        // to a place with no frames left.
        m_lastEnd = 0;
    }
    if (!m_frame)
        return kIdleWait;
    if (!m_holding)
        waitForFrame(serial);
    dropStale(serial);
    if (m_holding)
        return presentWhenDue();
    return microseconds(0); // the wait for a frame was in the decoder, or a stale one was dropped
}

bool Presenter::finishedAt(int serial, double clock) const
{
    // One millisecond of tolerance absorbs rounding in the clock and the timestamps.
    return m_endSerial == serial && !m_holding && clock >= m_lastEnd - 0.001;
}

void Presenter::waitForFrame(int serial)
{
    switch (m_decoder->next(m_frame, kDecodeWait)) {
    case VideoDecoder::Result::Frame:
        m_holding = true;
        m_frameSerial = m_decoder->serial();
        m_framePts = m_decoder->lastPts();
        break;
    case VideoDecoder::Result::End:
        // An end reached at another position says nothing about this one and is ignored.
        if (m_decoder->serial() == serial)
            m_endSerial = serial;
        break;
    case VideoDecoder::Result::Pending:
        break;
    }
}

void Presenter::dropStale(int serial)
{
    // Only older positions are stale: the decoder may already work on a seek that was applied
    // after this round read the serial.
    if (m_holding && m_frameSerial < serial)
        release();
}

microseconds Presenter::presentWhenDue()
{
    // Tested before the pause, so a seek while paused still shows its picture.
    if (m_shownSerial != m_frameSerial) {
        showFirstAtNewPosition();
        return microseconds(0);
    }
    if (m_paused->load())
        return kIdleWait;
    const double clock = m_clock->get();
    if (clock < m_framePts)
        return waitForClock(clock);
    // With a frame at 10.0 s lasting 0.04 s, the limit is 10.12 s; up to then it is still shown,
    // though late.
    if (clock > m_framePts + m_decoder->frameDuration() + kLateDrop)
        ++m_dropped;
    else
        present();
    m_lastEnd = m_framePts + m_decoder->frameDuration();
    release();
    return microseconds(0);
}

microseconds Presenter::waitForClock(double clock) const
{
    // Media time becomes real time: 4 ms ahead at double speed is a 2 ms wait, while 30 ms ahead
    // gives 15 and is capped at 10. The floor of 0.1 avoids a division by zero.
    const double ahead = (m_framePts - clock) / std::max(0.1, m_clock->speed());
    return std::min(kIdleWait, microseconds(static_cast<long long>(ahead * 1e6)));
}

void Presenter::showFirstAtNewPosition()
{
    present();
    // Started after the picture is presented, so the time spent converting and drawing does not
    // make the next frames late.
    m_clock->startAt(m_framePts);
    m_shownSerial = m_frameSerial;
    m_lastEnd = m_framePts + m_decoder->frameDuration();
    release();
}

void Presenter::present()
{
    if (!m_converter.convert(m_frame))
        return;
    VideoFrame picture(m_converter.width(), m_converter.height(), m_converter.pixels(), 4 * m_converter.width(),
                       std::llround(m_framePts * 1000));
    // The pass is held until drawing is done; without one, the renderer is not touched.
    if (CallbackGate::Pass pass = m_gate->enter()) {
        if (m_render) {
            if (m_presented == 0)
                m_render->prepare();
            m_render->draw_frame(&picture, 0);
            m_render->present();
        }
    }
    // Also counts pictures converted without a renderer or a pass; a failed conversion returns
    // earlier and is not counted.
    ++m_presented;
}

void Presenter::release()
{
    av_frame_unref(m_frame);
    m_holding = false;
}

} // namespace zr::detail
