/*
 * Puts together a failure report from a writer, an error box shown through the prompter, and the
 * clock of the context's timers. Both callbacks hold the context by reference.
 */
#include "console/shell/console_failure_report.h"

#include <iostream>

#include "console/shell/console_context.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_log.h"

namespace shell {

controls::FailureReport ConsoleFailureReport(ConsoleContext& context) {
    return {.write =
                [&context](const QString& text) {
                    // Fetched at each failure and not when the report is built, so building the
                    // report does not make the log too early.
                    TQvxLog& log = context.GetQvxLog();
                    if (log.IsEnabled()) {
                        log.Add(TQvxLog::kProgramError, text);
                    } else {
                        std::cerr << "dovrance-console: " << text.toStdString() << std::endl;
                    }
                },
            .show =
                [&context](const QString& text) {
                    context.prompter.MessageForm(text, QStringLiteral("Error"), kMbIconError, true);
                },
            .clock = &context.timers.Clock()};
}

}  // namespace shell
