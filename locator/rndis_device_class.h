#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "locator/device_monitor.h"
#include "locator/ndis_device_class.h"
#include "locator/rndis_device_info.h"
#include "locator/usb_unit_watch.h"
#include "platform/log/logger.h"

namespace net {

// The USB unit watch: the network adapters of the maker's USB devices, each paired with its
// device's identity and followed through its addresses. Start enumerates on the caller's thread
// and then runs one monitor thread that, on every link, address or lease change, scans the
// adapters again (arrivals and removals) and passes over their addresses (changes). The
// destructor stops and joins that thread.
class CRndisDeviceClass final : public CNdisDeviceClass, public locator::UsbUnitWatch {
  public:
    // `sink` and `logger` (optional) must outlive the watch.
    CRndisDeviceClass(WatchSources sources,
                      std::uint16_t vendorId,
                      DeviceChangeSink& sink,
                      const platform::log::Logger* logger);
    ~CRndisDeviceClass() override;

    // Once: subscribes to the changes, reports the adapters present, starts the thread. A
    // change source that cannot be opened is logged; what is present is still reported.
    void Start() override;

  protected:
    void OnDeviceAdded(const std::string& key, const std::string& path) override;
    void OnDeviceRemoved(const std::string& key, const std::string& path) override;
    void ReportAdapterChange(std::uint32_t code, const sNdisDeviceInfo& record) override;

  private:
    void OnChange();

    const std::uint16_t m_vendorId;
    DeviceChangeSink& m_sink;
    const platform::log::Logger* m_logger;
    bool m_started = false;
    std::mutex m_mutex;                               // guards m_units
    std::map<std::string, sRndisDeviceInfo> m_units;  // by device path
    pnp::CDeviceMonitor m_monitor;
};

}  // namespace net
