#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pnp {

// The present network adapters of USB devices: the entries of <sysfs>/class/net whose device
// lies under a USB device that passes the vendor and product filter (0: any). Each is named by
// its path, the resolved sysfs folder of its USB interface (which a rename of the network
// interface leaves alone), and keyed by the sysfs name of its USB device (its bus and port
// path, such as "1-2.3"). Start and Rescan run on one thread at a time (the caller of Start,
// then the watch's thread); the derived class hears of each adapter that came or went, never
// twice of one present adapter, with no lock held.
class CDeviceClass {
  public:
    explicit CDeviceClass(std::filesystem::path sysfsRoot);
    virtual ~CDeviceClass() = default;
    CDeviceClass(const CDeviceClass&) = delete;
    CDeviceClass& operator=(const CDeviceClass&) = delete;

    // Sets the filters and reports every present adapter that passes them.
    void Start(std::uint16_t vendorId, std::uint16_t productId);

    // Reads the present adapters again and reports what came and went.
    void Rescan();

    const std::filesystem::path& SysfsRoot() const { return m_sysfsRoot; }

  protected:
    virtual void OnDeviceAdded(const std::string& key, const std::string& path) = 0;
    virtual void OnDeviceRemoved(const std::string& key, const std::string& path) = 0;

  private:
    // Present adapters that pass the filter: path -> key.
    std::map<std::string, std::string> Scan() const;

    const std::filesystem::path m_sysfsRoot;
    std::uint16_t m_vendorId = 0;
    std::uint16_t m_productId = 0;
    std::mutex m_mutex;  // guards m_present
    std::map<std::string, std::string> m_present;
};

// The network interfaces (their names) of a USB interface folder.
std::vector<std::string> NetworkInterfacesOf(const std::filesystem::path& path);

}  // namespace pnp
