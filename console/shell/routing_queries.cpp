/*
 * Answers which channels are routed to or from a given channel, inside one unit or across the
 * expansion bus between two. The unit queries first copy a matrix into a snapshot through the
 * service; the searching then works on that plain copy and makes no service calls. A row feeds the
 * columns it is routed to, so destinations are found along a row and sources down a column, and
 * the hits are gathered as bits in a mask. For two units, the other unit's mask is made first and
 * its bus channels are then followed through the item's own matrix.
 */
#include "console/shell/routing_queries.h"

#include <algorithm>
#include <memory>

#include "console/shell/service_error.h"
#include "service/idl/preset_interfaces.h"

namespace shell {

namespace {

// A query numbers the bus channels 1 to 12 for what comes from the bus and from 13 for what goes
// to it. Taking 12 off gives the channel as the matrix columns hold it, so 15 is bus column 3.
constexpr int kBusChannels = 12;

// A 16-bit set holds channels 1 to 16; any other channel sets no bit.
void SetBit(std::uint16_t& set, int channel) {
    if (channel >= 1 && channel <= 16) {
        set = static_cast<std::uint16_t>(set | (1u << (channel - 1)));
    }
}

bool HasBit(std::uint16_t set, int channel) {
    return channel >= 1 && channel <= 16 && (set & (1u << (channel - 1))) != 0;
}

// Any status other than these two counts as a route, whatever else it says about the crosspoint.
bool Routed(int status) {
    return status != MTRX_DISABLED && status != MTRX_INVALID;
}

// The first match wins. A channel the matrix lacks gives -1, which AddDestinations and AddSources
// take as nothing to add.
int IndexOf(const std::vector<MatrixSnapshot::Line>& lines, int group, int channel) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].group == group && lines[i].channel == channel) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A position outside the stored statuses reads as invalid, which Routed rejects, so a snapshot
// with fewer statuses than lines yields no route there instead of an access past the end.
int StatusAt(const MatrixSnapshot& matrix, int row, int col) {
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= matrix.statuses.size() ||
        static_cast<std::size_t>(col) >= matrix.statuses[row].size()) {
        return MTRX_INVALID;
    }
    return matrix.statuses[row][col];
}

// The destinations a row feeds.
void AddDestinations(TRoutingMask& mask, const MatrixSnapshot& matrix, int row) {
    if (row < 0) {
        return;
    }
    // Count is the number of columns looked at, not of routes found. Bits add up over several
    // calls on one mask, but Count is overwritten by the latest call, here or in AddSources.
    mask.Count = static_cast<int>(matrix.cols.size());
    for (std::size_t col = 0; col < matrix.cols.size(); ++col) {
        if (!Routed(StatusAt(matrix, row, static_cast<int>(col)))) {
            continue;
        }
        const MatrixSnapshot::Line& line = matrix.cols[col];
        switch (line.group) {
            case grp_O:
                SetBit(mask.Output, line.channel);
                break;
            case grp_P:
                SetBit(mask.Processing, line.channel);
                break;
            case grp_E:
                // The bit keeps the column's own number: bus column 3 sets bit 2 of BusTo, which
                // RoutingMaskHas reports as channel 15.
                SetBit(mask.BusTo, line.channel);
                break;
            case grp_F:
                SetBit(mask.Fader, line.channel);
                break;
            case grp_TELCOTX:
                SetBit(mask.TelcoTx, line.channel);
                break;
            default:
                break;
        }
    }
}

// The sources that feed a column.
void AddSources(TRoutingMask& mask, const MatrixSnapshot& matrix, int col) {
    if (col < 0) {
        return;
    }
    mask.Count = static_cast<int>(matrix.rows.size());
    for (std::size_t row = 0; row < matrix.rows.size(); ++row) {
        if (!Routed(StatusAt(matrix, static_cast<int>(row), col))) {
            continue;
        }
        const MatrixSnapshot::Line& line = matrix.rows[row];
        switch (line.group) {
            case grp_M:
                SetBit(mask.Mic, line.channel);
                break;
            case grp_P:
                SetBit(mask.Processing, line.channel);
                break;
            case grp_E:
                SetBit(mask.BusFrom, line.channel);
                break;
            case grp_L:
                SetBit(mask.Line, line.channel);
                break;
            case grp_F:
                SetBit(mask.Fader, line.channel);
                break;
            case grp_TELCORX:
                SetBit(mask.TelcoRx, line.channel);
                break;
            default:
                break;
        }
    }
}

