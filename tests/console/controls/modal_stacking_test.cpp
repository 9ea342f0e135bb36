// The watch that keeps modal windows above the program's windows that stay on top, and above
// nothing else.

#include "console/shell/controls/modal_stacking.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace controls {
namespace {

// A window's flags as the widget and the window system hold them.
struct StackingFlags {
    Qt::WindowFlags widget;
    Qt::WindowFlags native;

    bool operator==(const StackingFlags&) const = default;
};

StackingFlags FlagsOf(QWidget& window) {
    window.winId();
    return {window.windowFlags(), window.windowHandle()->flags()};
}

// A palette of the program that stays above its other windows.
std::unique_ptr<QWidget> StayingOnTop() {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    window->resize(120, 80);
    return window;
}

std::unique_ptr<QDialog> ModalDialog(Qt::WindowFlags flags = {}) {
    auto dialog = std::make_unique<QDialog>(nullptr, flags);
    dialog->setModal(true);
    dialog->resize(160, 100);
    return dialog;
}

TEST(ModalStacking, AModalWindowStaysOnTopWhileAWindowOfTheProgramDoesAndIsPutBackAfter) {
    const struct {
        const char* name;
        bool onTopShows;
        bool onTopHidden;
        Qt::WindowFlags modalFlags;
        bool expected;
    } cases[] = {
        {"no window on top", false, false, {}, false},
        {"a window on top shows", true, false, {}, true},
        {"a window on top, hidden", true, true, {}, false},
        {"a modal window that stays on top itself", true, false, Qt::WindowStaysOnTopHint, true},
        {"the same with nothing on top", false, false, Qt::WindowStaysOnTopHint, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> onTop = StayingOnTop();
        if (c.onTopShows) {
            onTop->show();
        }
        if (c.onTopHidden) {
            onTop->hide();
        }
        const std::unique_ptr<QDialog> modal = ModalDialog(c.modalFlags);
        const StackingFlags before = FlagsOf(*modal);
        for (int round = 0; round < 2; ++round) {
            modal->show();
            EXPECT_EQ(StaysOnTop(*modal), c.expected) << "shown, round " << round;
            modal->hide();
            EXPECT_EQ(FlagsOf(*modal), before) << "hidden, round " << round;
        }
        EXPECT_TRUE(StaysOnTop(*onTop)) << "the window on top is left as it was";
    }
}

// A box raised over a dialog that came above a window on top comes above the dialog too; each
// is put back as it hides, and with the window on top gone the next dialog is left alone.
TEST(ModalStacking, AModalWindowOverARaisedOneIsRaisedToo) {
    const std::unique_ptr<QWidget> onTop = StayingOnTop();
    onTop->show();
    const std::unique_ptr<QDialog> dialog = ModalDialog();
    const std::unique_ptr<QDialog> box = ModalDialog();
    const StackingFlags dialogBefore = FlagsOf(*dialog);
    const StackingFlags boxBefore = FlagsOf(*box);
    dialog->show();
    onTop->hide();
    box->show();
    EXPECT_TRUE(StaysOnTop(*box)) << "above the raised dialog";
    box->hide();
    EXPECT_EQ(FlagsOf(*box), boxBefore);
    EXPECT_TRUE(StaysOnTop(*dialog));
    dialog->hide();
    EXPECT_EQ(FlagsOf(*dialog), dialogBefore);
    box->show();
    EXPECT_FALSE(StaysOnTop(*box)) << "nothing of the program on top any more";
    box->hide();
}

}  // namespace
}  // namespace controls
