/*
 * Builds the manager's objects and connects them by reference, from stored settings up to the
 * window. Members are initialised in the order the class declares them, and later ones take
 * references to earlier ones, so that order must hold; destruction runs backwards and takes the
 * window down first. The free functions prepare the application, keep events moving during waits
 * and collect the arguments that the presenter's StartUp expects.
 */
#include "manager/window/manager_program.h"

#include <QCoreApplication>

#include "console/shell/controls/application_style.h"
#include "platform/paths/paths.h"

// Outside any namespace, as the resource compiler's entry point is.
static void InitSymbols() {
    // Resources linked in from a static library do not register themselves; without this call
    // their icons would not be found.
    Q_INIT_RESOURCE(manager_window_icons);
}

namespace manager {

void PrepareApplication() {
    InitSymbols();
    controls::PrepareApplication(QStringLiteral("Dovrance Manager"));
}

void ProcessPendingEvents() {
    // User input stays queued for a later pass, so a click cannot start another action in the
    // middle of a wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ManagerProgram::ManagerProgram(Options options)
    : m_damageTeller([&boxes = options.boxes, &logger = options.logger](const QString& message) {
          // Logged first, as the box may wait a long time for its answer. The captures refer to
          // the caller's box and logger objects, not to `options`, which is gone once the
          // constructor returns.
          logger.Warning(message.toStdString());
          boxes.Show(BoxKind::Warning,
                     "The manager's stored settings could not be read and start anew.\n" +
                         message.toStdString());
      }),
      m_folders(std::move(options.folders)),
      m_settings(std::move(options.settings)),
      m_runner(options.timers.Clock(), options.pump),
      m_desktop(platform::paths::DataHome()),
      m_association(
          {},
          m_desktop,
          [this, &logger = options.logger] { m_desktop.Refresh(m_runner, logger); },
          options.logger),
      m_reporter(options.boxes),
      m_activation({.folders = m_folders,
                    .settings = m_settings,
                    .registry = {},
                    .processes = options.processes,
                    .runner = m_runner,
                    .association = m_association,
                    .reporter = m_reporter,
                    .logger = options.logger}),
      m_launcher({.folders = m_folders,
                  .settings = m_settings,
                  .activation = m_activation,
                  .boxes = options.boxes,
                  .processes = options.processes,
                  .clock = options.timers.Clock(),
                  .pump = options.pump,
                  .logger = options.logger}),
      m_presenter({.folders = m_folders,
                   .settings = m_settings,
                   .activation = m_activation,
                   .launcher = m_launcher,
                   .boxes = options.boxes,
                   .cursor = options.cursor}),
      m_form(std::make_unique<TfrmMain>(TfrmMain::Services{.presenter = m_presenter,
                                                           .launcher = m_launcher,
                                                           .settings = m_settings,
                                                           .timers = options.timers})) {}

// Needs the application object to exist. A start with the program name and "dc" gives one element,
// "dc"; a start without arguments gives an empty vector, which StartUp takes as no token.
std::vector<std::string> ProgramArguments() {
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        arguments.push_back(all[i].toStdString());
    }
    return arguments;
}

}  // namespace manager
