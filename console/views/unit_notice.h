#pragma once

#include "console/shell/kw_qvx_listener.h"
#include "service/idl/unit_interfaces.h"

namespace views {

// A unit's address as filters and notices name it.
struct UnitAddress {
    eObjectType typeId = ID_QVXNone;
    short deviceId = 0;
};

// Throws ServiceError.
UnitAddress AddressOf(IQVXUnitObj& unit);

// Offers a change of `unit`'s (group, channel, item) to every listener of its site through
// `listener`; nothing while the listener is disconnected. Throws ServiceError.
void AnnounceChange(shell::TkwQVXListener& listener,
                    IQVXUnitObj& unit,
                    eGroup group,
                    short channel,
                    short item,
                    ePropertyOrd propId);

// Connects `listener` to `unit` alone and subscribes it to the names of the unit's channels of
// `group` (255: every group). Throws ServiceError.
void ListenToChannelNames(shell::TkwQVXListener& listener, IQVXUnitObj& unit, eGroup group);

}  // namespace views