com::ComPtr<IQVXMatrix> MatrixOf(IQVXUnitObj& unit) {
    com::ComPtr<IQVXMatrix> matrix;
    Check(unit.get_QVXMatrix(matrix.ReleaseAndGetAddressOf()));
    return matrix;
}

}  // namespace

TRoutingMask ChannelRouting(const MatrixSnapshot& matrix, int group, int channel, bool includeBus) {
    TRoutingMask mask;
    // Marks the queried channel itself so that BusRouting can follow it to another unit: channel 3
    // sets bit 2 of BusFrom, channel 15 sets bit 2 of BusTo.
    if (includeBus && group == grp_E) {
        if (channel > kBusChannels) {
            SetBit(mask.BusTo, channel - kBusChannels);
        } else {
            SetBit(mask.BusFrom, channel);
        }
    }
    // A bus channel is either a row or a column, depending on its number. Processing and fader
    // channels are both, so both searches run for them, and a bit in those sets does not tell a
    // source from a destination.
    const bool busSource = group == grp_E && channel >= 1 && channel <= kBusChannels;
    const bool busDestination = group == grp_E && channel > kBusChannels;
    const bool source = group == grp_M || group == grp_L || group == grp_TELCORX ||
                        group == grp_P || group == grp_F || busSource;
    const bool destination = group == grp_O || group == grp_TELCOTX || group == grp_P ||
                             group == grp_F || busDestination;
    if (source) {
        AddDestinations(mask, matrix, IndexOf(matrix.rows, group, channel));
    }
    if (destination) {
        const int col = busDestination ? IndexOf(matrix.cols, grp_E, channel - kBusChannels)
                                       : IndexOf(matrix.cols, group, channel);
        AddSources(mask, matrix, col);
    }
    return mask;
}

TRoutingMask BusRouting(const MatrixSnapshot& matrix, const TRoutingMask& other) {
    TRoutingMask mask;
    if (other.BusFrom == 0 && other.BusTo == 0) {
        return mask;
    }
    // The directions cross between units. What the other unit takes from bus 3 is put there by
    // this unit's bus column 3, so that column's sources are gathered; what the other unit sends
    // to bus 3 arrives on this unit's bus row 3, so that row's destinations are gathered.
    for (int bus = 1; bus <= kBusChannels; ++bus) {
        if (RoutingMaskHas(other, grp_E, bus)) {
            AddSources(mask, matrix, IndexOf(matrix.cols, grp_E, bus));
        }
        if (RoutingMaskHas(other, grp_E, bus + kBusChannels)) {
            AddDestinations(mask, matrix, IndexOf(matrix.rows, grp_E, bus));
        }
    }
    return mask;
}

// The values are positional and must follow the field order of TRoutedGroups; all are bool, so a
// swapped pair would still compile. Both bus directions fold into one flag.
TRoutedGroups RoutedGroupsOf(const TRoutingMask& mask) {
    return {mask.Mic != 0,
            mask.Line != 0,
            mask.TelcoRx != 0,
            mask.BusFrom != 0 || mask.BusTo != 0,
            mask.Processing != 0,
            mask.Fader != 0,
            mask.Output != 0,
            mask.TelcoTx != 0};
}

bool RoutingMaskHas(const TRoutingMask& mask, int group, int channel) {
    switch (group) {
        case grp_O:
            return HasBit(mask.Output, channel);
        case grp_M:
            return HasBit(mask.Mic, channel);
        case grp_P:
            return HasBit(mask.Processing, channel);
        case grp_L:
            return HasBit(mask.Line, channel);
        case grp_F:
            return HasBit(mask.Fader, channel);
        case grp_TELCOTX:
            return HasBit(mask.TelcoTx, channel);
        case grp_TELCORX:
            return HasBit(mask.TelcoRx, channel);
        case grp_E:
            // Channel 12 is bit 11 of BusFrom and channel 13 is bit 0 of BusTo. HasBit turns away
            // what falls outside 1 to 16 after the subtraction, so 0 and 29 are both false.
            return channel < 13 ? HasBit(mask.BusFrom, channel)
                                : HasBit(mask.BusTo, channel - kBusChannels);
        default:
            return false;
    }
}

