#include "platform/sync/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::sync {

InstanceLock::InstanceLock(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        // A relative name would lie wherever the program was started.
        m_error = "no folder for the lock file " + file.string();
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // O_NOFOLLOW: a link in the lock's place is never followed.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            m_error = "cannot lock " + file.string() + ": " + std::strerror(errno);
        }
        close(fd);
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

}  // namespace platform::sync
