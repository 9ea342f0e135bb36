#pragma once

#include <filesystem>
#include <string>

namespace platform::sync {

// A program's single-instance claim: an exclusive flock on a lock file, held from construction
// until Release or destruction. The lock goes with the process, so a crashed instance never
// blocks the next one.
class InstanceLock {
  public:
    // Tries once, without waiting. A relative path, a link or a file that cannot be opened or
    // locked is an error.
    explicit InstanceLock(const std::filesystem::path& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }

    // Why the lock is not held when the file could not be opened or locked; empty when another
    // process holds it.
    const std::string& Error() const { return m_error; }

    void Release();

  private:
    int m_fd = -1;
    std::string m_error;
};

}  // namespace platform::sync
