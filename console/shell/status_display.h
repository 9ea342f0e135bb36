#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "console/shell/site_manager_types.h"

namespace shell {

// What the status bar shows of one quality: the panel's text, the lamp's colour and, for the
// site, the connection-state frame's state (0: leave the frame as it is).
struct QualityDisplay {
    QString text;
    QColor lamp;
    int frameState = 0;
};

// Panel 1 and the frame for the selected site's quality; `hasComm` the site's communication
// (the frame goes back to "Not Connected" only without it).
QualityDisplay SiteQualityDisplay(int quality, bool hasComm);

// Panel 2 for the selected unit's quality; `unitComm` the unit's own communication.
QualityDisplay UnitQualityDisplay(int quality, bool unitComm);

// What a quality means, for the tool tip of panel 1 (`site`) or 2; the error and offline
// states add that a click tells which objects and why.
QString QualityToolTip(int quality, bool site, bool unitComm = true);

// The word of the lamp notice: "Unknown", "Default", "Cache", "Pending up", "Pending down",
// "Current error", "Current"; "Unknown" for anything else.
QString QualityWord(int quality);

// Status panel 0: "Mode:" without a selected unit, else the mode's name.
QString ModePanelText(bool unitSelected, TModeType mode);

// Status panel 4: the selected site's caption and unit (caption text and device id), or
// "None" for what is not selected.
QString SiteUnitPanelText(const QString* siteCaption, const QString* unitCaption, int deviceId);

// One status panel that gives way to the names of the site and the unit, in pixels: the least
// it can be (its texts shortened), the width its texts need whole and the width it was drawn
// with.
struct StatusPanelRoom {
    int least;
    int need;
    int drawn;
};

// The widths of `panels` where the status bar has `room` pixels for them and for the panel of
// the names, which asks for `names`: each as drawn where all fit; else the panels give way by
// like shares of what each can give, first down to what their texts need, then shortening their
// texts down to their least, before the names are shortened.
std::vector<int> StatusPanelWidths(int room, int names, const std::vector<StatusPanelRoom>& panels);

}  // namespace shell
