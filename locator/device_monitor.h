#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "locator/change_sources.h"

namespace pnp {

// One thread that waits on change sources and calls its handler after each wake, one call at a
// time, after draining the sources that woke it. The handler runs first once as the thread
// starts. Stop (or the destructor) ends and joins the thread; neither may run on it.
class CDeviceMonitor {
  public:
    using Handler = std::function<void()>;

    CDeviceMonitor() = default;
    ~CDeviceMonitor();
    CDeviceMonitor(const CDeviceMonitor&) = delete;
    CDeviceMonitor& operator=(const CDeviceMonitor&) = delete;

    // Starts the thread over `sources` (null entries are left out); false when it is running
    // or cannot start.
    bool Start(std::vector<std::unique_ptr<ChangeSource>> sources, Handler handler);
    void Stop();

  private:
    void Run();

    std::vector<std::unique_ptr<ChangeSource>> m_sources;
    Handler m_handler;
    int m_stop = -1;  // an eventfd
    std::thread m_thread;
};

}  // namespace pnp
