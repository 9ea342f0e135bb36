/*
 * Gives clients a reference-counted meter that carries a level, a parent's name and coarse gain,
 * and an on/off state. Each meter enters itself in a process-wide table on construction and leaves
 * it on destruction, so that an interface pointer can be matched to a live object. The parent is
 * kept as a plain pointer beside a lifetime object, and code that calls into it first takes a
 * reference through AcquireParent. Setters store a changed value under the meter's mutex, let go
 * of it and then fire DataChanged. Detaching, by setting a null parent, also takes the meter out
 * of its polling collection.
 */
#include "service/objects/meter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/com/no_destructor.h"
#include "service/codec/packet_owner.h"
#include "service/model/base_obj.h"
#include "service/model/meter_collection.h"
#include "service/model/tree_lock.h"

namespace {

// The meters alive in the process, by their interface pointer, to vet pointers clients hand in.
struct LiveMeters {
    std::mutex mutex;
    std::unordered_map<const IQVXMeter*, CCOMQVXMeter*> meters;
};

LiveMeters& Live() {
    static com::detail::NoDestructor<LiveMeters> live;
    return live.Get();
}

// Groups whose channels answer Parent with their own interface.
constexpr eGroup kChannelGroups[] = {grp_O, grp_M, grp_P, grp_L, grp_F, grp_TELCOTX, grp_TELCORX};

}  // namespace

// Holds the parent for the length of a scope. It adopts a reference that was already taken and
// gives it back in the destructor; an empty one releases nothing.
class CCOMQVXMeter::ParentRef {
  public:
    ParentRef() = default;

    ParentRef(CQVXBaseObj* object, IPacketOwner* lifetime)
        : m_object(object), m_lifetime(lifetime) {}

    // Empties the source, so the one reference is released once and not by both objects.
    ParentRef(ParentRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)),
          m_lifetime(std::exchange(other.m_lifetime, nullptr)) {}

    ParentRef& operator=(ParentRef&&) = delete;

    ~ParentRef() {
        if (m_lifetime) {
            m_lifetime->ReleaseOwner();
        }
    }

    CQVXBaseObj* Get() const { return m_object; }

  private:
    CQVXBaseObj* m_object = nullptr;
    IPacketOwner* m_lifetime = nullptr;
};

CCOMQVXMeter::CCOMQVXMeter() {
    LiveMeters& live = Live();
    std::lock_guard lock(live.mutex);
    live.meters.emplace(static_cast<IQVXMeter*>(this), this);
}

// The erase must use the same cast as the insertion, because the interface pointer is the key and
// may differ from the object's own address.
CCOMQVXMeter::~CCOMQVXMeter() {
    LeaveCollection();
    LiveMeters& live = Live();
    std::lock_guard lock(live.mutex);
    live.meters.erase(static_cast<IQVXMeter*>(this));
}

com::ComPtr<CCOMQVXMeter> CCOMQVXMeter::Create() {
    return com::ComPtr<CCOMQVXMeter>(new CCOMQVXMeter());
}

// The pointer is only compared as a key and not dereferenced, so an unknown or stale one gives
// null. No reference is added to the result.
CCOMQVXMeter* CCOMQVXMeter::FromInterface(const IQVXMeter* meter) {
    if (!meter) {
        return nullptr;
    }
    LiveMeters& live = Live();
    std::lock_guard lock(live.mutex);
    const auto it = live.meters.find(meter);
    return it == live.meters.end() ? nullptr : it->second;
}

