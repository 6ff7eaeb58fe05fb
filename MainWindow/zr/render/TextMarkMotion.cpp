/*
 * Computes caption positions and delivers them from a mover thread. On each round loop asks
 * next_position for a step, hands the result to the callback and waits a tick; next_position finds
 * the free span on both axes, lets the mode's step function choose a point and adds the margin.
 * Mode, sizes and callback are plain fields without a lock, so the mover is joined before they
 * change. m_stop ends the loop, and m_wake cuts the wait short.
 */
#include "TextMarkMotion.h"

#include <algorithm>
#include <chrono>

namespace {

// Drift directions by index; y grows downwards.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Read with kDx: index 1 is (1, -1), up and to the right, and index 6 is (0, 1), straight down.
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int randomBelow(std::minstd_rand& random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

// The pair (0, 0), left when both axes were halted, is in no table entry and gives -1.
int directionOf(int dx, int dy)
{
    for (int i = 0; i < 8; ++i) {
        if (kDx[i] == dx && kDy[i] == dy)
            return i;
    }
    return -1;
}

// Whether a step along one axis from `position` would leave the free span [0, free].
bool leaves(int position, int free, int step)
{
    // With a free span of 0, position 0 counts as the end only, so a step of -1 passes; the clamp
    // in next_position still keeps the text at the margin.
    const bool atEnd = position >= free;
    const bool atStart = position <= 0 && position < free;
    return (atEnd && step > 0) || (atStart && step < 0);
}

// At an edge the drift turns at random; a new step that still leads out stays put on this
// axis. True when it turned.
bool turnAtEdge(std::minstd_rand& random, int position, int free, const int (&steps)[8], int& direction, int& step)
{
    if (!leaves(position, free, step))
        return false;
    // The draw is added to the old direction, so 0 keeps it. From direction 7 a draw of 3 gives 10
    // % 8 = 2, straight up, whose step across is 0.
    direction = (randomBelow(random, 8) + direction) % 8;
    step = steps[direction];
    if (leaves(position, free, step))
        step = 0;
    return true;
}

// A new lane or corner of the other parity: from a right-running lane to a left-running one,
// from a left corner to a right one, and back.
int otherParity(int drawn, int current, int count)
{
    if (drawn % 2 != current % 2)
        return drawn;
    // The last index goes down instead of up to stay in range: with count 8, drawn 7 and current 3
    // give 6, while drawn 4 and current 2 give 5.
    return drawn == count - 1 ? count - 2 : drawn + 1;
}

} // namespace

TextMarkMotion& TextMarkMotion::instance()
{
    static TextMarkMotion motion;
    return motion;
}

TextMarkMotion::TextMarkMotion() = default;

TextMarkMotion::~TextMarkMotion()
{
    stop();
}

void TextMarkMotion::start(unsigned mode, Callback callback, void* user, int areaWidth, int areaHeight,
                           int textWidth, int textHeight, int step)
{
    stop_unless_stopping();
    m_callback = nullptr;
    m_user = nullptr;
    configure(mode, areaWidth, areaHeight, textWidth, textHeight, step);
    m_callback = callback;
    m_user = user;
    m_stop = false;
    if (mode != kNone)
        spawn();
}

void TextMarkMotion::configure(unsigned mode, int areaWidth, int areaHeight, int textWidth, int textHeight, int step)
{
    // Lane starts and heights are worked out once from the free span, so new sizes need them
    // rebuilt. The drift keeps its place across a restart.
    m_lanes.initialised = false;
    m_mode = mode;
    m_areaWidth = areaWidth;
    m_areaHeight = areaHeight;
    m_textWidth = textWidth;
    m_textHeight = textHeight;
    m_step = step;
}

void TextMarkMotion::spawn()
{
    m_stop = false;
    m_thread = std::thread(&TextMarkMotion::loop, this);
}

bool TextMarkMotion::stop()
{
    if (!running())
        return false;
    {
        // Setting the flag under the mutex keeps it from falling between the mover's check and its
        // wait; the notification would then be missed and the stop would last a whole tick.
        const std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Once join returns no callback is under way, so the caller may drop the user object. The
    // mover itself must not get here, as it would join its own thread.
    m_thread.join();
    return true;
}

void TextMarkMotion::reset()
{
    stop_unless_stopping();
    m_callback = nullptr;
    m_user = nullptr;
    m_lanes.initialised = false;
}

// The mover reads the mode, so it is joined before the mode changes.
void TextMarkMotion::set_mode(unsigned mode)
{
    if (mode > kCorners && mode != kCentre)
        mode = kDrift;
    stop_unless_stopping();
    m_mode = mode;
    // The mover has been joined, so no late position can follow the hidden report and show the
    // caption again.
    if (mode == kNone)
        notify_hidden();
    else
        ensure_running();
}

void TextMarkMotion::set_tick(Tick tick)
{
    m_tick = std::move(tick);
}

void TextMarkMotion::ensure_running()
{
    if (!running())
        spawn();
}

void TextMarkMotion::stop_unless_stopping()
{
    // m_stop stays set after a stop until start or spawn clears it, so a set flag means there is
    // no mover left to end here.
    if (!m_stop)
        stop();
}

void TextMarkMotion::notify_hidden()
{
    if (m_callback)
        m_callback(m_user, false, 0, 0, 0.0);
}

void TextMarkMotion::loop()
{
    // Kept across rounds: the centre mode sets neither opacity nor pause and so reports the
    // defaults, 1.0 and no pause.
    Position position;
    while (!m_stop) {
        if (m_areaWidth > 0 && m_areaHeight > 0) {
            next_position(position);
            if (m_callback)
                m_callback(m_user, true, position.x, position.y, position.opacity);
        }
        tick();
        // A draw of 0 to 4 gives 1000 to 5000 ms, which is 25 to 125 ticks.
        if (position.pause)
            sleep_while((randomBelow(m_random, 5) + 1) * 1000);
    }
}

void TextMarkMotion::tick()
{
    if (m_tick) {
        m_tick(m_stop);
        return;
    }
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // The predicate sends a spurious wake-up back to waiting and returns at once if the stop came
    // before the wait.
    m_wake.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return m_stop.load(); });
}

