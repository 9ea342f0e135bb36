#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

// How a run of a program ended: its exit status (128 + the signal when killed; -1 when it did
// not start) and what it wrote to standard error.
struct ProgramRun {
    int status = -1;
    std::string errors;
};

// Runs `program` with `args` in this process's environment, its limits and ignored signals
// (test::FileSizeLimit), and waits for its end. Its standard error comes through a pipe, which a
// file-size limit does not cut; what a process it started writes there after it ended is not
// waited for. A program that runs until it is asked to end (the console with its main window)
// gets SIGTERM once `ready` holds. A program still running after a minute is killed (status
// 128 + 9).
ProgramRun RunProgram(const std::filesystem::path& program,
                      std::vector<std::string> args = {},
                      const std::function<bool()>& ready = {});

// Runs the console as RunProgram does and asks it to end once its start-up trace `bootLog`
// (removed first, so that an earlier run's trace does not count) says the main window is
// being created.
ProgramRun RunConsoleProgram(const std::filesystem::path& program,
                             const std::filesystem::path& bootLog);

}  // namespace test
