/*
 * Walks the site's units through the service's COM interface and turns the results into what the
 * diagnostics pages need: typed unit lists, counts, captions in a combo box and name filters.
 * UnitsOf yields the vector that FillUnitList shows, so a list index is also an index into that
 * vector. Each service call goes through shell::Check, which throws on failure, so a caller gets a
 * complete answer or an exception.
 */
#include "console/diagnostics/site_units.h"

#include <QComboBox>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace diagnostics {

std::vector<com::ComPtr<IQVXUnitObj>> UnitsOf(IQVXSite& site, std::initializer_list<int> types) {
    std::vector<com::ComPtr<IQVXUnitObj>> units;
    for (const int type : types) {
        const auto objectType = static_cast<eObjectType>(type);
        com::ComPtr<IDispatch> unit;
        // The service hands out the first unit of a type and then each next one from its
        // predecessor; a null unit ends the walk, also for a type with no units.
        shell::Check(site.get_GetFirstUnit(objectType, unit.ReleaseAndGetAddressOf()));
        while (unit) {
            // An object without IQVXUnitObj is left out of the result, but the walk still goes on
            // from it.
            if (auto typed = unit.As<IQVXUnitObj>()) {
                units.push_back(std::move(typed));
            }
            // The current unit must stay alive during the call that asks for its successor, so the
            // answer goes into a second pointer first.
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
        // These are the service's own counts; objects that UnitsOf would leave out are not
        // filtered here, and a type listed twice is added twice.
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

int FillUnitList(QComboBox& list,
                 const std::vector<com::ComPtr<IQVXUnitObj>>& units,
                 IQVXUnitObj* wanted) {
    // With signals blocked, the caller's change handler does not run, so a caller that depends on
    // it must call it afterwards.
    const QSignalBlocker blocker(&list);
    list.clear();
    int selected = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        list.addItem(shell::UnitCaption(units[i].Get()));
        if (units[i].Get() == wanted) {
            selected = static_cast<int>(i);
        }
    }
    if (units.empty()) {
        return -1;
    }
    list.setCurrentIndex(selected);
    return selected;
}

void AddNameFilters(shell::TkwQVXListener& listener,
                    IQVXUnitObj& unit,
                    const std::array<QString, 4>& names) {
    // The first two filters are tied to this unit's type, device id and input group; the last two
    // use ID_QVXAll.
    const auto type = static_cast<eObjectType>(TypeOf(unit));
    const short deviceId = DeviceIdOf(unit);
    listener.AddDataFilterS(type, deviceId, grp_I, 255, 255, PRP_NAME, names[0]);
    listener.AddDataFilterS(type, deviceId, grp_I, 255, 255, PRP_CHILDNAME, names[1]);
    listener.AddDataFilterS(ID_QVXAll, 255, grp_UNKNOWN, 0, 0, PRP_NAME, names[2]);
    listener.AddDataFilterS(ID_QVXAll, 255, grp_UNKNOWN, 0, 0, PRP_CHILDNAME, names[3]);
}

}  // namespace diagnostics