void TextMarkMotion::sleep_while(int ms)
{
    // The rest is counted in ticks, not by a clock, so a replaced tick that does not wait makes it
    // pass at once.
    while (ms > 0 && !m_stop) {
        tick();
        ms -= kTickMs;
    }
}

// A text as wide or as high as the video less the margins has no room on that axis: it rests at
// the margin there. Positions from an earlier, larger video are kept inside this one.
void TextMarkMotion::next_position(Position& position)
{
    // A video 1280 wide with a text of 200 leaves 1020, so x is reported from 30 to 1050 and the
    // text ends at 1250 at most.
    const int freeWidth = std::max(m_areaWidth - m_textWidth - 2 * kMargin, 0);
    const int freeHeight = std::max(m_areaHeight - m_textHeight - 2 * kMargin, 0);
    switch (m_mode) {
    case kDrift:
        drift_step(freeWidth, freeHeight, m_step / 2, position);
        break;
    case kLanes:
        lane_step(freeWidth, freeHeight, m_step, position);
        break;
    case kCorners:
        corner_step(freeWidth, freeHeight, position);
        break;
    case kCentre:
        position.x = freeWidth / 2;
        position.y = freeHeight / 2;
        break;
    default:
        return;
    }
    position.x = std::clamp(position.x, 0, freeWidth) + kMargin;
    position.y = std::clamp(position.y, 0, freeHeight) + kMargin;
}

