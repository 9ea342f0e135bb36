#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

struct IConnectionPointContainer;

// The sinks of one event interface of an object.
struct IConnectionPoint : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    using BaseInterface = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // Connects `sink`, which must offer the point's event interface (else
    // CONNECT_E_CANNOTCONNECT); `cookie` receives a non-zero number for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

// An object that raises events: one connection point per event interface.
struct IConnectionPointContainer : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    using BaseInterface = IUnknown;

    // CONNECT_E_NOCONNECTION when the object raises no events of `iid`.
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;

namespace com {

// The connection point of event interface `Sink`, part of its container: its references are
// the container's (it lives as long as the object), and its sink list is guarded by the
// container's lock.
template <Interface Sink>
class ConnectionPointImpl final : public IConnectionPoint {
  public:
    using Entry = std::pair<DWORD, ComPtr<Sink>>;

    // The container and its lock.
    struct Binding {
        IConnectionPointContainer& owner;
        std::mutex& lock;
    };

    explicit ConnectionPointImpl(Binding binding) : m_owner(binding.owner), m_lock(binding.lock) {}

    ConnectionPointImpl(const ConnectionPointImpl&) = delete;
    ConnectionPointImpl& operator=(const ConnectionPointImpl&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_owner.AddRef(); }

    ULONG Release() override { return m_owner.Release(); }

    HRESULT GetConnectionInterface(IID* iid) override {
        if (!iid) {
            return E_POINTER;
        }
        *iid = Sink::kIid;
        return S_OK;
    }

    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (!container) {
            return E_POINTER;
        }
        m_owner.AddRef();
        *container = &m_owner;
        return S_OK;
    }

    HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) {
            return E_POINTER;
        }
        *cookie = 0;
        void* raw = nullptr;
        if (FAILED(sink->QueryInterface(Sink::kIid, &raw)) || !raw) {
            return CONNECT_E_CANNOTCONNECT;
        }
        ComPtr<Sink> typed = ComPtr<Sink>::Adopt(static_cast<Sink*>(raw));
        std::lock_guard lock(m_lock);
        *cookie = m_nextCookie++;
        m_sinks.emplace_back(*cookie, std::move(typed));
        return S_OK;
    }

    HRESULT Unadvise(DWORD cookie) override {
        ComPtr<Sink> released;  // dropped after the lock: the sink's destructor may call us
        {
            std::lock_guard lock(m_lock);
            const auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [cookie](const Entry& e) {
                return e.first == cookie;
            });
            if (it == m_sinks.end()) {
                return CONNECT_E_NOCONNECTION;
            }
            released = std::move(it->second);
            m_sinks.erase(it);
        }
        return S_OK;
    }

    // Calls `call(Sink*)` on every sink connected now, in the order they were connected. The
    // list is copied under the lock and each sink is called outside it, so a sink may advise
    // or unadvise (itself or another) during the call; a sink unadvised before its turn is
    // skipped. A failing sink does not stop the others. Returns S_OK, or the last failure.
    template <typename Call>
    HRESULT Fire(Call&& call) {
        std::vector<Entry> sinks;
        {
            std::lock_guard lock(m_lock);
            sinks = m_sinks;
        }
        HRESULT result = S_OK;
        for (const Entry& entry : sinks) {
            if (!IsAdvised(entry.first)) {
                continue;
            }
            const HRESULT hr = call(entry.second.Get());
            if (FAILED(hr)) {
                result = hr;
            }
        }
        return result;
    }

    std::size_t SinkCount() const {
        std::lock_guard lock(m_lock);
        return m_sinks.size();
    }

  private:
    bool IsAdvised(DWORD cookie) const {
        std::lock_guard lock(m_lock);
        return std::any_of(
            m_sinks.begin(), m_sinks.end(), [cookie](const Entry& e) { return e.first == cookie; });
    }

    IConnectionPointContainer& m_owner;
    std::mutex& m_lock;
    DWORD m_nextCookie = 1;
    std::vector<Entry> m_sinks;
};

// IConnectionPointContainer for an object raising the event interfaces `Events`: list it among
// the object's entries (com::Object<IFoo, ConnectionPointContainerImpl<_IFooEvents>>) and raise
// events with Fire<_IFooEvents>([&](_IFooEvents* sink) { return sink->Changed(x); }) from any
// thread. The lock is the object's lock for its sink lists.
template <Interface... Events>
class ConnectionPointContainerImpl : public IConnectionPointContainer {
  public:
    using InterfaceType = IConnectionPointContainer;

    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        if (!point) {
            return E_POINTER;
        }
        *point = nullptr;
        std::apply(
            [&](auto&... points) {
                ((iid == IidOfPoint(points) && !*point ? (*point = &points, true) : false) || ...);
            },
            m_points);
        if (!*point) {
            return CONNECT_E_NOCONNECTION;
        }
        (*point)->AddRef();
        return S_OK;
    }

  protected:
    ConnectionPointContainerImpl() : m_points(BindingOf<Events>()...) {}

    template <Interface Sink, typename Call>
    HRESULT Fire(Call&& call) {
        return std::get<ConnectionPointImpl<Sink>>(m_points).Fire(std::forward<Call>(call));
    }

    template <Interface Sink>
    std::size_t SinkCount() const {
        return std::get<ConnectionPointImpl<Sink>>(m_points).SinkCount();
    }

  private:
    template <Interface Sink>
    typename ConnectionPointImpl<Sink>::Binding BindingOf() {
        return {*this, m_lock};
    }

    template <Interface Sink>
    static const IID& IidOfPoint(const ConnectionPointImpl<Sink>&) {
        return Sink::kIid;
    }

    mutable std::mutex m_lock;
    std::tuple<ConnectionPointImpl<Events>...> m_points;
};

}  // namespace com
