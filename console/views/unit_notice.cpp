/*
 * Reads the type and device id that name a unit, and uses them to fire a change through the site's
 * listener or to subscribe to the names of a group's channels.
 */
#include "console/views/unit_notice.h"

#include <utility>

#include "console/shell/service_error.h"

namespace views {

UnitAddress AddressOf(IQVXUnitObj& unit) {
    LONG typeId = 0;
    UnitAddress address;
    shell::Check(unit.get_TypeID(&typeId));
    shell::Check(unit.get_DeviceID(&address.deviceId));
    address.typeId = static_cast<eObjectType>(typeId);
    return address;
}

void AnnounceChange(shell::TkwQVXListener& listener,
                    IQVXUnitObj& unit,
                    eGroup group,
                    short channel,
                    short item,
                    ePropertyOrd propId) {
    IQVXListener* site = listener.Listener();
    if (!site) {
        return;
    }
    // Read only once a site is known, so a disconnected listener costs no calls to the unit.
    const UnitAddress address = AddressOf(unit);
    shell::Check(site->FireDataChanged(
        address.typeId, address.deviceId, group, channel, item, nullptr, propId));
}

void ListenToChannelNames(shell::TkwQVXListener& listener, IQVXUnitObj& unit, eGroup group) {
    listener.ConnectTo(unit);
    // Drops the filters of an earlier call, so that changing the group replaces the subscription
    // instead of adding to it.
    listener.Clear();
    const UnitAddress address = AddressOf(unit);
    // Two filters are added for the group, one per name property; 255 leaves channel and item
    // open.
    for (const auto& [propId, name] :
         {std::pair{PRP_NAME, "LEdtFrm: NAME"}, std::pair{PRP_CHILDNAME, "LEdtFrm: CNAME"}}) {
        listener.AddDataFilterS(
            address.typeId, address.deviceId, group, 255, 255, propId, QString::fromLatin1(name));
    }
}

}  // namespace views
