#pragma once

#include <cstdint>
#include <vector>

namespace sim::test {

// A plain UDP socket bound to a loopback address, for talking to discovery in raw datagrams.
class UdpPeer {
  public:
    // `port` 0 binds an ephemeral port.
    explicit UdpPeer(std::uint32_t address, std::uint16_t port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t Port() const { return m_port; }

    bool SendTo(std::uint32_t address, std::uint16_t port, const std::vector<std::uint8_t>& bytes);

    // The next datagram, waiting at most `timeoutMs` of real time; empty when none came.
    std::vector<std::uint8_t> Receive(int timeoutMs);

  private:
    int m_fd;
    std::uint16_t m_port = 0;
};

// A port free on 127.0.0.1 at the moment of the call.
std::uint16_t FreeLoopbackPort();

inline constexpr std::uint32_t kLoopback1 = 0x7F000001;  // 127.0.0.1
inline constexpr std::uint32_t kLoopback2 = 0x7F000002;  // 127.0.0.2
inline constexpr std::uint32_t kLoopback3 = 0x7F000003;  // 127.0.0.3
inline constexpr std::uint32_t kNotOurs = 0xC0000201;    // 192.0.2.1, a documentation address

}  // namespace sim::test
