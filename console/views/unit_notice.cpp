#include "console/views/unit_notice.h"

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
    const UnitAddress address = AddressOf(unit);
    shell::Check(site->FireDataChanged(
        address.typeId, address.deviceId, group, channel, item, nullptr, propId));
}

}  // namespace views
