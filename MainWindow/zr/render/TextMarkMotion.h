#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

// Moves the caption over the video. A thread of its own (the mover) computes a new position at
// every tick and hands it to a callback; positions count from the video's top-left corner and
// keep the text 30 pixels inside it. The caption uses the one motion of the process; a motion of
// its own can also be stepped without a mover, through configure and next_position.
class TextMarkMotion
{
public:
    // Called on the mover thread with every position, and on the caller's thread by set_mode(0).
    using Callback = void (*)(void* user, bool visible, int x, int y, double opacity);
    // Waits one tick, or less once `stop` is set.
    using Tick = std::function<void(const std::atomic<bool>& stop)>;

    static constexpr unsigned kNone = 0;
    static constexpr unsigned kDrift = 1;
    static constexpr unsigned kLanes = 2;
    static constexpr unsigned kCorners = 3;
    static constexpr unsigned kCentre = 100;
    static constexpr int kMargin = 30;
    static constexpr int kTickMs = 40;

    // What a step reports; `pause` asks the mover to rest for 1 to 5 seconds.
    struct Position
    {
        int x = 0;
        int y = 0;
        double opacity = 1.0;
        bool pause = false;
    };

    static TextMarkMotion& instance();

    TextMarkMotion();
    ~TextMarkMotion();
    TextMarkMotion(const TextMarkMotion&) = delete;
    TextMarkMotion& operator=(const TextMarkMotion&) = delete;

    // Ends a running mover, then takes the new values and starts a mover unless mode is 0.
    void start(unsigned mode, Callback callback, void* user, int areaWidth, int areaHeight, int textWidth,
               int textHeight, int step);
    // Takes the mode and the sizes for the next steps, the lanes afresh; only while no mover runs.
    void configure(unsigned mode, int areaWidth, int areaHeight, int textWidth, int textHeight, int step);
    // Ends the mover and joins it; false when there was none.
    bool stop();
    // Ends the mover and forgets the callback.
    void reset();
    // 0 ends the mover and reports the caption hidden; any other mode restarts the mover with it
    // (an unknown mode drifts).
    void set_mode(unsigned mode);

    unsigned mode() const { return m_mode; }
    bool running() const { return m_thread.joinable(); }
    // Replaces the 40 ms wait between steps (an empty one restores it); only while no mover runs.
    void set_tick(Tick tick);

    // One step of the current mode: `position` carries the previous report in and the next out.
    void next_position(Position& position);

private:
    struct Drift
    {
        bool started = false;
        int x = 0;
        int y = 0;
        int direction = 0;
    };
    struct Lane
    {
        int startX = 0;
        int direction = 1;
        int y = 0;
    };
    struct Lanes
    {
        bool initialised = false;
        Lane lane[8];
        int current = 0;
        int travelled = 0;
        int hold = 3000;
        int held = 0;
    };
    struct Corners
    {
        bool initialised = false;
        int x[4] = {};
        int y[4] = {};
        int current = 0;
        int time = 15000;
        int spent = 0;
    };

    void spawn();
    void ensure_running();
    void stop_unless_stopping();
    void notify_hidden();
    void loop();
    void tick();
    void sleep_while(int ms);
    void drift_step(int freeWidth, int freeHeight, int step, Position& position);
    void lane_step(int freeWidth, int freeHeight, int step, Position& position);
    void corner_step(int freeWidth, int freeHeight, Position& position);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Written only while no mover runs; the mover reads them.
    unsigned m_mode = kNone;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    int m_areaWidth = 300;
    int m_areaHeight = 200;
    int m_textWidth = 80;
    int m_textHeight = 60;
    int m_step = 2;
    Tick m_tick;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;

    // Touched by the mover, or by the GUI thread once the mover has been joined.
    Drift m_drift;
    Lanes m_lanes;
    Corners m_corners;
    // A generator of its own: the process's rand() is not the mover's to reseed or share.
    std::minstd_rand m_random{std::random_device{}()};
};
