#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "console/shell/site_manager_types.h"
#include "service/idl/object_types.h"

namespace views {

using shell::mtConfig;
using shell::mtDebug;
using shell::mtMacro;
using shell::mtPreset;
using shell::TModeType;

// The channel's place in the routing matrix.
enum TStripRole : unsigned char { srSource = 0, srDestination = 1, srBoth = 2 };

// The role the channel view gives a group: microphones, line inputs and telephone receive feed
// the matrix; processing blocks and faders sit on both sides; everything else is fed by it.
TStripRole RoleOfGroup(eGroup group);

// Whether a unit of `unitType` has a strip's channel object in `group`.
bool BindsChannel(int unitType, eGroup group);

// The coarse (preamplifier) gain: nine positions, one value in dB each. A value outside the
// table shows position 0.
int CoarseGainPosition(int coarseGainDb);
int CoarseGainOfPosition(int position);  // 0 outside 0 to 8

// The pre-gain meter's scale for a coarse gain of the table; nothing for any other value.
std::optional<std::pair<double, double>> PreGainScale(int coarseGainDb);

// The telephone receive boost: positions 0 to 4 are 0, 3, 6, 9 and 12 dB; a level outside
// 3, 6, 9 and 12 shows position 0.
int BoostPosition(int levelDb);
int BoostLevelOfPosition(int position);  // 0 outside 0 to 4

// The dial-tone slider's position as whole dB, a half going to the even number.
int DialToneStep(double position);

// The microphone's reference list: outputs, then expansion-bus references, then virtual
// references, each a (group, channel) pair.
struct ReferenceCounts {
    int outputs = 0;
    int busReferences = 0;
    int virtualReferences = 0;

    int Items() const { return outputs + busReferences + virtualReferences; }
};

// The pair an item stands for; nothing outside the list.
std::optional<std::pair<eGroup, short>> ReferenceOfItem(const ReferenceCounts& counts, int item);
// The item that shows a stored pair; item 0 for a pair outside the list.
int ItemOfReference(const ReferenceCounts& counts, eGroup group, int channel);
// The text of item `channel` of `group` when the unit names none.
QString ReferenceFallbackName(eGroup group, int channel);

// Live meter values only with a communication link, the unit's own report of it and the
// configuration mode.
bool MetersLive(bool hasComm, bool unitComm, TModeType mode);

// The Dialer button: configuration mode on a unit with a link, never for a library object.
bool DialerEnabled(TModeType mode, bool hasComm, bool isLibraryObject);

// A filter's state as the Filter lamp reads it.
struct FilterState {
    int type = 0;
    bool selected = false;
};

// Lit when any filter has a type and is selected.
bool FilterLampLit(const std::vector<FilterState>& filters);

// The channels "Apply to all" visits, the strip's own left out: line inputs share the
// microphones' numbering, so they run from the first line input to microphones + line inputs.
struct ChannelRange {
    int first = 0;
    int last = -1;
};

std::vector<int> ApplyToAllTargets(const ChannelRange& range, int ownChannel);

// Whether the strip's group offers "Apply to all" (never the telephone's).
bool OffersApplyToAll(eGroup group);

// Channel names never hold the separators of the unit's protocols; the text the strips and
// the tree refuse such a name with.
bool IsValidChannelName(const QString& name);
inline constexpr const char* kSeparatorInNameText = "'^' or '|' not allowed in name";

// One included row of the preset being edited, as a destination's inclusion reads it: the row's
// status of the crosspoint to the strip's channel.
struct PresetRowStatus {
    bool included = false;
    int status = 0;
};

// A destination (or both) strip is included when an included row routes to it with a status
// other than 0 and 6.
bool DestinationIncluded(const std::vector<PresetRowStatus>& rows);

}  // namespace views
