#include <memory>

#include "console/shell/controls/application_style.h"
#include "console/shell/controls/guarded_application.h"
#include "console/shell/controls/single_instance.h"
#include "console/shell/controls/timer_source.h"
#include "manager/window/manager_program.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"

// Dovrance Manager: one copy per program file (a second start asks the first to come forward
// and ends), then the window, which a command-line token may keep from ever showing. A failure
// that escapes a handler is shown in an error box and the program goes on.
int main(int argc, char** argv) {
    controls::GuardedApplication app(argc, argv);
    manager::QtMessageBoxes boxes;
    const auto showError = [&boxes](const QString& text) {
        boxes.Show(manager::BoxKind::Error, text.toStdString());
    };
    const controls::ScopedFailureReport failures({.show = showError});
    controls::SingleInstance instance(platform::paths::ExecutablePath(),
                                      platform::paths::RuntimeDir());
    if (const auto stop = instance.Claim(showError)) {
        return *stop;
    }
    manager::PrepareApplication();
    platform::log::Log log;
    log.AddSink(std::make_shared<platform::log::StderrSink>());
    const platform::log::Logger logger(log, "dovrance-manager");
    controls::LogFontStandIn(logger);
    manager::QtWaitCursor cursor;
    controls::QtTimerSource timers;
    const manager::ProcFsProcessList processes;
    manager::ManagerProgram program({.boxes = boxes,
                                     .cursor = cursor,
                                     .timers = timers,
                                     .processes = processes,
                                     .logger = logger});
    instance.SetOnActivate([&program] { program.Form().ComeForward(); });
    if (!program.Form().FormCreate(manager::ProgramArguments())) {
        return 0;
    }
    return QApplication::exec();
}
