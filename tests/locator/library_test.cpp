// liblocator.so as clients meet it: registered into a temporary registry, activated by CLSID
// and ProgID, finding a simulated site's units on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "locator/locator_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "tests/locator/discovery_site.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace locator {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using com::ComPtr;

using ::test::kJyr;
using ::test::kMerq;

// An event sink that counts the events. They may arrive on another thread while the test waits,
// hence the mutex and the condition variable.
class CountingSink final : public com::Object<com::DispatchImpl<_IDevUDPLocatorEvents>> {
  public:
    HRESULT ConnectionsChanged() override {
        std::lock_guard lock(m_mutex);
        ++m_events;
        m_cv.notify_all();
        return S_OK;
    }

    // Counts from the sink's creation, so events that came before the call are included. Returns
    // false if the total is not reached within kWaitMs.
    bool WaitForEvents(int count) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(
            lock, std::chrono::milliseconds(test::kWaitMs), [&] { return m_events >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_events = 0;
};

// Gives each test its own copy of the library, registered before the test body runs. m_env must
// stay the first member: m_library's path is derived from it, and being destroyed last it outlasts
// the registry and the class table.
class LocatorLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_library.parent_path());
        // copy_file throws if the target exists, so this relies on a root folder without an
        // earlier copy.
        fs::copy_file(TESSARYN_LOCATOR_LIBRARY, m_library);
        ASSERT_EQ(com::RegisterServerLibrary(m_library), S_OK);
    }

    // Gives nullopt both for a key that cannot be opened and for a value that cannot be read, so
    // comparing the result with expected text fails the check in either case without ending the
    // test.
    std::optional<std::string> Text(const std::string& path, const std::string& name = "") {
        reg::Result<reg::Key> key = m_registry.OpenKey(reg::Hive::ClassesRoot, path);
        if (!key) {
            return std::nullopt;
        }
        reg::Result<std::string> text = key.Value().QueryString(name);
        return text ? std::optional<std::string>(text.Value()) : std::nullopt;
    }

    // Each call makes a new activator over the same class table. That table is what the last test
    // asks to free unused libraries.
    com::Activator Activator() { return com::Activator(m_table); }

    ::test::IsolatedEnvironment m_env;
    reg::Registry m_registry;
    com::ClassTable m_table;
    const fs::path m_library = m_env.Root() / "lib" / "liblocator.so";
};

TEST_F(LocatorLibraryTest, Register_WritesTheClassesAppIdAndTypeLibrary) {
    // The expected registration of each class; the last column is its threading model, where the
    // site connection differs from the two locators.
    const struct {
        const char* clsid;
        const char* progId;
        const char* name;
        const char* model;
    } classes[] = {
        {"{67FB2B75-FBF2-439B-A864-7333AEFEB5B4}",
         "QVXDeviceLocator.DevUDPLocator",
         "DevUDPLocator Object",
         "apartment"},
        {"{1B6730E7-CB5B-459D-909E-2AF15D5D9EFC}",
         "QVXDeviceLocator.DevUSBLocator",
         "DevUSBLocator Object",
         "apartment"},
        {"{92153F52-3297-4776-9272-DE2084BD0959}",
         "QVXDeviceLocator.COMQVXSiteConnection",
         "CCOMQVXSiteConnection Object",
         "free"},
    };

    // The registered path is compared as text, so symbolic links on the way to the temporary
    // folder have to be resolved first.
    const std::string library = fs::canonical(m_library).string();
    for (const auto& c : classes) {
        SCOPED_TRACE(c.progId);
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(Text(key), c.name);
        EXPECT_EQ(Text(key + "\\InprocServer32"), library);
        EXPECT_EQ(Text(key + "\\InprocServer32", "ThreadingModel"), c.model);
        // The names form a chain: the class names the versioned ProgID, the plain ProgID leads to
        // the versioned one through CurVer, and that leads back to the class. For the first row
        // the versioned name is "QVXDeviceLocator.DevUDPLocator.1".
        EXPECT_EQ(Text(key + "\\ProgID"), std::string(c.progId) + ".1");
        EXPECT_EQ(Text(std::string(c.progId) + "\\CurVer"), std::string(c.progId) + ".1");
        EXPECT_EQ(Text(std::string(c.progId) + ".1\\CLSID"), c.clsid);
    }
    EXPECT_EQ(Text("AppID\\{791A1598-EB83-4D44-AFBC-F57B81900FC3}"), "QVXDeviceLocator");
    EXPECT_EQ(Text("AppID\\liblocator.so", "AppID"), "{791A1598-EB83-4D44-AFBC-F57B81900FC3}");
    // The type library is registered with the same file as the classes, since it is part of the
    // library.
    EXPECT_EQ(Text("TypeLib\\{02F3DDB7-EE95-4086-9DB5-2F343F977796}\\1.0\\0\\win32"), library);
    EXPECT_EQ(Text("Interface\\{38BE2740-7EFB-4B7C-A0B6-9674A130C980}"), "IDevUDPLocator");

    // Asserted, because the checks below mean something only if unregistering ran through.
    ASSERT_EQ(com::UnregisterServerLibrary(m_library), S_OK);
    for (const auto& c : classes) {
        EXPECT_FALSE(
            m_registry.KeyExists(reg::Hive::ClassesRoot, std::string("CLSID\\") + c.clsid));
        EXPECT_FALSE(m_registry.KeyExists(reg::Hive::ClassesRoot, c.progId));
    }
    EXPECT_FALSE(m_registry.KeyExists(reg::Hive::ClassesRoot,
                                      "TypeLib\\{02F3DDB7-EE95-4086-9DB5-2F343F977796}"));
}

