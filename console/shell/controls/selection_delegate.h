#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QStyledItemDelegate>

namespace controls {

// The colours of a selected item: its background while its view has the keyboard focus and
// while it has not, and its text.
struct SelectionColors {
    QColor focused;
    QColor unfocused;
    QColor text;
};

// Paints the selected items of a list or tree view in the given colours rather than the
// style's, with a dotted focus rectangle while the view has the focus; every other item is
// painted as the style paints it. Editing is the base delegate's. GUI thread.
class TSelectionDelegate : public QStyledItemDelegate {
  public:
    explicit TSelectionDelegate(const SelectionColors& colors, QObject* parent = nullptr);

    void paint(QPainter* painter,
               const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    SelectionColors m_colors;
};

// Gives `view` a TSelectionDelegate in `colors`. A tree then marks only the selected node, not
// the indentation before it, which the style would paint in its own colour.
void PaintSelectionIn(QAbstractItemView& view, const SelectionColors& colors);

}  // namespace controls
