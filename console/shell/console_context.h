#pragma once

#include <memory>

#include "console/shell/entry_points.h"
#include "console/shell/qvx_directories.h"

namespace shell {

class Prompter;
class ServiceBinding;
class StartupSplash;
class TDLLRes;
class TimerSource;
class TQvxLog;
class TSystemSettings;

// What every form of the console is given instead of process-wide statics: the service
// binding, the box and dialog seam, the timer source, the folders, the resource file, the
// splash, the settings object and the event-log writer, and the entry points of the higher
// libraries. The program builds one for its run; tests build their own. GUI thread.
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

    // The event-log writer, made on the first call; disabled (saying why in the start-up trace
    // and on standard error) when the log's table cannot be opened.
    TQvxLog& GetQvxLog();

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
};

}  // namespace shell
