/*
 * Runs a UDP endpoint that sends from any thread and receives on its own. Opening parses host and
 * port, resolves a name if needed, creates and binds the socket, and starts the receive thread
 * last, when everything that thread reads is set. The thread waits on the socket and an eventfd
 * together; Close signals the eventfd, joins the thread and only then closes the socket. The state
 * lets one open or close through at a time, and the socket mutex keeps the descriptor from
 * changing under a send.
 */
#include "locator/datagram.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "locator/ipv4_address.h"
#include "platform/text/ascii.h"

namespace vt {

namespace {

// Send time-out of a bound endpoint, so the request loop never waits long on one endpoint.
constexpr int kSendTimeoutMs = 100;
// The receive thread looks at its stop flag at least this often, besides its wake-up.
constexpr int kPollStepMs = 1000;

// A name the resolver may be asked about: letters, digits, '-', '_' and '.', in labels of 1 to
// 63 characters.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    std::size_t label = 0;
    for (const char c : host) {
        if (c == '.') {
            // An empty label is refused here, so ".a", "a..b" and "." never reach the resolver.
            if (label == 0) {
                return false;
            }
            label = 0;
            continue;
        }
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok || ++label > 63) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // The parse must use up the whole text and takes no sign: "80x" and "+80" fail, and "65536" is
    // read but falls to the range check.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The host and the port of an open text: its first two parts between ':' and ','.
bool SplitOpenText(std::string_view text, std::string_view& host, std::string_view& port) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size() && parts.size() < 2) {
        const std::size_t end = std::min(text.find_first_of(":,", start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (parts.size() < 2) {
        return false;
    }
    host = parts[0];
    port = parts[1];
    return true;
}

sockaddr_in SocketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    socketAddress.sin_addr.s_addr = htonl(address);
    return socketAddress;
}

bool SetTimeout(int socket, int option, int ms) {
    timeval tv{};
    // 1500 ms would become 1 s and 500000 µs; the microsecond part has to stay below one million.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace

std::optional<std::uint32_t> ResolveHostIPv4(const std::string& host) {
    if (!IsHostName(host)) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    // Copied out before freeaddrinfo, which releases the entry `found` points to.
    const std::uint32_t address =
        ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

CVDatagram::CVDatagram(std::optional<std::vector<std::uint32_t>> ownAddresses,
                       HostResolver resolver)
    : CVComm(kKindDatagram),
      m_configuredOwn(std::move(ownAddresses)),
      m_resolver(std::move(resolver)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The thread has to end here, while the members that Run uses still exist. The eventfd goes last
// because the thread waits on it.
CVDatagram::~CVDatagram() {
    Close();
    Stop();
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

bool CVDatagram::Open(std::u16string_view text) {
    return OpenOn(text, INADDR_ANY, false);
}

bool CVDatagram::OpenBound(std::u16string_view text, std::uint32_t localAddress) {
    return OpenOn(text, localAddress, true);
}

// Common exit of a failed open, usable at any step since a missing socket is accepted. The
// descriptor is gone before the state says Closed, so the next open cannot meet the old one.
bool CVDatagram::OpenFailed(std::uint16_t code) {
    CloseDescriptor();
    m_state = CommState::Closed;
    return Fail(code);
}

bool CVDatagram::OpenOn(std::u16string_view text, std::uint32_t localAddress, bool bound) {
    CommState expected = CommState::Closed;
    // Only a closed endpoint gets past this point; a refused call leaves the last error and the
    // running endpoint untouched.
    if (!m_state.compare_exchange_strong(expected, CommState::Opening)) {
        return false;
    }
    m_lastError = 0;
    OnEvent(kEventOpenBegins);

    // Hosts are dotted addresses or names, both ASCII.
    const std::optional<std::string> narrow = platform::text::NarrowAscii(text);
    if (!narrow) {
        return OpenFailed(kErrSocket);
    }
    std::string_view host;
    std::string_view portText;
    if (!SplitOpenText(*narrow, host, portText)) {
        return OpenFailed(kErrNoColon);
    }
    const std::optional<std::uint16_t> port = ParsePort(portText);
    if (!port) {
        return OpenFailed(kErrSocket);
    }
    std::optional<std::uint32_t> destination = locator::ParseIPv4(host);
    if (!destination) {
        OnEvent(kEventResolving);
        // An empty resolver counts as a name not found. The lookup runs on the caller's thread, so
        // an open by name can take as long as the resolver does.
        destination = m_resolver ? m_resolver(std::string(host)) : std::nullopt;
        if (!destination) {
            return OpenFailed(kErrSocket);
        }
    }
    // 0 stands for no fixed peer: Write then refuses to send and ReceiveOne accepts senders other
    // than the computer itself.
    m_destination = *destination == locator::kBroadcastAddress ? 0 : *destination;
    m_localAddress = localAddress;
    m_port = *port;

    OnEvent(kEventCreatingSocket);
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return OpenFailed(kErrNoSocket);
    }
    {
        // Exclusive, because SendTo or SetBroadcast on another thread may be reading m_socket at
        // this moment.
        std::unique_lock lock(m_socketMutex);
        m_socket = socket;
    }
    const int one = 1;
    // Set before bind, as address reuse has no effect on a bind already made. A plain Open skips
    // both options.
    const bool options =
        !bound || (SetTimeout(socket, SO_SNDTIMEO, kSendTimeoutMs) &&
                   setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0);
    if (!options || m_wake < 0) {
        return OpenFailed(kErrSocket);
    }
    OnEvent(kEventConnecting);
    const sockaddr_in local = SocketAddress(localAddress, m_port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return OpenFailed(kErrSocket);
    }
    // A configured list that is empty still counts as configured: the interfaces are not read and
    // no sender is dropped as our own.
    m_own = m_configuredOwn ? *m_configuredOwn : locator::LocalIPv4Addresses();
    // Open is set before the thread starts, since a datagram may arrive before Start returns and a
    // Write made in answer would get 0 in any other state.
    m_state = CommState::Open;
    if (!Start()) {
        return OpenFailed(kErrSocket);
    }
    return true;
}

bool CVDatagram::Close() {
    CommState expected = CommState::Open;
    if (!m_state.compare_exchange_strong(expected, CommState::Closing)) {
        // A failed exchange leaves the real state in `expected`: already closed is success, while
        // opening or closing is not.
        return expected == CommState::Closed;
    }
    OnEvent(kEventClosing);
    // The flag is raised before the wake-up. A thread woken without it would go back to a poll
    // that returns at once, as the eventfd stays readable.
    RequestStop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    Stop();
    std::uint64_t drained = 0;
    // Takes the wake-up back. The eventfd serves every open of this object, and a count left in it
    // would end each later wait immediately.
    [[maybe_unused]] const ssize_t m = ::read(m_wake, &drained, sizeof drained);
    // Only after the join, because the receive thread uses m_socket without the lock.
    CloseDescriptor();
    m_state = CommState::Closed;
    return true;
}

void CVDatagram::CloseDescriptor() {
    std::unique_lock lock(m_socketMutex);
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

std::int32_t CVDatagram::Write(const std::uint8_t* bytes, std::uint32_t length) {
    if (m_state.load() != CommState::Open) {
        return 0;
    }
    if (m_destination == 0) {
        return -1;
    }
    return SendTo(m_destination, bytes, length);
}

std::int32_t CVDatagram::SendTo(std::uint32_t address,
                                const std::uint8_t* bytes,
                                std::uint32_t length) {
    // Shared, so several threads can send at once, and held through sendto so the descriptor
    // cannot be closed in between.
    std::shared_lock lock(m_socketMutex);
    // A null pointer is accepted with length 0, which sends an empty datagram.
    if (m_socket < 0 || (bytes == nullptr && length != 0)) {
        return -1;
    }
    const sockaddr_in to = SocketAddress(address, m_port);
    const ssize_t sent = ::sendto(
        m_socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent < 0 ? -1 : static_cast<std::int32_t>(sent);
}

bool CVDatagram::SetBroadcast(bool on) {
    std::shared_lock lock(m_socketMutex);
    const int value = on ? 1 : 0;
    return m_socket >= 0 &&
           setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool CVDatagram::IsOwnAddress(std::uint32_t address) const {
    return std::find(m_own.begin(), m_own.end(), address) != m_own.end();
}

void CVDatagram::Run() {
    // The descriptor is read once; it cannot change while this thread runs.
    pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!IsStopRequested()) {
        // A time-out (0) and an interrupted or failed wait (-1) both lead back to the stop flag.
        if (::poll(watched, 2, kPollStepMs) <= 0 || IsStopRequested()) {
            continue;
        }
        // POLLERR is served as well because the receive call fetches and clears the pending error;
        // left alone, it would make each following poll return at once.
        if ((watched[0].revents & (POLLIN | POLLERR)) != 0) {
            ReceiveOne();
        }
    }
}

void CVDatagram::ReceiveOne() {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // Does not block even if the datagram poll announced is gone by now. One longer than the
    // buffer is cut to 8192 bytes.
    const ssize_t got = ::recvfrom(m_socket,
                                   m_buffer.data(),
                                   m_buffer.size(),
                                   MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
    // An empty datagram (0) is dropped like an error.
    if (got <= 0 || IsStopRequested() || from.sin_family != AF_INET) {
        return;
    }
    const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
    // A broadcast can be delivered back to the computer that sent it, so our own requests are
    // sorted out here.
    if (IsOwnAddress(sender) || (m_destination != 0 && sender != m_destination)) {
        return;
    }
    // The bytes lie in m_buffer, which the next receive overwrites.
    OnReceive(m_buffer.data(), static_cast<std::uint32_t>(got));
}

}  // namespace vt
