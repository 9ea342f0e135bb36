/*
 * Tests how plugging, leasing, re-addressing, renaming and unplugging USB network adapters turn
 * into arrival, custom and removal events, and tests the parts underneath by themselves.
 * UsbWatchTest runs a DevUSBLocator over a fake USB system: a test changes that system, signals or
 * settles the watch, then compares the logged lines of text. The watch has its own thread, so an
 * event due after a signal is awaited with WaitFor, while the absence of one is checked after
 * Settle. Later tests call the adapter table, the USB identity readers and the DHCP lease parsers
 * directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "locator/dev_usb_locator.h"
#include "locator/dhcp_server_source.h"
#include "locator/ndis_device_class.h"
#include "locator/usb_identity.h"
#include "platform/com/bstr.h"
#include "tests/locator/fake_usb_system.h"
#include "tests/locator/usb_event_log.h"

namespace locator {
namespace {

using com::ComPtr;
using test::FakeUsbAdapter;
using test::FakeUsbSystem;

// The log is subscribed in SetUp, before a test sets Active, so events sent from inside put_Active
// are caught as well.
class UsbWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_locator = com::Make<DevUSBLocator>(DevUSBLocator::WatchOver(m_system.Sources()));
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(m_locator->FindConnectionPoint(_IDevUSBLocatorEvents::kIid,
                                                 point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_log.Get(), &cookie), S_OK);
    }

    // The watch's thread must not be held when the locator goes.
    void TearDown() override { m_system.Resume(); }

    // The adapter holds the link-local address the unit leased it, with the unit as server.
    void Lease(const FakeUsbAdapter& adapter,
               const std::string& address = "169.254.0.10",
               const std::string& server = "169.254.0.1") {
        // The address goes first because a lease change can wake the watch without a Signal. A
        // pass woken by the lease must find the new address already in place, or it would see the
        // new server beside the old address.
        m_system.SetAddress(adapter.name, address);
        m_system.SetLease(adapter, server);
    }

    // The adapter's UniqueID: its USB interface folder; the adapter must be plugged in.
    std::string Path(const FakeUsbAdapter& adapter) const {
        // canonical() resolves the links and throws when the folder does not exist, so a test that
        // expects a removal must take the path before Unplug.
        return std::filesystem::canonical(m_system.InterfacePath(adapter)).string();
    }

    std::string Arrival(const FakeUsbAdapter& adapter,
                        const std::string& address = "169.254.0.10",
                        const std::string& server = "169.254.0.1") const {
        // 123 is the device ID read from the BCD value 0x0123, and 10 is the type code of product
        // 0x0022, both defaults of the fake adapter.
        return "arrival " + address + " " + Path(adapter) + " 123 10 " + server;
    }

    FakeUsbSystem m_system;
    ComPtr<test::UsbEventLog> m_log = com::Make<test::UsbEventLog>();
    // Declared last so that it is destroyed first: its watch reads m_system and reports to m_log
    // until the locator is gone.
    ComPtr<DevUSBLocator> m_locator;
};

TEST_F(UsbWatchTest, UnitLeasedBeforeActive_ArrivesOnceInsideTheCall) {
    const FakeUsbAdapter unit;
    m_system.Plug(unit);
    Lease(unit);
    ASSERT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    // Read without waiting: the arrival must already be in the log when put_Active returns.
    EXPECT_EQ(m_log->Events(), std::vector<std::string>{Arrival(unit)});
    // Neither the custom report that follows nor the watch's first pass adds anything.
    m_system.Settle();
    EXPECT_EQ(m_log->Events().size(), 1u);
}

TEST_F(UsbWatchTest, UnitPluggedBeforeItsLease_ArrivesWithTheLease) {
    const FakeUsbAdapter unit;
    m_system.Plug(unit);
    m_system.SetAddress(unit.name, "169.254.0.10");
    m_locator->put_Active(VARIANT_TRUE);
    m_system.Settle();
    // A link-local address alone is not enough, since without a lease no server is known to be the
    // unit.
    EXPECT_TRUE(m_log->Events().empty());
    m_system.Resume();
    m_system.SetLease(unit, "169.254.0.1");  // the lease folder's watch wakes the thread
    EXPECT_EQ(m_log->WaitFor(1), std::vector<std::string>{Arrival(unit)});
}

TEST_F(UsbWatchTest, UnitPluggedWhileActive_ArrivesAndLeavesWithOneUniqueId) {
    m_locator->put_Active(VARIANT_TRUE);
    const FakeUsbAdapter unit;
    m_system.Plug(unit);
    Lease(unit);
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(1), std::vector<std::string>{Arrival(unit)});
    // Taken while the folder still exists. The removal must carry the same ID as the arrival,
    // although the device can no longer be looked up by then.
    const std::string path = Path(unit);
    m_system.Unplug(unit);
    // Lease and address go along with the adapter, so that the second arrival below rests on the
    // new lease and not on leftovers.
    m_system.SetLease(unit, "");
    m_system.ClearAddress(unit.name);
    m_system.Signal();
    // When the wait times out, back() is still the arrival and the comparison fails.
    EXPECT_EQ(m_log->WaitFor(2).back(), "removal " + path);
    // Plugged in again: a fresh arrival.
    m_system.Plug(unit);
    Lease(unit);
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(3).back(), Arrival(unit));
}

TEST_F(UsbWatchTest, AddressesChangingStillLinkLocal_GiveOneCustomEvent) {
    const FakeUsbAdapter unit;
    m_system.Plug(unit);
    Lease(unit);
    m_locator->put_Active(VARIANT_TRUE);
    m_system.Settle();  // nothing left over that could look between two changes
    Lease(unit, "169.254.3.3", "169.254.3.1");
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(2).back(), "custom 169.254.3.1 " + Path(unit) + " 123 10 QZ0001");
    m_system.Settle();  // the same addresses again
    EXPECT_EQ(m_log->Events().size(), 2u);
    m_system.Settle();
    // Only the unit's address changes: that is a change too.
    Lease(unit, "169.254.3.3", "169.254.4.1");
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(3).back(), "custom 169.254.4.1 " + Path(unit) + " 123 10 QZ0001");
}

TEST_F(UsbWatchTest, NoLinkLocalPair_NothingIsAnnounced) {
    struct Case {
        const char* address;
        const char* server;
    };

    // Both the adapter's address and the server's must be link-local. The first two cases each
    // break one half of that rule, and the third has no server at all.
    const Case cases[] = {
        {"169.254.9.9", "192.168.1.1"},  // self-assigned, the server elsewhere
        {"192.168.1.20", "169.254.0.1"},
        {"169.254.9.9", ""},  // no lease
    };
    m_locator->put_Active(VARIANT_TRUE);
    FakeUsbAdapter unit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + std::string(" ") + c.server);
        m_system.Plug(unit);
        Lease(unit, c.address, c.server);
        m_system.Settle();
        m_system.Unplug(unit);
        m_system.Settle();  // and no removal of what was never announced
        EXPECT_TRUE(m_log->Events().empty());
    }
}

TEST_F(UsbWatchTest, ProductsThatAreNoUnit_AreRecordedButNeverAnnounced) {
    FakeUsbAdapter other;
    // Outside the product IDs 0x0020 to 0x0027 that have a type code, though the vendor is still
    // the right one.
    other.productId = 0x0030;
    m_system.Plug(other);
    Lease(other);
    FakeUsbAdapter stranger;  // another maker's adapter
    stranger.port = "1-3";
    stranger.name = "usb1";
    stranger.index = 11;
    stranger.mac = "02:1a:00:00:00:02";
    // Here the product ID stays that of a unit and only the vendor differs, so the vendor check
    // alone has to keep this adapter out.
    stranger.vendorId = 0x0bda;
    m_system.Plug(stranger);
    Lease(stranger);
    m_system.AddBuiltIn("eth0", "3c:7c:3f:00:00:01");
    m_locator->put_Active(VARIANT_TRUE);
    // For an announced unit this change would give a custom event and the unplugging a removal.
    // Neither may come for an adapter that never arrived.
    Lease(other, "169.254.5.5", "169.254.5.1");
    m_system.Unplug(other);
    m_system.Settle();
    EXPECT_TRUE(m_log->Events().empty());
}

TEST_F(UsbWatchTest, TwoUnitsOnTwoPorts_AreReportedApart) {
    const FakeUsbAdapter first;
    FakeUsbAdapter second;
    second.port = "1-4.3";  // behind a hub
    second.name = "usb1";
    second.index = 11;
    // Needs a MAC of its own: adapters are looked up by MAC, and of two equal ones only the first
    // is found.
    second.mac = "02:1a:00:00:00:02";
    second.productId = 0x0021;
    second.bcdDevice = 0x0012;
    m_system.Plug(first);
    Lease(first);
    m_locator->put_Active(VARIANT_TRUE);
    m_system.Settle();
    m_system.Plug(second);
    Lease(second, "169.254.1.10", "169.254.1.1");
    m_system.Signal();
    const auto events = m_log->WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    // Product 0x0021 has type code 3 and the BCD value 0x0012 reads as 12, hence "12 3". Index 0
    // holds the first unit's arrival from put_Active.
    EXPECT_EQ(events[1], "arrival 169.254.1.10 " + Path(second) + " 12 3 169.254.1.1");
    const std::string path = Path(first);
    m_system.Unplug(first);
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(3).back(), "removal " + path);
}

TEST_F(UsbWatchTest, Rename_KeepsTheUnitAndItsUniqueId) {
    FakeUsbAdapter unit;
    m_system.Plug(unit);
    Lease(unit);
    m_locator->put_Active(VARIANT_TRUE);
    m_system.Settle();
    // The ID comes from the USB interface folder and not from the network name, so it must be the
    // same before and after the rename.
    const std::string path = Path(unit);
    m_system.Rename(unit, "enx021a00000001");
    m_system.Settle();
    EXPECT_EQ(m_log->Events(), std::vector<std::string>{Arrival(unit)});  // no removal
    Lease(unit, "169.254.6.6", "169.254.6.1");
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(2).back(), "custom 169.254.6.1 " + path + " 123 10 QZ0001");
}

TEST_F(UsbWatchTest, ActiveOffAndOnAgain_StartsNothingNew) {
    const FakeUsbAdapter unit;
    m_system.Plug(unit);
    Lease(unit);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    // Setting the state it already has answers S_FALSE; a real change in either direction answers
    // S_OK.
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(m_locator->put_Active(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    m_system.Settle();
    // Switching on again neither repeats the arrival of a unit already known nor starts a second
    // watch that would report it.
    EXPECT_EQ(m_log->Events().size(), 1u);
    // Switched off, the watch goes on.
    m_locator->put_Active(VARIANT_FALSE);
    const std::string path = Path(unit);
    m_system.Unplug(unit);
    m_system.Signal();
    EXPECT_EQ(m_log->WaitFor(2).back(), "removal " + path);
}

TEST_F(UsbWatchTest, DestroyingTheLocator_StopsAndJoinsTheWatch) {
    m_locator->put_Active(VARIANT_TRUE);
    EXPECT_TRUE(m_system.SourceAlive());
    m_locator.Reset();
    // Checked with no wait, so Reset itself must have ended the watch and let go of its source.
    EXPECT_FALSE(m_system.SourceAlive());
}

// The adapter table and the address-change watch on their own.
class AdapterWatch final : public net::CNdisDeviceClass {
  public:
    using net::CNdisDeviceClass::CNdisDeviceClass;

    std::vector<std::string> reports;

  protected:
    // Keeps each report as "name address gateway server". An empty field leaves its space behind,
    // so an adapter with only an address ends in two spaces.
    void ReportAdapterChange(std::uint32_t code, const net::sNdisDeviceInfo& record) override {
        EXPECT_EQ(code, net::DBT_CUSTOMEVENT);
        reports.push_back(record.adapter.adapterName + " " + record.adapter.ipAddress + " " +
                          record.adapter.gateway + " " + record.adapter.dhcpServer);
    }
};

TEST(NdisDeviceClass_Table, EqualMacsKeepTheFirstAndAnEmptyMacNeverMatches) {
    FakeUsbSystem system;
    FakeUsbAdapter a;
    FakeUsbAdapter b;
    b.port = "1-3";
    b.name = "usb1";
    b.index = 11;  // b.mac equals a.mac
    system.Plug(a);
    system.Plug(b);
    // Only the second adapter gets an address. An empty ipAddress in the result below therefore
    // proves that the first one was found.
    system.SetAddress("usb1", "169.254.2.2");
    AdapterWatch watch(system.Sources());
    ASSERT_TRUE(watch.RefreshAdapterTable());
    net::sAdapterInfo adapter;
    adapter.macAddress = "02:1A:00:00:00:01";
    ASSERT_TRUE(watch.FindAdapterByMac(adapter));
    EXPECT_EQ(adapter.adapterName, "usb0");
    EXPECT_EQ(adapter.ipAddress, "");
    // Its MAC is empty, as it would be for an adapter that has none; matching on that would pair
    // unrelated adapters.
    net::sAdapterInfo none;
    EXPECT_FALSE(watch.FindAdapterByMac(none));
}

TEST(NdisDeviceClass_Watch, ReportsKnownAdaptersWhoseAddressesChangedOnce) {
    FakeUsbSystem system;
    const FakeUsbAdapter unit;
    system.Plug(unit);
    system.AddBuiltIn("eth0", "3c:7c:3f:00:00:01");
    system.SetAddress("usb0", "169.254.0.10");
    system.SetAddress("eth0", "192.168.1.20");
    system.SetDefaultGateway("eth0", "192.168.1.1");
    AdapterWatch watch(system.Sources());
    watch.Start(usb::MakerVendorId(), 0);
    watch.WatchAddressChanges();  // the first pass reports every known adapter
    // eth0 has an address and a gateway but no USB device behind it, so it is missing even from
    // the first pass.
    EXPECT_EQ(watch.reports, std::vector<std::string>{"usb0 169.254.0.10  "});
    watch.reports.clear();
    system.SetAddress("eth0", "192.168.1.21");  // no known device behind it
    watch.WatchAddressChanges();
    EXPECT_TRUE(watch.reports.empty());
    system.SetAddress("usb0", "169.254.0.11");
    system.SetLease(unit, "169.254.0.1");
    system.SetDefaultGateway("usb0", "169.254.0.1");
    watch.WatchAddressChanges();
    // The first of these two passes gathers the three changes into one report; the second finds
    // the same addresses and adds none.
    watch.WatchAddressChanges();
    EXPECT_EQ(watch.reports, std::vector<std::string>{"usb0 169.254.0.11 169.254.0.1 169.254.0.1"});
}

TEST(UsbIdentity_Walk, FindsTheDeviceOfCompositeAndHubbedInterfaces) {
    FakeUsbSystem system;
    FakeUsbAdapter composite;
    // An interface other than the first of its device: the walk must go up from the interface
    // folder to the device folder, 1-2.
    composite.interface = "1.2";
    // The device has no serial number, which must read as an empty string and not fail the whole
    // identity.
    composite.serial = nullptr;
    FakeUsbAdapter hubbed;
    hubbed.port = "1-4.3";
    hubbed.name = "usb1";
    hubbed.productId = 0x0026;
    system.Plug(composite);
    system.Plug(hubbed);
    const auto device = usb::UsbDeviceOf(
        std::filesystem::canonical(system.InterfacePath(composite)), system.SysfsRoot());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->filename(), "1-2");
    const usb::sUsbIdentity identity = usb::ReadUsbIdentity(*device);
    EXPECT_EQ(identity.vendorId, usb::MakerVendorId());
    EXPECT_EQ(identity.productId, 0x0022);
    EXPECT_EQ(identity.deviceId, 123);
    EXPECT_EQ(identity.manufacturer, "Tessaryn");
    EXPECT_EQ(identity.product, "Dovrance unit");
    EXPECT_EQ(identity.serialNumber, "");
    const auto behindHub = usb::UsbDeviceOf(
        std::filesystem::canonical(system.InterfacePath(hubbed)), system.SysfsRoot());
    ASSERT_TRUE(behindHub);
    // The hub's port is part of the folder name, so the walk must stop at 1-4.3 and not go on up
    // to the hub.
    EXPECT_EQ(behindHub->filename(), "1-4.3");
    EXPECT_EQ(usb::ReadUsbIdentity(*behindHub).productId, 0x0026);
    // A folder with no USB device at or above it gives no result, and the walk ends at the sysfs
    // root.
    EXPECT_FALSE(usb::UsbDeviceOf(system.SysfsRoot() / "devices", system.SysfsRoot()));
}

TEST(UsbIdentity_Tables, ProductCodesAndDeviceIds) {
    // The codes follow no order, so each product is listed. The last two rows are the neighbours
    // just outside the range, which give 0.
    const std::pair<std::uint16_t, std::uint8_t> products[] = {{0x0020, 1},
                                                               {0x0021, 3},
                                                               {0x0022, 10},
                                                               {0x0023, 2},
                                                               {0x0024, 13},
                                                               {0x0025, 17},
                                                               {0x0026, 16},
                                                               {0x0027, 18},
                                                               {0x001F, 0},
                                                               {0x0028, 0}};
    for (const auto& [productId, code] : products) {
        EXPECT_EQ(usb::ProductCodeOfProductId(productId), code) << productId;
    }
    // Each hex digit is read as a decimal one, from the left, up to the first that is not decimal:
    // 0x001A gives 0, 0, 1 and stops, so 1, while 0x00A1 stops before its 1 and gives 0.
    const std::pair<std::uint16_t, std::uint16_t> bcd[] = {
        {0x0123, 123}, {0x0012, 12}, {0x001A, 1}, {0x00A1, 0}, {0x0000, 0}, {0x9999, 9999}};
    for (const auto& [value, id] : bcd) {
        EXPECT_EQ(usb::DeviceIdFromBcd(value), id) << value;
    }
}

TEST(DhcpLeases_Parse, BothFormatsAndMalformedLines) {
    EXPECT_EQ(net::ServerOfKeyValueLease("ADDRESS=169.254.0.10\nSERVER_ADDRESS=169.254.0.1\n"),
              "169.254.0.1");
    EXPECT_FALSE(net::ServerOfKeyValueLease("SERVER_ADDRESS=unit.local\n"));
    EXPECT_FALSE(net::ServerOfKeyValueLease("SERVER_ADDRESS=" + std::string(2000, '1') + "\n"));
    // The length is passed because the text starts with a NUL, which would otherwise end it at
    // once. The space after \xff ends the hex escape.
    EXPECT_FALSE(net::ServerOfKeyValueLease(std::string("\0\xff garbage", 10)));
    const std::string dhclient =
        "lease {\n"
        "  interface \"usb0\";\n"
        "  fixed-address 169.254.0.10;\n"
        "  option dhcp-server-identifier 169.254.0.1;\n"
        "}\n"
        "lease {\n"
        "  interface \"eth0\";\n"
        "  option dhcp-server-identifier 192.168.1.1;\n"
        "}\n"
        "lease {\n"
        "  interface \"usb0\";\n"
        "  option dhcp-server-identifier 169.254.0.2;\n"
        "}\n"
        "lease {\n"
        "  interface \"usb0\";\n"
        "  option dhcp-server-identifier not-an-address;\n";  // cut short: not taken
    EXPECT_EQ(net::ServerOfDhclientLeases(dhclient, "usb0"), "169.254.0.2");
    EXPECT_EQ(net::ServerOfDhclientLeases(dhclient, "eth0"), "192.168.1.1");
    EXPECT_FALSE(net::ServerOfDhclientLeases(dhclient, "usb1"));
    // A complete lease that names no server gives no result.
    EXPECT_FALSE(net::ServerOfDhclientLeases("lease {\n  interface \"usb0\";\n}\n", "usb0"));
}

TEST(DhcpLeases_Source, FindsTheLeaseOfEachClientByItsFileName) {
    ::test::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.Path() / name) << text;
    };
    write("7", "SERVER_ADDRESS=169.254.0.7\n");                         // systemd-networkd
    write("internal-0c1d-usb1.lease", "SERVER_ADDRESS=169.254.0.8\n");  // NetworkManager
    write("dhclient.usb2.leases",
          "lease {\n interface \"usb2\";\n option dhcp-server-identifier 169.254.0.9;\n}\n");
    write("unrelated.conf", "SERVER_ADDRESS=10.0.0.1\n");
    const net::DhcpServerSource source({dir.Path(), dir.Path() / "missing"});
    // The first file is found by the interface index, 7, and the next two by the interface name
    // inside the file name. Indexes 8 and 9 have no file of their own.
    EXPECT_EQ(source.ServerOf("usb0", 7), "169.254.0.7");
    EXPECT_EQ(source.ServerOf("usb1", 8), "169.254.0.8");
    EXPECT_EQ(source.ServerOf("usb2", 9), "169.254.0.9");
    // Nothing matches usb3 or 10. The server in unrelated.conf must not be picked up, and the
    // missing folder must not cause a failure.
    EXPECT_EQ(source.ServerOf("usb3", 10), "");
}

TEST(UsbWatch_Production, StartsOnThisComputerWithoutPrivileges) {
    const auto locator = com::Make<DevUSBLocator>();
    // Only the start is checked, since which events come depends on the adapters of the computer
    // running the test.
    EXPECT_EQ(locator->put_Active(VARIANT_TRUE), S_OK);
}

}  // namespace
}  // namespace locator
