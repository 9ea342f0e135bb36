#pragma once

#include <filesystem>
#include <functional>

#include "platform/sync/clock.h"
#include "service/host/message_presenter.h"

class CExeModule;

namespace host {

struct ServerOptions {
    // Every wait of the run: the idle monitor's quiet time and the pause before the end.
    platform::sync::Clock& clock;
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
// before anything is exposed, starts the module with its idle monitor, shows the tray icon,
// and turns SIGTERM and SIGINT into an exit without asking. Needs the application object.
// Returns the exit status: 0 after a normal run, 1 when another instance runs or after a
// critical message.
int RunServer(const ServerOptions& options);

// The `dormane` program: registers ("/RegServer") or unregisters ("/UnregServer") the service
// and ends, or registers it when its keys are missing and runs it.
int WinMain(int argc, char** argv);

}  // namespace host
