#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/listener_interfaces.h"
#include "service/idl/site_interfaces.h"

namespace test {

// A second listener of a site, apart from the console's own, that records every data change it
// is told of and the thread it came on: what the service delivered, whatever the console did
// with it. Any thread.
class RecordingListener {
  public:
    struct Change {
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        ePropertyOrd propertyOrd = PRP_ALL;
        std::thread::id thread;
    };

    // Listens to every change of the site (a fatal test failure when it cannot).
    explicit RecordingListener(IQVXSite& site);
    ~RecordingListener();
    RecordingListener(const RecordingListener&) = delete;
    RecordingListener& operator=(const RecordingListener&) = delete;

    std::vector<Change> Changes() const;

  private:
    class Sink;

    com::ComPtr<IQVXListener> m_listener;
    com::ComPtr<Sink> m_sink;
    DWORD m_cookie = 0;
};

}  // namespace test
