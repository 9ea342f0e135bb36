#pragma once

#include <QRect>
#include <array>

#include "console/cmdedit/argument_editor.h"

namespace cmdedit {

// Field positions of the one-line command editor: 0 the caption label, 1 unit type, 2 device id,
// 3 command, 4 channel, 5 group, 6 to 10 value arguments 0 to 4.
inline constexpr int kFieldCount = 11;
inline constexpr int kFirstArgumentPosition = 6;

// The layout settings of the control.
struct FieldSettings {
    int marginTop = 0;
    int marginLeft = 0;
    int widthLabels = 80;
    int widthUnitType = 120;
    int widthDeviceId = 50;
    int widthCommand = 100;
    int widthChannel = 50;
    int widthGroup = 50;
    int widthArgument = 90;
    int controlSpacing = 2;
};

struct FieldLayoutInput {
    FieldSettings settings;
    std::array<bool, kFieldCount> visible{};
    // The kind of each argument editor (positions 6 to 10) and its text edit's width.
    std::array<TvnEditorType, 5> kinds{etCombo, etCombo, etCombo, etCombo, etCombo};
    std::array<int, 5> textWidths{};
    int fontHeight = 13;
    int comboHeight = 22;
    // Where each field stands now: a field with no visible field before it keeps its place.
    std::array<QRect, kFieldCount> current{};
};

// Field i's rectangle (position 0: the caption label) and, for positions 1 to 10, its label's.
struct FieldLayout {
    std::array<QRect, kFieldCount> fields;
    std::array<QRect, kFieldCount> labels;
};

FieldLayout ArrangeFields(const FieldLayoutInput& input);

}  // namespace cmdedit
