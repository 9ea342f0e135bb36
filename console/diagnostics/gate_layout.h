#pragma once

#include <QRect>
#include <QSize>

namespace diagnostics {

// The pixel layout of the gate view in one of its two layouts: the page, its heading and
// column labels, and each row of lamps.
class GateLayout {
  public:
    explicit GateLayout(bool minimized) : m_minimized(minimized) {}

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
    bool m_minimized;
};

}  // namespace diagnostics
