#pragma once

#include <filesystem>
#include <functional>
#include <span>

#include "platform/com/class_table.h"
#include "platform/com/module.h"
#include "platform/sync/clock.h"
#include "service/host/message_presenter.h"
#include "service/module/exe_module.h"

namespace host {

struct ServerOptions {
    // Every wait of the run: the idle monitor's quiet time and the pause before the end.
    platform::sync::Clock& clock;
    // The lock count of the service's objects and the table their class objects go to.
    com::Module& locks;
    com::ClassTable& classes;
    // The classes the service offers.
    std::span<const ObjectMapEntry> objectMap;
    // With a display: the tray icon, the About box and boxes for messages (needs a
    // QApplication); without: no window, messages go to standard error.
    bool hasDisplay = false;
    std::filesystem::path lockFile;
    // Replaces the boxes, for tests.
    MessagePresenter presenter;
    // Called on the main thread once the service runs, just before its main loop.
    std::function<void(CExeModule&)> onRunning;
};

// Runs the service as its own process until its run ends: takes the single-instance lock
// before anything is exposed, starts the module with its idle monitor, registers the class
// objects, shows the tray icon, and turns SIGTERM and SIGINT into an exit without asking; at
// the end revokes the class objects. Needs the application object. Returns the exit status: 0
// after a normal run, 1 when another instance runs or after a critical message, 2 when the
// class objects could not be registered.
int RunServer(const ServerOptions& options);

// The `dormane` program: registers ("/RegServer") or unregisters ("/UnregServer") the service
// and ends, or registers it when its keys are missing and runs it.
int WinMain(int argc, char** argv);

}  // namespace host
