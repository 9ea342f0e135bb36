#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/console/support/service_site_fixture.h"
#include "tests/sim/unit_site.h"

namespace test {

// The service fixture with a simulated unit site on an ephemeral loopback port, on the sites'
// clock and so at its pace. The simulator goes after the sites have ended.
class SimSiteFixture : public ServiceSiteFixture {
  protected:
    ~SimSiteFixture() override;

    // Starts the simulated `units` (login "admin", "secret", administrator); a fatal test
    // failure when it cannot start.
    void StartSim(std::vector<sim::UnitSpec> units, const sim::Faults& faults = {});
    // The same with the rest of the site's options as given.
    void StartSim(sim::SiteOptions options);

    // Points `site` at the simulator: TCPAddress, TCPPort, and the login it takes.
    void PointSite(IQVXSite& site) const;

    std::unique_ptr<sim::UnitSite> m_sim;
};

}  // namespace test
