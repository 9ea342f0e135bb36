/*
 * Keeps one TCP connection over IPv4 and delivers its bytes to the callback as a stream. Open or
 * Attach supplies the descriptor, StartReceiving launches Run on its own thread, and Write sends
 * from the owner's thread. The atomic state decides by compare-and-exchange which side ends the
 * connection, the owner in Close or the thread in Run. Senders hold m_socketMutex shared, while
 * replacing or closing the descriptor takes it exclusively. The thread only shuts a connection
 * down; the owner closes the descriptor after stopping the thread.
 */
#include "service/link/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "service/link/timing.h"

namespace vt {

namespace {

constexpr std::uint32_t kReceiveBufferSize = CVSocket::kReceiveBufferUsed + 1;

std::optional<std::string> Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // A NUL is refused because the host is later passed on as a C string, which would end
        // there and name a different host.
        if (c == 0 || c > 0x7F) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "80x" stops before the end and is refused, as are "+80" and "
    // 80". 70000 parses but is over the port range.
    if (text.empty() || ec != std::errc() || ptr != end || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// A name the resolver may be asked about: letters, digits, '-', '_' and '.', in labels of 1 to
// 63 characters. Anything else is refused here rather than sent out as a query.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    // Counts the characters since the last dot. "a..b" fails at its second dot with a count of 0,
    // while one trailing dot, as in "host.", passes because the count is not checked after the
    // loop.
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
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

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The address of `host`, or why the resolver found none. Names under .invalid never resolve
// and are not sent to the name servers.
std::variant<in_addr, std::string> ResolveIPv4(const std::string& host) {
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    if (lower == "invalid" || EndsWith(lower, ".invalid") || EndsWith(lower, ".invalid.")) {
        return std::string("the name does not resolve (names under .invalid never do)");
    }
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the cast of ai_addr to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        // For EAI_SYSTEM the reason is in errno; the other results have their own texts.
        return std::string("the name does not resolve (") +
               (result == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(result)) + ")";
    }
    const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

std::string SystemText(int error) {
    return std::strerror(error);
}

timeval ToTimeval(platform::sync::Tick ms) {
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 us. A result of zero would mean no time-out at all to the
    // socket options.
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return tv;
}

// Blocking mode with the receive and send time-outs of the timing table.
bool PrepareSocket(int socket) {
    const timeval receive = ToTimeval(core::kTiming.receiveTimeoutMs);
    const timeval send = ToTimeval(core::kTiming.sendTimeoutMs);
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof(receive)) == 0 &&
           setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof(send)) == 0;
}

// The peer is gone: the connection was reset, aborted or shut down.
bool IsConnectionLost(int error) {
    // EAGAIN is left out on purpose of the list: it is how a receive time-out shows, and Run then
    // simply goes round again.
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN ||
           error == ETIMEDOUT || error == EBADF;
}

}  // namespace

CVSocket::CVSocket(platform::sync::Clock& clock)
    : CVComm(kKindSocket), CVThread(clock), m_buffer(new std::uint8_t[kReceiveBufferSize]) {}

CVSocket::~CVSocket() {
    // Run uses members of this class, so the thread must be stopped before they are destroyed. An
    // open channel still reports kEventClosing here, so its callback must outlive it.
    Close();
    Reap();
}

bool CVSocket::OpenFailed(std::uint16_t code, std::string text) {
    // Callers build the text from errno before this call, so closing the descriptor cannot change
    // the reported reason.
    CloseDescriptor();
    m_state = CommState::Closed;
    return Fail(code, std::move(text));
}

