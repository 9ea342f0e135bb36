#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "locator/discovery_settings.h"
#include "platform/sync/clock.h"
#include "tests/sim/discovery_responder.h"
#include "tests/sim/unit_site.h"

namespace locator::test {

inline constexpr std::uint32_t kLocatorAddress = 0x7F000001;  // 127.0.0.1
inline constexpr int kWaitMs = 5000;
inline constexpr int kQuietMs = 100;  // how long a test waits for something that must not come

// A simulated site with its discovery responder on 127.0.0.2, which notes requests on the
// clock given.
class DiscoverySite {
  public:
    DiscoverySite(std::vector<sim::UnitSpec> units, platform::sync::Clock& clock);

    sim::UnitSite& Site() { return *m_site; }

    sim::DiscoveryResponder& Responder() { return *m_responder; }

    // Discovery from `local` to the responder.
    DiscoverySettings Settings(std::vector<std::uint32_t> local = {kLocatorAddress}) const;

    // Requests answered so far.
    std::size_t Requests() const;

    // Moves `clock` one request period at a time (a worker may not be waiting yet when it first
    // moves) until `requests` requests have been answered in all; false when they were not
    // within kWaitMs of real time.
    bool Pump(platform::sync::FakeClock& clock, std::size_t requests);

    // The same until `done` holds.
    static bool PumpUntil(platform::sync::FakeClock& clock, const std::function<bool()>& done);

  private:
    std::unique_ptr<sim::UnitSite> m_site;
    std::unique_ptr<sim::DiscoveryResponder> m_responder;
};

}  // namespace locator::test
