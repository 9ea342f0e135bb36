/*
 * Wraps a UDP socket that lives as long as its object: bound in the constructor, closed in the
 * destructor. Addresses and ports are passed in host byte order and converted here.
 */
#include "tests/sim/udp_peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim::test {

namespace {

sockaddr_in Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(address);
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

}  // namespace

UdpPeer::UdpPeer(std::uint32_t address, std::uint16_t port)
    : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local = Address(address, port);
    // Port() stays 0 when the bind fails, which is how a caller can notice it.
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
        // Asks the system for the port, since a bind to port 0 leaves the choice to it.
        socklen_t length = sizeof local;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
    }
}

UdpPeer::~UdpPeer() {
    close(m_fd);
}

bool UdpPeer::SendTo(std::uint32_t address,
                     std::uint16_t port,
                     const std::vector<std::uint8_t>& bytes) {
    const sockaddr_in to = Address(address, port);
    return sendto(m_fd,
                  bytes.data(),
                  bytes.size(),
                  0,
                  reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::uint8_t> UdpPeer::Receive(int timeoutMs) {
    pollfd watched{m_fd, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0) {
        return {};
    }
    // A datagram longer than this buffer is cut to 9000 bytes.
    std::vector<std::uint8_t> bytes(9000);
    const ssize_t got = recv(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// The probe gives the port up on return, so another socket may take it before the caller binds.
std::uint16_t FreeLoopbackPort() {
    UdpPeer probe(kLoopback1);
    return probe.Port();
}

}  // namespace sim::test
