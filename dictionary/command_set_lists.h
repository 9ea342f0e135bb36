#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The command sets as data: each list of command names once, the unit types each set offers it
// on, and the rules that derive the macro builder's and control-port builder's sets from the
// macro-command list.
namespace dict::sets {

using Names = std::span<const std::u16string_view>;
// Unit types 0 to 12 as bits.
using UnitTypes = std::uint16_t;

// A list of a set on some unit types.
struct SetList {
    std::int32_t setId;
    UnitTypes unitTypes;
    Names names;
};

// The commands the macro builder leaves out on some unit types.
struct Exclusion {
    UnitTypes unitTypes;
    Names names;
};

std::span<const SetList> FixedSets();
// The 130 commands of cmdSetMacroCmds_ID.
Names MacroCommands();
// Exclusions from the macro-command list per unit type 3 to 10; a unit type may take several.
std::span<const Exclusion> MacroBuilderExclusions();
// Further exclusions of the control-port builder.
std::span<const Exclusion> ControlPortExclusions();
// The unit types on which the control-port builder lists RING after RESET.
UnitTypes ControlPortRingTypes();

}  // namespace dict::sets
