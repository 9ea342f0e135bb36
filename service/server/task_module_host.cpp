/*
 * Stands in for the module's main thread and message boxes: work is queued on a task thread,
 * messages become log entries with a fixed answer, and a quit request goes to the owner's
 * callback.
 */
#include "service/server/task_module_host.h"

#include <iostream>
#include <utility>

namespace server {

TaskModuleHost::TaskModuleHost(platform::sync::TaskThread& tasks,
                               const platform::log::Logger* logger,
                               std::function<void()> onQuit)
    : m_tasks(tasks), m_logger(logger), m_onQuit(std::move(onQuit)) {}

TaskModuleHost::~TaskModuleHost() {
    *m_alive = false;
}

bool TaskModuleHost::PostToMainThread(std::function<void()> task) {
    // The queued task holds its own share of the flag, so it can read it after the host is gone;
    // InProcessServer keeps one task thread across several runs and their hosts.
    m_tasks.Post([alive = m_alive, task = std::move(task)] {
        if (*alive) {
            task();
        }
    });
    return true;
}

core::MessageAnswer TaskModuleHost::ShowMessage(const core::MessageBoxRequest& box) {
    const std::string line = box.caption + ": " + box.text;
    if (m_logger) {
        if (box.icon == core::MessageIcon::Information) {
            m_logger->Info(line);
        } else {
            m_logger->Error(line);
        }
    } else {
        std::cerr << "dormane: " << line << '\n';
    }
    // Nobody is there to agree to a question, so the careful answer is taken.
    return box.buttons == core::MessageButtons::YesNo ? core::MessageAnswer::No
                                                      : core::MessageAnswer::Ok;
}

void TaskModuleHost::Quit() {
    m_onQuit();
}

}  // namespace server
