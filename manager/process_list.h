#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/clock.h"

namespace manager {

// Lets the main thread's pending window messages be processed while the manager waits.
using MessagePump = std::function<void()>;

// A snapshot of the running processes, each as the text of its executable.
class ProcessList {
  public:
    virtual ~ProcessList() = default;

    virtual std::vector<std::string> ExecutableTexts() const = 0;
};

// The processes of /proc (or of a tree laid out like it): each one's executable path from its
// "exe" link, else the first word of its command line; processes that end while the snapshot
// is taken, and kernel threads, are left out.
class ProcFsProcessList final : public ProcessList {
  public:
    explicit ProcFsProcessList(std::filesystem::path procRoot = "/proc");

    std::vector<std::string> ExecutableTexts() const override;

  private:
    std::filesystem::path m_procRoot;
};

// True when a process's executable text, or its file-name part, equals `name` once ASCII
// letters are in upper case.
bool IsProcessRunning(const ProcessList& processes, std::string_view name);

// The longest and the shortest wait for a registering program.
inline constexpr platform::sync::Tick kLongestWaitMs = 10'000;
inline constexpr platform::sync::Tick kShortestWaitMs = 1'000;

// The pause between two walks of the process list.
inline constexpr platform::sync::Tick kProcessPollMs = 50;

// Waits while a process named `name` runs, at most kLongestWaitMs of `clock`, with `pump`
// called between walks of the list; then, when less than kShortestWaitMs have passed, sleeps
// for the rest of it.
void WaitWhileRunning(const ProcessList& processes,
                      platform::sync::Clock& clock,
                      const MessagePump& pump,
                      std::string_view name);

}  // namespace manager
