#pragma once

#include <QStringList>
#include <filesystem>
#include <functional>
#include <vector>

#include "console/shell/own_servers.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/timer_source.h"

class QWidget;

namespace shell {

class ConsoleContext;

class TDLLRes;
class TerminationSignals;

struct ProgramOptions {
    Prompter& prompter;
    TimerSource& timers;
    // The console's own folder, where `dormane` lies.
    std::filesystem::path programDir;
    // The in-process servers besides Locator that the console activates (Cantorel), registered
    // from the console's own tree when they are not registered.
    std::vector<OwnServer> ownServers;
    TQvxDirectories directories;
    // The loaded resource file; null only in tests.
    const TDLLRes* dllRes = nullptr;
    // The command line without the program.
    QStringList arguments;
    // Closes the main window when the program is asked to end; null without.
    TerminationSignals* termination = nullptr;
    // Told the main window once it exists (the boxes centre on it, a second start raises it).
    std::function<void(QWidget& mainWindow)> onMainWindow;
    // Registers the views of the higher libraries, once the settings exist and before the main
    // window makes its views.
    std::function<void(ConsoleContext& context)> registerViews;
};

// Sets what the whole program shares: the Fusion style, numbers in the C locale, the
// application's name, and modal windows above every other window of the program. After the
// application object, before any window.
void PrepareApplication();

// The caption of the boxes that end the start-up.
inline constexpr const char* kStartupErrorCaption = "Dovrance Console Error";

// The console's run once the application object, the resource file, the single-instance
// claim and the service's server exist: binds the service (registering it when nothing has),
// registers Locator and the other own servers where nothing has (a missing one is named once
// and its features go; without Locator the USB watch stays off), prepares the data folder, makes
// the settings object, shows the splash, then runs the main window until it closes. Returns the
// exit code: 0, or 1 after a box saying why the start-up cannot go on. Every object of the service
// is released when it returns.
int RunConsole(const ProgramOptions& options);

}  // namespace shell
