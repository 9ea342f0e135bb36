/*
 * Sends the discovery request from a set of UDP endpoints and hands the units that answer to the
 * owning list. Start opens the endpoints first and then the request thread, which sends through
 * the listed endpoints once per period. Replies arrive on the endpoints' receive threads, pass
 * through AcceptReply and go on to the owner. The endpoint list is shared by these threads, so it
 * is touched only under its mutex, while opening and closing are done outside it.
 */
#include "locator/locator_udp.h"

#include <algorithm>

#include "locator/connection.h"
#include "locator/ipv4_address.h"
#include "locator/locator.h"

namespace locator {

namespace {

constexpr int kBelowNormalPriority = -1;

std::u16string DestinationText(const DiscoverySettings& settings) {
    const std::string text = IPv4Text(settings.target) + ":" + std::to_string(settings.port);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

CQVXLocatorUDP::CQVXLocatorUDP(CQVXLocator& owner,
                               DiscoverySettings settings,
                               platform::sync::Clock& clock)
    : vt::CVThread(clock), m_owner(owner), m_settings(std::move(settings)) {}

// Ends the threads while the overrides and members they use still exist; the base destructors
// would come too late for that.
CQVXLocatorUDP::~CQVXLocatorUDP() {
    Stop();
}

void CQVXLocatorUDP::Start() {
    std::list<std::unique_ptr<vt::CVDatagram>> left;
    {
        std::lock_guard lock(m_mutex);
        left.swap(m_endpoints);
    }
    // Closed without the lock: closing joins a receive thread, which may itself be waiting for the
    // lock in IsOwnThread.
    left.clear();
    m_own = m_settings.localAddresses ? *m_settings.localAddresses : LocalIPv4Addresses();
    for (const std::uint32_t address : m_own) {
        std::unique_ptr<vt::CVDatagram> endpoint = OpenEndpoint(address);
        std::lock_guard lock(m_mutex);
        m_endpoints.push_front(std::move(endpoint));
    }
    // The qualified name is needed, since a plain Start() would call this method again.
    if (vt::CVThread::Start()) {
        SetPriority(kBelowNormalPriority);
    }
}

void CQVXLocatorUDP::Stop() {
    // The request loop ends before its endpoints are taken away; these close when ended leaves
    // scope, after the lock is released.
    vt::CVThread::Stop();
    std::list<std::unique_ptr<vt::CVDatagram>> ended;
    {
        std::lock_guard lock(m_mutex);
        ended.swap(m_endpoints);
    }
}

std::unique_ptr<vt::CVDatagram> CQVXLocatorUDP::OpenEndpoint(std::uint32_t localAddress) {
    auto endpoint = std::make_unique<vt::CVDatagram>(m_own);
    if (endpoint->OpenBound(DestinationText(m_settings), localAddress)) {
        endpoint->SetBroadcast(true);
        endpoint->SetCallback(this);
    }
    return endpoint;
}

HRESULT CQVXLocatorUDP::AddUSBDatagram(std::u16string_view address) {
    const std::optional<std::uint32_t> local = ParseIPv4(address);
    if (!local) {
        return S_FALSE;
    }
    std::unique_ptr<vt::CVDatagram> endpoint = OpenEndpoint(*local);
    std::lock_guard lock(m_mutex);
    m_endpoints.push_front(std::move(endpoint));
    return S_OK;
}

std::unique_ptr<vt::CVDatagram> CQVXLocatorUDP::TakeUSBDatagram(std::u16string_view address) {
    const std::optional<std::uint32_t> local = ParseIPv4(address);
    if (!local) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_endpoints.begin(), m_endpoints.end(), [&](const auto& e) {
        return e->GetLocalAddress() == *local;
    });
    if (found == m_endpoints.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise close the endpoint under the lock.
    std::unique_ptr<vt::CVDatagram> taken = std::move(*found);
    m_endpoints.erase(found);
    return taken;
}

bool CQVXLocatorUDP::IsOwnThread() const {
    if (IsCurrentThread()) {
        return true;
    }
    std::lock_guard lock(m_mutex);
    return std::any_of(m_endpoints.begin(), m_endpoints.end(), [](const auto& endpoint) {
        return endpoint->IsCurrentThread();
    });
}

void CQVXLocatorUDP::Run() {
    while (!IsStopRequested()) {
        // A wait that times out sends; a stop request cuts the wait short. The first request thus
        // leaves one period after the start.
        if (!StopEvent().Wait(kRequestPeriodMs)) {
            SendRequests();
        }
    }
}

void CQVXLocatorUDP::SendRequests() {
    // Held over all sends so that no endpoint is taken out and destroyed during its SendTo.
    std::lock_guard lock(m_mutex);
    for (const auto& endpoint : m_endpoints) {
        endpoint->SendTo(m_settings.target, kDiscoveryRequest.data(), kDiscoveryRequest.size());
        if (IsStopRequested()) {
            break;
        }
    }
}

std::uint32_t CQVXLocatorUDP::Receive(vt::CVComm& channel,
                                      const std::uint8_t* bytes,
                                      std::uint32_t length) {
    return OnReceive(channel, bytes, length);
}

std::uint32_t CQVXLocatorUDP::OnReceive(vt::CVComm& /*channel*/,
                                        const std::uint8_t* bytes,
                                        std::uint32_t length) {
    if (const std::optional<CQVXConnection> record = AcceptReply(bytes, length)) {
        // Called without the endpoint lock, so the owner may call IsOwnThread from here.
        m_owner.AddConnection(*record);
    }
    return length;
}

}  // namespace locator
