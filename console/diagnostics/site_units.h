#pragma once

#include <QString>
#include <array>
#include <initializer_list>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

class QComboBox;

namespace shell {
class TkwQVXListener;
}

namespace diagnostics {

// The unit models the console lists, in list order.
constexpr std::initializer_list<int> kConsoleUnitTypes{50, 51, 52, 53, 54, 55};

// The site's units of `types`, type by type in that order. Throws ServiceError.
std::vector<com::ComPtr<IQVXUnitObj>> UnitsOf(IQVXSite& site, std::initializer_list<int> types);

// How many units of `types` the site holds. Throws ServiceError.
int UnitCountOf(IQVXSite& site, std::initializer_list<int> types);

// The unit's model (its TypeID) and device id. Throw ServiceError.
int TypeOf(IQVXUnitObj& unit);
short DeviceIdOf(IQVXUnitObj& unit);

// The unit's channel count of a group. Throws ServiceError.
int ChannelCountOf(IQVXUnitObj& unit, eGroup group);

// Fills `list` with the units' captions, its signals blocked; answers the index of `wanted`,
// else 0, or -1 for no units. Throws ServiceError.
int FillUnitList(QComboBox& list,
                 const std::vector<com::ComPtr<IQVXUnitObj>>& units,
                 IQVXUnitObj* wanted);

// Registers the data filters that follow the names of the unit's inputs and of every unit,
// under the four names given in that order. Throws ServiceError.
void AddNameFilters(shell::TkwQVXListener& listener,
                    IQVXUnitObj& unit,
                    const std::array<QString, 4>& names);

}  // namespace diagnostics
