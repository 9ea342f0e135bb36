#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "keypad/keypad_program.h"

// One application object for every case, set up as the program sets it up (style, C locale).
// Cases run on the offscreen platform unless a display was chosen (scripts/screenshots runs
// them on a virtual one).
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    keypad::PrepareApplication();
    return RUN_ALL_TESTS();
}