void TextMarkMotion::drift_step(int freeWidth, int freeHeight, int step, Position& position)
{
    // The caller halves the step as an integer: 3 becomes 1, while 1 becomes 0 and falls back to
    // 2.
    const int s = step > 0 ? step : 2;
    Drift& drift = m_drift;
    if (!drift.started) {
        drift.x = freeWidth > 0 ? randomBelow(m_random, freeWidth) : 0;
        drift.y = freeHeight > 0 ? randomBelow(m_random, freeHeight) : 0;
        drift.direction = randomBelow(m_random, 8);
        drift.started = true;
    }
    int dx = kDx[drift.direction];
    int dy = kDy[drift.direction];
    position.opacity = 1.0;
    // dx and dy were both read before the turns, so a turn on one axis leaves the other axis its
    // old step until the next tick.
    const bool turnedAcross = turnAtEdge(m_random, drift.x, freeWidth, kDx, drift.direction, dx);
    const bool turnedUpOrDown = turnAtEdge(m_random, drift.y, freeHeight, kDy, drift.direction, dy);
    // Each axis made its own draw, so dx and dy may belong to different directions; the direction
    // stored is the one really moved, unless both steps are 0.
    if (turnedAcross && turnedUpOrDown) {
        const int used = directionOf(dx, dy);
        if (used >= 0)
            drift.direction = used;
    }
    drift.x += dx * s;
    drift.y += dy * s;
    position.x = drift.x;
    position.y = drift.y;
}

void TextMarkMotion::lane_step(int freeWidth, int freeHeight, int step, Position& position)
{
    Lanes& lanes = m_lanes;
    if (!lanes.initialised) {
        for (int i = 0; i < 8; ++i) {
            const bool rightwards = i % 2 == 0;
            lanes.lane[i].startX = rightwards ? 0 : freeWidth;
            lanes.lane[i].direction = rightwards ? 1 : -1;
            // Lanes pair up by height, one running each way: with freeHeight 500, lanes 0 and 1
            // lie at 100 and lanes 6 and 7 at 400.
            lanes.lane[i].y = (i / 2 + 1) * freeHeight / 5;
        }
        lanes.current = randomBelow(m_random, 8);
        lanes.travelled = 0;
        lanes.hold = 3000;
        lanes.held = 0;
        lanes.initialised = true;
    }
    position.pause = false;
    const Lane& lane = lanes.lane[lanes.current];
    position.x = lane.startX + lanes.travelled * lane.direction;
    position.y = lane.y;

    // The text rests at the lane's start, then moves and fades out over a third of the width.
    const int fade = freeWidth > 2 ? freeWidth / 3 : 1;
    // With freeWidth 900 the fade is 300: after 75 ticks of rest, a step of 3 moves the text for
    // 100 ticks, each taking 0.01 off the opacity.
    if (lanes.travelled < fade) {
        if (lanes.held < lanes.hold) {
            lanes.held += kTickMs;
            position.opacity = 1.0;
        } else {
            position.opacity = 1.0 - double(lanes.travelled) / fade;
            lanes.travelled += step;
        }
        return;
    }
    // This report still has the old lane's position; at opacity 0.0 the jump to the next lane,
    // after the pause, goes unseen.
    lanes.current = otherParity(randomBelow(m_random, 8), lanes.current, 8);
    position.opacity = 0.0;
    lanes.travelled = 0;
    lanes.held = 0;
    position.pause = true;
}

void TextMarkMotion::corner_step(int freeWidth, int freeHeight, Position& position)
{
    Corners& corners = m_corners;
    if (!corners.initialised) {
        corners.time = 15000;
        corners.spent = 0;
        // Even indices are left corners and odd ones right, which otherParity relies on to change
        // sides.
        const int xs[4] = {0, freeWidth, 0, freeWidth};
        const int ys[4] = {0, 0, freeHeight, freeHeight};
        std::copy(xs, xs + 4, corners.x);
        std::copy(ys, ys + 4, corners.y);
        corners.current = randomBelow(m_random, 4);
        corners.initialised = true;
    }
    position.x = corners.x[corners.current];
    position.y = corners.y[corners.current];
    // spent grows by 40 a tick, so after 150 ticks it is 6000 and the opacity 0.6.
    if (corners.spent > corners.time) {
        corners.spent = 0;
        corners.current = otherParity(randomBelow(m_random, 4), corners.current, 4);
        position.opacity = 0.0;
    } else {
        corners.spent += kTickMs;
        position.opacity = 1.0 - double(corners.spent) / corners.time;
    }
}
