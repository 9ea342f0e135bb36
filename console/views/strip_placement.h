#pragma once

#include <QWidget>
#include <vector>

#include "console/shell/user_interface.h"
#include "console/views/strip_rules.h"

namespace shell {
class ConsoleContext;
}

namespace views {

class TfrmBaseChannel;

// Where strips stand: the channel view's primary strip, the matrix strips that accompany it
// and the strip a matrix strip opens at the other end of a crosspoint. Every strip keeps the
// left of the strip it is placed against.

// Whether the channel view shows a strip for `group`.
bool HasStrip(eGroup group);

// The primary strip's top in the channel view: sources at the top, the rest lower to leave
// room for the matrix strip above them.
int PrimaryStripTop(eGroup group);

// The roles of the matrix strips that accompany a primary strip of `group`, in creation order:
// a destination's matrix strip (the sources feeding it) above, a source's below.
std::vector<TStripRole> CompanionRoles(eGroup group);

// The top of a strip of height `height` placed against a strip at `anchorTop` of height
// `anchorHeight`: below it for `srSource`, above it otherwise.
int PlacedTop(TStripRole anchorRole, int anchorTop, int anchorHeight, int height);

// The role of the strip a matrix strip opens: the other end of its crosspoints.
TStripRole OppositeRole(TStripRole role);

// Whether a matrix strip of `role` opens a strip for a partner of `group`: a strip listing the
// sources opens sources, one listing the destinations opens destinations.
bool OpensStripFor(TStripRole matrixRole, eGroup group);

// A new, unbound strip of the class that shows `group`; null for a group without one.
TfrmBaseChannel* MakeStrip(shell::ConsoleContext& context,
                           const shell::TUserInterface& ui,
                           eGroup group,
                           QWidget* parent);

}  // namespace views
