#pragma once

#include <QRect>
#include <QSize>

namespace diagnostics {

// The pixel layout of the gate view in one of its two layouts: the page, its heading and
// column labels, and each row of lamps. The unit column is `labelWidth` wide, never narrower
// than kLabelWidth; what it takes beyond that moves the lamps and widens the page. A row is as
// tall as a caption `labelHeight` high where that is taller than it was drawn (the compact
// rows), its lamps in its middle.
class GateLayout {
  public:
    explicit GateLayout(bool minimized, int labelWidth = kLabelWidth, int labelHeight = 0);

    QSize PageClientSize(int rowCount) const;
    int GroupBoxTop() const;

    // The heading of the unit column for a label of `labelHeight`.
    QRect Heading(int labelHeight) const;

    // Left of column label n (1 to 8) of width `labelWidth`.
    int ColumnLabelLeft(int n, int labelWidth) const;

    // Row r (0-based) in the group box.
    QRect Row(int r) const;

    // The unit's caption in its row for a label of `labelHeight`.
    QRect RowLabel(int labelHeight) const;

    // Lamp k (0-based) of a row.
    QRect Lamp(int k) const;

    static constexpr int kLabelWidth = 130;

  private:
    int Extra() const { return m_labelWidth - kLabelWidth; }

    bool m_minimized;
    int m_labelWidth;
    int m_rowPitch;
};

}  // namespace diagnostics
