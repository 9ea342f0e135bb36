/*
 * Swallows a key press whose text is a single character that shell::NameCharFilter turns into a
 * null character; other events pass on.
 */
#include "console/views/name_key_filter.h"

#include <QKeyEvent>

#include "console/shell/qvx_utilities.h"

namespace views {

bool SeparatorKeyFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const QString text = static_cast<QKeyEvent*>(event)->text();
    return text.size() == 1 && shell::NameCharFilter(text.front()).isNull();
}

}  // namespace views
