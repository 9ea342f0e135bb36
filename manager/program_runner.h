#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "manager/outcome.h"
#include "manager/process_list.h"
#include "platform/sync/clock.h"

namespace manager {

// Runs a program to its end, as the manager runs a release's `dormane` to register or
// unregister the service. The program is started on its own (no shell) with the environment of
// this process and waited for in short steps, `pump` called between them: at most
// kLongestWaitMs of `clock`, after which it is killed. Main thread only.
class ProgramRunner {
  public:
    explicit ProgramRunner(platform::sync::Clock& clock, MessagePump pump = {});

    // Success when the program ends by itself with status 0 within the time; otherwise the
    // reason, with the last line the program printed.
    Outcome RunToEnd(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments);

    // `program` "/RegServer" and `program` "/UnRegServer".
    Outcome RunRegServer(const std::filesystem::path& program);
    Outcome RunUnRegServer(const std::filesystem::path& program);

  private:
    platform::sync::Clock& m_clock;
    MessagePump m_pump;
};

}  // namespace manager
