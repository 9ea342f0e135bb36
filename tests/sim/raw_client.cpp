/*
 * Plays the service's end of a TCP connection in two phases. Text received during login gathers in
 * a pending buffer that ReadUntil searches; the first ReadItem hands the remainder to the scanner,
 * and from then on Fill feeds the scanner directly. The switch is one-way. Timeouts and lost
 * connections show up as empty or false results, not as exceptions.
 */
#include "tests/sim/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace sim::test {

namespace {

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Clamped at zero, since a negative timeout would make poll wait without end.
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

}  // namespace

RawClient::RawClient(std::uint16_t port, std::uint32_t address) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address);
    // After a failed connect the descriptor is -1 again, which IsConnected reports and the sending
    // and reading methods check.
    if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(m_fd);
        m_fd = -1;
    }
    const int one = 1;
    if (m_fd >= 0) {
        // Small writes go out at once instead of being held back to be joined with later ones.
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    m_scanner.SetBinaryMode(true);
}

RawClient::~RawClient() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void RawClient::Send(std::string_view text) {
    SendBytes({text.begin(), text.end()});
}

void RawClient::SendBytes(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // If the site has closed the connection, MSG_NOSIGNAL turns the SIGPIPE that would end the
        // test process into an error return.
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// Does one wait and one receive, and files the bytes by phase. False means timeout, close or error
// alike; m_peerClosed tells a lost connection from a mere timeout.
bool RawClient::Fill(int timeoutMs) {
    if (m_fd < 0 || m_peerClosed) {
        return false;
    }
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    std::uint8_t buffer[65536];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close; an error such as a reset counts as closed too.
    if (n <= 0) {
        m_peerClosed = true;
        return false;
    }
    if (m_scanning) {
        m_scanner.Feed(buffer, static_cast<std::size_t>(n));
    } else {
        m_pending.insert(m_pending.end(), buffer, buffer + n);
    }
    return true;
}

// Searches what is already there before waiting, and searches from the start after each receive,
// so a prompt split into "pa" and "ss: " is still found. On a timeout the pending text is kept.
std::optional<std::string> RawClient::ReadUntil(std::string_view text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto it = std::search(m_pending.begin(), m_pending.end(), text.begin(), text.end());
        if (it != m_pending.end()) {
            const auto end = it + static_cast<std::ptrdiff_t>(text.size());
            // Copied out before the erase, which invalidates the iterators.
            std::string got(m_pending.begin(), end);
            m_pending.erase(m_pending.begin(), end);
            return got;
        }
        if (!Fill(RemainingMs(deadline))) {
            return std::nullopt;
        }
    }
}

std::optional<InputItem> RawClient::ReadItem(int timeoutMs) {
    // Bytes that came in together with the end of the login text are passed on once, ahead of
    // anything received later.
    if (!m_scanning) {
        m_scanning = true;
        m_scanner.Feed(m_pending.data(), m_pending.size());
        m_pending.clear();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One receive can hold several items, so the scanner is emptied before waiting for more.
        if (auto item = m_scanner.Next()) {
            return item;
        }
        if (!Fill(RemainingMs(deadline))) {
            return std::nullopt;
        }
    }
}

std::optional<Frame> RawClient::ReadFrame(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Skipped items use up the same deadline, so a stream of lines cannot prolong the wait.
        auto item = ReadItem(RemainingMs(deadline));
        if (!item) {
            return std::nullopt;
        }
        if (item->kind == InputItem::Kind::Frame) {
            return item->frame;
        }
    }
}

// Reads the socket directly: bytes already held in the pending buffer or the scanner are not
// returned, and a close looks the same as silence.
std::vector<std::uint8_t> RawClient::ReadRaw(int timeoutMs) {
    std::vector<std::uint8_t> bytes;
    if (m_fd < 0) {
        return bytes;
    }
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) > 0) {
        std::uint8_t buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.assign(buffer, buffer + n);
        }
    }
    return bytes;
}

bool RawClient::WaitClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The close becomes visible only after the data before it has been received, so Fill keeps
    // taking data in until then.
    while (!m_peerClosed) {
        const int left = RemainingMs(deadline);
        if (!Fill(left) && !m_peerClosed && left == 0) {
            return false;
        }
    }
    return true;
}

bool RawClient::Login(const std::string& user, const std::string& password) {
    if (!ReadUntil("user: ")) {
        return false;
    }
    Send(user + "\r\n");
    if (!ReadUntil("pass: ")) {
        return false;
    }
    Send(password + "\r\n");
    // Matches only the start of the word; the remaining "icated\r\n" stays pending and is consumed
    // by the search for "Binary Mode Engaged".
    if (!ReadUntil("Authent")) {
        return false;
    }
    Send("\r\nBinaryMode\r\n");
    return ReadUntil("Binary Mode Engaged\r\n").has_value();
}

std::vector<std::string> RawClient::LoginAndDiscover(std::size_t lines) {
    std::vector<std::string> got;
    if (!Login()) {
        return got;
    }
    Send("\r\n$time_t 1700000000\r\n");
    Send("#** GREPORT 0\r#** LVLREPORTEN 0\r");
    Send("#.. UID\r");
    // Only lines count towards the total. Each ReadItem has its own timeout, and when one runs out
    // the result is shorter than asked for.
    while (got.size() < lines) {
        auto item = ReadItem();
        if (!item) {
            break;
        }
        if (item->kind == InputItem::Kind::Line) {
            got.push_back(item->line);
        }
    }
    return got;
}

Frame Request(std::uint16_t command,
              std::uint8_t deviceType,
              std::uint8_t deviceId,
              std::vector<std::uint32_t> words,
              bool query) {
    Frame frame;
    // A plain request carries 0x20, a query 0x60.
    frame.flags = static_cast<std::uint8_t>(kFlagAbsolute | (query ? kFlagQuery : 0));
    frame.deviceType = deviceType;
    frame.deviceId = deviceId;
    frame.command = command;
    for (std::size_t i = 0; i < words.size(); ++i) {
        frame.SetWord(i, words[i]);
    }
    return frame;
}

}  // namespace sim::test
