#pragma once

#include <filesystem>
#include <string>

namespace test {

// How a run of a program ended: its exit status (128 + the signal when killed) and what it
// wrote to standard error.
struct ProgramRun {
    int status = -1;
    std::string errors;
};

// Runs `program` without arguments in this process's environment and waits for its end;
// standard error goes through a file in `folder`.
ProgramRun RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

}  // namespace test
