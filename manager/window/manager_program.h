#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/controls/damage_teller.h"
#include "console/shell/controls/timer_source.h"
#include "manager/desktop_association.h"
#include "manager/file_association.h"
#include "manager/manager_settings.h"
#include "manager/process_list.h"
#include "manager/program_runner.h"
#include "manager/release_activation.h"
#include "manager/release_folders.h"
#include "manager/window/main_form.h"
#include "manager/window/main_presenter.h"
#include "manager/window/message_boxes.h"
#include "manager/window/program_launcher.h"
#include "platform/log/logger.h"

namespace manager {

// Sets the application up as the manager runs it: title "Dovrance Manager", Fusion style, C
// locale for numbers.
void PrepareApplication();

// Lets pending events be processed, user input excepted, while the manager waits.
void ProcessPendingEvents();

// One run of the manager: the core's objects over the current environment (the registry, the
// data and config folders, the releases under the root), the presenter and the window. The
// seams are given: where boxes go, the timers and their clock, the running processes, the log
// and the pump called while programs are waited for. A hive the registry found damaged and set
// aside while it runs (or before) is told in a warning box and the log. GUI thread.
class ManagerProgram {
  public:
    struct Options {
        MessageBoxes& boxes;
        WaitCursor& cursor;
        controls::TimerSource& timers;
        const ProcessList& processes;
        const platform::log::Logger& logger;
        MessagePump pump = ProcessPendingEvents;
        ReleaseFolders folders = ReleaseFolders();
        ManagerSettings settings = ManagerSettings();
    };

    explicit ManagerProgram(Options options);

    const ReleaseFolders& Folders() const { return m_folders; }

    const ManagerSettings& Settings() const { return m_settings; }

    ReleaseActivation& Activation() { return m_activation; }

    ProgramLauncher& Launcher() { return m_launcher; }

    MainPresenter& Presenter() { return m_presenter; }

    TfrmMain& Form() { return *m_form; }

  private:
    controls::ScopedDamageTeller m_damageTeller;
    ReleaseFolders m_folders;
    ManagerSettings m_settings;
    ProgramRunner m_runner;
    DesktopAssociation m_desktop;
    FileAssociation m_association;
    BoxReporter m_reporter;
    ReleaseActivation m_activation;
    ProgramLauncher m_launcher;
    MainPresenter m_presenter;
    std::unique_ptr<TfrmMain> m_form;
};

// The program's arguments as the form reads them: everything after the program itself.
std::vector<std::string> ProgramArguments();

}  // namespace manager
