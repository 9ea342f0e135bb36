/*
 * Runs a simulated unit site on the fixture's site clock and points sites at its port. StartSim
 * has to succeed before PointSite, which takes the port from m_sim.
 */
#include "tests/console/support/sim_site_fixture.h"

#include "service/objects/site.h"

namespace test {

SimSiteFixture::~SimSiteFixture() {
    // Waited on the real clock, since kEventWaitMs on the scaled one would be a different wait.
    EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), kEventWaitMs));
    m_sim.reset();
}

void SimSiteFixture::StartSim(std::vector<sim::UnitSpec> units, const sim::Faults& faults) {
    sim::SiteOptions options;
    options.units = std::move(units);
    options.faults = faults;
    StartSim(std::move(options));
}

void SimSiteFixture::StartSim(sim::SiteOptions options) {
    options.login = {"admin", "secret", 'A'};
    options.clock = &m_siteClock;
    m_sim = std::make_unique<sim::UnitSite>(std::move(options));
    std::string error;
    ASSERT_TRUE(m_sim->Start(&error)) << error;
}

void SimSiteFixture::PointSite(IQVXSite& site) const {
    EXPECT_EQ(site.put_TCPAddress(u"127.0.0.1"), S_OK);
    EXPECT_EQ(site.put_TCPPort(static_cast<short>(m_sim->Port())), S_OK);
    // Ports above 32767 keep their 16 bits but turn negative: 50000 goes in as -15536.
    EXPECT_EQ(site.put_TCPUser(u"admin"), S_OK);
    EXPECT_EQ(site.put_TCPPass(u"secret"), S_OK);
}

}  // namespace test
