// The built simulator as a program: what it says when it cannot write its port file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/clock.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace sim {
namespace {

namespace fs = std::filesystem;
using platform::sync::SteadyClock;
using platform::sync::Tick;

#ifdef __SANITIZE_THREAD__
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// Generous: the program starts under the sanitizers on a busy machine.
constexpr Tick kEndLimitMs = 30'000;

struct ProgramRun {
    // None when it did not end within kEndLimitMs (it is killed then).
    std::optional<int> status;
    std::string errors;
};

// Runs unitsim with `args` until it ends, every file it writes stopped at `fileBlocks` blocks of
// 512 bytes ("unlimited" for none; ulimit -f, set by a shell that then becomes it). Its standard
// error comes through a pipe, which the limit does not cut.
ProgramRun RunUnitsim(std::vector<std::string> args, const std::string& fileBlocks) {
    args.insert(
        args.begin(),
        {"/bin/sh", "-c", "ulimit -f " + fileBlocks + " && exec \"$@\"", "sh", TESSARYN_UNITSIM});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int errors[2] = {-1, -1};
    ProgramRun run;
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (!spawned) {
        ::close(errors[0]);
        ADD_FAILURE() << "not started";
        return run;
    }
    SteadyClock real;
    bool ended = false;
    for (const Tick end = real.Now() + kEndLimitMs; !ended && real.Now() < end;) {
        pollfd readable{errors[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(std::max<Tick>(0, end - real.Now()))) <= 0) {
            continue;
        }
        char bytes[512];
        const ssize_t n = ::read(errors[0], bytes, sizeof bytes);
        ended = n <= 0;
        run.errors.append(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(errors[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (ended) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return run;
}

// A port file that cannot be written ends the program with 1, saying which file and why (past
// the file-size limit, "File too large"); nothing is left in its folder.
TEST(UnitsimProgram, PortFileThatCannotBeWritten_SaysWhyAndEnds) {
    const ::test::TempDir dir;

    const struct {
        const char* name;
        fs::path portFile;
        const char* fileBlocks;
        const char* reason;
    } cases[] = {
        {"past the file-size limit", dir.Path() / "ports.txt", "0", "File too large"},
        {"in a folder that is not there",
         dir.Path() / "missing" / "ports.txt",
         "unlimited",
         "No such file or directory"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (kThreadSanitizer && std::string_view(c.fileBlocks) == "0") {
            // Its runtime writes a file as the program starts: no such program runs under it.
            continue;
        }
        const ProgramRun run = RunUnitsim({"--port-file", c.portFile.string()}, c.fileBlocks);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors,
                  "unitsim: cannot write '" + c.portFile.string() + "': " + c.reason + "\n");
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

}  // namespace
}  // namespace sim
