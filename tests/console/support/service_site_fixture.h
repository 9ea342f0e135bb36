#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/sync/clock.h"
#include "service/engine/site_engine.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"
#include "service/module/exe_module.h"
#include "service/server/in_process_server.h"
#include "tests/console/support/console_fixture.h"
#include "tests/sim/discovery_responder.h"
#include "tests/support/clock_floor.h"
#include "tests/support/site_pace.h"
#include "tests/support/temp_dir.h"

namespace test {

// The console's context bound to the real service, registered in the isolated registry and
// served in this process by one in-process server, with Locator's server library registered
// beside it; its sites run on a clock at the tests' floor (tests/support/clock_floor.h): as fast
// as a connecting site allows while one of them connects, as fast as a connected one allows
// otherwise. Sites and units are made by activation. Teardown lets the sites end before the server
// and the clock go. Objects a test holds must be released by then (members of the test are).
// Discovery never leaves loopback: a locator asks from 127.0.0.1 this process's own address.
class ServiceSiteFixture : public ConsoleFixture {
  protected:
    ServiceSiteFixture();
    ~ServiceSiteFixture() override;

    // A loopback address and port of this process's own for discovery, where nobody answers
    // unless a test starts a responder there (DiscoveryResponderOptions). A locator asks from
    // the same port of 127.0.0.1; the port is the system's choice, held for this process, so no
    // other process's locator shares it. One locator serves the process and reads its settings
    // once, so both stay for every test.
    static std::string DiscoveryHost();
    static std::uint16_t DiscoveryPort();
    static sim::ResponderOptions DiscoveryResponderOptions();

    // A new site by activation; a fatal test failure when it cannot be made.
    com::ComPtr<IQVXSite> CreateSite();

    // The unit of a site at that address, added when missing; its output `number`.
    static com::ComPtr<IQVXUnitObj> AddUnit(IQVXSite& site, eObjectType type, short deviceId);
    static com::ComPtr<IQVXOutput> Output(IQVXUnitObj& unit, short number);

    static com::ComPtr<IQVXMatrix> MatrixOf(IQVXUnitObj& unit);

    // Sets the crosspoint of a source and a destination through the matrix's own channel
    // numbers of the row and the column.
    static void Route(IQVXMatrix& matrix,
                      eGroup srcGroup,
                      short src,
                      eGroup dstGroup,
                      short dst,
                      eMatrixStatus status = MTRX_ENABLED);
    static void Route(IQVXUnitObj& unit, eGroup srcGroup, short src, eGroup dstGroup, short dst);

    // What the sites made from now on connect with, for a test that scripts what the service's
    // connection reports; the service's own engine when empty.
    std::function<std::unique_ptr<ISiteEngine>(platform::sync::Clock&)> m_siteEngine;

    const ScopedEnv m_discoveryLocal{"TESSARYN_DISCOVERY_LOCAL", "127.0.0.1"};
    const ScopedEnv m_discoveryTarget{"TESSARYN_DISCOVERY_TARGET",
                                      DiscoveryHost() + ":" + std::to_string(DiscoveryPort())};
    platform::sync::ScaledClock m_siteClock{kConnectedSpeed};
    // Watches every site made by activation, from before any sink of the test or the console.
    const SitePace m_sitePace{m_siteClock};
    std::vector<ObjectMapEntry> m_objectMap;
    std::unique_ptr<server::InProcessServer> m_server;

  private:
    // `map` with its site class made through the pace and the test's engine; `map` itself.
    std::vector<ObjectMapEntry>& PacedSites(std::vector<ObjectMapEntry>& map);
};

}  // namespace test
