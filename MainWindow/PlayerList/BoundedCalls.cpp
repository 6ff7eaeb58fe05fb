#include "BoundedCalls.h"

#include <gio/gio.h>

struct BoundedCalls::Task
{
    explicit Task(std::function<void(GCancellable*)> work)
        : call(std::move(work))
    {
    }
    ~Task() { g_object_unref(cancel); }

    std::function<void(GCancellable*)> call;
    GCancellable* cancel = g_cancellable_new();
    bool done = false;
};

BoundedCalls::BoundedCalls(std::chrono::milliseconds bound)
    : m_bound(bound)
{
}

// A call still running was given up and cancelled by its caller, so the join is short; calls
// still queued were cancelled too, and are dropped.
BoundedCalls::~BoundedCalls()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool BoundedCalls::run_task(std::function<void(GCancellable*)> call)
{
    const auto task = std::make_shared<Task>(std::move(call));
    std::unique_lock lock(m_mutex);
    if (!m_worker.joinable())
        m_worker = std::thread(&BoundedCalls::work, this);
    m_tasks.push_back(task);
    m_wake.notify_all();
    if (m_done.wait_for(lock, m_bound, [&] { return task->done; }))
        return true;
    lock.unlock();
    g_cancellable_cancel(task->cancel);
    return false;
}

void BoundedCalls::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_stopping)
            return;
        const std::shared_ptr<Task> task = m_tasks.front();
        m_tasks.pop_front();
        lock.unlock();
        task->call(task->cancel);
        lock.lock();
        task->done = true;
        m_done.notify_all();
    }
}
