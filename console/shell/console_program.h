#pragma once

#include <filesystem>

namespace shell {

class Prompter;
class TimerSource;

struct ProgramOptions {
    Prompter& prompter;
    TimerSource& timers;
    // The console's own folder, where `dormane` lies.
    std::filesystem::path programDir;
};

// Sets what the whole program shares: the Fusion style, numbers in the C locale and the
// application's name. After the application object, before any window.
void PrepareApplication();

// The console's run once the application object and the service's server exist: binds the
// service (registering it when nothing has) and keeps its clipboard while it runs. Returns
// the exit code: 0, or 1 after the box saying the service's objects cannot be created. Every
// object of the service is released when it returns.
int RunConsole(const ProgramOptions& options);

}  // namespace shell
