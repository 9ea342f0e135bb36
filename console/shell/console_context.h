#pragma once

#include <memory>

#include "console/shell/entry_points.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/timer_source.h"

namespace shell {

class ServiceBinding;
class StartupSplash;
class TDLLRes;
class TQvxLog;
class TSystemSettings;
class TViewManager;
class TreeImages;

// What every form of the console is given instead of process-wide statics: the service
// binding, the box and dialog seam, the timer source, the folders, the resource file and its
// tree pictures, the splash, the settings object and the event-log writer, and the entry points
// of the higher libraries. The program builds one for its run; tests build their own. GUI
// thread.
class ConsoleContext {
  public:
    ConsoleContext(ServiceBinding& service,
                   Prompter& prompter,
                   TimerSource& timers,
                   TQvxDirectories directories = {});
    ~ConsoleContext();
    ConsoleContext(const ConsoleContext&) = delete;
    ConsoleContext& operator=(const ConsoleContext&) = delete;

    // The settings object, made on the first call; throws StartupError when it cannot be.
    TSystemSettings& SystemSettings();

    // The event-log writer, made on the first call, which the program makes at its start. Its
    // text log is the start-up trace and standard error: it says there why it is disabled when
    // the log's table cannot be opened, the database's first refusal, a file of unwritten events
    // it cannot take, and which rows it could not write when it ends with the context.
    TQvxLog& GetQvxLog();

    // The registry of the views, made on the first call.
    TViewManager& ViewManager();

    // The pictures the trees show by index, read from `dllRes` on the first call and again
    // whenever `dllRes` has changed since (empty without one).
    const TreeImages& TreeImageList();

    ServiceBinding& service;
    Prompter& prompter;
    TimerSource& timers;
    const TQvxDirectories directories;
    // The resource file's loader (TDLLRes); null in tests that need none.
    const TDLLRes* dllRes = nullptr;
    // The splash and start-up trace while the program starts; null in tests that need none.
    StartupSplash* splash = nullptr;
    EntryPoints entryPoints;
    // The help topic F1 opens.
    int CurrentHelpContext = 0;

  private:
    std::unique_ptr<TSystemSettings> m_settings;
    std::unique_ptr<TQvxLog> m_log;
    std::unique_ptr<TViewManager> m_viewManager;
    std::unique_ptr<TreeImages> m_treeImages;
    const TDLLRes* m_treeImagesSource = nullptr;
};

}  // namespace shell
