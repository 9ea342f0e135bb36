#pragma once

#include <cstdint>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "service/idl/listener_interfaces.h"
#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

// Where a change happened, as the listeners of a site compare it with their filters: the
// address of the object that changed, as the object keeps it.
struct ChangeAddress {
    eObjectType typeId = ID_QVXNone;  // the unit model that holds the object, or the unit's type
    std::int16_t deviceId = 0;
    eGroup group = grp_UNKNOWN;
    std::int16_t channel = 0;
    std::int16_t item = 0;
};

// The listener list of a site as the objects of its tree reach it (their site context). Each
// change is offered to every registered listener; a listener fires one event for the first of
// its filters that matches. The site owns the list; objects share it while they belong to the
// site. Any thread; must be called while the caller holds no tree lock, since listeners call
// their clients' sinks at once.
class CQVXListeners {
  public:
    // A change of a site's or a unit's data quality.
    virtual void NotifyQualityChanged(const ChangeAddress& address,
                                      IDispatch* sender,
                                      eQuality quality) = 0;

    // A change of any object's data; propertyOrd 0 stands for the whole record.
    virtual void NotifyDataChanged(const ChangeAddress& address,
                                   IDispatch* sender,
                                   ePropertyOrd propertyOrd) = 0;

    // A new listener registered with this list, with the caller's reference; null when the
    // list is closed.
    virtual com::ComPtr<IQVXListener> CreateListener() = 0;

    // The site is going: every listener is let go (it keeps working for its client but gets no
    // more events) and later ones are refused.
    virtual void Close() = 0;

  protected:
    ~CQVXListeners() = default;
};
