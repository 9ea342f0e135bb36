#include "console/diagnostics/site_units.h"

#include "console/shell/service_error.h"

namespace diagnostics {

std::vector<com::ComPtr<IQVXUnitObj>> UnitsOf(IQVXSite& site, std::initializer_list<int> types) {
    std::vector<com::ComPtr<IQVXUnitObj>> units;
    for (const int type : types) {
        const auto objectType = static_cast<eObjectType>(type);
        com::ComPtr<IDispatch> unit;
        shell::Check(site.get_GetFirstUnit(objectType, unit.ReleaseAndGetAddressOf()));
        while (unit) {
            if (auto typed = unit.As<IQVXUnitObj>()) {
                units.push_back(std::move(typed));
            }
            com::ComPtr<IDispatch> next;
            shell::Check(
                site.get_GetNextUnit(objectType, unit.Get(), next.ReleaseAndGetAddressOf()));
            unit = std::move(next);
        }
    }
    return units;
}

int UnitCountOf(IQVXSite& site, std::initializer_list<int> types) {
    int total = 0;
    for (const int type : types) {
        int count = 0;
        shell::Check(site.get_GetUnitCount(static_cast<eObjectType>(type), &count));
        total += count;
    }
    return total;
}

int TypeOf(IQVXUnitObj& unit) {
    LONG typeId = 0;
    shell::Check(unit.get_TypeID(&typeId));
    return typeId;
}

short DeviceIdOf(IQVXUnitObj& unit) {
    short deviceId = 0;
    shell::Check(unit.get_DeviceID(&deviceId));
    return deviceId;
}

int ChannelCountOf(IQVXUnitObj& unit, eGroup group) {
    short count = 0;
    shell::Check(unit.get_ChannelCount(group, &count));
    return count;
}

}  // namespace diagnostics
