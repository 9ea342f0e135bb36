/*
 * Runs the console from binding the service to the end of the main window. The start-up steps
 * depend on each other's order, and a ServiceError or StartupError caught among them returns 1
 * before the main window is made. The window then lives and runs inside Guarded. The long-lived
 * objects are locals of RunConsole and end in reverse order, so the context outlives the reports
 * built from it and the service outlives the context.
 */
#include "console/shell/console_program.h"

#include <QApplication>
#include <optional>

#include "console/shell/console_context.h"
#include "console/shell/console_failure_report.h"
#include "console/shell/console_registry.h"
#include "console/shell/controls/application_style.h"
#include "console/shell/controls/damage_teller.h"
#include "console/shell/controls/guarded_application.h"
#include "console/shell/controls/modal_stacking.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_window.h"
#include "console/shell/prompter.h"
#include "console/shell/registry_damage.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/termination_signals.h"
#include "console/shell/user_interface.h"

namespace shell {

void PrepareApplication() {
    controls::PrepareApplication(QStringLiteral("Dovrance Console"), TUserInterface().FontName);
    // Modal stacking needs a GuardedApplication; without one only this step is left out.
    if (auto* application = controls::GuardedApplication::Instance()) {
        controls::KeepModalWindowsAbove(*application);
    }
}

int RunConsole(const ProgramOptions& options) {
    // Gives the exit code 1 after the box, so a failing step can end with `return stop(...)`.
    const auto stop = [&options](const QString& text) {
        options.prompter.MessageForm(
            text, QString::fromLatin1(kStartupErrorCaption), kMbIconError, true);
        return 1;
    };
    ServiceBinding service(options.programDir);
    try {
        service.Start();
    } catch (const ServiceError& error) {
        return stop(QStringLiteral("Cannot create the protocol service's objects: ") +
                    error.Description());
    }
    // Kept for `usbEnabled` below. The results of the other servers are dropped, as a missing one
    // does not end the start-up.
    const bool locator =
        EnsureOwnServer(kLocatorServer, options.programDir, service.Activator(), options.prompter);
    for (const OwnServer& server : options.ownServers) {
        EnsureOwnServer(server, options.programDir, service.Activator(), options.prompter);
    }
    ConsoleContext context(service, options.prompter, options.timers, options.directories);
    const controls::ScopedFailureReport failures(ConsoleFailureReport(context));
    context.dllRes = options.dllRes;
    StartupSplash splash(options.directories.BootLogFile(), options.dllRes);
    context.splash = &splash;
    // The damage the registry meets is kept until the event log can be written.
    std::optional<controls::ScopedDamageTeller> damageTeller;
    try {
        // The data folder is prepared before the splash is shown, so its lines are collected here
        // and passed to the boot log afterwards.
        QStringList bootLog;
        if (!PrepareDataFolder(
                context.directories, ConsoleRegistry(), options.prompter, &bootLog)) {
            // Does not go through `stop`, so no box is added here; PrepareDataFolder has the
            // prompter itself.
            return 1;
        }
        // The settings object opens the working database, so it comes after the data folder
        // and before the splash.
        context.SystemSettings();
        splash.ShowSplash();
        for (const QString& line : bootLog) {
            splash.BootLog(line);
        }
        // The event log can be written from here on. Made now, it writes the events earlier runs
        // kept before any of this run, also in a run that logs none.
        context.GetQvxLog();
        // The optional is declared outside the try block so that the teller lasts until RunConsole
        // returns.
        damageTeller.emplace(RegistryDamageReport(context));
    } catch (const StartupError& error) {
        return stop(QString::fromStdString(error.what()));
    }
    int exitCode = 0;
    const bool ran = Guarded(options.prompter, [&] {
        if (options.registerViews) {
            options.registerViews(context);
        }
        MainWindowOptions windowOptions;
        windowOptions.arguments = options.arguments;
        windowOptions.usbEnabled = locator;
        // A local of the lambda, so the window is gone before the context it was given.
        TfrmMain window(context, std::move(windowOptions));
        if (options.onMainWindow) {
            options.onMainWindow(window);
        }
        if (options.termination) {
            QObject::connect(
                options.termination, &TerminationSignals::Terminate, &window, &QWidget::close);
        }
        window.show();
        // A request made before the connect above has no signal left to close the window, so it is
        // checked once here. If the window closes, the event loop is never entered and the exit
        // code stays 0; if it refuses, the run goes on.
        if (TerminationSignals::Requested() && window.close()) {
            return;
        }
        exitCode = QApplication::exec();
    });
    // When Guarded returns false the result is 1, whatever `exitCode` holds.
    return ran ? exitCode : 1;
}

}  // namespace shell