TEST_F(LocatorLibraryTest, Activation_ByClsidAndBothProgIdsGivesTheOneLocator) {
    ComPtr<IDevUDPLocator> byClsid;
    ComPtr<IDevUDPLocator> byProgId;
    ComPtr<IDevUDPLocator> byIndependentProgId;
    ASSERT_EQ(Activator().CreateInstance(CLSID_DevUDPLocator, &byClsid), S_OK);
    ASSERT_EQ(Activator().CreateInstance("QVXDeviceLocator.DevUDPLocator.1", &byProgId), S_OK);
    ASSERT_EQ(Activator().CreateInstance("QVXDeviceLocator.DevUDPLocator", &byIndependentProgId),
              S_OK);
    // Equal pointers show that all three ways of activation return one shared object, not merely
    // objects of the same class.
    EXPECT_EQ(byClsid.Get(), byProgId.Get());
    EXPECT_EQ(byClsid.Get(), byIndependentProgId.Get());
    ComPtr<IDevUSBLocator> usb;
    EXPECT_EQ(Activator().CreateInstance("QVXDeviceLocator.DevUSBLocator", &usb), S_OK);
    ComPtr<IDevSiteConnection> a;
    ComPtr<IDevSiteConnection> b;
    ASSERT_EQ(Activator().CreateInstance("QVXDeviceLocator.COMQVXSiteConnection", &a), S_OK);
    ASSERT_EQ(Activator().CreateInstance(CLSID_CCOMQVXSiteConnection, &b), S_OK);
    // Site connections are the opposite case: two activations give two separate objects.
    EXPECT_NE(a.Get(), b.Get());

    // The sink serves here just as some COM object to pass as the outer one. Each class must
    // refuse aggregation and leave the result pointer null.
    const auto outer = com::Make<CountingSink>();
    for (const CLSID& clsid :
         {CLSID_DevUDPLocator, CLSID_DevUSBLocator, CLSID_CCOMQVXSiteConnection}) {
        void* object = nullptr;
        EXPECT_EQ(Activator().CreateInstance(
                      clsid, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(LocatorLibraryTest, ActivatedByProgId_FindsTheSimulatedSiteOnLoopback) {
    // Real time is used here, since the locator is reached through COM and the test has no way to
    // hand it a fake clock. The responder must run before the target below can be written, as its
    // port is part of it.
    test::DiscoverySite discovery({{kJyr}, {kMerq}}, platform::sync::RealClock());
    const std::string target = "127.0.0.2:" + std::to_string(discovery.Responder().Port());
    ::test::ScopedEnv local("TESSARYN_DISCOVERY_LOCAL", "127.0.0.1");
    ::test::ScopedEnv to("TESSARYN_DISCOVERY_TARGET", target);

    ComPtr<IDevUDPLocator> locator;
    ASSERT_EQ(Activator().CreateInstance("QVXDeviceLocator.DevUDPLocator", &locator), S_OK);
    ComPtr<IConnectionPointContainer> container = locator.As<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        container->FindConnectionPoint(_IDevUDPLocatorEvents::kIid, point.ReleaseAndGetAddressOf()),
        S_OK);
    // The sink is connected before discovery is switched on, so no event can be missed.
    const auto sink = com::Make<CountingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    ASSERT_EQ(locator->put_Active(VARIANT_TRUE), S_OK);
    // One event for each of the two units.
    ASSERT_TRUE(sink->WaitForEvents(2));  // the first request leaves after 250 ms

    short count = 0;
    EXPECT_EQ(locator->Count(CONN_ETH, &count), S_OK);
    EXPECT_EQ(count, 2);
    ComPtr<IDevSiteConnection> first;
    ASSERT_EQ(locator->GetFirstConnection(CONN_NONE, first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(first);
    eObjectType type = ID_QVXNone;
    first->get_DeviceType(&type);
    EXPECT_EQ(type, ID_QVXTykUnit);
    BSTR address;
    first->get_ConnectionString(&address);
    EXPECT_EQ(address, u"127.0.3.2");

    // Every client reference gone while discovery runs: the library stays loaded.
    point->Unadvise(cookie);
    point.Reset();
    container.Reset();
    first.Reset();
    locator.Reset();
    // Zero libraries freed: the running discovery alone keeps the library in use.
    EXPECT_EQ(m_table.FreeUnusedLibraries(), 0);
    ASSERT_EQ(Activator().CreateInstance(CLSID_DevUDPLocator, &locator), S_OK);
    VARIANT_BOOL active = 0;
    EXPECT_EQ(locator->get_Active(&active), S_OK);  // the same object, still discovering
    // Discovery has to be switched off before the last reference goes; only then does the same
    // call as above free the one library.
    EXPECT_EQ(locator->put_Active(VARIANT_FALSE), S_OK);
    locator.Reset();
    EXPECT_EQ(m_table.FreeUnusedLibraries(), 1);
}

}  // namespace
}  // namespace locator
