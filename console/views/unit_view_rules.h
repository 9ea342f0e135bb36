#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

namespace views {

// The property a picture edit writes to a channel object.
enum class TMovieEditProperty { Name, Mute, Gain, NOM, AEC, NCSel, AGC, CompSelect, DelaySelect };

// The picture's movie resource of a unit type; none for a type without a picture.
std::optional<int> UnitMovieResource(int unitType);

// Whether the picture of `unitType` has channel group `group`.
bool ModelHasGroup(int unitType, int group);

// The property that an edit of `propId` on group `group` writes on a unit of `unitType`; none
// when the model does not take that edit.
std::optional<TMovieEditProperty> MovieEditProperty(int unitType, int group, int propId);

// A listener filter of the unit view: the listener (0 to 3) and the group and property.
struct TUnitViewFilter {
    int listener = 0;
    eGroup group = grp_UNKNOWN;
    ePropertyOrd propId = PRP_NAME;
};

const std::vector<TUnitViewFilter>& UnitViewFilters();

// The picture's size in a form of `form`: 1075 wide to 1000 high, as large as fits.
QSize FitPicture(QSize form);

// The group letters a device of `deviceType` may be dropped on, for the picture's hit test.
QString DeviceDropGroups(int deviceType);
// The group letter an object file of `objectType` may be dropped on.
QString ObjectDropGroup(int objectType);
// A device may not go on a Merq's output 9 or a Sarn's output 13.
bool DeviceDropAllowed(int unitType, int group, int channel);

}  // namespace views
