/*
 * Creates the pseudo-terminal pair, makes its slave raw and moves bytes through the master. Both
 * reads fix a deadline at the start and poll only for what is left of it, so a slow trickle of
 * bytes cannot stretch the wait. Setup and writing throw on failure, while a read that ends early
 * returns what it has.
 */
#include "tests/sim/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace sim {

namespace {

using Steady = std::chrono::steady_clock;

int MsLeft(Steady::time_point deadline) {
    // Never below zero, because poll takes a negative timeout as "wait forever".
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after it has been granted and unlocked, in this order.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        throw std::runtime_error("cannot create a pseudo-terminal");
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        throw std::runtime_error("cannot name the pseudo-terminal");
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0) {
        throw std::runtime_error("cannot open the pseudo-terminal's slave");
    }
    // Without raw mode, bytes such as 0x03 or CR could be turned into signals or newlines on the
    // way.
    cfmakeraw(&settings);
    ::tcsetattr(m_slave, TCSANOW, &settings);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(m_slave);
    ::close(m_master);
}

void PseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) const {
    std::size_t done = 0;
    // One write may take only part of the bytes, so the rest is offered again from where it
    // stopped.
    while (done < bytes.size()) {
        const ssize_t count = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            throw std::runtime_error("cannot write to the pseudo-terminal");
        }
        done += static_cast<std::size_t>(count);
    }
}

void PseudoTerminal::Write(const std::string& text) const {
    Write(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> PseudoTerminal::Read(std::size_t count, int timeoutMs) const {
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd entry{.fd = m_master, .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        std::uint8_t buffer[4096];
        // Never asks for more than is missing, so surplus bytes stay in the terminal for the next
        // read. For a count of 5000 that is at most 4096 first and, if all came, 904 next.
        const std::size_t want = std::min(sizeof buffer, count - bytes.size());
        const ssize_t got = ::read(m_master, buffer, want);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

std::vector<std::uint8_t> PseudoTerminal::ReadFor(int ms) const {
    const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
    std::vector<std::uint8_t> bytes;
    // Stops at the deadline even while bytes keep coming; with `ms` 0 nothing is read.
    for (int left = ms; left > 0; left = MsLeft(deadline)) {
        pollfd entry{.fd = m_master, .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, left) <= 0) {
            break;
        }
        std::uint8_t buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

}  // namespace sim
