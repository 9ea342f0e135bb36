/*
 * Computes where the fields and labels of the command row go, without touching a widget.
 * ArrangeFields walks the positions from left to right, takes each width from FieldWidth and hangs
 * the field on the nearest visible one before it, whose rectangle the same pass has already
 * computed. Hidden fields get rectangles too, but nothing is placed after them.
 */
#include "console/cmdedit/arrange_fields.h"

namespace cmdedit {

namespace {

// Static arguments are 16 characters of two thirds of the font height.
constexpr int kStaticCharacters = 16;

int WidthSetting(const FieldSettings& s, int position) {
    switch (position) {
        case 1:
            return s.widthUnitType;
        case 2:
            return s.widthDeviceId;
        case 3:
            return s.widthCommand;
        case 4:
            return s.widthChannel;
        case 5:
            return s.widthGroup;
        default:
            return s.widthArgument;
    }
}

int FieldWidth(const FieldLayoutInput& input, int position) {
    if (position < kFirstArgumentPosition) {
        return WidthSetting(input.settings, position);
    }
    const auto item = static_cast<std::size_t>(position - kFirstArgumentPosition);
    switch (input.kinds[item]) {
        case etText:
            return input.textWidths[item];
        case etStatic:
            // Multiplying before dividing keeps the precision: at font height 13 this is 16 * 13 *
            // 2 = 416, and 416 / 3 gives 138 pixels.
            return kStaticCharacters * input.fontHeight * 2 / 3;
        case etCombo:
        case etSpinEdit:
            break;
    }
    return input.settings.widthArgument;
}

}  // namespace

FieldLayout ArrangeFields(const FieldLayoutInput& input) {
    const FieldSettings& s = input.settings;
    const int labelHeight = input.fontHeight + 4;
    FieldLayout layout;
    layout.fields[0] = QRect(s.marginLeft, s.marginTop + 5, s.widthLabels, labelHeight);
    for (int p = 1; p < kFieldCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        QRect field(input.current[i].topLeft(), QSize(FieldWidth(input, p), input.comboHeight));
        if (p == 1) {
            field.moveTo(s.marginLeft + s.widthLabels, s.marginTop);
        } else {
            // The search ends at position 1, so the caption label does not count as a neighbour.
            for (int lower = p - 1; lower >= 1; --lower) {
                const auto j = static_cast<std::size_t>(lower);
                if (input.visible[j]) {
                    const QRect& before = layout.fields[j];
                    field.moveTo(before.left() + before.width() + s.controlSpacing, before.top());
                    break;
                }
            }
        }
        layout.fields[i] = field;
        // The label ends at the field's top when the spacing is 2. Its width is the configured
        // one, so above a wide text argument it still has widthArgument.
        layout.labels[i] = QRect(field.left(),
                                 field.top() - s.controlSpacing - labelHeight + 2,
                                 WidthSetting(s, p),
                                 labelHeight);
    }
    return layout;
}

}  // namespace cmdedit
