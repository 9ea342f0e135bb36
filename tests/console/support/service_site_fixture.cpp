#include "tests/console/support/service_site_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "service/host/server_registration.h"
#include "service/idl/channel_interfaces.h"
#include "service/objects/site.h"
#include "service/server/object_map.h"

namespace test {

namespace {

// Registered by the path a release would have; the launcher serves the classes here.
const std::filesystem::path kService = "/opt/tessaryn/bin/dormane";

}  // namespace

ServiceSiteFixture::ServiceSiteFixture()
    : m_objectMap(server::ServiceObjectMap(m_siteClock)),
      m_server(std::make_unique<server::InProcessServer>(
          server::InProcessOptions{.objectMap = m_objectMap})) {
    EXPECT_TRUE(host::RegisterServer(platform::registry::Registry(), kService).Ok());
    EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_LOCATOR_LIBRARY), S_OK);
}

ServiceSiteFixture::~ServiceSiteFixture() {
    m_service.Stop();
    EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), kEventWaitMs));
    m_server.reset();
}

std::string ServiceSiteFixture::DiscoveryHost() {
    const auto pid = static_cast<unsigned>(::getpid());
    return "127.2." + std::to_string((pid >> 8) % 250 + 1) + "." + std::to_string(pid % 250 + 1);
}

std::uint16_t ServiceSiteFixture::DiscoveryPort() {
    // Held on 127.0.0.2, where the other tests' responders and the demo's answer, for the life
    // of the process: no other locator asks from this port, and no socket bound to every
    // address gets it.
    static const std::uint16_t port = [] {
        const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000002);
        socklen_t length = sizeof address;
        const bool bound =
            holder >= 0 &&
            bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(bound) << "no free UDP port on 127.0.0.2";
        return bound ? ntohs(address.sin_port) : sim::kDiscoveryPort;
    }();
    return port;
}

sim::ResponderOptions ServiceSiteFixture::DiscoveryResponderOptions() {
    return {.host = DiscoveryHost(), .port = DiscoveryPort(), .clock = nullptr};
}

com::ComPtr<IQVXSite> ServiceSiteFixture::CreateSite() {
    com::ComPtr<IQVXSite> site = m_service.CreateSite();
    EXPECT_TRUE(site);
    return site;
}

com::ComPtr<IQVXUnitObj> ServiceSiteFixture::AddUnit(IQVXSite& site,
                                                     eObjectType type,
                                                     short deviceId) {
    com::ComPtr<IDispatch> unit;
    if (FAILED(site.get_GetItemUnit(type, deviceId, unit.ReleaseAndGetAddressOf())) || !unit) {
        EXPECT_EQ(site.get_AddUnit(type, deviceId, unit.ReleaseAndGetAddressOf()), S_OK);
    }
    return unit.As<IQVXUnitObj>();
}

com::ComPtr<IQVXOutput> ServiceSiteFixture::Output(IQVXUnitObj& unit, short number) {
    com::ComPtr<IQVXOutput> output;
    EXPECT_EQ(unit.get_QVXOutput(number, output.ReleaseAndGetAddressOf()), S_OK);
    return output;
}

com::ComPtr<IQVXMatrix> ServiceSiteFixture::MatrixOf(IQVXUnitObj& unit) {
    com::ComPtr<IQVXMatrix> matrix;
    EXPECT_EQ(unit.get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
    return matrix;
}

void ServiceSiteFixture::Route(IQVXMatrix& matrix,
                               eGroup srcGroup,
                               short src,
                               eGroup dstGroup,
                               short dst,
                               eMatrixStatus status) {
    short row = -1;
    short col = -1;
    ASSERT_EQ(matrix.get_GetRowIndex(src, srcGroup, &row), S_OK);
    ASSERT_EQ(matrix.get_GetColIndex(dst, dstGroup, &col), S_OK);
    ASSERT_GE(row, 0) << srcGroup << " " << src;
    ASSERT_GE(col, 0) << dstGroup << " " << dst;
    short rowChannel = 0;
    short colChannel = 0;
    ASSERT_EQ(matrix.get_GetRowChannel(row, &rowChannel), S_OK);
    ASSERT_EQ(matrix.get_GetColChannel(col, &colChannel), S_OK);
    ASSERT_EQ(matrix.put_Status(rowChannel, srcGroup, colChannel, dstGroup, status), S_OK);
}

void ServiceSiteFixture::Route(
    IQVXUnitObj& unit, eGroup srcGroup, short src, eGroup dstGroup, short dst) {
    Route(*MatrixOf(unit), srcGroup, src, dstGroup, dst);
}

}  // namespace test
