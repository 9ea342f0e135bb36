#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "locator/watch_sources.h"
#include "tests/support/temp_dir.h"

namespace locator::test {

// One USB device of the fake tree with its network adapter.
struct FakeUsbAdapter {
    std::string port = "1-2";       // the USB device's sysfs name, its bus and port path
    std::string interface = "1.0";  // its USB interface: <port>:<interface>
    std::string name = "usb0";      // the network interface
    int index = 10;                 // the network interface's index
    std::string mac = "02:1a:00:00:00:01";
    std::uint16_t vendorId = 0;        // 0: the maker's
    std::uint16_t productId = 0x0022;  // a Qz
    std::uint16_t bcdDevice = 0x0123;
    const char* serial = "QZ0001";  // null: the device has none
};

// A computer for the USB watch in a temporary folder: a sysfs tree, the addresses of its
// interfaces, a route table, a DHCP lease folder, and a link-change source the test signals.
class FakeUsbSystem {
  public:
    FakeUsbSystem();
    ~FakeUsbSystem();

    net::WatchSources Sources();

    // A USB device with its adapter, plugged in (appearing in class/net).
    void Plug(const FakeUsbAdapter& adapter);
    void Unplug(const FakeUsbAdapter& adapter);
    // Renames the adapter's network interface; its USB interface stays.
    void Rename(FakeUsbAdapter& adapter, const std::string& name);
    // A built-in adapter with no USB device behind it.
    void AddBuiltIn(const std::string& name, const std::string& mac);

    void SetAddress(const std::string& interfaceName, const std::string& address);
    void ClearAddress(const std::string& interfaceName);
    // A lease as systemd-networkd writes it (file named after the index); empty: no lease.
    void SetLease(const FakeUsbAdapter& adapter, const std::string& server);
    void SetDefaultGateway(const std::string& interfaceName, const std::string& gateway);

    // Tells the watch that links or addresses changed and returns once it has looked at
    // everything changed before the call. Its thread is then held until Signal or Resume, so
    // that the test's next changes, made in several steps, are seen whole.
    void Settle();
    // Lets the watch's thread go on and tells it that links or addresses changed.
    void Signal();
    // Lets the watch's thread go on (it then hears of lease changes by itself).
    void Resume();

    // Whether the watch still holds the link-change source (its thread has not been stopped).
    bool SourceAlive() const;

    const std::filesystem::path& SysfsRoot() const { return m_sysfs; }

    std::filesystem::path UsbDevicePath(const FakeUsbAdapter& adapter) const;
    std::filesystem::path InterfacePath(const FakeUsbAdapter& adapter) const;

    struct Shared;

  private:
    ::test::TempDir m_dir;
    std::filesystem::path m_sysfs;
    std::filesystem::path m_leases;
    std::filesystem::path m_routes;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace locator::test
