/*
 * Holds the rules that channel strips apply, as functions without state of their own. Gains and
 * boosts go from dB to switch position and back through shared table lookups, and reference list
 * items go to (group, channel) pairs and back by offset arithmetic. The rest are yes or no tests,
 * names and small lists. The paired conversions must change together, or a strip would show one
 * value and write another.
 */
#include "console/views/strip_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace views {

namespace {

constexpr std::array<int, 9> kCoarseGains = {0, 7, 14, 21, 28, 35, 41, 50, 56};
constexpr std::array<int, 5> kBoostLevels = {0, 3, 6, 9, 12};

struct UnitGroups {
    int unitType;
    std::array<eGroup, 7> groups;
};

// Which groups of each model a strip binds; the unused places hold grp_UNKNOWN.
constexpr std::array<UnitGroups, 6> kBoundGroups = {{
    {50, {grp_O, grp_M, grp_P, grp_L, grp_F, grp_TELCOTX, grp_TELCORX}},
    {51, {grp_O, grp_M, grp_P, grp_L, grp_F}},
    {52, {grp_O, grp_L, grp_TELCOTX, grp_TELCORX}},
    {53, {grp_M, grp_P, grp_L, grp_F}},
    {54, {grp_O, grp_M, grp_P, grp_L, grp_F, grp_TELCOTX, grp_TELCORX}},
    {55, {grp_O, grp_M, grp_P, grp_L, grp_F}},
}};

// A miss gives 0, the same as a match on the first entry: in the coarse gains 41 gives 6, but 40
// gives 0. A caller that must tell the two apart needs its own search, as PreGainScale does.
template <std::size_t N>
int PositionOf(const std::array<int, N>& table, int value) {
    const auto it = std::find(table.begin(), table.end(), value);
    return it == table.end() ? 0 : static_cast<int>(it - table.begin());
}

template <std::size_t N>
int ValueAt(const std::array<int, N>& table, int position) {
    return position >= 0 && position < static_cast<int>(N) ? table[position] : 0;
}

}  // namespace

TStripRole RoleOfGroup(eGroup group) {
    switch (group) {
        case grp_M:
        case grp_L:
        case grp_TELCORX:
            return srSource;
        case grp_P:
        case grp_F:
            return srBoth;
        default:
            return srDestination;
    }
}

bool BindsChannel(int unitType, eGroup group) {
    for (const UnitGroups& entry : kBoundGroups) {
        if (entry.unitType == unitType) {
            // Models with fewer than seven groups leave places at grp_UNKNOWN, so without the
            // first test that group would count as bound. Type 52 binds grp_L but not grp_M.
            return group != grp_UNKNOWN &&
                   std::find(entry.groups.begin(), entry.groups.end(), group) != entry.groups.end();
        }
    }
    return false;
}

int CoarseGainPosition(int coarseGainDb) {
    return PositionOf(kCoarseGains, coarseGainDb);
}

int CoarseGainOfPosition(int position) {
    return ValueAt(kCoarseGains, position);
}

// The scale keeps its width of 50 and slides down by the coarse gain: 0 gives -30 to 20, and 28
// gives -58 to -8.
std::optional<std::pair<double, double>> PreGainScale(int coarseGainDb) {
    if (std::find(kCoarseGains.begin(), kCoarseGains.end(), coarseGainDb) == kCoarseGains.end()) {
        return std::nullopt;
    }
    return std::pair<double, double>(-30.0 - coarseGainDb, 20.0 - coarseGainDb);
}

int BoostPosition(int levelDb) {
    return PositionOf(kBoostLevels, levelDb);
}

int BoostLevelOfPosition(int position) {
    return ValueAt(kBoostLevels, position);
}

int DialToneStep(double position) {
    // The tie rule comes from the current floating-point rounding mode, which by default sends 2.5
    // to 2 and 3.5 to 4.
    return static_cast<int>(std::nearbyint(position));
}

// Items count from 0 and channels from 1. With 8 outputs, 2 bus and 4 virtual references, item 9
// leaves 1 after the outputs and gives (grp_A, 2); item 10 leaves 2, passes the bus references and
// gives (grp_V, 1).
std::optional<std::pair<eGroup, short>> ReferenceOfItem(const ReferenceCounts& counts, int item) {
    if (item < 0 || item >= counts.Items()) {
        return std::nullopt;
    }
    if (item < counts.outputs) {
        return std::pair(grp_O, static_cast<short>(item + 1));
    }
    item -= counts.outputs;
    if (item < counts.busReferences) {
        return std::pair(grp_A, static_cast<short>(item + 1));
    }
    return std::pair(grp_V, static_cast<short>(item - counts.busReferences + 1));
}

// Undoes ReferenceOfItem: with the same counts, (grp_V, 1) gives 8 + 2 + 1 - 1 = 10. Item 0 is
// also the first real entry, so a result of 0 does not prove that the pair was found.
int ItemOfReference(const ReferenceCounts& counts, eGroup group, int channel) {
    const auto within = [channel](int count) { return channel >= 1 && channel <= count; };
    switch (group) {
        case grp_O:
            return within(counts.outputs) ? channel - 1 : 0;
        case grp_A:
            return within(counts.busReferences) ? counts.outputs + channel - 1 : 0;
        case grp_V:
            return within(counts.virtualReferences)
                       ? counts.outputs + counts.busReferences + channel - 1
                       : 0;
        default:
            return 0;
    }
}

QString ReferenceFallbackName(eGroup group, int channel) {
    switch (group) {
        case grp_O:
            return QStringLiteral("Output %1").arg(channel);
        case grp_A:
            return QStringLiteral("Expansion Bus Ref %1").arg(channel);
        default:
            return QStringLiteral("Virtual Ref %1").arg(channel);
    }
}

bool MetersLive(bool hasComm, bool unitComm, TModeType mode) {
    return hasComm && unitComm && mode == mtConfig;
}

bool DialerEnabled(TModeType mode, bool hasComm, bool isLibraryObject) {
    return !isLibraryObject && mode == mtConfig && hasComm;
}

bool FilterLampLit(const std::vector<FilterState>& filters) {
    return std::any_of(filters.begin(), filters.end(), [](const FilterState& filter) {
        return filter.type != 0 && filter.selected;
    });
}

// The default range, 0 to -1, yields an empty list; 1 to 4 with own channel 3 yields 1, 2 and 4.
std::vector<int> ApplyToAllTargets(const ChannelRange& range, int ownChannel) {
    std::vector<int> targets;
    for (int channel = range.first; channel <= range.last; ++channel) {
        if (channel != ownChannel) {
            targets.push_back(channel);
        }
    }
    return targets;
}

bool OffersApplyToAll(eGroup group) {
    return group == grp_O || group == grp_M || group == grp_P || group == grp_L || group == grp_F;
}

bool IsValidChannelName(const QString& name) {
    return !name.contains(QLatin1Char('^')) && !name.contains(QLatin1Char('|'));
}

bool DestinationIncluded(const std::vector<PresetRowStatus>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const PresetRowStatus& row) {
        return row.included && row.status != 0 && row.status != 6;
    });
}

}  // namespace views
