#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "service/engine/protocol.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/clock_floor.h"

namespace sitetest {

// How long an end-to-end test waits, on its clock, for what the units must answer.
inline constexpr platform::sync::Tick kE2eWaitMs = 40000;

// Starts the simulated `units` over loopback (login admin/secret) on `clock`, then makes a site
// from `options` on the same clock with the real connection engine and no tick thread, `sink`
// advised and the site pointed at the simulator with that login; it does not connect. A failure
// is a fatal test failure (callers wrap the call in ASSERT_NO_FATAL_FAILURE). The site ends its
// engine before `sim` goes away: reset `site` and wait for ended sites first.
inline void StartLoopbackSite(std::vector<sim::UnitSpec> units,
                              platform::sync::Clock& clock,
                              SiteOptions options,
                              std::unique_ptr<sim::UnitSite>& sim,
                              com::ComPtr<CCOMQVXSite>& site,
                              com::ComPtr<SiteSink>& sink) {
    sim::SiteOptions simOptions;
    simOptions.units = std::move(units);
    simOptions.login = {"admin", "secret", 'A'};
    simOptions.clock = &clock;
    sim = std::make_unique<sim::UnitSite>(std::move(simOptions));
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;

    options.clock = &clock;
    options.startTick = false;
    options.engineFactory = [](platform::sync::Clock& engineClock) {
        return std::make_unique<CQVXProtocol>(engineClock);
    };
    site = CCOMQVXSite::Create(std::move(options));
    sink = com::Make<SiteSink>();
    ASSERT_TRUE(Advise(*site, *sink));
    site->put_TCPAddress(u"127.0.0.1");
    site->put_TCPPort(static_cast<short>(sim->Port()));
    site->put_TCPUser(u"admin");
    site->put_TCPPass(u"secret");
}

// Waits on `clock` until `done`, in steps of `stepMs`, calling `step` (when given) before each
// pause; false when `timeoutMs` ran out first.
inline bool WaitOnClock(platform::sync::Clock& clock,
                        platform::sync::Tick timeoutMs,
                        platform::sync::Tick stepMs,
                        const std::function<bool()>& done,
                        const std::function<void()>& step = {}) {
    const platform::sync::Tick deadline = clock.Now() + timeoutMs;
    while (!done()) {
        if (clock.Now() >= deadline) {
            return false;
        }
        if (step) {
            step();
        }
        clock.SleepFor(stepMs);
    }
    return true;
}

// A site of the service's objects on simulated units over loopback, on a clock as fast as a
// connecting site allows unless the test gives another factor.
// The test's own objects go first, then the site, which is waited for before the simulator goes.
class LoopbackSiteTest : public ::testing::Test {
  protected:
    explicit LoopbackSiteTest(int clockFactor = test::kConnectingSpeed) : m_clock(clockFactor) {}

    ~LoopbackSiteTest() override {
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    // Starts the simulator and the site pointed at it; does not connect.
    void StartSite(std::vector<sim::UnitSpec> units, SiteOptions options = {}) {
        RegisterServerObjectKinds();
        ASSERT_NO_FATAL_FAILURE(StartLoopbackSite(
            std::move(units), m_clock, std::move(options), m_sim, m_site, m_sink));
    }

    // Waits on the site's clock, ticking the site as its worker (not running here) would.
    bool WaitFor(const std::function<bool()>& done) {
        return WaitOnClock(m_clock, kE2eWaitMs, 20, done, [this] { m_site->Tick(); });
    }

    platform::sync::ScaledClock m_clock;
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<SiteSink> m_sink;
};

}  // namespace sitetest
