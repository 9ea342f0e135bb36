#pragma once

#include <memory>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/sync/clock.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"
#include "service/module/exe_module.h"
#include "service/server/in_process_server.h"
#include "tests/console/support/console_fixture.h"

namespace test {

// The console's context bound to the real service, registered in the isolated registry and
// served in this process by one in-process server, with Locator's server library registered
// beside it; its sites run on a clock ten times real
// time. Sites and units are made by activation. Teardown lets the sites end before the server
// and the clock go. Objects a test holds must be released by then (members of the test are).
class ServiceSiteFixture : public ConsoleFixture {
  protected:
    ServiceSiteFixture();
    ~ServiceSiteFixture() override;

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

    platform::sync::ScaledClock m_siteClock{10};
    std::vector<ObjectMapEntry> m_objectMap;
    std::unique_ptr<server::InProcessServer> m_server;
};

}  // namespace test
