/*
 * Turns a routing mask into list rows. RoutingRowsOf lays out a table of channel ranges in list
 * order, walks each range that has bits set, and asks the unit view for names and mutes of the
 * marked channels only. TypeOf builds the type text in the style its range names.
 */
#include "console/diagnostics/channel_routing_rows.h"

#include "console/shell/qvx_utilities.h"
#include "service/idl/object_types.h"

namespace diagnostics {

namespace {

constexpr int kOutputs = 13;
// The bus is listed in halves, channels 1 to 12 and 13 to 24.
constexpr int kBusHalf = 12;
constexpr int kProcessing = 12;
constexpr int kFaders = 4;

// How the type text names a channel: by group name and number, by group name alone, or by group
// name and the label ChannelLabel gives.
enum class TypeText { Numbered, Single, Labelled };

struct GroupRange {
    int group;
    int first;
    int last;
    std::uint32_t bits;
    TypeText type;
};

QString TypeOf(const GroupRange& range, int channel) {
    switch (range.type) {
        case TypeText::Numbered:
            return QStringLiteral("%1 %2").arg(shell::GroupName(range.group)).arg(channel);
        case TypeText::Single:
            return shell::GroupName(range.group);
        case TypeText::Labelled:
            break;
    }
    return QStringLiteral("%1 %2").arg(shell::GroupName(range.group),
                                       shell::ChannelLabel(range.group, channel));
}

}  // namespace

std::vector<RoutingListRow> RoutingRowsOf(const RoutingUnitView& unit,
                                          const shell::TRoutingMask& mask) {
    // BusTo moves the bus range to the upper half: 13 to 24 when it is not zero, else 1 to 12.
    const bool upperBus = mask.BusTo != 0;
    const GroupRange ranges[] = {
        {grp_M, 1, unit.micCount, mask.Mic, TypeText::Numbered},
        {grp_L, unit.lineFirst, unit.lineFirst + unit.lineCount - 1, mask.Line, TypeText::Numbered},
        {grp_O, 1, kOutputs, mask.Output, TypeText::Numbered},
        {grp_TELCORX, 1, 1, mask.TelcoRx, TypeText::Single},
        {grp_TELCOTX, 1, 1, mask.TelcoTx, TypeText::Single},
        {grp_E,
         upperBus ? kBusHalf + 1 : 1,
         upperBus ? 2 * kBusHalf : kBusHalf,
         std::uint32_t{mask.BusFrom} | mask.BusTo,
         TypeText::Labelled},
        {grp_P, 1, kProcessing, mask.Processing, TypeText::Labelled},
        {grp_F, 1, kFaders, mask.Fader, TypeText::Numbered},
    };
    std::vector<RoutingListRow> rows;
    for (const GroupRange& range : ranges) {
        // Saves the walk over a group with nothing routed.
        if (range.bits == 0) {
            continue;
        }
        // Both ends are included: lines starting at 9 with a count of 4 run from 9 to 12. A count
        // of 0 puts `last` below `first`, so the loop does not run.
        for (int channel = range.first; channel <= range.last; ++channel) {
            if (!shell::RoutingMaskHas(mask, range.group, channel)) {
                continue;
            }
            // The bus group is tested first, so `muted` is not called for it.
            const bool muted = range.group != grp_E && unit.muted(range.group, channel);
            // `rows` is empty only before the first marked channel, whichever group that is in, so
            // the caption lands there and later rows get an empty unit name.
            rows.push_back({rows.empty() ? unit.caption : QString(),
                            unit.name(range.group, channel),
                            TypeOf(range, channel),
                            muted ? QStringLiteral("Muted") : QString()});
        }
    }
    return rows;
}

}  // namespace diagnostics
