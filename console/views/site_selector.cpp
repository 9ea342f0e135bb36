/*
 * Paints a combo box of sites with one routine for both the closed field and the rows of the open
 * list. The list's delegate hands row, rectangle and selection state to DrawEntry; paintEvent lets
 * the style draw the frame first, then calls DrawEntry for the current entry. DrawEntry asks the
 * IsConnecting callback about the entry's data to decide on the mark.
 */
#include "console/views/site_selector.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <utility>

namespace views {

// Draws the list's entries through the selector.
class TSiteSelector::EntryDelegate final : public QStyledItemDelegate {
  public:
    explicit EntryDelegate(TSiteSelector& selector)
        : QStyledItemDelegate(&selector), m_selector(selector) {}

    void paint(QPainter* painter,
               const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected =
            (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) != 0;
        m_selector.DrawEntry(*painter, option.rect, index.row(), selected);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width stays the base delegate's measure; the height is fixed to the side of the
        // square mark.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }

  private:
    TSiteSelector& m_selector;
};

TSiteSelector::TSiteSelector(const shell::TUserInterface& ui,
                             QPixmap connectingMark,
                             QWidget* parent)
    : QComboBox(parent), m_ui(ui), m_connectingMark(std::move(connectingMark)) {
    setItemDelegate(new EntryDelegate(*this));
}

void TSiteSelector::DrawEntry(QPainter& painter, const QRect& rect, int index, bool selected) {
    // The open list takes the keyboard focus, so a visible list counts as focus too.
    const bool focused = hasFocus() || (view() && view()->isVisible());
    const QColor back = selected
                            ? shell::ColorFromBgr(focused ? m_ui.FocusColor : m_ui.SelectionColor)
                            : QColor(Qt::white);
    const QColor text = shell::ColorFromBgr(selected ? m_ui.SelectionFontColor : m_ui.FontColor);
    painter.save();
    painter.fillRect(rect, back);
    int left = kTextLeft;
    if (index >= 0 && index < count() && IsConnecting && IsConnecting(itemData(index))) {
        // Centred on the row: in a field 24 high the mark starts (24 - 18) / 2 = 3 below the top.
        // It ends 2 + 18 = 20 from the left, so text at 22 keeps a gap of 2.
        const QRect mark(rect.left() + kTextLeft,
                         rect.top() + (rect.height() - kItemHeight) / 2,
                         kItemHeight,
                         kItemHeight);
        painter.drawPixmap(mark, m_connectingMark);
        left = kMarkedTextLeft;
    }
    const QString name = index >= 0 ? itemText(index) : QString();
    painter.setPen(text);
    painter.drawText(rect.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.restore();
    setToolTip(name);
}

void TSiteSelector::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = {};
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Without a current entry (index -1) the field stays blank.
    if (currentIndex() >= 0) {
        DrawEntry(painter, field, currentIndex(), true);
    }
}

}  // namespace views
