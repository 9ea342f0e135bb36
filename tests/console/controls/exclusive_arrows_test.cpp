// The arrow keys on a group of buttons whose check acts at once only move the focus; elsewhere
// they check as the platform has them.

#include "console/shell/controls/exclusive_arrows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

namespace controls {
namespace {

// Three buttons in a row in a shown window, the first checked and focused, their clicks
// counted.
class ButtonRow {
  public:
    explicit ButtonRow(const std::function<QAbstractButton*(QWidget& parent)>& make) {
        for (int i = 0; i < 3; ++i) {
            QAbstractButton* button = make(window);
            button->setGeometry(10 + 40 * i, 10, 30, 24);
            button->setCheckable(true);
            QObject::connect(button, &QAbstractButton::clicked, [this] { ++clicks; });
            buttons.push_back(button);
        }
        buttons[0]->setChecked(true);
        window.resize(200, 50);
        window.show();
        // The platform moves the focus among them only in the active window.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        buttons[0]->setFocus();
    }

    QWidget* Focused() const { return window.focusWidget(); }

    QWidget window;
    std::vector<QAbstractButton*> buttons;
    int clicks = 0;
};

// A tool button pair as the main window's Connect and Disconnect, and radio buttons as a page
// of the channel configuration.
const struct {
    const char* name;
    std::function<QAbstractButton*(QWidget& parent)> make;
} kGroups[] = {
    {"tool buttons in a button group",
     [](QWidget& parent) {
         auto* group = parent.findChild<QButtonGroup*>();
         if (!group) {
             group = new QButtonGroup(&parent);
         }
         auto* button = new QToolButton(&parent);
         group->addButton(button);
         return button;
     }},
    {"auto-exclusive radio buttons", [](QWidget& parent) { return new QRadioButton(&parent); }},
};

TEST(ExclusiveArrows, MarkedScope_ArrowKeysMoveTheFocusAndCheckNothing) {
    for (const auto& group : kGroups) {
        SCOPED_TRACE(group.name);
        ButtonRow row(group.make);
        KeepArrowKeysFromChecking(row.window);
        const auto& buttons = row.buttons;

        QTest::keyClick(buttons[0], Qt::Key_Right);
        EXPECT_EQ(row.Focused(), buttons[1]);
        QTest::keyClick(buttons[1], Qt::Key_Down);
        EXPECT_EQ(row.Focused(), buttons[1]) << "nothing below";
        QTest::keyClick(buttons[1], Qt::Key_Right);
        EXPECT_EQ(row.Focused(), buttons[2]);
        QTest::keyClick(buttons[2], Qt::Key_Right);
        QTest::keyClick(buttons[2], Qt::Key_Up);
        QTest::keyClick(buttons[2], Qt::Key_Left);
        EXPECT_EQ(row.Focused(), buttons[1]);
        EXPECT_EQ(row.clicks, 0);
        EXPECT_TRUE(buttons[0]->isChecked());

        QTest::keyClick(buttons[1], Qt::Key_Space);
        EXPECT_EQ(row.clicks, 1) << "Space still acts";
        EXPECT_TRUE(buttons[1]->isChecked());
        EXPECT_FALSE(buttons[0]->isChecked());
    }
}

// Three buttons in a column half down a page taller than the scroll area that shows it, the
// page scrolled to show them, the middle one checked, their clicks counted.
class ButtonColumnOnAPage {
  public:
    ButtonColumnOnAPage(const std::function<QAbstractButton*(QWidget& parent)>& make, bool marked) {
        auto* page = new QWidget;
        page->resize(180, 600);
        for (int i = 0; i < 3; ++i) {
            QAbstractButton* button = make(*page);
            button->setGeometry(10, 260 + 30 * i, 100, 24);
            button->setCheckable(true);
            QObject::connect(button, &QAbstractButton::clicked, [this] { ++clicks; });
            buttons.push_back(button);
        }
        buttons[1]->setChecked(true);
        if (marked) {
            KeepArrowKeysFromChecking(*page);
        }
        area.setWidget(page);
        area.resize(200, 150);
        area.show();
        area.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
        Bar().setValue(220);
    }

    QScrollBar& Bar() const { return *area.verticalScrollBar(); }

    QScrollArea area;
    std::vector<QAbstractButton*> buttons;
    int clicks = 0;
};

// An arrow key with no button of the group to move to goes on to what holds the group, marked
// or not: the page scrolls, the focus stays, nothing is checked.
TEST(ExclusiveArrows, ArrowKeyPastTheGroupsEndScrollsThePage) {
    for (const bool marked : {true, false}) {
        for (const auto& group : kGroups) {
            SCOPED_TRACE(std::string(group.name) + (marked ? ", marked" : ", unmarked"));
            ButtonColumnOnAPage column(group.make, marked);
            const auto& buttons = column.buttons;
            QScrollBar& bar = column.Bar();
            const int shown = bar.value();
            ASSERT_GT(shown, bar.minimum());
            ASSERT_LT(shown, bar.maximum());

            buttons[2]->setFocus();
            QTest::keyClick(buttons[2], Qt::Key_Down);
            EXPECT_GT(bar.value(), shown) << "Down at the last button";
            EXPECT_EQ(column.area.focusWidget(), buttons[2]);
            buttons[0]->setFocus();
            bar.setValue(shown);
            QTest::keyClick(buttons[0], Qt::Key_Up);
            EXPECT_LT(bar.value(), shown) << "Up at the first button";
            EXPECT_EQ(column.area.focusWidget(), buttons[0]);
            EXPECT_EQ(column.clicks, 0);
            EXPECT_TRUE(buttons[1]->isChecked());
        }
    }
}

// A group outside a marked scope (a dialog that still needs OK) keeps the platform's way: the
// arrow checks the button it moves to.
TEST(ExclusiveArrows, UnmarkedScope_ArrowKeyChecksAsThePlatformDoes) {
    for (const auto& group : kGroups) {
        SCOPED_TRACE(group.name);
        ButtonRow row(group.make);
        QTest::keyClick(row.buttons[0], Qt::Key_Right);
        EXPECT_EQ(row.Focused(), row.buttons[1]);
        EXPECT_TRUE(row.buttons[1]->isChecked());
        EXPECT_EQ(row.clicks, 1);
    }
}

}  // namespace
}  // namespace controls
