/*
 * Lets callers hand over work without waiting for it: one mutex guards the job list and the stop
 * flag, and one condition variable wakes the worker for either.
 */
#include "BackgroundQueue.h"

namespace tunekit {

BackgroundQueue::~BackgroundQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    // Joined outside the lock, since the worker needs the mutex to see the flag and leave.
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void BackgroundQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked while the job runs, so that post() does not wait for a slow job.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace tunekit
