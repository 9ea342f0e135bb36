#pragma once

#include <functional>

#include "service/module/service_message.h"

namespace core {

// What the service module needs of the program that hosts it: the `dormane` program, or for
// now a client process that runs the module in itself.
class ModuleHost {
  public:
    virtual ~ModuleHost() = default;

    // Queues `task` to run on the host's main thread and returns at once; false when it cannot
    // be queued (the task is dropped). Any thread. Tasks still queued when the module is
    // destroyed must never run.
    virtual bool PostToMainThread(std::function<void()> task) = 0;

    // Shows a box to the person at the machine and waits for the answer. Main thread only.
    virtual MessageAnswer ShowMessage(const MessageBoxRequest& box) = 0;

    // Ends the module's run: the tray icon goes and the main loop ends. Any thread; a second
    // call does nothing.
    virtual void Quit() = 0;
};

}  // namespace core
