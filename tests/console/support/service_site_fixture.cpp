/*
 * Runs the service inside the test process and hands tests its sites, units, outputs and matrices.
 * The constructor rewrites the site entry of the object map before the in-process server gets the
 * map, so a site created through that entry comes from PacedSiteClass and is passed to the watcher
 * of m_sitePace. The discovery helpers derive a host and a port for this process, and the
 * remaining helpers walk from a site to a unit and on to its outputs or matrix, reporting failed
 * calls as gtest failures.
 */
#include "tests/console/support/service_site_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"
#include "service/host/server_registration.h"
#include "service/idl/channel_interfaces.h"
#include "service/objects/site.h"
#include "service/server/object_map.h"

namespace test {

namespace {

// Registered by the path a release would have; the launcher serves the classes here.
const std::filesystem::path kService = "/opt/tessaryn/bin/dormane";

// The site's class object with every site it makes watched by the pace of the sites' clock,
// and made with the test's engine when it gives one (with what the service's own class object
// gives a site besides). Its references lock the module as the wrapped one's do: each one
// beyond the first is passed on.
class PacedSiteClass final : public com::ClassObject<IClassFactory> {
    using Base = com::ClassObject<IClassFactory>;

  public:
    using EngineFactory = std::function<std::unique_ptr<ISiteEngine>(platform::sync::Clock&)>;

    // Module, clock and engine factory are held by reference and must outlive this object. The
    // factory is looked at on each CreateInstance, so the choice between the wrapped class object
    // and a test engine is made per site.
    PacedSiteClass(com::ComPtr<IClassFactory> made,
                   CExeModule& module,
                   platform::sync::Clock& clock,
                   const EngineFactory& engine,
                   std::function<bool(IUnknown&)> watch)
        : m_made(std::move(made)),
          m_module(module),
          m_clock(clock),
          m_engine(engine),
          m_watch(std::move(watch)) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        HRESULT result = S_OK;
        if (!m_engine) {
            result = m_made->CreateInstance(outer, iid, object);
        } else if (object == nullptr) {
            // This path bypasses the wrapped class object, so it has to make the usual COM checks
            // itself: a null out pointer, then aggregation, which also clears the out pointer.
            return E_POINTER;
        } else if (outer != nullptr) {
            *object = nullptr;
            return CLASS_E_NOAGGREGATION;
        } else {
            SiteOptions options;
            options.clock = &m_clock;
            options.engineFactory = m_engine;
            options.clipboard = m_module.Clipboard();
            options.softDict = m_module.SoftDict();
            options.versionText = m_module.VersionText();
            result = CCOMQVXSite::Create(std::move(options))->QueryInterface(iid, object);
        }
        // The site is handed to the watcher before the caller receives it, so it is watched before
        // its first use by a client.
        if (SUCCEEDED(result) && *object != nullptr) {
            // Every interface of the site begins with IUnknown.
            EXPECT_TRUE(m_watch(*static_cast<IUnknown*>(*object)));
        }
        return result;
    }

    HRESULT LockServer(BOOL lock) override { return m_made->LockServer(lock); }

    // The wrapped object is held once by m_made, so only references beyond the first are
    // forwarded. With three references here it has three from here as well: one from m_made and
    // two passed on.
    ULONG AddRef() override {
        const ULONG count = Base::AddRef();
        if (count > 1) {
            m_made->AddRef();
        }
        return count;
    }

    ULONG Release() override {
        IClassFactory* const made = m_made.Get();  // held by this object until the last Release
        const ULONG count = Base::Release();
        // At zero this object is gone and its m_made has already dropped the last reference, so
        // forwarding then would release once too often. Going from 3 to 2 or from 2 to 1 is
        // forwarded.
        if (count != 0) {
            made->Release();
        }
        return count;
    }

  private:
    const com::ComPtr<IClassFactory> m_made;
    CExeModule& m_module;
    platform::sync::Clock& m_clock;
    const EngineFactory& m_engine;
    const std::function<bool(IUnknown&)> m_watch;
};

}  // namespace

// The order of initialisation matters: the map is built from m_siteClock, and PacedSites edits it
// in place before the server is constructed from it. The members must therefore stay declared as
// clock, map, server.
ServiceSiteFixture::ServiceSiteFixture()
    : m_objectMap(server::ServiceObjectMap(m_siteClock)),
      m_server(std::make_unique<server::InProcessServer>(
          server::InProcessOptions{.objectMap = PacedSites(m_objectMap)})) {
    EXPECT_TRUE(host::RegisterServer(platform::registry::Registry(), kService).Ok());
    EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_LOCATOR_LIBRARY), S_OK);
}

std::vector<ObjectMapEntry>& ServiceSiteFixture::PacedSites(std::vector<ObjectMapEntry>& map) {
    for (ObjectMapEntry& entry : map) {
        if (entry.clsid == CLSID_kwQVXSite) {
            // The entry's own maker is moved into the new closure before the entry is overwritten,
            // so the original class object can still be made and wrapped. The closure captures
            // `this`, so the map's entries must not be used after the fixture is gone.
            entry.createClassObject =
                [this, make = std::move(entry.createClassObject)](CExeModule& module) {
                    com::ComPtr<IClassFactory> made = make(module).As<IClassFactory>();
                    EXPECT_TRUE(made);
                    return com::ComPtr<IUnknown>(com::Make<PacedSiteClass>(
                        std::move(made), module, m_siteClock, m_siteEngine, m_sitePace.Watcher()));
                };
        }
    }
    return map;
}

// The order is deliberate: the service is stopped first, sites that have ended get up to
// kEventWaitMs to finish, and only then does the server go. The wait runs on the real clock, so
// its limit does not depend on m_siteClock.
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
        // sin_port is still zero, so bind lets the system pick a free port and getsockname reads
        // it back. The chain stops at the first failing call; then the expectation fails and the
        // fixed discovery port is used.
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
    // An existing unit is preferred, so asking twice for the same type and id does not add a
    // second one. A lookup that succeeds but yields null also leads to adding.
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
    // Both start at -1 so that a lookup that returns S_OK without finding an index is caught by
    // the ASSERT_GE checks below.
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
    // put_Status takes channels, not indices, hence the second lookup from row and column. A
    // failed ASSERT only leaves this function; the calling test runs on unless it checks for a
    // fatal failure.
    ASSERT_EQ(matrix.put_Status(rowChannel, srcGroup, colChannel, dstGroup, status), S_OK);
}

void ServiceSiteFixture::Route(
    IQVXUnitObj& unit, eGroup srcGroup, short src, eGroup dstGroup, short dst) {
    // The temporary pointer from MatrixOf lives until the end of this statement, which keeps the
    // matrix alive during the call. The status is left to the other overload's default.
    Route(*MatrixOf(unit), srcGroup, src, dstGroup, dst);
}

}  // namespace test
