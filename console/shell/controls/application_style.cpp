#include "console/shell/controls/application_style.h"

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>
#include <clocale>

namespace controls {

void PrepareApplication(const QString& name) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(name);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace controls
