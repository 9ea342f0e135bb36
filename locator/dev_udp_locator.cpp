/*
 * Presents the discovered units as a COM object that clients switch on and off. put_Active creates
 * and retires the list; the other calls take their own reference through List and work on it
 * without the lock, so a list switched off meanwhile lives until they finish. Records leave as new
 * connection objects, and the next one is found by reading the record back out of the object the
 * caller hands in.
 */
#include "locator/dev_udp_locator.h"

#include "locator/site_connection.h"

namespace locator {

namespace {

// Keeps the library loaded while discovery's threads may run its code.
class ModuleLock {
  public:
    ModuleLock() { com::ThisModule().Lock(); }

    ~ModuleLock() { com::ThisModule().Unlock(); }

    // A copy would unlock the module a second time for a single lock.
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

// The value is written even when `result` is S_FALSE, so an inactive locator still gives a count
// of 0.
template <typename T>
HRESULT Answer(T* out, T value, HRESULT result) {
    if (!out) {
        return E_POINTER;
    }
    *out = value;
    return result;
}

// `none` is the answer at the end of the walk: S_OK for the first connection, S_FALSE for the
// next. The callers have already set `*value` to null, which is what the client then sees.
HRESULT HandOut(std::optional<CQVXConnection> record, IDevSiteConnection** value, HRESULT none) {
    if (!record) {
        return none;
    }
    // Detach passes the object's reference to the client, who must release it.
    auto connection = com::Make<CCOMQVXSiteConnection>(std::move(*record));
    *value = connection.Detach();
    return S_OK;
}

}  // namespace

DevUDPLocator::DevUDPLocator()
    : DevUDPLocator(DiscoverySettingsFromEnvironment(), platform::sync::RealClock()) {}

DevUDPLocator::DevUDPLocator(DiscoverySettings settings, platform::sync::Clock& clock)
    : m_settings(std::move(settings)), m_clock(clock) {}

// Discovery holds this object as its owner, so it is stopped before the members go away.
DevUDPLocator::~DevUDPLocator() {
    put_Active(VARIANT_FALSE);
}

std::shared_ptr<CQVXLocator> DevUDPLocator::List() const {
    std::lock_guard lock(m_mutex);
    return m_list;
}

HRESULT DevUDPLocator::Count(eConnectionType connType, short* value) {
    const std::shared_ptr<CQVXLocator> list = List();
    return Answer(
        value, list ? static_cast<short>(list->Count(connType)) : short{0}, list ? S_OK : S_FALSE);
}

HRESULT DevUDPLocator::GetFirstConnection(eConnectionType connType, IDevSiteConnection** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const std::shared_ptr<CQVXLocator> list = List();
    return list ? HandOut(list->GetFirst(connType), value, S_OK) : S_OK;
}

HRESULT DevUDPLocator::GetNextConnection(eConnectionType connType,
                                         IDevSiteConnection* prevConnection,
                                         IDevSiteConnection** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const std::shared_ptr<CQVXLocator> list = List();
    if (!list || !prevConnection) {
        return S_FALSE;
    }
    // An object that does not offer the record interface was not made here and has no place in the
    // list.
    const auto ours = com::ComPtr<IDevSiteConnection>(prevConnection).As<ISiteConnectionRecord>();
    if (!ours) {
        return S_FALSE;
    }
    std::optional<CQVXConnection> previous;
    ours->GetRecord(&previous);
    if (!previous) {
        return S_FALSE;
    }
    return HandOut(list->GetNext(*previous, connType), value, S_FALSE);
}

HRESULT DevUDPLocator::get_Active(VARIANT_BOOL* value) {
    const bool active = List() != nullptr;
    return Answer(value, static_cast<VARIANT_BOOL>(active ? 1 : 0), active ? S_OK : S_FALSE);
}

HRESULT DevUDPLocator::put_Active(VARIANT_BOOL value) {
    if (value == VARIANT_TRUE) {
        // Held until SetActive(1) returns, so a switch-off on another thread waits and cannot take
        // away a list that is still starting.
        std::lock_guard active(m_activeMutex);
        std::shared_ptr<CQVXLocator> list;
        {
            std::lock_guard lock(m_mutex);
            if (m_list) {
                return S_OK;
            }
            // The list is published before it starts, so a client called back early can already
            // read it.
            m_list = list =
                CQVXLocator::Create(this, m_settings, m_clock, std::make_shared<ModuleLock>());
        }
        list->SetActive(1);
    } else if (value == VARIANT_FALSE) {
        std::shared_ptr<CQVXLocator> list;
        {
            // Same order as when switching on. The move leaves m_list null, so a second switch-off
            // finds nothing to stop.
            std::lock_guard active(m_activeMutex);
            std::lock_guard lock(m_mutex);
            list = std::move(m_list);
        }
        // Stopped outside both locks: a sink inside the event may read or switch meanwhile.
        if (list) {
            list->SetActive(0);
        }
    }
    return S_OK;
}

HRESULT DevUDPLocator::FireZarudivederaziChanged() {
    // The event names no unit; a client walks the list again to see what is new.
    Fire<_IDevUDPLocatorEvents>(
        [](_IDevUDPLocatorEvents* sink) { return sink->ConnectionsChanged(); });
    return S_OK;
}

HRESULT DevUDPLocator::RemoveUSBDatagram(const BSTR& address) {
    const std::shared_ptr<CQVXLocator> list = List();
    return list ? list->RemoveUSBDatagram(address) : S_FALSE;
}

HRESULT DevUDPLocator::AddUSBDatagram(const BSTR& address) {
    const std::shared_ptr<CQVXLocator> list = List();
    return list ? list->AddUSBDatagram(address) : S_FALSE;
}

}  // namespace locator
