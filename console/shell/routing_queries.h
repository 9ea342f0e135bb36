#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "service/idl/unit_interfaces.h"

namespace shell {

// The channels routed to or from a channel, one bit per channel (bit n-1 for channel n) in
// each group's set; bus channels 13 to 24 in BusTo (bit n-13).
struct TRoutingMask {
    std::uint16_t Mic = 0;
    std::uint16_t Line = 0;
    std::uint16_t TelcoRx = 0;
    std::uint16_t BusFrom = 0;
    std::uint16_t Processing = 0;
    std::uint16_t Fader = 0;
    std::uint16_t Output = 0;
    std::uint16_t TelcoTx = 0;
    std::uint16_t BusTo = 0;
    int Count = 0;
};

// The groups a routing involves.
struct TRoutedGroups {
    bool Mic = false;
    bool Line = false;
    bool TelcoRx = false;
    bool ExpansionBus = false;
    bool Processing = false;
    bool Fader = false;
    bool Output = false;
    bool TelcoTx = false;
    friend bool operator==(const TRoutedGroups&, const TRoutedGroups&) = default;
};

// A matrix as the queries read it: the channel of every row and column and every
// crosspoint's status ([row][column], from 0).
struct MatrixSnapshot {
    struct Line {
        int group = 0;
        int channel = 0;
    };

    std::vector<Line> rows;
    std::vector<Line> cols;
    std::vector<std::vector<int>> statuses;
};

// The routing of a channel within one matrix; `includeBus` marks a bus channel itself.
TRoutingMask ChannelRouting(const MatrixSnapshot& matrix, int group, int channel, bool includeBus);
// The channels of a matrix that reach, through the bus, what `other` (a routing with bus
// channels marked) uses of it.
TRoutingMask BusRouting(const MatrixSnapshot& matrix, const TRoutingMask& other);
TRoutedGroups RoutedGroupsOf(const TRoutingMask& mask);

bool RoutingMaskHas(const TRoutingMask& mask, int group, int channel);
QString RoutingGroupName(int group, bool fromBus);

// The unit's matrix; with `presetStatuses`, while the unit edits a preset, the statuses are
// the preset's. Throws ServiceError.
MatrixSnapshot ReadMatrixSnapshot(IQVXUnitObj& unit, bool presetStatuses);

// The queries on the service's units, each reading the matrices afresh. Throw ServiceError.
TRoutingMask GetChannelRouting(IQVXUnitObj* unit, int group, int channel, bool includeBus);
TRoutingMask GetBusRouting(IQVXUnitObj* item, IQVXUnitObj* other, int group, int channel);
TRoutedGroups GetRoutedGroups(IQVXUnitObj* item, IQVXUnitObj* other, int group, int channel);

}  // namespace shell
