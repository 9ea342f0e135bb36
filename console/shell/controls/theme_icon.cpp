#include "console/shell/controls/theme_icon.h"

#include <QFile>
#include <QPixmap>

namespace controls {

QIcon ThemeIcon(const QString& root, const QString& name) {
    QIcon icon;
    for (const int size : {16, 22}) {
        const QString path = QStringLiteral("%1/icon/%2/%3.svg").arg(root).arg(size).arg(name);
        // Each size is drawn at the size its picture was made for; others are scaled from them.
        const QPixmap picture = QFile::exists(path) ? QPixmap(path) : QPixmap();
        if (!picture.isNull()) {
            icon.addPixmap(picture);
        }
    }
    return icon;
}

}  // namespace controls
