/*
 * Answers, for a command set and a unit type, whether the set is offered and which command ids it
 * lists. The first call of GetCmdSetIDs builds one SetTable, whose constructor resolves names to
 * ids through the command table and hands the lists to Offer; later calls read the finished grid.
 * The macro-builder list is the macro-command list less its exclusions, and the control-port list
 * is cut from the macro-builder list in turn, so a change to the first reaches the other two.
 */
#include "dictionary/command_sets.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <vector>

#include "dictionary/command_set_lists.h"
#include "dictionary/command_table.h"

namespace dict {
namespace {

constexpr std::int32_t kSetCount = 33;
constexpr std::int32_t kUnitTypeCount = 13;

using Ids = std::vector<std::int16_t>;

// Bit n of the mask stands for unit type n: unit type 3 is tested with 1 << 3 = 8.
bool Has(sets::UnitTypes mask, std::int32_t unitType) {
    return (mask & (1u << unitType)) != 0;
}

bool Contains(sets::Names names, std::u16string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An id that names no command of the table stays in the list; the dictionary shows it empty.
std::int16_t IdOf(std::u16string_view name) {
    const CommandRecord* command = FindCommandByName(name);
    return command ? command->Id : -1;
}

// Keeps order and length: a name without a command becomes -1 in its place, so the ids after it do
// not shift.
Ids IdsOf(const std::vector<std::u16string_view>& names) {
    Ids ids;
    ids.reserve(names.size());
    for (const std::u16string_view name : names) {
        ids.push_back(IdOf(name));
    }
    return ids;
}

// The macro-command list less the exclusions that name the unit type.
std::vector<std::u16string_view> Without(sets::Names names,
                                         std::span<const sets::Exclusion> exclusions,
                                         std::int32_t unitType) {
    std::vector<std::u16string_view> kept;
    for (const std::u16string_view name : names) {
        const bool excluded =
            std::any_of(exclusions.begin(), exclusions.end(), [&](const sets::Exclusion& e) {
                return Has(e.unitTypes, unitType) && Contains(e.names, name);
            });
        if (!excluded) {
            kept.push_back(name);
        }
    }
    return kept;
}

std::vector<std::u16string_view> MacroBuilderNames(std::int32_t unitType) {
    return Without(sets::MacroCommands(), sets::MacroBuilderExclusions(), unitType);
}

std::vector<std::u16string_view> ControlPortNames(std::int32_t unitType) {
    const std::vector<std::u16string_view> builder = MacroBuilderNames(unitType);
    std::vector<std::u16string_view> names =
        Without(builder, sets::ControlPortExclusions(), unitType);
    if (Has(sets::ControlPortRingTypes(), unitType)) {
        const auto reset = std::find(names.begin(), names.end(), u"RESET");
        // RING goes right after RESET, or to the end when RESET is absent; end() itself must not
        // be advanced.
        names.insert(reset == names.end() ? reset : reset + 1, u"RING");
    }
    return names;
}

class SetTable {
  public:
    SetTable() {
        for (const sets::SetList& list : sets::FixedSets()) {
            const std::vector<std::u16string_view> names(list.names.begin(), list.names.end());
            for (std::int32_t t = 0; t < kUnitTypeCount; ++t) {
                if (Has(list.unitTypes, t)) {
                    Offer(list.setId, t, IdsOf(names));
                }
            }
        }
        for (std::int32_t t = 0; t < kUnitTypeCount; ++t) {
            Offer(cmdSetMacroCmds_ID,
                  t,
                  IdsOf({sets::MacroCommands().begin(), sets::MacroCommands().end()}));
        }
        const Ids noneOnly = IdsOf({u"<NONE>"});
        // Unit type 11 lies outside the loop below, which covers 3 to 10, and gets a list of one
        // entry, so both sets still count as offered.
        Offer(cmdSetMB_ID, unitTypeDovranceNirv, noneOnly);
        Offer(cmdSetCB_ID, unitTypeDovranceNirv, noneOnly);
        for (std::int32_t t = unitTypeDovranceJyr; t <= unitTypeDovranceHobri; ++t) {
            Offer(cmdSetMB_ID, t, IdsOf(MacroBuilderNames(t)));
            Offer(cmdSetCB_ID, t, IdsOf(ControlPortNames(t)));
        }
    }

    CmdSetIDs Get(std::int32_t setId, std::int32_t unitType) const {
        // Tested before the casts, which would turn a negative number into a huge index.
        if (setId < 0 || setId >= kSetCount || unitType < 0 || unitType >= kUnitTypeCount) {
            return {};
        }
        return m_sets[static_cast<std::size_t>(setId)][static_cast<std::size_t>(unitType)];
    }

  private:
    // Every list is stored once, whichever sets and unit types share it.
    void Offer(std::int32_t setId, std::int32_t unitType, const Ids& ids) {
        // Whole lists are compared, so equal contents share one entry. Appending to a deque leaves
        // its elements in place, which keeps the spans already stored in m_sets valid.
        auto it = std::find(m_lists.begin(), m_lists.end(), ids);
        if (it == m_lists.end()) {
            m_lists.push_back(ids);
            it = std::prev(m_lists.end());
        }
        // A later offer for the same pair replaces the earlier one, so the order in the
        // constructor counts. Both indexes have to be in range; the arrays do not check them.
        m_sets[static_cast<std::size_t>(setId)][static_cast<std::size_t>(unitType)] =
            CmdSetIDs{true, std::span<const std::int16_t>(*it)};
    }

    std::deque<Ids> m_lists;
    std::array<std::array<CmdSetIDs, kUnitTypeCount>, kSetCount> m_sets{};
};

}  // namespace

CmdSetIDs GetCmdSetIDs(std::int32_t cmdSetID, std::int32_t unitType) {
    static const SetTable table;
    return table.Get(cmdSetID, unitType);
}

}  // namespace dict
