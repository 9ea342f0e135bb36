/*
 * Builds a fake computer from files in a temporary folder plus a small locked state in memory, and
 * hands both to a USB watch as its sources. Plugging, renaming and leases change the files,
 * addresses live in the locked map, and an eventfd wakes the watch. Each drain of that eventfd is
 * counted and can park the watch's thread, which is how a test learns that its changes were looked
 * at and keeps the next ones unseen until they are complete.
 */
#include "tests/locator/fake_usb_system.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "locator/ipv4_address.h"
#include "locator/usb_identity.h"

namespace locator::test {

namespace fs = std::filesystem;

namespace {

constexpr auto kWait = std::chrono::seconds(5);

// Creates missing parent folders and replaces the whole content of the file, ending it with a
// newline as sysfs attributes do.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// Pads to four lower-case hex digits, as sysfs shows USB ids: 0x0022 becomes "0022".
std::string Hex4(std::uint16_t value) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Shared with the watch's link-change source, which may outlive the test's interest in it.
struct FakeUsbSystem::Shared {
    std::mutex mutex;
    std::condition_variable drained;
    int drains = 0;
    bool hold = false;  // a drain waits while set: the watch's thread is parked
    bool alive = false;
    // Non-blocking, so a drain with nothing signalled returns at once instead of hanging the
    // watch's thread.
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::map<std::string, std::string> addresses;  // interface -> dotted address

    // Runs when the last holder lets go, be it the test or the watch, so the descriptor stays
    // valid for whichever lives longer.
    ~Shared() { ::close(fd); }
};

namespace {

class FakeLinkChanges final : public pnp::ChangeSource {
  public:
    explicit FakeLinkChanges(std::shared_ptr<FakeUsbSystem::Shared> shared)
        : m_shared(std::move(shared)) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->alive = true;
    }

    ~FakeLinkChanges() override {
        std::lock_guard lock(m_shared->mutex);
        m_shared->alive = false;
    }

    int Descriptor() const override { return m_shared->fd; }

    void Drain() override {
        std::uint64_t count = 0;
        // One read takes the whole count and resets it to zero, so several signals sent before it
        // lead to a single drain.
        [[maybe_unused]] const ssize_t n = ::read(m_shared->fd, &count, sizeof count);
        std::unique_lock lock(m_shared->mutex);
        // Counted before the thread parks, so Settle can see the drain while the thread is still
        // held below.
        ++m_shared->drains;
        m_shared->drained.notify_all();
        // The same condition variable serves both directions, telling Settle of the drain and the
        // drain of its release, hence notify_all and predicates on both sides. The time limit
        // keeps a forgotten hold from blocking the thread for good.
        m_shared->drained.wait_for(lock, kWait, [&] { return !m_shared->hold; });
    }

  private:
    std::shared_ptr<FakeUsbSystem::Shared> m_shared;
};

}  // namespace

FakeUsbSystem::FakeUsbSystem()
    : m_sysfs(m_dir.Path() / "sys"),
      m_leases(m_dir.Path() / "leases"),
      m_routes(m_dir.Path() / "route"),
      m_shared(std::make_shared<Shared>()) {
    fs::create_directories(m_sysfs / "class/net");
    fs::create_directories(m_sysfs / "devices/pci0000:00/0000:00:14.0/usb1");
    Write(m_sysfs / "devices/pci0000:00/0000:00:14.0/usb1/idVendor", "1d6b");  // the root hub
    fs::create_directories(m_leases);
    // The heading line of the route table; SetDefaultGateway appends its routes below it.
    Write(m_routes, "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask");
}

FakeUsbSystem::~FakeUsbSystem() = default;

net::WatchSources FakeUsbSystem::Sources() {
    net::WatchSources sources;
    sources.sysfsRoot = m_sysfs;
    sources.routeTable = m_routes;
    sources.leaseFolders = {m_leases};
    // The callbacks capture the shared state and not this object, so they stay valid if the watch
    // calls them after the object is gone.
    std::shared_ptr<Shared> shared = m_shared;
    sources.addresses = [shared] {
        std::vector<InterfaceAddress> addresses;
        std::lock_guard lock(shared->mutex);
        for (const auto& [name, text] : shared->addresses) {
            // The parse result is dereferenced directly, so SetAddress must be given a well-formed
            // dotted address. The mask 0xFFFF0000 is 255.255.0.0.
            addresses.push_back(
                {name, *ParseIPv4(std::string_view(text)), 0xFFFF0000, true, false});
        }
        return addresses;
    };
    sources.linkChanges = [shared](std::string*) {
        return std::make_unique<FakeLinkChanges>(shared);
    };
    return sources;
}

fs::path FakeUsbSystem::UsbDevicePath(const FakeUsbAdapter& adapter) const {
    // A port path with a '.' lies behind a hub: 1-2.3 is port 3 of the hub on port 2.
    fs::path folder = m_sysfs / "devices/pci0000:00/0000:00:14.0/usb1";
    const std::string& port = adapter.port;
    if (const std::size_t dot = port.find('.'); dot != std::string::npos) {
        // Port "1-2" gives usb1/1-2, and "1-2.3" gives usb1/1-2/1-2.3.
        folder /= port.substr(0, dot);
    }
    return folder / port;
}

fs::path FakeUsbSystem::InterfacePath(const FakeUsbAdapter& adapter) const {
    // The default adapter gives .../1-2/1-2:1.0.
    return UsbDevicePath(adapter) / (adapter.port + ":" + adapter.interface);
}

void FakeUsbSystem::Plug(const FakeUsbAdapter& adapter) {
    const fs::path device = UsbDevicePath(adapter);
    if (adapter.port.find('.') != std::string::npos) {
        Write(device.parent_path() / "idVendor", "05e3");  // a hub of another maker
    }
    Write(device / "idVendor",
          Hex4(adapter.vendorId != 0 ? adapter.vendorId : usb::MakerVendorId()));
    Write(device / "idProduct", Hex4(adapter.productId));
    Write(device / "bcdDevice", Hex4(adapter.bcdDevice));
    Write(device / "manufacturer", "Tessaryn");
    Write(device / "product", "Dovrance unit");
    // With a null serial the file is left out altogether, not written empty.
    if (adapter.serial) {
        Write(device / "serial", adapter.serial);
    }
    const fs::path net = InterfacePath(adapter) / "net" / adapter.name;
    Write(net / "address", adapter.mac);
    Write(net / "ifindex", std::to_string(adapter.index));
    // Resolved from inside net/<name>, so two steps up reach the folder of the USB interface.
    fs::create_directory_symlink(fs::path("../.."), net / "device");
    // Made last: a scan of class/net finds the adapter only when all its files are in place.
    fs::create_directory_symlink(net, m_sysfs / "class/net" / adapter.name);
}

void FakeUsbSystem::Unplug(const FakeUsbAdapter& adapter) {
    // The reverse of Plug, so a scan no longer meets the adapter while its files are being
    // deleted. A hub above it stays.
    fs::remove(m_sysfs / "class/net" / adapter.name);
    fs::remove_all(UsbDevicePath(adapter));
}

void FakeUsbSystem::Rename(FakeUsbAdapter& adapter, const std::string& name) {
    // In an order where a scan at any moment sees exactly one interface of the adapter, as
    // the kernel's own rename shows.
    const fs::path net = InterfacePath(adapter) / "net";
    {
        // The address is held under both names during the rename, so a scan finds it whichever
        // name it meets.
        std::lock_guard lock(m_shared->mutex);
        if (const auto found = m_shared->addresses.find(adapter.name);
            found != m_shared->addresses.end()) {
            m_shared->addresses[name] = found->second;
        }
    }
    // This link dangles until the folder is renamed. That one rename makes the new link resolve
    // and the old one dangle, so there is no moment with two usable interfaces or none.
    fs::create_directory_symlink(net / name, m_sysfs / "class/net" / name);
    fs::rename(net / adapter.name, net / name);
    fs::remove(m_sysfs / "class/net" / adapter.name);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->addresses.erase(adapter.name);
    }
    // Written back to the caller's adapter, because Unplug and InterfacePath work from its name
    // and port.
    adapter.name = name;
}

