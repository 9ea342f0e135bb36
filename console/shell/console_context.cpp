#include "console/shell/console_context.h"

#include <iostream>

#include "console/shell/qvx_log.h"
#include "console/shell/startup_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"

namespace shell {

ConsoleContext::ConsoleContext(ServiceBinding& service,
                               Prompter& prompter,
                               TimerSource& timers,
                               TQvxDirectories directories)
    : service(service), prompter(prompter), timers(timers), directories(std::move(directories)) {}

ConsoleContext::~ConsoleContext() = default;

TSystemSettings& ConsoleContext::SystemSettings() {
    if (!m_settings) {
        m_settings = std::make_unique<TSystemSettings>(directories);
    }
    return *m_settings;
}

TQvxLog& ConsoleContext::GetQvxLog() {
    if (!m_log) {
        m_log = std::make_unique<TQvxLog>(directories, [this](const QString& why) {
            std::cerr << "dovrance-console: " << why.toStdString() << std::endl;
            try {
                AppendBootLogLine(directories.BootLogFile(), why);
            } catch (const StartupError&) {
                // Standard error has it.
            }
        });
    }
    return *m_log;
}

}  // namespace shell
