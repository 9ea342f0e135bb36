#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/clock.h"
#include "service/link/comm.h"
#include "service/link/thread.h"

namespace vt {

// Looks a host name up: its first IPv4 address (host order), or none.
using HostResolver = std::function<std::optional<std::uint32_t>(const std::string& host)>;

// The system's resolver. A text that is no host name is refused without a query.
std::optional<std::uint32_t> ResolveHostIPv4(const std::string& host);

// A UDP endpoint with its own receive thread, which hands every datagram to the callback's
// Receive as it arrives, except those from the computer's own addresses and, with a fixed peer,
// those from any other sender. Open, OpenBound and Close belong to the owner's thread; SendTo
// and Write may run on any thread, also while the receive thread reads. Addresses are in host
// order. Must not be destroyed on its own receive thread.
class CVDatagram final : public CVComm, public CVThread {
  public:
    static constexpr std::int32_t kKindDatagram = 5;
    static constexpr std::uint32_t kReceiveBufferSize = 8192;

    // `ownAddresses` are the senders dropped as the computer itself; none: the computer's own
    // interface addresses, read at each open. `resolver` turns a host name into an address.
    explicit CVDatagram(std::optional<std::vector<std::uint32_t>> ownAddresses = std::nullopt,
                        HostResolver resolver = ResolveHostIPv4);
    ~CVDatagram() override;

    // `text` is a host and a port separated by ':' or ',' (consecutive separators count as
    // one); host 255.255.255.255 means no fixed peer. Binds any local address on that port.
    // True when open with the receive thread running; refused while not closed. A failure
    // leaves the endpoint closed with the reason in GetLastError (kErrNoColon, kErrNoSocket or
    // kErrSocket: bad host or port, name not found, option, bind or thread).
    bool Open(std::u16string_view text) override;

    // As Open, bound to `localAddress`, with address reuse and a short send time-out.
    bool OpenBound(std::u16string_view text, std::uint32_t localAddress);

    // False while opening or closing; true when closed afterwards. Reports kEventClosing when
    // it ends an open endpoint and joins the receive thread.
    bool Close() override;

    // Sends to the fixed peer: the bytes sent, or -1; 0 when not open. Without a fixed peer
    // there is nowhere to send and the answer is -1.
    std::int32_t Write(const std::uint8_t* bytes, std::uint32_t length) override;

    std::uint32_t GetTimeout() const override { return 2000; }

    // Sends to `address` on the endpoint's port, whatever the state: the bytes sent, or -1
    // (also without a socket).
    std::int32_t SendTo(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);

    // True when a socket exists and its broadcast permission was set.
    bool SetBroadcast(bool on);

    // The address bound by the last open (0 for any, or before an open), and its port.
    std::uint32_t GetLocalAddress() const { return m_localAddress; }

    // The fixed peer; 0 when there is none.
    std::uint32_t GetDestinationAddress() const { return m_destination; }

    std::uint16_t GetPort() const { return m_port; }

  protected:
    void Run() override;

  private:
    bool OpenOn(std::u16string_view text, std::uint32_t localAddress, bool bound);
    bool OpenFailed(std::uint16_t code);
    void CloseDescriptor();
    bool IsOwnAddress(std::uint32_t address) const;
    void ReceiveOne();

    const std::optional<std::vector<std::uint32_t>> m_configuredOwn;
    const HostResolver m_resolver;
    std::vector<std::uint32_t> m_own;  // set before the receive thread starts
    std::uint32_t m_destination = 0;
    std::uint32_t m_localAddress = 0;
    std::uint16_t m_port = 0;
    std::array<std::uint8_t, kReceiveBufferSize> m_buffer{};
    // The descriptor changes only on the owner's thread while no receive thread runs; it is
    // closed under the exclusive lock so a send on another thread never uses a reused number.
    int m_socket = -1;
    mutable std::shared_mutex m_socketMutex;
    int m_wake = -1;  // an eventfd that ends the receive thread's wait
};

}  // namespace vt
