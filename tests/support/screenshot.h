#pragma once

#include <QString>

class QWidget;

namespace test {

// Saves `window`'s picture as <name>.png in the folder TESSARYN_SCREENSHOT_DIR names, when it
// is set (scripts/screenshots sets it and runs the gui tests on a virtual display); does
// nothing otherwise. GUI thread.
void SaveScreenshot(QWidget& window, const QString& name);

}  // namespace test
