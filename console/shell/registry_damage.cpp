/*
 * Turns a message about damaged settings into one record and one warning box. The returned
 * function writes to the event log when that is enabled and to standard error otherwise, and then
 * shows the box in either case.
 */
#include "console/shell/registry_damage.h"

#include <iostream>

#include "console/shell/console_context.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_log.h"

namespace shell {

namespace {

constexpr char kSettingsStartAnew[] =
    "The console's stored settings could not be read and start anew";

}  // namespace

std::function<void(const QString& message)> RegistryDamageReport(ConsoleContext& context) {
    // The context is captured by reference, so the log and its enabled state are looked up at each
    // call, not when the function is made.
    return [&context](const QString& message) {
        const QString lead = QString::fromLatin1(kSettingsStartAnew);
        TQvxLog& log = context.GetQvxLog();
        if (log.IsEnabled()) {
            log.AddDetails(TQvxLog::kSettingsDamaged, lead, {message});
        } else {
            std::cerr << "dovrance-console: " << lead.toStdString() << ": " << message.toStdString()
                      << std::endl;
        }
        // The message names two files and the reason: a line each, so the box stays narrow.
        QString lines = message;
        lines.replace(QStringLiteral("; "), QStringLiteral("\r"));
        context.prompter.MessageForm(
            lead + QStringLiteral(".\r") + lines, QStringLiteral("Warning"), kMbIconWarning, true);
    };
}

}  // namespace shell
