#include "tests/support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace test {

void SaveScreenshot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("TESSARYN_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    // What a person would see: the window laid out and painted first.
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace test
