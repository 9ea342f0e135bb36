#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// One application object for every case: the Qt host needs one, and Qt allows one per process.
// Cases never show anything, so they run on the offscreen platform.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
