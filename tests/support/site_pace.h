#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "service/idl/site_interfaces.h"
#include "tests/support/clock_floor.h"

namespace test {

// Keeps the scaled clock that sites run on at the floor's speeds: as fast as a connecting site
// allows while any watched site connects (from its first progress report, which the engine gives
// before the connect's first limit starts, to its finish), as fast as a connected one allows
// otherwise. A site is watched through a sink of its events, advised once right after it is made;
// the sink stays until the site goes, and a site that goes while connecting counts no longer.
// The events may come on any thread. Once the pace has gone the clock is left as it is.
class SitePace {
  public:
    explicit SitePace(platform::sync::ScaledClock& clock)
        : m_state(std::make_shared<State>(clock)) {}

    ~SitePace() {
        std::lock_guard lock(m_state->mutex);
        m_state->clock = nullptr;
    }

    SitePace(const SitePace&) = delete;
    SitePace& operator=(const SitePace&) = delete;

    // Advises a sink of the pace to the site's events; false when the object raises none.
    bool Watch(IUnknown& site) const { return WatchWith(m_state, site); }

    // Watch, for a holder that may outlive the pace (a class object that makes the sites).
    std::function<bool(IUnknown&)> Watcher() const {
        return [state = m_state](IUnknown& site) { return WatchWith(state, site); };
    }

  private:
    struct State {
        explicit State(platform::sync::ScaledClock& paced) : clock(&paced) {
            paced.SetFactor(kConnectedSpeed);
        }

        // Counts a site in or out of connecting, once; the lock is held.
        void Set(bool& siteConnecting, bool on) {
            if (siteConnecting == on) {
                return;
            }
            siteConnecting = on;
            connecting += on ? 1 : -1;
            if (clock) {
                clock->SetFactor(connecting > 0 ? kConnectingSpeed : kConnectedSpeed);
            }
        }

        std::mutex mutex;
        platform::sync::ScaledClock* clock;
        int connecting = 0;
    };

    // One site's events: only the connect's progress and finish count. Not a lock of the module:
    // it lives exactly as long as the site that holds it.
    class Sink final : public com::ClassObject<com::DispatchImpl<_IQVXSiteEvents>> {
      public:
        explicit Sink(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        ~Sink() override { Note(false); }

        HRESULT AsyncUpdate(const BSTR&, int) override { return Note(true); }

        HRESULT AsyncFinish(eAsyncFinish) override { return Note(false); }

        HRESULT QualityChanged(eQuality) override { return S_OK; }

        HRESULT DataChanged(ePropertyOrd) override { return S_OK; }

        HRESULT AsyncError(int, const BSTR&) override { return S_OK; }

        HRESULT AnimateComm() override { return S_OK; }

        HRESULT AsyncUnitFound(eObjectType, int, const BSTR&, int) override { return S_OK; }

        HRESULT AsyncUnitLost(eObjectType, int, const BSTR&) override { return S_OK; }

        HRESULT AsyncReceive(const BSTR&) override { return S_OK; }

        HRESULT AsyncRequestPassword() override { return S_OK; }

        HRESULT AsyncRequestUserPassword() override { return S_OK; }

        HRESULT ConversionError(int, const BSTR&) override { return S_OK; }

        HRESULT Error(int, const BSTR&) override { return S_OK; }

        HRESULT DirtyChanged(VARIANT_BOOL) override { return S_OK; }

      private:
        HRESULT Note(bool connecting) {
            std::lock_guard lock(m_state->mutex);
            m_state->Set(m_connecting, connecting);
            return S_OK;
        }

        const std::shared_ptr<State> m_state;
        bool m_connecting = false;  // guarded by the state's lock
    };

    static bool WatchWith(const std::shared_ptr<State>& state, IUnknown& site) {
        com::ComPtr<IConnectionPointContainer> container;
        com::ComPtr<IConnectionPoint> point;
        if (FAILED(site.QueryInterface(
                IConnectionPointContainer::kIid,
                reinterpret_cast<void**>(container.ReleaseAndGetAddressOf()))) ||
            FAILED(container->FindConnectionPoint(_IQVXSiteEvents::kIid,
                                                  point.ReleaseAndGetAddressOf()))) {
            return false;
        }
        const com::ComPtr<Sink> sink = com::Make<Sink>(state);
        DWORD cookie = 0;
        return SUCCEEDED(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie));
    }

    std::shared_ptr<State> m_state;
};

}  // namespace test
