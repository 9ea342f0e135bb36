/*
 * Passes quality and data changes on to the listeners whose filters match. The list keeps plain
 * pointers without references, and a listener holds a weak pointer back, so neither keeps the
 * other alive. A notification takes references to the live listeners under the list lock, releases
 * it, and lets each listener test its filters under its own lock before firing its events
 * unlocked. Where both locks are held, the list lock is taken first, as in Close; a listener must
 * therefore release its own before calling into the list.
 */
#include "service/objects/listener.h"

#include <algorithm>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"

namespace {

constexpr std::u16string_view kQualityFiltersFull = u"Cannot add more quality filters.";
constexpr std::u16string_view kDataFiltersFull = u"Cannot add more data filters.";
constexpr std::u16string_view kNoOwner = u"No parent to this listener.";
constexpr std::u16string_view kNameTooLong = u"Value must be <= 16 Bytes.";

// Type, device, group and channel must all match. The item is handed to the sinks but not
// compared.
bool MatchesAddress(const ListenerFilter& filter, const ChangeAddress& change) {
    return MatchIntOrAny(filter.typeId, change.typeId) &&
           MatchByteOrAny(filter.deviceId, change.deviceId) &&
           GroupsMatch(filter.group, change.group) &&
           MatchShortOrAny(filter.channel, change.channel);
}

// The first filter that matches, or none.
template <typename Matches>
const ListenerFilter* FirstMatch(const std::vector<ListenerFilter>& filters, Matches matches) {
    const auto it = std::find_if(filters.begin(), filters.end(), matches);
    return it == filters.end() ? nullptr : &*it;
}

}  // namespace

bool MatchesQualityFilter(const ListenerFilter& filter, const ChangeAddress& change) {
    return MatchesAddress(filter, change);
}

bool MatchesDataFilter(const ListenerFilter& filter,
                       const ChangeAddress& change,
                       ePropertyOrd propertyOrd) {
    return MatchesAddress(filter, change) && MatchNonZeroOrAny(filter.propId, propertyOrd);
}

CCOMQVXListener::~CCOMQVXListener() {
    // Copied out under the lock and used after it. Calling Remove with m_mutex held could deadlock
    // with Close, which holds the list lock while SetOwner waits for this mutex. The pointer is
    // null if the list is gone or has been closed.
    std::shared_ptr<CQVXListenerList> owner;
    {
        std::lock_guard lock(m_mutex);
        owner = m_owner.lock();
    }
    if (owner) {
        owner->Remove(this);
    }
}

com::ComPtr<CCOMQVXListener> CCOMQVXListener::CreateFor(
    const std::shared_ptr<CQVXListenerList>& list) {
    com::ComPtr<CCOMQVXListener> listener = com::Make<CCOMQVXListener>();
    // Set before Add, because Close may run as soon as the listener is in the list; setting it
    // afterwards could undo the reset made by Close.
    listener->SetOwner(list);
    if (!list->Add(listener.Get())) {
        // The list was already closed: the link is dropped and the caller gets null.
        listener->SetOwner({});
        return nullptr;
    }
    return listener;
}

