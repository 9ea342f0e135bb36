#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "service/idl/object_types.h"

namespace views {

// The nine sections of a label-editor page, in building order.
inline constexpr int kLabelSections = 9;

// The channel counts of a unit that a page shows (0 for a group it lacks).
struct LabelChannelCounts {
    int mics = 0;
    int lines = 0;
    int telcoRx = 0;
    int bus = 0;
    int processing = 0;
    int faders = 0;
    int outputs = 0;
    int telcoTx = 0;
};

// One channel's row: its caption, the name it edits (group and channel as the unit's child
// lookup addresses them) and the channel the change is announced with.
struct LabelRow {
    int section = 0;
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    short announced = 0;
    QString caption;
    QRect label;
    QRect edit;
};

struct LabelSectionHeading {
    int section = 0;
    QString text;
    QRect rect;
};

struct LabelPageLayout {
    std::array<int, 4> columns{};
    std::array<int, kLabelSections> sectionTops{};
    std::vector<LabelSectionHeading> headings;
    std::vector<LabelRow> rows;
    // The lowest edge of all rows: the height the page scrolls over.
    int bottom = 0;
};

// The page of a unit of `unitType` with `counts`, `spacing` the settings' spacing and
// `rowHeight` the height of an edit. Sources in column 0 with their edits in column 1,
// destinations in column 2 with theirs in column 3; a section without channels takes no room.
LabelPageLayout LayoutLabelPage(int unitType,
                                const LabelChannelCounts& counts,
                                int spacing,
                                int rowHeight);

// The section of a page that holds a channel of `group` (the names going to the bus are not
// found by group); -1 for a group without a section.
int LabelSectionOfGroup(eGroup group);

}  // namespace views