bool CVSocket::Open(std::u16string_view text) {
    CommState expected = CommState::Closed;
    // Only a closed channel can be opened; on any other state the call fails and leaves the
    // existing connection alone.
    if (!m_state.compare_exchange_strong(expected, CommState::Opening)) {
        return Fail(kErrSocket);
    }
    // A connection ended by the receive thread leaves its descriptor open and its thread unreaped.
    // Both are cleared before the new socket is stored.
    Reap();
    m_lastError = 0;
    m_failureText.clear();
    OnEvent(kEventOpenBegins);

    // Splits at the first colon: "mixer:5000" gives host "mixer" and port 5000, while "a:b:80"
    // leaves "b:80" as the port text, which ParsePort refuses.
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
        return OpenFailed(kErrNoColon, "no port after the address");
    }
    const std::optional<std::string> host = Narrow(text.substr(0, colon));
    const std::optional<std::string> portText = Narrow(text.substr(colon + 1));
    const std::optional<std::uint16_t> port =
        portText ? ParsePort(*portText) : std::optional<std::uint16_t>();
    if (!host || !port) {
        return OpenFailed(kErrSocket, "not a valid address and port");
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(*port);
    if (inet_pton(AF_INET, host->c_str(), &peer.sin_addr) != 1) {
        if (!IsHostName(*host)) {
            return OpenFailed(kErrSocket, "not a valid host name");
        }
        OnEvent(kEventResolving);
        std::variant<in_addr, std::string> address = ResolveIPv4(*host);
        if (std::string* why = std::get_if<std::string>(&address)) {
            return OpenFailed(kErrSocket, std::move(*why));
        }
        peer.sin_addr = std::get<in_addr>(address);
    }
    m_peer = peer;

    OnEvent(kEventCreatingSocket);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return OpenFailed(kErrNoSocket, SystemText(errno));
    }
    {
        std::unique_lock lock(m_socketMutex);
        m_socket = socket;
    }
    if (!PrepareSocket(socket)) {
        return OpenFailed(kErrSocket, SystemText(errno));
    }
    OnEvent(kEventConnecting);
    if (std::string why = ConnectWithin(socket, peer); !why.empty()) {
        return OpenFailed(kErrSocket, std::move(why));
    }
    return StartReceiving();
}

// A blocking connect to a host that never answers would wait for the system's time-out, minutes
// during which the owner could neither close nor end: the connect is made without blocking and
// watched on the clock.
std::string CVSocket::ConnectWithin(int socket, const sockaddr_in& peer) {
    // The original flags are restored at the end, because Run and Write rely on a blocking socket
    // with time-outs.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        return SystemText(errno);
    }
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        if (errno != EINPROGRESS) {
            return SystemText(errno);
        }
        platform::sync::Clock& clock = GetClock();
        const platform::sync::Tick start = clock.Now();
        for (;;) {
            pollfd ready{socket, POLLOUT, 0};
            // Polls without waiting; the pause comes from the clock below, so an abandoned open or
            // the time limit is noticed between steps. EINTR counts as not ready yet.
            const int n = ::poll(&ready, 1, 0);
            if (n > 0) {
                break;
            }
            if (n < 0 && errno != EINTR) {
                return SystemText(errno);
            }
            CVCommCallback* callback = GetCallback();
            if (callback != nullptr && callback->IsOpenAbandoned()) {
                return "the connect was given up";
            }
            if (clock.Now() - start >= core::kTiming.connectTimeoutMs) {
                return "no answer within " + core::DurationText(core::kTiming.connectTimeoutMs);
            }
            clock.SleepFor(core::kTiming.pollStepMs);
        }
        // Writable only means that the connect has finished. SO_ERROR tells whether it succeeded
        // (0) or why it failed.
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return SystemText(errno);
        }
        if (error != 0) {
            return SystemText(error);
        }
    }
    return ::fcntl(socket, F_SETFL, flags) == 0 ? std::string() : SystemText(errno);
}

bool CVSocket::StartReceiving() {
    // Unconsumed bytes of an earlier connection must not precede the new stream. This is reset
    // before the thread starts, since Run then owns the count.
    m_buffered = 0;
    // Open before the thread starts, so a connection that ends at once still ends in Closed.
    m_state = CommState::Open;
    if (!Start()) {
        return OpenFailed(kErrSocket, "the receive thread could not start");
    }
    return true;
}

// Takes ownership of a connected socket: every failure path closes it, including the refusal when
// this channel is not closed.
bool CVSocket::Attach(int socket, const sockaddr_in& peer) {
    CommState expected = CommState::Closed;
    if (!m_state.compare_exchange_strong(expected, CommState::Opening)) {
        ::close(socket);
        return Fail(kErrSocket);
    }
    Reap();
    {
        std::unique_lock lock(m_socketMutex);
        m_socket = socket;
    }
    m_peer = peer;
    const int flags = ::fcntl(socket, F_GETFL);
    // On a non-blocking socket, recv in Run would return at once without data and the loop would
    // spin.
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0 || !PrepareSocket(socket)) {
        return OpenFailed(kErrSocket, SystemText(errno));
    }
    return StartReceiving();
}

// Hands the descriptor to the caller, who must close it. Clearing m_socket keeps a later Close
// from touching it. With `close` false an open channel stays in the Open state, so Close is still
// needed before the next Open or Attach.
bool CVSocket::Detach(int& socket, sockaddr_in& peer, bool close) {
    // Without a shutdown the receive thread notices the stop within one receive time-out.
    Stop();
    {
        std::unique_lock lock(m_socketMutex);
        socket = m_socket;
        m_socket = -1;
    }
    peer = m_peer;
    return close ? Close() : true;
}

sockaddr_in CVSocket::GetPeerAddress() const {
    return m_peer;
}

