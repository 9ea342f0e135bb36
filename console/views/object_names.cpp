/*
 * Keeps the refused characters in one list, used both for single keys as they are typed and for
 * the whole name before use.
 */
#include "console/views/object_names.h"

#include <QKeyEvent>

namespace views {

bool IsRefusedObjectNameChar(QChar key) {
    return QStringView(u"\"*/:<>?\\|").contains(key);
}

std::optional<QString> CheckedObjectName(const QString& typed) {
    // Trimming comes first, so surrounding spaces do not count towards the limit and a name of
    // spaces alone is refused as empty.
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > kMaxObjectNameLength || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (IsRefusedObjectNameChar(c) || c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return name;
}

bool ObjectNameKeyFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const QString text = static_cast<QKeyEvent*>(event)->text();
    return text.size() == 1 && IsRefusedObjectNameChar(text.front());
}

}  // namespace views
