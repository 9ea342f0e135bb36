#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "locator/locator_interfaces.h"
#include "platform/com/object.h"

namespace locator::test {

// A sink of the USB locator's events that writes each as one line of text ("arrival IP ID DEV
// TYPE DHCP", "removal ID", "custom ADDRESS ID DEV TYPE SERIAL"), runs `during` after each, and
// answers `result`. Thread-safe.
class UsbEventLog final : public com::Object<com::DispatchImpl<_IDevUSBLocatorEvents>> {
  public:
    explicit UsbEventLog(HRESULT result = S_OK) : m_result(result) {}

    HRESULT DeviceArrivalEvent(const BSTR& ip,
                               const BSTR& uniqueId,
                               short devId,
                               short devType,
                               const BSTR& dhcp) override {
        return Note("arrival " + Text(ip) + " " + Text(uniqueId) + " " + std::to_string(devId) +
                    " " + std::to_string(devType) + " " + Text(dhcp));
    }

    HRESULT DeviceRemovalEvent(const BSTR& uniqueId) override {
        return Note("removal " + Text(uniqueId));
    }

    HRESULT DeviceCustomEvent(const BSTR& connection,
                              const BSTR& uniqueId,
                              short devId,
                              short devType,
                              const BSTR& serial) override {
        return Note("custom " + Text(connection) + " " + Text(uniqueId) + " " +
                    std::to_string(devId) + " " + std::to_string(devType) + " " + Text(serial));
    }

    // Set before the events come.
    std::function<void()> during;

    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // The events once `count` have come, or after five seconds.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_events.size() >= count; });
        return m_events;
    }

  private:
    static std::string Text(const BSTR& text) { return com::Utf16ToUtf8Lossy(text); }

    HRESULT Note(std::string event) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
            m_cv.notify_all();
        }
        if (during) {
            during();
        }
        return m_result;
    }

    const HRESULT m_result;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_events;
};

}  // namespace locator::test
