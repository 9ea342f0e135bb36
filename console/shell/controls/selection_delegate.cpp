/*
 * Paints selected items by filling the background first and then letting the style draw the item
 * as if it were not selected. PaintSelectionIn installs the two parts that work together: the
 * delegate for the item itself, and a proxy style that keeps the view from highlighting the
 * decoration beside it.
 */
#include "console/shell/controls/selection_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

namespace controls {

namespace {

// A view's viewport takes the focus on a click into it; either counts as the view's.
bool ViewHasFocus(const QWidget* widget) {
    // The cast gives null for a null widget or one that is no item view, which then counts as
    // unfocused.
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    return view && (view->hasFocus() || view->viewport()->hasFocus());
}

class NodeOnlySelectionStyle final : public QProxyStyle {
  public:
    explicit NodeOnlySelectionStyle(QStyle* base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint,
                  const QStyleOption* option,
                  const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ItemView_ShowDecorationSelected) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void PaintSelectionIn(QAbstractItemView& view, const SelectionColors& colors) {
    // The view does not take ownership of a delegate set on it, so the view is made its parent.
    view.setItemDelegate(new TSelectionDelegate(colors, &view));
    // A proxy style owns its base, so it gets a new style of the same name; handing it the view's
    // current style would take over one that other widgets may share.
    auto* style = new NodeOnlySelectionStyle(QStyleFactory::create(view.style()->name()));
    style->setParent(&view);
    view.setStyle(style);
}

TSelectionDelegate::TSelectionDelegate(const SelectionColors& colors, QObject* parent)
    : QStyledItemDelegate(parent), m_colors(colors) {}

void TSelectionDelegate::paint(QPainter* painter,
                               const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!option.state.testFlag(QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool focused = ViewHasFocus(option.widget);
    QStyleOptionViewItem item(option);
    // Fills the copy with the index's text, icon and check state; the caller's option stays
    // unchanged.
    initStyleOption(&item, index);
    // The style paints icon, check box and text as for an item it does not highlight; the
    // background and the focus rectangle are ours.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    item.backgroundBrush = Qt::NoBrush;
    item.palette.setColor(QPalette::Text, m_colors.text);
    painter->save();
    painter->fillRect(option.rect, focused ? m_colors.focused : m_colors.unfocused);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
    if (focused) {
        painter->setPen(QPen(m_colors.text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond its rectangle's width and height, so both
        // are reduced to stay inside the item.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

}  // namespace controls
