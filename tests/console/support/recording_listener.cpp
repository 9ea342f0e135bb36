/*
 * Attaches an extra listener to a site and keeps a list of the data changes it receives. The
 * constructor gets a listener from the site, sets its filter and connects a Sink to its connection
 * point; the service then calls the Sink, and Changes hands the list to the test. The destructor
 * breaks the connection with the cookie the constructor got.
 */
#include "tests/console/support/recording_listener.h"

#include <gtest/gtest.h>

#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace test {

class RecordingListener::Sink final
    : public com::BasicObject<com::ModuleLocking::NotCounted,
                              com::DispatchImpl<_IQVXListenEvents>> {
  public:
    // Quality changes are accepted and dropped; just data changes are recorded.
    HRESULT QualityChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, eQuality) override {
        return S_OK;
    }

    HRESULT DataChanged(eObjectType,
                        short,
                        eGroup group,
                        short channel,
                        short,
                        IDispatch*,
                        ePropertyOrd propertyOrd) override {
        // Calls may arrive on another thread than the one the test reads from, so the list is
        // touched under the lock.
        std::lock_guard lock(m_mutex);
        m_changes.push_back({group, channel, propertyOrd, std::this_thread::get_id()});
        return S_OK;
    }

    // Returns a copy made under the lock, so the caller can walk it while further changes arrive.
    std::vector<Change> Changes() const {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<Change> m_changes;
};

namespace {

// Gives a null pointer when the listener has no connection point container or no point for these
// events; callers test for it.
com::ComPtr<IConnectionPoint> PointOf(IQVXListener* listener) {
    com::ComPtr<IConnectionPoint> point;
    if (auto container = com::QueryAs<IConnectionPointContainer>(listener)) {
        container->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
    }
    return point;
}

}  // namespace

RecordingListener::RecordingListener(IQVXSite& site) : m_sink(com::Make<Sink>()) {
    EXPECT_EQ(site.get_GetListener(m_listener.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(m_listener->AddDataFilterS(
                  static_cast<eObjectType>(-1), 255, grp_ALL, 255, 255, PRP_ALL, u"all"),
              S_OK);
    const com::ComPtr<IConnectionPoint> point = PointOf(m_listener.Get());
    EXPECT_TRUE(point);
    if (point) {
        point->Advise(static_cast<_IQVXListenEvents*>(m_sink.Get()), &m_cookie);
    }
}

RecordingListener::~RecordingListener() {
    // The point is looked up again rather than kept. This body runs before the members are
    // released, so m_sink is still held while the connection is undone.
    if (const com::ComPtr<IConnectionPoint> point = PointOf(m_listener.Get())) {
        point->Unadvise(m_cookie);
    }
}

std::vector<RecordingListener::Change> RecordingListener::Changes() const {
    return m_sink->Changes();
}

}  // namespace test