bool CVSocket::Close() {
    CommState expected = CommState::Open;
    if (!m_state.compare_exchange_strong(expected, CommState::Closing)) {
        // The failed exchange has put the actual state in `expected`. Opening is seen when a
        // callback calls Close during Open, and that Open must finish first.
        if (expected == CommState::Opening) {
            return false;
        }
        // Closed already, or the receive thread is ending the connection: let it finish.
        Reap();
        return m_state.load() == CommState::Closed;
    }
    OnEvent(kEventClosing);
    // Requested before the shutdown, so that Run finds the request when its recv wakes and returns
    // without reporting an end of its own.
    RequestStop();
    {
        // Shared, because a Write blocked in send holds the lock shared too; an exclusive lock
        // would wait for the very send that this shutdown is meant to wake.
        std::shared_lock lock(m_socketMutex);
        if (m_socket >= 0) {
            ::shutdown(m_socket, SHUT_RDWR);  // wakes the receive thread and any blocked send
        }
    }
    // Run reads m_socket without the lock, so the thread must have stopped before the descriptor
    // is closed.
    Stop();
    CloseDescriptor();
    m_state = CommState::Closed;
    return true;
}

void CVSocket::Reap() {
    Stop();
    CloseDescriptor();
}

void CVSocket::CloseDescriptor() {
    std::unique_lock lock(m_socketMutex);
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

std::int32_t CVSocket::Write(const std::uint8_t* bytes, std::uint32_t length) {
    // Held for the whole loop, so the descriptor cannot be closed, and its number reused, in the
    // middle of a frame. Shared locks do not keep two writers apart.
    std::shared_lock lock(m_socketMutex);
    if (m_state.load() != CommState::Open || m_socket < 0) {
        return 0;
    }
    if (bytes == nullptr) {
        return length == 0 ? 0 : -1;
    }
    std::uint32_t sent = 0;
    while (sent < length) {
        // One send may take only part: of 1000 bytes it may accept 600, and the next call offers
        // the other 400. MSG_NOSIGNAL turns a broken connection into an error instead of a
        // SIGPIPE.
        const ssize_t n = ::send(m_socket, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;  // time-out or a broken connection: the frame did not go out whole
        }
        sent += static_cast<std::uint32_t>(n);
    }
    return static_cast<std::int32_t>(length);
}

// Uses the callback's stream method, which may leave bytes for later. Without a callback nothing
// is consumed, so the buffer fills up and Run ends the connection.
std::uint32_t CVSocket::OnReceive(const std::uint8_t* bytes, std::uint32_t length) {
    CVCommCallback* callback = GetCallback();
    return callback != nullptr ? callback->OnReceive(*this, bytes, length) : 0;
}

void CVSocket::Run() {
    for (;;) {
        bool ending = false;
        const std::uint32_t room = kReceiveBufferUsed - m_buffered;
        ssize_t got = 0;
        if (room > 0) {
            got = ::recv(m_socket, m_buffer.get() + m_buffered, room, 0);
            if (got > 0) {
                m_buffered += static_cast<std::uint32_t>(got);
            } else if (got == 0) {
                ending = true;
            } else if (IsConnectionLost(errno)) {
                ending = true;
            }
        }
        // Leftover bytes are offered again even when recv brought nothing, so the callback must
        // accept seeing the same bytes repeatedly.
        if (got > 0 || m_buffered > 0) {
            const std::uint32_t consumed =
                std::min(OnReceive(m_buffer.get(), m_buffered), m_buffered);
            if (consumed > 0) {
                // With 100 bytes buffered and 60 consumed, the last 40 move to the front and the
                // next recv appends at offset 40.
                std::memmove(m_buffer.get(), m_buffer.get() + consumed, m_buffered - consumed);
                m_buffered -= consumed;
            } else if (room == 0) {
                // Full and nothing taken: reading on would only spin.
                m_lastError = kErrStalled;
                ending = true;
            }
        }
        if (IsStopRequested()) {
            return;  // the owner's Close reports and finishes
        }
        if (ending) {
            break;
        }
    }
    CommState expected = CommState::Open;
    // Close may have claimed the connection since the stop check; whichever side moves the state
    // out of Open does the closing and reporting.
    if (!m_state.compare_exchange_strong(expected, CommState::Closing)) {
        return;  // the owner's Close came first
    }
    OnEvent(kEventClosing);
    ::shutdown(m_socket, SHUT_RDWR);
    // Set before the event, so a handler that asks for the state sees Closed. The descriptor stays
    // open until the owner's next Open, Attach, Close or destructor reaps it.
    m_state = CommState::Closed;
    OnEvent(kEventClosedByThread);
}

}  // namespace vt