ULONG CCOMQVXMeter::AddRef() {
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CCOMQVXMeter::Release() {
    // The count is kept in a local because the object may be gone by the time it is returned.
    // Acquire-release ordering lets the deleting thread see what other threads wrote before their
    // releases.
    const ULONG count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Takes a reference only while one still exists, so a meter already being deleted is not revived.
// If the count drops from 2 to 1 in between, the exchange fails, reloads 1 and tries 1 to 2.
bool CCOMQVXMeter::TryAddRefListener() {
    ULONG count = m_refs.load(std::memory_order_relaxed);
    while (count != 0) {
        if (m_refs.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

void CCOMQVXMeter::SetParentLink(CQVXBaseObj* parent,
                                 IPacketOwner* lifetime,
                                 eGroup group,
                                 std::uint16_t channel,
                                 eMeterType type) {
    {
        // Both pointers change under one lock, so AcquireParent cannot pair an old parent with a
        // new lifetime.
        std::lock_guard lock(m_mutex);
        m_parent = parent;
        m_parentLifetime = parent ? lifetime : nullptr;
    }
    SetGroup(group);
    SetChannel(channel);
    SetKind(static_cast<std::uint16_t>(type));
    if (!parent) {
        // Nobody can switch a detached meter off any more.
        LeaveCollection();
    }
}

bool CCOMQVXMeter::IsDetached() const {
    std::lock_guard lock(m_mutex);
    return m_parent == nullptr;
}

CCOMQVXMeter::ParentRef CCOMQVXMeter::AcquireParent() {
    std::lock_guard lock(m_mutex);
    // The reference is taken while the mutex is held, so the link cannot be changed between the
    // look and the taking. No parent, no lifetime or a refused reference all give an empty result.
    if (!m_parent || !m_parentLifetime || !m_parentLifetime->TryAddRefOwner()) {
        return {};
    }
    return {m_parent, m_parentLifetime};
}

std::shared_ptr<CQVXMeterCollection> CCOMQVXMeter::GetPoller() {
    const ParentRef parent = AcquireParent();
    if (!parent.Get()) {
        return nullptr;
    }
    // Declared after the parent reference and so released before it: the guard ends while the
    // parent is still held.
    CQVXBaseObj::Guard guard(*parent.Get());
    // Climbs from the parent to the site, which may supply the poller. The result is null when the
    // chain has no site or the site is no poller owner.
    for (CQVXBaseObj* object = parent.Get(); object; object = object->GetParent()) {
        if (object->GetTypeID() == ID_QVXSite) {
            auto* owner = dynamic_cast<MeterPollerOwner*>(object);
            return owner ? owner->GetMeterPoller() : nullptr;
        }
    }
    return nullptr;
}

void CCOMQVXMeter::SetParentName(std::u16string_view name) {
    // Cut before the comparison, so a name that differs only beyond the limit counts as unchanged.
    name = name.substr(0, std::min(name.size(), kMaxParentNameLength));
    {
        std::lock_guard lock(m_mutex);
        if (m_parentName == name) {
            return;
        }
        m_parentName = name;
    }
    // Fired after the mutex is released, so a sink may read the meter back from its handler.
    FireDataChanged(PRP_PARENTNAME);
}

void CCOMQVXMeter::SetCoarseGain(eCoarseGain gain) {
    {
        std::lock_guard lock(m_mutex);
        if (m_coarseGain == gain) {
            return;
        }
        m_coarseGain = gain;
    }
    FireDataChanged(PRP_PARENTCOARSEGAIN);
}

void CCOMQVXMeter::SetLevel(double level) {
    // A level that arrives while the meter is off is dropped, and get_Level goes on answering the
    // last one stored.
    if (!IsEnabled()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_level == level) {
            return;
        }
        m_level = level;
    }
    FireDataChanged(PRP_LEVEL);
}

void CCOMQVXMeter::FireDataChanged(ePropertyOrd propertyOrd) {
    const auto fire = [propertyOrd](CCOMQVXMeter& meter) {
        meter.Fire<_IQVXBaseObjEvents>(
            [propertyOrd](_IQVXBaseObjEvents* sink) { return sink->DataChanged(propertyOrd); });
    };
    // Levels arrive outside every tree lock, many thousands a second: they are fired at once,
    // without a deferred call to build.
    if (!core::HoldsTreeLock()) {
        fire(*this);
        return;
    }
    // The captured pointer keeps the meter alive until the deferred event has run.
    core::DeferEvent([self = com::ComPtr<CCOMQVXMeter>(this), fire] { fire(*self); });
}

HRESULT CCOMQVXMeter::get_ParentName(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = m_parentName;
    return S_OK;
}

HRESULT CCOMQVXMeter::get_ParentGroup(eGroup* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<eGroup>(GetGroup());
    return S_OK;
}

HRESULT CCOMQVXMeter::get_ParentChannel(short* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<short>(GetChannel());
    return S_OK;
}

HRESULT CCOMQVXMeter::get_Type(eMeterType* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<eMeterType>(GetKind());
    return S_OK;
}

HRESULT CCOMQVXMeter::get_Status(eOnOffToggle* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = IsEnabled() ? ON : OFF;
    return S_OK;
}

HRESULT CCOMQVXMeter::put_Status(eOnOffToggle value) {
    // The unsigned cast rejects negative values with the same comparison: -1 becomes 4294967295,
    // which is above TOGGLE.
    if (static_cast<std::uint32_t>(value) > TOGGLE) {
        return com::ReportError(
            kErrRange, meter_text::kInvalidToggle, IQVXMeter::kIid, CLSID_kwQVXMeter);
    }
    if (IsDetached()) {
        return kMeterDetached;
    }
    SetOnOffToggle(value);
    // A detach between the look above and the poller's registration left the poller before
    // this meter joined it: it leaves again, or it would be polled for a unit that is gone.
    if (IsDetached()) {
        LeaveCollection();
        return kMeterDetached;
    }
    return S_OK;
}

HRESULT CCOMQVXMeter::get_Level(double* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = m_level;
    return S_OK;
}

// Requests no new level; the result only tells whether the meter still has a parent.
HRESULT CCOMQVXMeter::Refresh() {
    return IsDetached() ? kMeterDetached : S_OK;
}

HRESULT CCOMQVXMeter::get_Quality(eQuality* value) {
    if (!value) {
        return E_POINTER;
    }
    const ParentRef parent = AcquireParent();
    // A detached meter answers with current quality and success, unlike put_Status, which fails.
    if (!parent.Get()) {
        *value = QUALITY_CURRENT;
        return S_OK;
    }
    CQVXBaseObj::Guard guard(*parent.Get());
    *value = parent.Get()->GetQuality();
    return S_OK;
}

// Meters of the listed channel groups answer with the parent's interface. For other groups, or
// when the parent cannot be acquired, the meter answers with itself.
HRESULT CCOMQVXMeter::get_Parent(IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    const eGroup group = static_cast<eGroup>(GetGroup());
    const bool channelParent =
        std::find(std::begin(kChannelGroups), std::end(kChannelGroups), group) !=
        std::end(kChannelGroups);
    if (channelParent) {
        const ParentRef parent = AcquireParent();
        if (parent.Get()) {
            *value = parent.Get()->GetDispatch().Detach();
            return S_OK;
        }
    }
    *value = static_cast<IQVXMeter*>(this);
    // The caller receives a reference of its own, as it does from Detach on the other path.
    AddRef();
    return S_OK;
}

HRESULT CCOMQVXMeter::get_ParentUnitType(eObjectType* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<eObjectType>(GetUnitType());
    return S_OK;
}

HRESULT CCOMQVXMeter::get_ParentUnitDeviceID(int* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = GetDeviceID();
    return S_OK;
}

HRESULT CCOMQVXMeter::get_ParentCoarseGain(eCoarseGain* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = m_coarseGain;
    return S_OK;
}
