/*
 * Counts threads as the entries of /proc/self/task, one per thread, and polls that count every 50
 * microseconds until it falls to the bound or a steady-clock deadline passes.
 */
#include "ThreadCount.h"

#include <filesystem>
#include <iterator>
#include <thread>

int ThreadCount::now()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

bool ThreadCount::settle(int count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (now() > count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}
