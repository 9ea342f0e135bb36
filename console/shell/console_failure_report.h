#pragma once

#include "console/shell/controls/guarded_application.h"

namespace shell {

class ConsoleContext;

// The console's report of a failure that reached the event loop: a row of the event log
// (standard error while the log is disabled) and an error box, repeats timed on the context's
// clock. The context outlives its use.
controls::FailureReport ConsoleFailureReport(ConsoleContext& context);

}  // namespace shell
