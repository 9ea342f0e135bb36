#pragma once

#include <QString>
#include <vector>

#include "service/idl/channel_interfaces.h"
#include "service/idl/object_types.h"

namespace diagnostics {

// One choice of a meter control's type list: the channel group and the meter of that group.
struct MeterEntry {
    eGroup group;
    eMeterType type;

    friend bool operator==(const MeterEntry&, const MeterEntry&) = default;
};

// The meters a unit of `unitType` (50 to 55) offers, in list order; empty for another type.
std::vector<MeterEntry> MeterListFor(int unitType);

// The label of a meter in the type list; "Invalid Meter" for a pair no list holds.
QString MeterLabel(int group, int meterType);

// The index in `list` of a stored meter (its parent group and type): a microphone or line-input
// meter of the input kind sits on the group-1 entry. -1 when no entry matches.
int RestoredTypeIndex(const std::vector<MeterEntry>& list, int parentGroup, int meterType);

// The text of channel `number` of a group in the channel list: processing blocks by letter.
QString MeterChannelText(int group, int number);

// The range of a meter's bar, top above bottom in dB.
struct MeterScale {
    double top;
    double bottom;
    bool reversed;

    friend bool operator==(const MeterScale&, const MeterScale&) = default;
};

// The scale of a connected meter; `current` stands where a microphone's coarse gain is none of
// its nine settings.
MeterScale ScaleFor(int group, int channel, int meterType, int coarseGain, MeterScale current);

// The scale of a bar without a meter.
constexpr MeterScale kDefaultMeterScale{20, -30, false};

}  // namespace diagnostics