QString RoutingGroupName(int group, bool fromBus) {
    switch (group) {
        case grp_O:
            return QStringLiteral("Output");
        case grp_M:
            return QStringLiteral("Mic");
        case grp_P:
            return QStringLiteral("Processing");
        case grp_E:
            return fromBus ? QStringLiteral("From Expansion Bus")
                           : QStringLiteral("To Expansion Bus");
        case grp_L:
            return QStringLiteral("Line");
        case grp_F:
            return QStringLiteral("Fader");
        case grp_TELCOTX:
            return QStringLiteral("Telco Tx");
        case grp_TELCORX:
            return QStringLiteral("Telco Rx");
        default:
            return QStringLiteral("Unknown");
    }
}

MatrixSnapshot ReadMatrixSnapshot(IQVXUnitObj& unit, bool presetStatuses) {
    MatrixSnapshot snapshot;
    const com::ComPtr<IQVXMatrix> matrix = MatrixOf(unit);
    if (!matrix) {
        return snapshot;
    }
    short rows = 0;
    short cols = 0;
    Check(matrix->get_NumRows(&rows));
    Check(matrix->get_NumCols(&cols));
    // The clamped counts bound the loops below and the indexes into the status array; a negative
    // count becomes an empty matrix.
    rows = std::clamp<short>(rows, 0, 37);
    cols = std::clamp<short>(cols, 0, 42);
    for (short row = 0; row < rows; ++row) {
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        Check(matrix->get_GetRowGroup(row, &group));
        Check(matrix->get_GetRowChannel(row, &channel));
        snapshot.rows.push_back({group, channel});
    }
    for (short col = 0; col < cols; ++col) {
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        Check(matrix->get_GetColGroup(col, &group));
        Check(matrix->get_GetColChannel(col, &channel));
        snapshot.cols.push_back({group, channel});
    }
    // Indexes always come from the unit's matrix; a preset being edited gives the statuses.
    com::ComPtr<IQVXMatrix> statuses = matrix;
    VARIANT_BOOL presetMode = VARIANT_FALSE;
    Check(unit.get_PresetMode(&presetMode));
    if (presetStatuses && presetMode) {
        short listener = 0;
        Check(unit.get_PresetListener(&listener));
        // -1 while the unit saves itself as a preset: the live matrix stands.
        if (listener > 0) {
            com::ComPtr<IQVXPreset> preset;
            Check(unit.get_QVXPreset(listener, preset.ReleaseAndGetAddressOf()));
            // Without a preset object the live matrix stays the source of the statuses.
            if (preset) {
                statuses = preset;
            }
        }
    }
    // The array lives on the heap to spare the stack, and one call fills it for all crosspoints
    // instead of one call for each.
    const auto cells = std::make_unique<sMatrixArray>();
    Check(statuses->get_MatrixArray(cells.get()));
    snapshot.statuses.assign(static_cast<std::size_t>(rows), std::vector<int>(cols));
    for (short row = 0; row < rows; ++row) {
        for (short col = 0; col < cols; ++col) {
            snapshot.statuses[row][col] = cells->Status[row][col];
        }
    }
    return snapshot;
}

TRoutingMask GetChannelRouting(IQVXUnitObj* unit, int group, int channel, bool includeBus) {
    if (!unit) {
        return {};
    }
    return ChannelRouting(ReadMatrixSnapshot(*unit, true), group, channel, includeBus);
}

TRoutingMask GetBusRouting(IQVXUnitObj* item, IQVXUnitObj* other, int group, int channel) {
    if (!item || !other) {
        return {};
    }
    const TRoutingMask temp = GetChannelRouting(other, group, channel, true);
    // Without a bus channel in the other unit's routing there is no path to the item, so its
    // matrix is not read.
    if (temp.BusFrom == 0 && temp.BusTo == 0) {
        return {};
    }
    // The item is read with its live statuses, while the other unit's routing above follows a
    // preset being edited.
    return BusRouting(ReadMatrixSnapshot(*item, false), temp);
}

TRoutedGroups GetRoutedGroups(IQVXUnitObj* item, IQVXUnitObj* other, int group, int channel) {
    if (!other) {
        return {};
    }
    // Within one unit the bus channel asked about is not marked, so the bus flag stands for found
    // routes only. A null item differs from a non-null `other` and comes back from GetBusRouting
    // as an empty mask.
    return RoutedGroupsOf(item == other ? GetChannelRouting(item, group, channel, false)
                                        : GetBusRouting(item, other, group, channel));
}

}  // namespace shell
