#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "console/shell/console_program.h"
#include "console/shell/controls/guarded_application.h"

// One application object for every case of a console test binary, the program's kind, set up
// as the program sets it up (style, C locale); a failure that escapes a handler fails the case
// it happens in. Cases run on the offscreen platform unless a display was chosen
// (scripts/screenshots runs them on a virtual one).
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    controls::GuardedApplication app(argc, argv);
    app.SetReport({.write = [](const QString& text) { ADD_FAILURE() << text.toStdString(); }});
    QApplication::setQuitOnLastWindowClosed(false);
    shell::PrepareApplication();
    return RUN_ALL_TESTS();
}
