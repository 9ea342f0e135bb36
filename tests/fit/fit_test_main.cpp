#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "console/shell/console_program.h"
#include "console/shell/controls/guarded_application.h"
#include "keypad/keypad_program.h"

// One application object for the windows of the console, Pannora and the manager, set up as
// the programs set it up (style, C locale, the forms' font; Pannora's pictures), a failure that
// escapes a handler failing its case. Offscreen, on a screen of 1600 by 1000, unless a display
// was chosen.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TESSARYN_FIT_SCREEN, 0);
    testing::InitGoogleTest(&argc, argv);
    controls::GuardedApplication app(argc, argv);
    app.SetReport({.write = [](const QString& text) { ADD_FAILURE() << text.toStdString(); }});
    QApplication::setQuitOnLastWindowClosed(false);
    keypad::PrepareApplication();
    shell::PrepareApplication();
    return RUN_ALL_TESTS();
}
