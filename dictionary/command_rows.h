#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "dictionary/enums.h"

// The dictionary's own command rows, as data. A row of a command the service also knows (a
// shared row) holds only what the service's command data lacks: the editor control and steps
// of each value, the order of the group letters, the unit types outside the service's models
// that know the command, and the few overrides the editors need. A row of a command the
// service does not know holds everything. The command table (command_table.h) joins them.
namespace dict::rows {

// Unit types as bits (bit n for unit type n).
using TypeMask = std::uint16_t;

constexpr TypeMask Types(std::initializer_list<int> unitTypes) {
    TypeMask mask = 0;
    for (const int t : unitTypes) {
        mask = static_cast<TypeMask>(mask | (1u << t));
    }
    return mask;
}

inline constexpr TypeMask kAllTypes = 0x07FF;  // unit types 0 to 10

// What the editor needs of one value argument. On a shared row, label, help, data type and
// values come from the service's argument unless the spec sets them.
struct ValueSpec {
    eCtrlType ctrl = ctrlType_None;
    // A spin box's resolution (steps = range / resolution), or a text box's longest text.
    double step = 1;
    eCmdArgDataType dataType = cmdArgTypeNone;
    bool hasValues = false;
    std::u16string_view values;
    std::u16string_view label;
    std::u16string_view help;

    constexpr ValueSpec Type(eCmdArgDataType t) const {
        ValueSpec s = *this;
        s.dataType = t;
        return s;
    }

    constexpr ValueSpec Values(std::u16string_view v) const {
        ValueSpec s = *this;
        s.hasValues = true;
        s.values = v;
        return s;
    }

    constexpr ValueSpec Label(std::u16string_view l) const {
        ValueSpec s = *this;
        s.label = l;
        return s;
    }

    constexpr ValueSpec Help(std::u16string_view h) const {
        ValueSpec s = *this;
        s.help = h;
        return s;
    }
};

constexpr ValueSpec Control(eCtrlType ctrl, double step, eCmdArgDataType dataType) {
    ValueSpec s;
    s.ctrl = ctrl;
    s.step = step;
    s.dataType = dataType;
    return s;
}

constexpr ValueSpec Combo() {
    return Control(ctrlType_Combo, 1, cmdArgTypeNone);
}

constexpr ValueSpec Spin(double resolution = 1) {
    return Control(ctrlType_Spinbox, resolution, cmdArgTypeNone);
}

constexpr ValueSpec TextBox(int longestText) {
    return Control(ctrlType_Textbox, static_cast<double>(longestText), cmdArgTypeStr);
}

constexpr ValueSpec Static() {
    return Control(ctrlType_Static, 0, cmdArgTypeStr).Values(u"");
}

enum RowFlag : std::uint8_t {
    kChannel = 1,     // own rows: the line carries a channel
    kConstGroup = 2,  // own rows: the group is fixed and not written
    kDiscrete = 4,    // own rows: the channel names one channel
    // Shared rows: `groups` replaces the service's letters instead of ordering them.
    kGroupsOverride = 8,
};

struct Row {
    std::int16_t id = 0;
    std::u16string_view name;
    eCmdKind kind = cmdKindNone;
    bool shared = false;
    std::uint8_t flags = 0;
    // Group letters (the dictionary's letters). Own rows: the command's groups. Shared rows:
    // the order of the service's letters (empty: the group table's order), or with
    // kGroupsOverride the groups themselves.
    std::u16string_view groups;
    // Unit types that know the command. On a shared row only unit types 0-2, 9 and 10 are
    // read; the service's models decide 3-8.
    TypeMask types = kAllTypes;
    // Own rows only.
    std::u16string_view description;
    std::uint8_t valueCount = 0;
    std::array<ValueSpec, 5> values{};
};

// The command table's rows in table order.
std::span<const Row> CommandRows();

}  // namespace dict::rows
