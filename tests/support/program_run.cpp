/*
 * Starts a program with its standard error on a pipe and follows it to its end in one polling
 * loop. RunProgram sets up the pipe and the child, WaitForEnd alternates between checking the
 * child, the deadline, the ready condition and the pipe, and ReadAvailable empties the pipe.
 * Reading while the child runs matters: a full pipe would block its writes and it might never end.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

extern char** environ;

namespace test {

namespace {

constexpr int kPollMs = 20;
constexpr auto kLimit = std::chrono::seconds(60);

// Appends what `fd` holds now to `text`, waiting at most `waitMs` for the first of it; false at
// its end.
bool ReadAvailable(int fd, int waitMs, std::string& text) {
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, waitMs) > 0) {
        char bytes[4096];
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count <= 0) {
            return false;
        }
        text.append(bytes, static_cast<std::size_t>(count));
        // Only the first read may wait; later rounds take what is already there, so the caller
        // soon gets back to its other checks.
        waitMs = 0;
    }
    return true;
}

// Waits for the end of `pid`, reading its standard error from `errors` meanwhile and asking it
// to end once `ready` holds.
int WaitForEnd(pid_t pid, int errors, const std::function<bool()>& ready, std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool asked = false;
    bool open = true;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Asked at each round until it first holds, so SIGTERM is sent once at most.
        if (ready && !asked && ready()) {
            kill(pid, SIGTERM);
            asked = true;
        }
        if (open) {
            // The wait for output is also the loop's pause of up to 20 ms; once the pipe has
            // ended, the bare poll below takes over that role.
            open = ReadAvailable(errors, kPollMs, text);
        } else {
            ::poll(nullptr, 0, kPollMs);
        }
    }
    // The child may have written its last words between the final read and its exit.
    if (open) {
        ReadAvailable(errors, 0, text);
    }
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program,
                      std::vector<std::string> args,
                      const std::function<bool()>& ready) {
    std::string path = program.string();
    // The pointers lead into path and args, which must stay unchanged until the spawn.
    std::vector<char*> argv{path.data()};
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ProgramRun run;
    int errors[2] = {-1, -1};
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across the exec, while both original pipe ends close there.
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t pid = -1;
    const bool started =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (started) {
        run.status = WaitForEnd(pid, errors[0], ready, run.errors);
    }
    ::close(errors[0]);
    return run;
}

ProgramRun RunConsoleProgram(const std::filesystem::path& program,
                             const std::filesystem::path& bootLog) {
    std::error_code ignored;
    std::filesystem::remove(bootLog, ignored);
    // A log not yet created reads as empty text, so the condition stays false until the line
    // appears.
    return RunProgram(program, {}, [&bootLog] {
        std::ifstream in(bootLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("Creating Main form") != std::string::npos;
    });
}

}  // namespace test
