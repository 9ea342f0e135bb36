#pragma once

#include <filesystem>
#include <string>

#include "bench/isolated_folders.h"
#include "console/shell/console_context.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/service_binding.h"
#include "console/shell/timer_source.h"
#include "platform/registry/registry.h"
#include "service/host/server_registration.h"
#include "service/server/in_process_server.h"

namespace bench {

// A console context over the real service served in this process, in isolated folders named
// after the benchmark: what the console's benchmarks stand on. The binding stops when it goes,
// after everything a derived benchmark holds has been freed.
struct ServedConsole {
    explicit ServedConsole(const std::string& name) : folders(name) {
        host::RegisterServer(platform::registry::Registry(), "/opt/tessaryn/bin/dormane");
    }

    ~ServedConsole() { binding.Stop(); }

    ServedConsole(const ServedConsole&) = delete;
    ServedConsole& operator=(const ServedConsole&) = delete;

    IsolatedFolders folders;
    server::InProcessServer server;
    shell::ServiceBinding binding{std::filesystem::path("/opt/tessaryn/bin")};
    shell::QtPrompter prompter;
    shell::QtTimerSource timers;
    shell::ConsoleContext context{binding, prompter, timers};
};

}  // namespace bench
