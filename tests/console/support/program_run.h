#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace test {

// How a run of a program ended: its exit status (128 + the signal when killed) and what it
// wrote to standard error.
struct ProgramRun {
    int status = -1;
    std::string errors;
};

// Runs `program` without arguments in this process's environment and waits for its end;
// standard error goes through a file in `folder`. A program that runs until it is asked to
// end (the console with its main window) gets SIGTERM once `ready` holds. A program still
// running after a minute is killed (status 128 + 9).
ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::filesystem::path& folder,
                      const std::function<bool()>& ready = {});

// Runs the console as RunProgram does and asks it to end once its start-up trace `bootLog`
// (removed first, so that an earlier run's trace does not count) says the main window is
// being created.
ProgramRun RunConsoleProgram(const std::filesystem::path& program,
                             const std::filesystem::path& folder,
                             const std::filesystem::path& bootLog);

}  // namespace test
