/*
 * Decides which strips stand together in the channel view, where each one goes and which class
 * shows a group. HasStrip and OpensStripFor read the same two group tables, while the primary
 * strip's top and the companion roles follow from RoleOfGroup. A role from CompanionRoles can be
 * turned into a position with PlacedTop. Nothing here keeps state.
 */
#include "console/views/strip_placement.h"

#include <algorithm>
#include <array>

#include "console/views/level_channels.h"
#include "console/views/mic_channel.h"
#include "console/views/output_channel.h"
#include "console/views/telco_channels.h"

namespace views {

namespace {

constexpr int kLowerTop = 283;

constexpr std::array kSourceOpens{grp_M, grp_P, grp_L, grp_F, grp_TELCORX};
constexpr std::array kDestinationOpens{grp_O, grp_P, grp_F, grp_TELCOTX};

template <std::size_t N>
bool Contains(const std::array<eGroup, N>& groups, eGroup group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

bool HasStrip(eGroup group) {
    return Contains(kSourceOpens, group) || Contains(kDestinationOpens, group);
}

int PrimaryStripTop(eGroup group) {
    return RoleOfGroup(group) == srSource ? 0 : kLowerTop;
}

// The HasStrip test must come first: RoleOfGroup answers srDestination for groups it does not
// list, so a group without a strip would otherwise get a companion.
std::vector<TStripRole> CompanionRoles(eGroup group) {
    if (!HasStrip(group)) {
        return {};
    }
    switch (RoleOfGroup(group)) {
        case srSource:
            return {srSource};
        case srBoth:
            return {srDestination, srSource};
        case srDestination:
            break;
    }
    return {srDestination};
}

// A strip 139 high above an anchor at 283 goes to 283 - 139 = 144; below a source anchor at 0 that
// is 178 high it goes to 178.
int PlacedTop(TStripRole anchorRole, int anchorTop, int anchorHeight, int height) {
    return anchorRole == srSource ? anchorTop + anchorHeight : anchorTop - height;
}

TStripRole OppositeRole(TStripRole role) {
    switch (role) {
        case srSource:
            return srDestination;
        case srDestination:
            return srSource;
        case srBoth:
            break;
    }
    return srBoth;
}

bool OpensStripFor(TStripRole matrixRole, eGroup group) {
    return matrixRole == srSource ? Contains(kDestinationOpens, group)
                                  : Contains(kSourceOpens, group);
}

// The cases cover the same groups as the two tables above. A group added on one side only would
// make HasStrip promise a strip that comes back null, or deny one that can be made.
TfrmBaseChannel* MakeStrip(shell::ConsoleContext& context,
                           const shell::TUserInterface& ui,
                           eGroup group,
                           QWidget* parent) {
    switch (group) {
        case grp_O:
            return new TfrmOutputChannel(context, ui, parent);
        case grp_M:
            return new TfrmMicChannel(context, ui, parent);
        case grp_P:
            return new TfrmProcessChannel(context, ui, parent);
        case grp_L:
            return new TfrmLineChannel(context, ui, parent);
        case grp_F:
            return new TfrmFaderChannel(context, ui, parent);
        case grp_TELCOTX:
            return new TfrmTelcoTxChannel(context, ui, parent);
        case grp_TELCORX:
            return new TfrmTelcoRxChannel(context, ui, parent);
        default:
            return nullptr;
    }
}

}  // namespace views
