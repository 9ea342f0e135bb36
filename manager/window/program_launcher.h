#pragma once

#include <filesystem>

#include "manager/manager_settings.h"
#include "manager/process_list.h"
#include "manager/release_activation.h"
#include "manager/release_folders.h"
#include "manager/window/message_boxes.h"
#include "platform/log/logger.h"
#include "platform/sync/clock.h"

namespace manager {

// Starts the active release's console or Pannora, its servers registered first. GUI thread.
class ProgramLauncher {
  public:
    // Nothing is owned. `pump` lets pending events be processed while a start is waited for.
    struct Services {
        const ReleaseFolders& folders;
        const ManagerSettings& settings;
        ReleaseActivation& activation;
        MessageBoxes& boxes;
        const ProcessList& processes;
        platform::sync::Clock& clock;
        MessagePump pump;
        const platform::log::Logger& logger;
    };

    explicit ProgramLauncher(Services services);

    // Starts `path` on its own, without arguments, then waits while a process of that name
    // runs (WaitWhileRunning), whether or not it started. True when it started; a start that
    // failed is logged with its reason and shows no box.
    bool RunProgram(const std::filesystem::path& path);

    // False without a message when no release is active, and when registering the console's
    // servers failed (the activation has reported why). An error box "<folder><program> not
    // found." and false when there is no release folder; otherwise RunProgram's result.
    bool RunConsole();

    // The same with Pannora and its servers.
    bool RunPannora();

  private:
    bool Run(ReleaseFile program, bool (ReleaseActivation::*registerSet)(ReleaseNumber));

    Services m_services;
};

}  // namespace manager
