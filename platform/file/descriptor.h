#pragma once

#include <unistd.h>

namespace platform::file {

// Owns a POSIX file descriptor (-1 for none) and closes it on every path out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}

    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    Descriptor(Descriptor&& other) noexcept : m_fd(other.Release()) {}

    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            m_fd = other.Release();
        }
        return *this;
    }

    int Get() const { return m_fd; }

    // Gives the descriptor up, for a caller that closes it itself and checks the result.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

}  // namespace platform::file
