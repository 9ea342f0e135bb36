#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/log/logger.h"
#include "platform/sync/task_thread.h"
#include "service/module/module_host.h"

namespace server {

// The module's host inside a client's process, where there is no window and nobody to answer:
// the "main thread" is a task thread, boxes go to the log (standard error without one) and
// are answered No when they ask, and Quit hands the end of the run to the owner.
class TaskModuleHost final : public core::ModuleHost {
  public:
    // `tasks` and `logger` (optional) must outlive the host. `onQuit` is called on the thread
    // that asks to quit, each time; it must not block.
    TaskModuleHost(platform::sync::TaskThread& tasks,
                   const platform::log::Logger* logger,
                   std::function<void()> onQuit);

    // Tasks still queued are dropped when they come to run.
    ~TaskModuleHost() override;

    bool PostToMainThread(std::function<void()> task) override;
    core::MessageAnswer ShowMessage(const core::MessageBoxRequest& box) override;
    void Quit() override;

  private:
    platform::sync::TaskThread& m_tasks;
    const platform::log::Logger* m_logger;
    std::function<void()> m_onQuit;
    // Cleared by the destructor; tasks run only while it is set. The destructor runs on the
    // task thread or after it has run every task, so no task is between check and run.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace server
