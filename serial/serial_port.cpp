/*
 * Wraps system calls on one descriptor, m_fd, which is -1 while nothing is open; outside Open,
 * that value turns each operation into a no-op or a plain failure. Open claims the device and
 * saves its settings, and Close, which the destructor also runs, restores and releases it. The
 * read, write and poll loops retry calls interrupted by a signal. A failed or partial transfer
 * shows only in the byte count returned.
 */
#include "serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace serial {

namespace {

// Waits at most `ms` for `events` on `fd`; true when they came.
bool PollFor(int fd, short events, int ms) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, ms);
    } while (ready < 0 && errno == EINTR);
    // poll also reports hang-ups and errors unasked; when one comes alone the answer is false,
    // just as for a timeout.
    return ready > 0 && (entry.revents & events) != 0;
}

}  // namespace

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& path) {
    // Must come before ::open: reopening the same path would otherwise be refused by this object's
    // own lock.
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Exclusive mode keeps other openers out (but not root); the lock also keeps out another
    // holder in this process or one running as root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    termios found{};
    // A device that gives no settings still opens; m_found stays empty and Close then skips the
    // restore.
    if (::tcgetattr(fd, &found) == 0) {
        m_found = found;
    }
    return true;
}

void SerialPort::Close() {
    if (m_fd < 0) {
        return;
    }
    if (m_found) {
        ::tcsetattr(m_fd, TCSANOW, &*m_found);
    }
    // A pseudo-terminal whose other side stays open keeps its exclusive mode after we close it,
    // and could never be opened again.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    // Otherwise a later Open that can't read settings would leave the previous device's to be
    // restored.
    m_found.reset();
}

std::optional<termios> SerialPort::Settings() const {
    termios settings{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &settings) != 0) {
        return std::nullopt;
    }
    return settings;
}

bool SerialPort::Apply(const termios& settings) {
    return m_fd >= 0 && ::tcsetattr(m_fd, TCSANOW, &settings) == 0;
}

bool SerialPort::SetModemLine(int line, bool on) {
    if (m_fd < 0) {
        return false;
    }
    // TIOCMBIS and TIOCMBIC change only the bits in `line`, so setting RTS leaves DTR as it was,
    // and the reverse.
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) {
        return true;
    }
    return errno == ENOTTY || errno == EINVAL;
}

bool SerialPort::SetRts(bool on) {
    return SetModemLine(TIOCM_RTS, on);
}

bool SerialPort::RaiseDtr() {
    return SetModemLine(TIOCM_DTR, true);
}

void SerialPort::Purge() {
    if (m_fd >= 0) {
        ::tcflush(m_fd, TCIOFLUSH);
    }
}

std::size_t SerialPort::Read(std::uint8_t* bytes, std::size_t size, int firstByteWaitMs) {
    if (m_fd < 0 || size == 0) {
        return 0;
    }
    // With a wait of 0 the poll is skipped and the non-blocking read returns at once.
    if (firstByteWaitMs > 0 && !PollFor(m_fd, POLLIN, firstByteWaitMs)) {
        return 0;
    }
    ssize_t count;
    do {
        count = ::read(m_fd, bytes, size);
    } while (count < 0 && errno == EINTR);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t SerialPort::Write(const std::uint8_t* bytes, std::size_t size, int waitMs) {
    if (m_fd < 0) {
        return 0;
    }
    using Steady = std::chrono::steady_clock;
    // One deadline spans the whole call: with waitMs 100 and 60 ms gone, the next poll gets at
    // most 40.
    const auto deadline = Steady::now() + std::chrono::milliseconds(waitMs);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(m_fd, bytes + written, size - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EAGAIN) {
            break;
        }
        // Reached when the device takes nothing for now. Fractions are cut off, so less than 1 ms
        // left ends the wait; even with waitMs 0 one write has been tried by then.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0 || !PollFor(m_fd, POLLOUT, static_cast<int>(left.count()))) {
            break;
        }
    }
    return written;
}

}  // namespace serial
