#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"
#include "service/link/comm.h"
#include "service/link/thread.h"

namespace vt {

// A TCP client channel with its own receive thread. Open, Close, Attach and Detach belong to
// the owner's thread; Write may run on any thread, also while the receive thread receives.
// The receive thread hands every arrival to the callback's OnReceive and reports a connection
// that ends under it with kEventClosing then kEventClosedByThread; it only shuts the socket
// down, the owner's next Close, Open or the destructor closes it.
class CVSocket final : public CVComm, public CVThread {
  public:
    // Bytes the receive buffer holds for the callback.
    static constexpr std::uint32_t kReceiveBufferUsed = 21756;

    explicit CVSocket(platform::sync::Clock& clock = platform::sync::RealClock());
    ~CVSocket() override;

    // `text` is "host:port": a dotted IPv4 address or a host name, and a decimal port from 1 to
    // 65535. True when connected with the receive thread running. Refused while not closed.
    // The connect waits, in steps of the clock, at most the timing table's connect time-out and
    // no longer than the callback lets it (IsOpenAbandoned). Failures leave the socket closed
    // with the reason in GetLastError: kErrNoColon, kErrSocket (bad host or port, name not
    // found, options, connect refused, timed out or abandoned, thread) or kErrNoSocket, and in
    // words in GetFailureText.
    bool Open(std::u16string_view text) override;

    // False while opening or closing; true when closed afterwards. Reports kEventClosing when
    // it ends an open connection, and nothing else.
    bool Close() override;

    std::int32_t Write(const std::uint8_t* bytes, std::uint32_t length) override;

    // Goes to the callback's stream handler.
    std::uint32_t OnReceive(const std::uint8_t* bytes, std::uint32_t length) override;

    // Takes over a connected socket (ownership passes in, also on failure, which closes it).
    // Refused while not closed.
    bool Attach(int socket, const sockaddr_in& peer);

    // Stops the receive thread and hands out the socket and the peer; the socket is the
    // caller's from then on. With `close`, then runs Close (which reports and ends the state).
    bool Detach(int& socket, sockaddr_in& peer, bool close);

    sockaddr_in GetPeerAddress() const;

  protected:
    void Run() override;

  private:
    bool OpenFailed(std::uint16_t code, std::string text);
    // Empty when connected; otherwise why not.
    std::string ConnectWithin(int socket, const sockaddr_in& peer);
    bool StartReceiving();
    // Joins a receive thread that has ended and closes a socket it shut down.
    void Reap();
    void CloseDescriptor();

    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint32_t m_buffered = 0;  // receive thread only
    sockaddr_in m_peer{};
    // The descriptor changes only on the owner's thread while no receive thread runs; it is
    // closed under the exclusive lock so a Write on another thread never sends on a reused
    // number.
    int m_socket = -1;
    mutable std::shared_mutex m_socketMutex;
};

}  // namespace vt
