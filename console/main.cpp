#include <QApplication>

#include "console/shell/console_program.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/timer_source.h"
#include "platform/paths/paths.h"
#include "service/server/in_process_server.h"

// The only file of the console that sees the service beyond its interfaces: the service runs
// in this process, served by one in-process server made before the first activation and
// destroyed after the last release.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    shell::PrepareApplication();
    server::InProcessServer server;
    shell::QtPrompter prompter;
    shell::QtTimerSource timers;
    return shell::RunConsole({.prompter = prompter,
                              .timers = timers,
                              .programDir = platform::paths::ExecutablePath().parent_path()});
}
