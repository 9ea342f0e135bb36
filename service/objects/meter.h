#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/idl/meter_interfaces.h"
#include "service/model/meter_listener.h"

class CCOMQVXMeter;
class CQVXBaseObj;
class IPacketOwner;

// Texts of the meter.
namespace meter_text {
inline constexpr std::u16string_view kInvalidToggle = u"Invalid toggle value.";
}  // namespace meter_text

// A device object that owns meters (every channel class), as the meter view finds them.
class MeterOwner {
  public:
    // The meter of a type, with a reference; null when the object has none of it.
    virtual com::ComPtr<CCOMQVXMeter> GetMeterOfType(std::int32_t type) const = 0;

  protected:
    ~MeterOwner() = default;
};

// A detached meter's answer to Status put and Refresh.
inline constexpr HRESULT kMeterDetached = MakeHresult(0x201u);

// One level meter of a channel (kwQVXMeter): a plain COM object, not a device object. Its
// channel creates it, keeps one reference and detaches it when it goes. While switched on it is
// registered with the poller of the channel's site, which delivers its levels; the channel
// passes on the level reports that reach it.
//
// Thread-safe: client calls, the poller's receive thread and the channel (under its tree lock)
// reach it at once. Its own lock guards its state and is never held while a tree lock is taken;
// events are raised outside every lock (after the caller's tree lock is released).
class CCOMQVXMeter final
    : public com::Object<com::DispatchImpl<IQVXMeter>,
                         com::SupportErrorInfoImpl<IQVXMeter>,
                         com::ConnectionPointContainerImpl<_IQVXBaseObjEvents>>,
      public CQVXMeterListener {
  public:
    static constexpr std::size_t kMaxParentNameLength = 31;

    // A new meter with one reference.
    static com::ComPtr<CCOMQVXMeter> Create();

    // The meter behind a client's pointer when it is a live meter of this service; null for
    // anything else, which is not touched.
    static CCOMQVXMeter* FromInterface(const IQVXMeter* meter);

    ~CCOMQVXMeter() override;

    ULONG AddRef() override;
    ULONG Release() override;

    // The channel side. `parent` (with `lifetime`, the same object's weak reference) is the
    // owning channel; none detaches the meter, which then also leaves the poller.
    void SetParentLink(CQVXBaseObj* parent,
                       IPacketOwner* lifetime,
                       eGroup group,
                       std::uint16_t channel,
                       eMeterType type);
    // Raise DataChanged (PRP_PARENTNAME, PRP_PARENTCOARSEGAIN, PRP_LEVEL) when the value
    // changes; a level only while switched on. At most 31 characters of a name are kept.
    void SetParentName(std::u16string_view name);
    void SetCoarseGain(eCoarseGain gain);
    void SetLevel(double level);
    // The poller of the site above the channel; none when detached or outside a site.
    std::shared_ptr<CQVXMeterCollection> GetPoller();
    bool IsDetached() const;

    // CQVXMeterListener
    void OnLevel(double level) override { SetLevel(level); }

    std::shared_ptr<CQVXMeterCollection> GetCollection() override { return GetPoller(); }

    bool TryAddRefListener() override;

    void ReleaseListener() override { Release(); }

    // IQVXMeter
    HRESULT get_ParentName(BSTR* value) override;
    HRESULT get_ParentGroup(eGroup* value) override;
    HRESULT get_ParentChannel(short* value) override;
    HRESULT get_Type(eMeterType* value) override;
    HRESULT get_Status(eOnOffToggle* value) override;
    HRESULT put_Status(eOnOffToggle value) override;
    HRESULT get_Level(double* value) override;
    HRESULT Refresh() override;
    HRESULT get_Quality(eQuality* value) override;
    HRESULT get_Parent(IDispatch** value) override;
    HRESULT get_ParentUnitType(eObjectType* value) override;
    HRESULT get_ParentUnitDeviceID(int* value) override;
    HRESULT get_ParentCoarseGain(eCoarseGain* value) override;

  private:
    CCOMQVXMeter();

    // The channel, with a reference taken through its weak link for the holder's scope; empty
    // when detached or when the channel is going.
    class ParentRef;
    ParentRef AcquireParent();
    void FireDataChanged(ePropertyOrd propertyOrd);

    std::atomic<ULONG> m_refs{0};

    mutable std::mutex m_mutex;
    CQVXBaseObj* m_parent = nullptr;
    IPacketOwner* m_parentLifetime = nullptr;
    std::u16string m_parentName;
    eCoarseGain m_coarseGain = COARSEGAIN_0;
    double m_level = 0.0;
};
