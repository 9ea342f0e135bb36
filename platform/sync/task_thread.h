#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/sync/clock.h"

namespace platform::sync {

// One background thread that runs posted tasks in order: for work that cannot run on the thread
// that asks for it, such as ending a worker from one of its own handlers. The thread starts
// with the first task and is joined by the destructor after every posted task has run, so
// nothing outlives the owner of the TaskThread.
class TaskThread {
  public:
    using Task = std::function<void()>;

    TaskThread() = default;
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void Post(Task task);

    // Waits at most `timeoutMs` of `clock`'s time until every task posted so far has run; true
    // when they have. Must not be called from a task.
    bool WaitIdle(Clock& clock, Tick timeoutMs);

  private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace platform::sync
