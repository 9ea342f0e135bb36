#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/input_scanner.h"
#include "tests/sim/wire_frame.h"

namespace sim::test {

// A bare TCP client on a loopback address (127.0.0.1 unless given, in host order) that speaks
// to the simulated site in raw bytes, as the service would. Every read waits at most the given
// real milliseconds.
class RawClient {
  public:
    explicit RawClient(std::uint16_t port, std::uint32_t address = 0x7F000001);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool IsConnected() const { return m_fd >= 0; }

    void Send(std::string_view text);
    void SendBytes(const std::vector<std::uint8_t>& bytes);

    void SendFrame(const Frame& frame) { SendBytes(EncodeFrame(frame)); }

    // Reads until the text received so far holds `text`; returns what came up to its end and
    // keeps the rest. Only before the first ReadItem.
    std::optional<std::string> ReadUntil(std::string_view text, int timeoutMs = 2000);

    // The next line, frame, bad frame or garbage of the binary phase.
    std::optional<InputItem> ReadItem(int timeoutMs = 2000);
    // The next good frame; lines and garbage on the way are dropped.
    std::optional<Frame> ReadFrame(int timeoutMs = 2000);

    // The bytes that arrive within `timeoutMs` (one read), empty when none came.
    std::vector<std::uint8_t> ReadRaw(int timeoutMs);

    // True when the site closed the connection within `timeoutMs`.
    bool WaitClosed(int timeoutMs = 2000);

    // Logs in with the given user and password and switches to binary mode; true when
    // "Binary Mode Engaged" came.
    bool Login(const std::string& user = "admin", const std::string& password = "secret");
    // Login, then the text discovery; the first `lines` text lines of the answer.
    std::vector<std::string> LoginAndDiscover(std::size_t lines);

  private:
    bool Fill(int timeoutMs);

    int m_fd = -1;
    bool m_peerClosed = false;
    std::vector<std::uint8_t> m_pending;
    InputScanner m_scanner;
    bool m_scanning = false;
};

// A frame from the service's side: flags 0x20 (0x40 added for a query), no port.
Frame Request(std::uint16_t command,
              std::uint8_t deviceType,
              std::uint8_t deviceId,
              std::vector<std::uint32_t> words,
              bool query = false);

}  // namespace sim::test
