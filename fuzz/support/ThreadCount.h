#pragma once

#include <chrono>

// The threads of the process, counted from /proc. A target waits for the threads that an input
// started to be gone before the input ends: libFuzzer's leak check between inputs cannot see what
// a thread that is starting or ending still holds, and takes it for leaked.
class ThreadCount final
{
public:
    ThreadCount() = delete;

    static int now();
    // Waits until at most `count` threads are left; false when more are still there after `limit`.
    static bool settle(int count, std::chrono::milliseconds limit);
};
