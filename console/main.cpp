#include <cstdio>
#include <memory>

#include "console/cmdedit/cantorel_activation.h"
#include "console/diagnostics/database_builder.h"
#include "console/diagnostics/debug_console.h"
#include "console/diagnostics/reporter.h"
#include "console/processing/config/channel_config.h"
#include "console/shell/console_program.h"
#include "console/shell/controls/application_style.h"
#include "console/shell/controls/guarded_application.h"
#include "console/shell/controls/single_instance.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_window.h"
#include "console/shell/prompter.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/termination_signals.h"
#include "console/tools/register_views.h"
#include "console/tools/web_builder.h"
#include "console/views/register_views.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"
#include "service/server/in_process_server.h"

// The console's start, in this order: the application object (for the boxes) with the
// handling of termination signals, the resource file, the single-instance claim, then the
// service's server (so a second copy never starts a service run) and the run, which ends when
// the main window closes. This is the only file of the console that sees the service beyond
// its interfaces: the service runs in this process, served by one in-process server made
// before the first activation and destroyed after the last release.
int main(int argc, char** argv) {
    controls::GuardedApplication app(argc, argv);
    shell::TerminationSignals termination;
    shell::PrepareApplication();
    platform::log::Log log;
    log.AddSink(std::make_shared<platform::log::StderrSink>());
    const platform::log::Logger logger(log, "dovrance-console");
    controls::LogFontStandIn(logger);
    shell::QtPrompter prompter;

    const shell::TQvxDirectories directories;
    const shell::TDLLRes resources(directories.ResourceFile(), logger);
    if (!resources.IsLoaded()) {
        prompter.MessageForm(shell::TDLLRes::FailedToLoadText(resources.FileName()),
                             QString::fromLatin1(shell::kStartupErrorCaption),
                             shell::kMbOk,
                             true);
        return 1;
    }
    const std::filesystem::path program = platform::paths::ExecutablePath();
    controls::SingleInstance instance(program, platform::paths::RuntimeDir());
    if (const auto stop = instance.Claim([&prompter](const QString& why) {
            prompter.MessageForm(
                why, QString::fromLatin1(shell::kStartupErrorCaption), shell::kMbIconError, true);
        })) {
        if (*stop == 0) {
            // Started from a terminal (./run demo a second time), the end would say nothing.
            std::fputs(
                "dovrance-console: already running for this user; that copy is brought forward\n",
                stderr);
        }
        return *stop;
    }

    server::InProcessServer server;
    shell::QtTimerSource timers;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return shell::RunConsole(
        {.prompter = prompter,
         .timers = timers,
         .programDir = program.parent_path(),
         .ownServers = {{cmdedit::kCantorelClass,
                         cmdedit::kCantorelLibrary,
                         "The command editors of the macro, control-port, scheduler and web-page "
                         "tools"}},
         .directories = directories,
         .dllRes = &resources,
         .arguments = arguments,
         .termination = &termination,
         .onMainWindow =
             [&](QWidget& window) {
                 prompter.SetMainWindow(&window);
                 processing::InstallChannelConfig(static_cast<shell::TfrmMain&>(window));
                 diagnostics::InstallDebugConsole(static_cast<shell::TfrmMain&>(window).Context(),
                                                  window);
                 tools::InstallWebBuilder(static_cast<shell::TfrmMain&>(window));
                 diagnostics::InstallReporter(static_cast<shell::TfrmMain&>(window));
                 instance.SetOnActivate([&window] {
                     window.showNormal();
                     window.raise();
                     window.activateWindow();
                 });
             },
         .registerViews =
             [](shell::ConsoleContext& context) {
                 views::RegisterViews(context);
                 tools::RegisterViews(context);
                 diagnostics::RegisterDatabaseView(context);
             }});
}
