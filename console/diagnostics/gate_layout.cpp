/*
 * Computes where the gate view's parts stand, from one table of measures per layout and the
 * caption size given at construction. Captions wider than the drawn column shift lamps and column
 * numbers alike and widen rows and page by the same amount. Nothing here touches a widget; the
 * caller scales and applies the rectangles.
 */
#include "console/diagnostics/gate_layout.h"

#include <algorithm>

namespace diagnostics {

namespace {

// The two layouts' measures: the row pitch, the page's extras and the lamp grid.
struct Measures {
    int pageWidth;
    int pageExtraHeight;
    int groupBoxTop;
    int labelLeft;
    int columnPitch;
    int columnCellWidth;
    int columnOrigin;
    int rowPitch;
    int rowOrigin;
    int rowWidth;
    int lampSize;
    int lampTop;
    int lampOffset;
};

// The column origin is the label's left plus the drawn unit column plus the lamp offset: 8 + 130 +
// 20 = 158, compact 4 + 130 + 5 = 139. Change these together, or the numbers no longer stand over
// their lamps.
constexpr Measures kNormal{407, 70, 10, 8, 30, 20, 158, 30, 30, 402, 20, 5, 20};
constexpr Measures kCompact{267, 52, 0, 4, 15, 10, 139, 12, 24, 260, 10, 1, 5};

const Measures& For(bool minimized) {
    return minimized ? kCompact : kNormal;
}

}  // namespace

GateLayout::GateLayout(bool minimized, int labelWidth, int labelHeight)
    : m_minimized(minimized),
      m_labelWidth(std::max(labelWidth, kLabelWidth)),
      m_rowPitch(std::max(For(minimized).rowPitch, labelHeight)) {}

QSize GateLayout::PageClientSize(int rowCount) const {
    const Measures& m = For(m_minimized);
    return {m.pageWidth + Extra(), rowCount * m_rowPitch + m.pageExtraHeight};
}

int GateLayout::GroupBoxTop() const {
    return For(m_minimized).groupBoxTop;
}

QRect GateLayout::Heading(int labelHeight) const {
    const Measures& m = For(m_minimized);
    // In the normal layout the heading ends at 30, where the first row begins, whatever its
    // height.
    const int top = m_minimized ? 12 : 30 - labelHeight;
    return {m.labelLeft, top, m_labelWidth, labelHeight};
}

int GateLayout::ColumnLabelLeft(int n, int labelWidth) const {
    const Measures& m = For(m_minimized);
    return (n - 1) * m.columnPitch + (m.columnCellWidth - labelWidth) / 2 + m.columnOrigin +
           Extra();
}

QRect GateLayout::Row(int r) const {
    const Measures& m = For(m_minimized);
    return {2, r * m_rowPitch + m.rowOrigin, m.rowWidth + Extra(), m_rowPitch};
}

QRect GateLayout::RowLabel(int labelHeight) const {
    const Measures& m = For(m_minimized);
    return {m.labelLeft, (m_rowPitch - labelHeight) / 2, m_labelWidth, labelHeight};
}

QRect GateLayout::Lamp(int k) const {
    const Measures& m = For(m_minimized);
    const int left = m.labelLeft + m_labelWidth + k * m.columnPitch + m.lampOffset;
    // Half of what the row grew goes above the lamp: a 16 high caption in the compact layout makes
    // the pitch 16, so the lamp's top is 1 + (16 - 12) / 2 = 3, leaving 3 pixels below it.
    return {left, m.lampTop + (m_rowPitch - m.rowPitch) / 2, m.lampSize, m.lampSize};
}

}  // namespace diagnostics
