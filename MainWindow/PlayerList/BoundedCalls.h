#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _GCancellable GCancellable;

// Calls that may hang (a desktop service waiting on a prompt) run one after another on a thread
// of their own, while the caller waits for each up to a bound. Past the bound the call is
// cancelled and counts as failed.
class BoundedCalls final
{
public:
    explicit BoundedCalls(std::chrono::milliseconds bound);
    ~BoundedCalls();
    BoundedCalls(const BoundedCalls&) = delete;
    BoundedCalls& operator=(const BoundedCalls&) = delete;

    // The call's answer, or nothing when it did not end in time. The call may outlive this
    // wait, so it must hold its own copies of what it uses.
    template <typename Answer>
    std::optional<Answer> run(std::function<Answer(GCancellable*)> call)
    {
        auto answer = std::make_shared<std::optional<Answer>>();
        if (!run_task([call = std::move(call), answer](GCancellable* cancel) { *answer = call(cancel); }))
            return std::nullopt;
        return *answer;
    }

private:
    struct Task;

    bool run_task(std::function<void(GCancellable*)> call);
    void work();

    const std::chrono::milliseconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Task>> m_tasks;
    bool m_stopping = false;
    std::thread m_worker;
};
