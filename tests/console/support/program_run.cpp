/*
 * Runs a program as a child process, captures its standard error and reports how it ended.
 * RunProgram spawns the child and hands it to WaitForEnd, which polls for its end, asks it once to
 * stop and kills it at the time limit. RunConsoleProgram adds the condition that decides when to
 * ask, read from the start-up trace.
 */
#include "tests/console/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace test {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr auto kLimit = std::chrono::seconds(60);

// Waits for the end of `pid`, asking it to end once `ready` holds.
int WaitForEnd(pid_t pid, const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool asked = false;
    int status = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs, so the loop ends as soon as the
    // child has been reaped.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is reaped; it leaves no zombie and fills in
            // the status used below.
            waitpid(pid, &status, 0);
            break;
        }
        // SIGTERM is sent once; after that the child has the rest of the limit to end by itself.
        if (ready && !asked && ready()) {
            kill(pid, SIGTERM);
            asked = true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // An exit code is passed on as it is; an end by SIGTERM (15) gives 143 and one by SIGKILL (9)
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::filesystem::path& folder,
                      const std::function<bool()>& ready) {
    const std::filesystem::path errors = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    ProgramRun run;
    // When the spawn fails, the status stays at -1, which no ended child can give.
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0) {
        run.status = WaitForEnd(pid, ready);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

ProgramRun RunConsoleProgram(const std::filesystem::path& program,
                             const std::filesystem::path& folder,
                             const std::filesystem::path& bootLog) {
    std::error_code ignored;
    std::filesystem::remove(bootLog, ignored);
    // Polled while the child runs: the trace is read whole each time, and a file not yet there
    // reads as empty text. Capturing bootLog by reference holds because RunProgram returns after
    // the last poll.
    return RunProgram(program, folder, [&bootLog] {
        std::ifstream in(bootLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("Creating Main form") != std::string::npos;
    });
}

}  // namespace test
