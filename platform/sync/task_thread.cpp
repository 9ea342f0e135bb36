/*
 * Queues tasks and runs them one at a time, with the queue and both flags under one mutex. The
 * same condition variable serves the worker, waiting for a task or the stop, and WaitIdle, so
 * changes are announced with notify_all.
 */
#include "platform/sync/task_thread.h"

namespace platform::sync {

TaskThread::~TaskThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_cv.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TaskThread::Post(Task task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Run(); });
    }
    m_cv.notify_all();
}

bool TaskThread::WaitIdle(Clock& clock, Tick timeoutMs) {
    std::unique_lock lock(m_mutex);
    return WaitUntil(clock, lock, m_cv, timeoutMs, [this] { return m_tasks.empty() && !m_busy; });
}

void TaskThread::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The tasks left at the stop still run: they end what their posters handed over.
        m_cv.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) {
            return;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The queue may be empty while its last task still runs; this flag keeps WaitIdle waiting
        // until then.
        m_busy = true;
        // Unlocked so that other threads, and the task itself, can Post meanwhile.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        m_cv.notify_all();
    }
}

}  // namespace platform::sync
