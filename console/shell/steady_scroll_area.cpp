#include "console/shell/steady_scroll_area.h"

namespace shell {

bool SteadyScrollArea::focusNextPrevChild(bool next) {
    // QScrollArea's own step then shows its focus child, which is still the widget that lost the
    // focus when the focus left the area, and centres one larger than the view even in sight:
    // either moves the view by itself.
    if (!QWidget::focusNextPrevChild(next)) {
        return false;
    }
    QWidget* focus = window()->focusWidget();
    if (focus && NeedsSight(*focus)) {
        ensureWidgetVisible(focus);
    }
    return true;
}

bool SteadyScrollArea::NeedsSight(const QWidget& focus) const {
    if (!widget() || !widget()->isAncestorOf(&focus)) {
        return false;
    }
    const QRect shown(-widget()->pos(), viewport()->size());
    const QRect at(focus.mapTo(widget(), QPoint(0, 0)), focus.size());
    const bool fits = at.width() <= shown.width() && at.height() <= shown.height();
    return fits || !shown.intersects(at);
}

}  // namespace shell