ULONG CCOMQVXListener::Release() {
    // fetch_sub returns the earlier value, hence the -1. The thread that reaches zero deletes the
    // object, and its destructor takes it off the list.
    const ULONG count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Takes a reference only if one still exists, since a count of zero means destruction has begun
// and must not be reversed. A failed exchange reloads count: if it was 1 and the last owner
// releases meanwhile, the loop sees 0 and returns false.
bool CCOMQVXListener::TryAddRef() {
    ULONG count = m_refs.load(std::memory_order_relaxed);
    while (count != 0) {
        if (m_refs.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

void CCOMQVXListener::SetOwner(std::weak_ptr<CQVXListenerList> owner) {
    std::lock_guard lock(m_mutex);
    m_owner = std::move(owner);
}

void CCOMQVXListener::OnQualityChanged(const ChangeAddress& change,
                                       IDispatch* sender,
                                       eQuality quality) {
    {
        // The lock ends with this block, before Fire, so a sink that calls back into this listener
        // does not meet a held mutex.
        std::lock_guard lock(m_mutex);
        if (!FirstMatch(m_qualityFilters, [&](const ListenerFilter& filter) {
                return MatchesQualityFilter(filter, change);
            })) {
            return;
        }
    }
    Fire<_IQVXListenEvents>([&](_IQVXListenEvents* sink) {
        return sink->QualityChanged(change.typeId,
                                    change.deviceId,
                                    change.group,
                                    change.channel,
                                    change.item,
                                    sender,
                                    quality);
    });
}

void CCOMQVXListener::OnDataChanged(const ChangeAddress& change,
                                    IDispatch* sender,
                                    ePropertyOrd propertyOrd) {
    {
        std::lock_guard lock(m_mutex);
        const ListenerFilter* match = FirstMatch(m_dataFilters, [&](const ListenerFilter& filter) {
            return MatchesDataFilter(filter, change, propertyOrd);
        });
        if (!match) {
            return;
        }
        // Copied while the lock still keeps the matching filter in place. It is stored before
        // firing, so a sink can read CurFilterName while it handles DataChanged; quality changes
        // do not update it.
        m_currentFilterName = match->name;
    }
    Fire<_IQVXListenEvents>([&](_IQVXListenEvents* sink) {
        return sink->DataChanged(change.typeId,
                                 change.deviceId,
                                 change.group,
                                 change.channel,
                                 change.item,
                                 sender,
                                 propertyOrd);
    });
}

HRESULT CCOMQVXListener::get_NumQualityFilters(short* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = static_cast<short>(m_qualityFilters.size());
    return S_OK;
}

HRESULT CCOMQVXListener::get_NumDataFilters(short* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = static_cast<short>(m_dataFilters.size());
    return S_OK;
}

// The vector passed in must be one of the two members guarded by m_mutex. Size test and insertion
// share one lock, so two callers cannot both take the last place; the error is reported after the
// lock is released.
HRESULT CCOMQVXListener::AddFilter(std::vector<ListenerFilter>& filters,
                                   ListenerFilter filter,
                                   std::u16string_view full) {
    {
        std::lock_guard lock(m_mutex);
        if (filters.size() < static_cast<std::size_t>(IQVXListener::kMaxFilters)) {
            filters.push_back(std::move(filter));
            return S_OK;
        }
    }
    return Error(kErrRange, full);
}

void CCOMQVXListener::RemoveFilter(std::vector<ListenerFilter>& filters, short index) {
    std::lock_guard lock(m_mutex);
    // An index outside the list is ignored, and the public methods still return S_OK. Erasing
    // moves later filters down: after removing 0, the former 1 is the new 0.
    if (index >= 0 && static_cast<std::size_t>(index) < filters.size()) {
        filters.erase(filters.begin() + index);
    }
}

HRESULT CCOMQVXListener::AddQualityFilterS(
    eObjectType typeId, short deviceId, eGroup group, short channel, short item, const BSTR& name) {
    // PRP_ALL just fills the property field, which quality matching does not look at.
    return AddFilter(m_qualityFilters,
                     ListenerFilter{typeId, deviceId, group, channel, item, PRP_ALL, name},
                     kQualityFiltersFull);
}

HRESULT CCOMQVXListener::RemoveQualityFilter(short index) {
    RemoveFilter(m_qualityFilters, index);
    return S_OK;
}

HRESULT CCOMQVXListener::AddDataFilterS(eObjectType typeId,
                                        short deviceId,
                                        eGroup group,
                                        short channel,
                                        short item,
                                        ePropertyOrd propId,
                                        const BSTR& name) {
    return AddFilter(m_dataFilters,
                     ListenerFilter{typeId, deviceId, group, channel, item, propId, name},
                     kDataFiltersFull);
}

HRESULT CCOMQVXListener::RemoveDataFilter(short index) {
    RemoveFilter(m_dataFilters, index);
    return S_OK;
}

HRESULT CCOMQVXListener::Clear() {
    std::lock_guard lock(m_mutex);
    m_qualityFilters.clear();
    m_dataFilters.clear();
    return S_OK;
}

HRESULT CCOMQVXListener::FireDataChanged(eObjectType typeId,
                                         short deviceId,
                                         eGroup group,
                                         short channel,
                                         short item,
                                         IDispatch* sender,
                                         ePropertyOrd propertyOrd) {
    // The list is reached through a copy so that m_mutex is free during the notification: this
    // listener is among those notified and locks the same mutex in OnDataChanged.
    std::shared_ptr<CQVXListenerList> owner;
    {
        std::lock_guard lock(m_mutex);
        owner = m_owner.lock();
    }
    if (!owner) {
        return Error(kErrNotFound, kNoOwner);
    }
    owner->NotifyDataChanged(
        ChangeAddress{typeId, deviceId, group, channel, item}, sender, propertyOrd);
    return S_OK;
}

HRESULT CCOMQVXListener::get_Name(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = AnsiToWide(m_name);
    return S_OK;
}

HRESULT CCOMQVXListener::put_Name(const BSTR& value) {
    // Checked before the lock and the store, so a name that is too long leaves the old one.
    if (value.size() > static_cast<std::size_t>(IQVXListener::kMaxNameLength)) {
        return Error(kErrRange, kNameTooLong);
    }
    std::lock_guard lock(m_mutex);
    m_name = WideToAnsi(value);
    return S_OK;
}

HRESULT CCOMQVXListener::get_CurFilterName(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = m_currentFilterName;
    return S_OK;
}

HRESULT CCOMQVXListener::Error(HRESULT hr, std::u16string_view text) {
    return com::ReportError(hr, text, IQVXListener::kIid, CLSID_kwQVXListener);
}

CQVXListenerList::~CQVXListenerList() {
    Close();
}

void CQVXListenerList::NotifyQualityChanged(const ChangeAddress& address,
                                            IDispatch* sender,
                                            eQuality quality) {
    // The returned vector lives until the loop ends and its references keep the listeners alive
    // during the calls. The list lock is free by then, so a handler may create or release
    // listeners; one added meanwhile does not get this change.
    for (const com::ComPtr<CCOMQVXListener>& listener : LiveListeners()) {
        listener->OnQualityChanged(address, sender, quality);
    }
}

void CQVXListenerList::NotifyDataChanged(const ChangeAddress& address,
                                         IDispatch* sender,
                                         ePropertyOrd propertyOrd) {
    for (const com::ComPtr<CCOMQVXListener>& listener : LiveListeners()) {
        listener->OnDataChanged(address, sender, propertyOrd);
    }
}

com::ComPtr<IQVXListener> CQVXListenerList::CreateListener() {
    // Needs the list to be owned by a shared_ptr. After Close the result is null.
    return CCOMQVXListener::CreateFor(shared_from_this());
}

void CQVXListenerList::Close() {
    std::lock_guard lock(m_mutex);
    // Set under the lock that Add takes, so no listener can join once the list has been emptied.
    m_closed = true;
    // A listener being destroyed meanwhile waits in Remove for this lock, so each is still
    // whole here.
    for (CCOMQVXListener* listener : m_listeners) {
        listener->SetOwner({});
    }
    m_listeners.clear();
}

bool CQVXListenerList::Add(CCOMQVXListener* listener) {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return false;
    }
    // Stored without a reference; the entry stays valid because the listener's destructor calls
    // Remove before the object goes away.
    m_listeners.push_back(listener);
    return true;
}

void CQVXListenerList::Remove(CCOMQVXListener* listener) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    // The pointer may already be missing, when Close emptied the list after the listener had read
    // its owner.
    if (it != m_listeners.end()) {
        m_listeners.erase(it);
    }
}

std::size_t CQVXListenerList::GetCount() const {
    std::lock_guard lock(m_mutex);
    // May include a listener whose last reference is gone but whose destructor has not yet reached
    // Remove.
    return m_listeners.size();
}

std::vector<com::ComPtr<CCOMQVXListener>> CQVXListenerList::LiveListeners() {
    std::vector<com::ComPtr<CCOMQVXListener>> live;
    std::lock_guard lock(m_mutex);
    live.reserve(m_listeners.size());
    for (CCOMQVXListener* listener : m_listeners) {
        // The pointer can be used here even if its count is zero, because the destructor has to
        // wait in Remove for the lock held here. Such a listener is skipped.
        if (listener->TryAddRef()) {
            // Adopt takes over the reference just added; adding another would keep the listener
            // from ever being freed.
            live.push_back(com::ComPtr<CCOMQVXListener>::Adopt(listener));
        }
    }
    return live;
}