void FakeUsbSystem::AddBuiltIn(const std::string& name, const std::string& mac) {
    // A PCI device with a vendor file but no idVendor in any folder above it, so walking up from
    // the interface finds no USB device.
    const fs::path pci = m_sysfs / "devices/pci0000:00/0000:00:1f.6";
    Write(pci / "vendor", "0x8086");
    const fs::path net = pci / "net" / name;
    Write(net / "address", mac);
    Write(net / "ifindex", "2");
    fs::create_directory_symlink(fs::path("../.."), net / "device");
    fs::create_directory_symlink(net, m_sysfs / "class/net" / name);
}

void FakeUsbSystem::SetAddress(const std::string& interfaceName, const std::string& address) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->addresses[interfaceName] = address;
}

void FakeUsbSystem::ClearAddress(const std::string& interfaceName) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->addresses.erase(interfaceName);
}

void FakeUsbSystem::SetLease(const FakeUsbAdapter& adapter, const std::string& server) {
    const fs::path file = m_leases / std::to_string(adapter.index);
    if (server.empty()) {
        fs::remove(file);
        return;
    }
    // Written aside and moved in, as the DHCP clients do, so a reader never sees half of it.
    const fs::path temporary = m_dir.Path() / "lease.tmp";
    Write(temporary,
          "# This is private data. Do not parse.\nADDRESS=169.254.7.7\nSERVER_ADDRESS=" + server);
    fs::rename(temporary, file);
}

void FakeUsbSystem::SetDefaultGateway(const std::string& interfaceName,
                                      const std::string& gateway) {
    const std::uint32_t address = *ParseIPv4(std::string_view(gateway));
    const std::uint32_t kernelOrder = htonl(address);
    char line[128] = {};
    // Zero destination and zero mask make this the default route; flags 0003 say that it is up and
    // goes through a gateway.
    std::snprintf(line,
                  sizeof line,
                  "%s\t00000000\t%08X\t0003\t0\t0\t0\t00000000",
                  interfaceName.c_str(),
                  static_cast<unsigned>(kernelOrder));
    std::ofstream(m_routes, std::ios::app) << line << "\n";
}

void FakeUsbSystem::Signal() {
    // The hold is lifted before the write, or the thread woken by it would park again in the
    // drain.
    Resume();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_shared->fd, &one, sizeof one);
}

void FakeUsbSystem::Resume() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->hold = false;
    m_shared->drained.notify_all();
}

void FakeUsbSystem::Settle() {
    // The wake that follows the first drain sees the changes; the second drain comes after
    // that wake's work and holds the thread there.
    for (const bool hold : {false, true}) {
        std::unique_lock lock(m_shared->mutex);
        // Taken before the write, so a drain that happens at once is still noticed by the wait
        // below.
        const int before = m_shared->drains;
        // The first pass clears the hold, which also frees a thread parked by an earlier Settle;
        // the second sets it, so the drain it causes does not return.
        m_shared->hold = hold;
        m_shared->drained.notify_all();
        lock.unlock();
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_shared->fd, &one, sizeof one);
        lock.lock();
        m_shared->drained.wait_for(lock, kWait, [&] { return m_shared->drains > before; });
    }
}

bool FakeUsbSystem::SourceAlive() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->alive;
}

}  // namespace locator::test
