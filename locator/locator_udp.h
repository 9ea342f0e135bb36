#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "locator/datagram.h"
#include "locator/discovery_settings.h"
#include "platform/com/hresult.h"
#include "platform/sync/clock.h"
#include "service/link/comm.h"
#include "service/link/thread.h"

namespace locator {

class CQVXLocator;

// The discovery worker: one endpoint per local address, a request from each every 250 ms of
// the clock on its own thread at below-normal priority, and the check of every reply, which
// runs on the receive thread of the endpoint that got it and lists the unit with the owner.
// Start, Stop and the USB endpoints belong to the owner; Stop must not run on one of the
// worker's own threads.
class CQVXLocatorUDP final : public vt::CVThread, public vt::CVCommCallback {
  public:
    static constexpr platform::sync::Tick kRequestPeriodMs = 250;

    CQVXLocatorUDP(CQVXLocator& owner, DiscoverySettings settings, platform::sync::Clock& clock);
    ~CQVXLocatorUDP() override;

    // Opens an endpoint on every local address and starts the request loop. An endpoint that
    // cannot be opened stays listed and sends nothing.
    void Start();

    // Ends the request loop, then closes every endpoint (joining its receive thread).
    void Stop();

    // S_FALSE for text that is no dotted IPv4 address; otherwise adds one more endpoint bound
    // to it and answers S_OK, also when it cannot be bound.
    HRESULT AddUSBDatagram(std::u16string_view address);

    // Takes the first endpoint bound to `address` out of the list; none when there is none.
    // The caller ends it, outside any lock that a receive thread might wait for.
    std::unique_ptr<vt::CVDatagram> TakeUSBDatagram(std::u16string_view address);

    // True on the request thread or a receive thread of one of the endpoints.
    bool IsOwnThread() const;

    std::uint32_t Receive(vt::CVComm& channel,
                          const std::uint8_t* bytes,
                          std::uint32_t length) override;
    std::uint32_t OnReceive(vt::CVComm& channel,
                            const std::uint8_t* bytes,
                            std::uint32_t length) override;

    void OnStatus(vt::CVComm&, std::uint16_t) override {}

    void OnCommEvent(vt::CVComm&, std::uint16_t, std::uint16_t) override {}

  protected:
    void Run() override;

  private:
    std::unique_ptr<vt::CVDatagram> OpenEndpoint(std::uint32_t localAddress);
    void SendRequests();

    CQVXLocator& m_owner;
    const DiscoverySettings m_settings;
    std::vector<std::uint32_t> m_own;  // the local addresses taken at Start

    mutable std::mutex m_mutex;  // guards m_endpoints; never held while one is closed
    std::list<std::unique_ptr<vt::CVDatagram>> m_endpoints;  // newest first
};

}  // namespace locator
