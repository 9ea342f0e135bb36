#pragma once

#include "console/shell/entry_points.h"

namespace shell {

class Prompter;
class ServiceBinding;
class TimerSource;

// What every form of the console is given instead of process-wide statics: the service
// binding, the box and dialog seam, the timer source and the entry points of the higher
// libraries. The program builds one for its run; tests build their own. GUI thread.
struct ConsoleContext {
    ServiceBinding& service;
    Prompter& prompter;
    TimerSource& timers;
    EntryPoints entryPoints;
    // The help topic F1 opens.
    int CurrentHelpContext = 0;
};

}  // namespace shell
