/*
 * Starts a simulated site with a responder for its discovery requests, and hands tests the
 * settings that point a locator at that responder. The pumps drive such a locator by moving a fake
 * clock in small real-time steps until a condition holds.
 */
#include "tests/locator/discovery_site.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "locator/locator_udp.h"

namespace locator::test {

namespace {

constexpr auto kPumpStep = std::chrono::milliseconds(5);

}  // namespace

DiscoverySite::DiscoverySite(std::vector<sim::UnitSpec> units, platform::sync::Clock& clock) {
    sim::SiteOptions options;
    options.units = std::move(units);
    m_site = std::make_unique<sim::UnitSite>(std::move(options));
    std::string error;
    EXPECT_TRUE(m_site->Start(&error)) << error;
    sim::ResponderOptions responder;
    responder.clock = &clock;
    // Built on the running site, and destroyed before it because its member is declared later.
    m_responder = std::make_unique<sim::DiscoveryResponder>(*m_site, responder);
    EXPECT_TRUE(m_responder->Start(&error)) << error;
}

DiscoverySettings DiscoverySite::Settings(std::vector<std::uint32_t> local) const {
    DiscoverySettings settings;
    settings.localAddresses = std::move(local);
    settings.target = m_responder->Address();
    settings.port = m_responder->Port();
    return settings;
}

std::size_t DiscoverySite::Requests() const {
    return m_responder->RequestTimes().size();
}

bool DiscoverySite::Pump(platform::sync::FakeClock& clock, std::size_t requests) {
    return PumpUntil(clock, [&] { return Requests() >= requests; });
}

bool DiscoverySite::PumpUntil(platform::sync::FakeClock& clock, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // The clock moves a whole period, then a short real sleep lets the worker threads act on
        // it.
        clock.Advance(CQVXLocatorUDP::kRequestPeriodMs);
        std::this_thread::sleep_for(kPumpStep);
    }
    // Asked once more, so a condition met during the last sleep still counts.
    return done();
}

}  // namespace locator::test
