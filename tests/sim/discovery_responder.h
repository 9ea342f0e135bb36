#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "tests/sim/fault_switches.h"
#include "tests/sim/sim_unit.h"

namespace sim {

class UnitSite;

inline constexpr std::uint16_t kDiscoveryPort = 3487;
inline constexpr std::size_t kDiscoveryReplySize = 516;

// What one unit tells discovery beyond what its site holds. Addresses in host order.
struct DiscoveryKnobs {
    enum class Link { Ethernet, Usb, Both };

    // Its Ethernet address; default 127.0.TYPE.ID+1 (UnitLinkAddress), so every unit has its
    // own, where its site listens when asked to.
    std::optional<std::uint32_t> address;
    // Its address on the USB link; default 127.1.TYPE.ID+1.
    std::optional<std::uint32_t> usbAddress;
    // Default: the name in the unit's settings record. Bytes beyond the field are cut.
    std::optional<std::string> name;
    // The links it answers over: one reply per link, USB replies flagged.
    Link link = Link::Ethernet;
    // Default: the unit's device type, which is its product code.
    std::optional<std::uint8_t> productCode;
};

// The fields of one discovery reply.
struct DiscoveryReplyFields {
    std::uint32_t address = 0;
    std::uint32_t usbAddress = 0;
    bool overUsb = false;
    std::uint8_t productCode = 0;
    std::uint8_t deviceId = 0;
    std::uint32_t uniqueId = 0;
    std::string name;
};

// The reply bytes as a unit lays them out, with the discovery faults applied.
std::vector<std::uint8_t> BuildDiscoveryReply(const DiscoveryReplyFields& fields,
                                              const Faults& faults);

struct ResponderOptions {
    std::string host = "127.0.0.2";          // a loopback IPv4 address; anything else is refused
    std::uint16_t port = 0;                  // 0: an ephemeral port, see Port
    platform::sync::Clock* clock = nullptr;  // not owned; times the requests; real when null
};

// Answers UDP discovery for the units of a site: every request of exactly 0x77 0x04 gets, by
// unicast to its sender, one 516-byte reply per unit and link, under the site's discovery
// faults. Binds loopback only and never sends anywhere but to a request's sender. Every member
// is thread-safe; the destructor stops and joins the thread. The site must outlive it.
class DiscoveryResponder {
  public:
    DiscoveryResponder(UnitSite& site, ResponderOptions options = {});
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // False with a reason when the host is no loopback IPv4 address or cannot be bound.
    bool Start(std::string* error = nullptr);
    // Idempotent.
    void Stop();

    std::uint32_t Address() const;
    std::uint16_t Port() const;

    void SetKnobs(UnitAddress unit, DiscoveryKnobs knobs);

    // Times (on the clock) of the well-formed requests received and answered, oldest first.
    std::vector<platform::sync::Tick> RequestTimes() const;
    std::uint64_t RepliesSent() const;

  private:
    void Run();
    void Answer(const sockaddr_in& sender);
    std::vector<DiscoveryReplyFields> Replies() const;

    UnitSite& m_site;
    const ResponderOptions m_options;
    platform::sync::Clock& m_clock;

    mutable std::mutex m_mutex;
    std::map<UnitAddress, DiscoveryKnobs> m_knobs;
    std::vector<platform::sync::Tick> m_requests;
    std::uint64_t m_replies = 0;
    bool m_stop = false;

    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    std::uint32_t m_address = 0;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

}  // namespace sim
