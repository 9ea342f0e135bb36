#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QLocalServer;

namespace platform::sync {
class InstanceLock;
}

namespace controls {

// The single-instance claim cannot be made: its lock file cannot be opened or locked.
class SingleInstanceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Keeps one copy of a program running per program file. The claim is an exclusive lock on a
// file in the runtime folder named after the program's full path, so checking and claiming
// are one step and the claim goes with a crashed copy; beside it a local server of the same
// name, through which a later start asks the running copy to come forward. GUI thread; needs
// the application object.
class SingleInstance {
  public:
    // `program`: the program file's full path; `runtimeDir`: where the lock file and the
    // server's socket lie.
    SingleInstance(std::filesystem::path program, std::filesystem::path runtimeDir);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another copy runs: it has been asked to come forward and this copy must end.
    // Otherwise this copy holds the claim and listens (a server left by a crashed copy is
    // taken over). Throws SingleInstanceError, saying why, when no claim can be made (the lock
    // file is a link, or its folder cannot be made or written): that is never taken for another
    // copy.
    bool CheckPreviousInstance();

    // The check as a program's start makes it: the exit code when this copy must end, 0 when
    // another copy runs, 1 after `report` was told why no claim can be made; none when this copy
    // runs.
    std::optional<int> Claim(const std::function<void(const QString& why)>& report);

    // Called each time a later start asks this copy to come forward.
    void SetOnActivate(std::function<void()> onActivate) { m_onActivate = std::move(onActivate); }

    // The name of the lock file and the server: the program's path without its slashes, or
    // the program's file name and a hash of its path where the socket's path would be too long.
    static QString InstanceName(const std::filesystem::path& program,
                                const std::filesystem::path& runtimeDir);

  private:
    // Asks the running copy to come forward; false when none answered.
    bool AskToComeForward() const;
    void Listen();

    std::filesystem::path m_socket;
    std::filesystem::path m_lockFile;
    std::unique_ptr<platform::sync::InstanceLock> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onActivate;
};

}  // namespace controls
