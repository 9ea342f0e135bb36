#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "console/shell/routing_queries.h"

namespace diagnostics {

// What the routing list needs of one unit: its caption, its channel ranges, and its channels'
// names and mutes.
struct RoutingUnitView {
    QString caption;
    int micCount = 0;
    int lineFirst = 0;
    int lineCount = 0;
    std::function<QString(int group, int channel)> name;
    std::function<bool(int group, int channel)> muted;
};

// One line of the routing list: "Unit Name", "Channel Name", "Channel Type", "Mute Status".
struct RoutingListRow {
    QString unitName;
    QString channelName;
    QString channelType;
    QString muteStatus;
    friend bool operator==(const RoutingListRow&, const RoutingListRow&) = default;
};

// The unit's channels that `mask` marks, group by group (microphones, lines, outputs, the
// telephone's receive and transmit, the bus, processing, faders); the caption on the first
// row only. Bus channels carry no mute text.
std::vector<RoutingListRow> RoutingRowsOf(const RoutingUnitView& unit,
                                          const shell::TRoutingMask& mask);

}  // namespace diagnostics
