#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/idl/listener_interfaces.h"
#include "service/model/listeners.h"

class CQVXListenerList;

// One filter of a listener. The change matches when every compared field matches (see
// IQVXListener); Item is kept but not compared, PropID only for data filters.
struct ListenerFilter {
    eObjectType typeId = ID_QVXAll;
    std::int16_t deviceId = 0;
    eGroup group = grp_ALL;
    std::int16_t channel = 0;
    std::int16_t item = 0;
    ePropertyOrd propId = PRP_ALL;
    std::u16string name;
};

bool MatchesQualityFilter(const ListenerFilter& filter, const ChangeAddress& change);
bool MatchesDataFilter(const ListenerFilter& filter,
                       const ChangeAddress& change,
                       ePropertyOrd propertyOrd);

// A listener (coclass kwQVXListener): a client's filters over the changes of one site. Bound
// while registered in a site's listener list, unbound when created by class activation or when
// its site has gone; only a bound listener receives changes. Any thread; its events fire
// outside every lock, so a sink may call back into the service or release the listener.
class CCOMQVXListener : public com::Object<com::DispatchImpl<IQVXListener>,
                                           com::SupportErrorInfoImpl<IQVXListener>,
                                           com::ConnectionPointContainerImpl<_IQVXListenEvents>> {
  public:
    CCOMQVXListener() = default;
    ~CCOMQVXListener() override;

    // A new listener registered with `list`, with one reference for the caller; null when the
    // list is closed.
    static com::ComPtr<CCOMQVXListener> CreateFor(const std::shared_ptr<CQVXListenerList>& list);

    // The count is kept here so that the list can take a reference only while the listener is
    // alive (TryAddRef): a listener whose last reference went is not called any more.
    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override;

    bool TryAddRef();

    // The list that holds the listener; none to unbind it.
    void SetOwner(std::weak_ptr<CQVXListenerList> owner);

    // A change of the site: fires one event when a filter matches.
    void OnQualityChanged(const ChangeAddress& change, IDispatch* sender, eQuality quality);
    void OnDataChanged(const ChangeAddress& change, IDispatch* sender, ePropertyOrd propertyOrd);

    // IQVXListener
    HRESULT get_NumQualityFilters(short* value) override;
    HRESULT get_NumDataFilters(short* value) override;
    HRESULT AddQualityFilterS(eObjectType typeId,
                              short deviceId,
                              eGroup group,
                              short channel,
                              short item,
                              const BSTR& name) override;
    HRESULT RemoveQualityFilter(short index) override;
    HRESULT AddDataFilterS(eObjectType typeId,
                           short deviceId,
                           eGroup group,
                           short channel,
                           short item,
                           ePropertyOrd propId,
                           const BSTR& name) override;
    HRESULT RemoveDataFilter(short index) override;
    HRESULT Clear() override;
    HRESULT FireDataChanged(eObjectType typeId,
                            short deviceId,
                            eGroup group,
                            short channel,
                            short item,
                            IDispatch* sender,
                            ePropertyOrd propertyOrd) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_CurFilterName(BSTR* value) override;

  private:
    HRESULT Error(HRESULT hr, std::u16string_view text);
    HRESULT AddFilter(std::vector<ListenerFilter>& filters,
                      ListenerFilter filter,
                      std::u16string_view full);
    void RemoveFilter(std::vector<ListenerFilter>& filters, short index);

    std::atomic<ULONG> m_refs{0};
    std::mutex m_mutex;  // the filters, the name, the current filter name and the owner
    std::string m_name;  // 8-bit, in the service's code page
    std::vector<ListenerFilter> m_qualityFilters;
    std::vector<ListenerFilter> m_dataFilters;
    std::u16string m_currentFilterName;
    std::weak_ptr<CQVXListenerList> m_owner;
};

// The listener list of a site: its registered listeners in order of registration, held without
// references (each lives as long as its client holds it). Changes are offered to every
// listener outside the list's lock, each listener held by a reference for its call, so a
// listener may be released, or the list called again, from an event handler on any thread.
class CQVXListenerList final : public CQVXListeners,
                               public std::enable_shared_from_this<CQVXListenerList> {
  public:
    CQVXListenerList() = default;
    ~CQVXListenerList();

    CQVXListenerList(const CQVXListenerList&) = delete;
    CQVXListenerList& operator=(const CQVXListenerList&) = delete;

    void NotifyQualityChanged(const ChangeAddress& address,
                              IDispatch* sender,
                              eQuality quality) override;
    void NotifyDataChanged(const ChangeAddress& address,
                           IDispatch* sender,
                           ePropertyOrd propertyOrd) override;
    com::ComPtr<IQVXListener> CreateListener() override;
    void Close() override;

    // Registers a listener (false once closed) / lets it go.
    bool Add(CCOMQVXListener* listener);
    void Remove(CCOMQVXListener* listener);

    std::size_t GetCount() const;

  private:
    // The registered listeners that are still alive, each with a reference.
    std::vector<com::ComPtr<CCOMQVXListener>> LiveListeners();

    mutable std::mutex m_mutex;
    std::vector<CCOMQVXListener*> m_listeners;
    bool m_closed = false;
};
