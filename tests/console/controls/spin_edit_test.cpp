/*
 * Checks a numeric edit field with an up and a down button. Keys, pasted text, focus events and
 * mouse presses go in, and the value, the shown text, the number of change events and the beeps
 * are read back. Typed text stays provisional until Enter or the loss of focus commits it, whereas
 * a step by arrow key or button takes effect at once. The repeat of a held button runs on the
 * fixture's timers, and beeps are counted by its prompter.
 */
#include "console/shell/controls/spin_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QTest>

#include "tests/console/support/console_fixture.h"

namespace controls {
namespace {

class SpinEditTest : public test::ConsoleFixture {
  protected:
    SpinEditTest() {
        m_edit.OnChange = [this] { ++m_changes; };
        m_edit.show();
    }

    // Selecting the old text first makes the typing replace it. The characters go in as single key
    // presses, so they pass the field's key filter, and nothing is committed yet.
    void TypeOver(const char* text) {
        m_edit.selectAll();
        QTest::keyClicks(&m_edit, QString::fromLatin1(text));
    }

    TvnSpinEdit m_edit{m_prompter, m_timers};
    int m_changes = 0;
};

// Configure takes decimals, step, minimum, maximum and value. Enter limits -70 to -65, writes it
// with one decimal and the unit, and reports one change. The selection leaves out the unit, so
// that typing again replaces the number alone.
TEST_F(SpinEditTest, TypedBelowMinimumAndEnter_LimitedWithOneChange) {
    m_edit.Configure(1, 1, -65, 20, 0);
    m_edit.Model().SetUnitText(QStringLiteral(" dB"));
    TypeOver("-70");
    EXPECT_EQ(m_changes, 0) << "keystrokes alone commit nothing";
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_edit.Value(), -65);
    EXPECT_EQ(m_edit.text(), QStringLiteral("-65.0 dB"));
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_edit.selectedText(), QStringLiteral("-65.0"));
}

// The letter is refused as it is typed, so the text is already "12" before Enter, here the
// keypad's key, commits it.
TEST_F(SpinEditTest, Letter_DroppedWithABeep) {
    TypeOver("1a2");
    EXPECT_EQ(m_edit.text(), QStringLiteral("12"));
    EXPECT_EQ(m_prompter.Beeps(), 1);
    QTest::keyClick(&m_edit, Qt::Key_Enter);
    EXPECT_EQ(m_edit.Value(), 12);
}

// Pasting goes round the key filter, so the bad text does get into the field. Enter then fails to
// read it as a number and puts back 3, the last accepted value.
TEST_F(SpinEditTest, PastedLetterAndEnter_RestoresLastAcceptedValue) {
    m_edit.SetValue(3);
    QApplication::clipboard()->setText(QStringLiteral("1x2"));
    m_edit.selectAll();
    QTest::keyClick(&m_edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(m_edit.text(), QStringLiteral("1x2"));
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_edit.Value(), 3);
    EXPECT_EQ(m_edit.text(), QStringLiteral("3.0"));
    EXPECT_EQ(m_prompter.Beeps(), 0) << "pasted text is examined only when read";
}

// Escape discards the typed 9 before it is ever committed, so both the text and the value are
// those of the last SetValue.
TEST_F(SpinEditTest, Escape_ReturnsToLastAcceptedValue) {
    m_edit.SetValue(4);
    TypeOver("9");
    QTest::keyClick(&m_edit, Qt::Key_Escape);
    EXPECT_EQ(m_edit.text(), QStringLiteral("4.0"));
    EXPECT_EQ(m_edit.Value(), 4);
}

// The event is sent to the field directly, so the test does not depend on the window being active.
TEST_F(SpinEditTest, LeavingTheField_CommitsTypedText) {
    TypeOver("7");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&m_edit, &out);
    EXPECT_EQ(m_edit.Value(), 7);
    EXPECT_EQ(m_edit.text(), QStringLiteral("7.0"));
    EXPECT_EQ(m_changes, 1);
}

// Each step is a change of its own: 0.5, 1.0 and back to 0.5 make three events.
TEST_F(SpinEditTest, ArrowKeys_Step) {
    m_edit.Configure(1, 0.5, -65, 20, 0);
    QTest::keyClick(&m_edit, Qt::Key_Up);
    QTest::keyClick(&m_edit, Qt::Key_Up);
    QTest::keyClick(&m_edit, Qt::Key_Down);
    EXPECT_EQ(m_edit.Value(), 0.5);
    EXPECT_EQ(m_changes, 3);
}

// The press itself does not step. The first step comes at 400 ms, the next ones at 500 and 600,
// and the release adds a last one as its click, which makes 4. Each limit is checked a millisecond
// before and on it.
TEST_F(SpinEditTest, HeldUpButton_RepeatsAfterFourTenthsThenEveryTenth) {
    const QPoint up = m_edit.SpinButton().UpButtonRect().center();
    QTest::mousePress(&m_edit.SpinButton(), Qt::LeftButton, Qt::NoModifier, up);
    m_timers.Advance(399);
    EXPECT_EQ(m_edit.Value(), 0);
    m_timers.Advance(1);
    EXPECT_EQ(m_edit.Value(), 1);
    m_timers.Advance(99);
    EXPECT_EQ(m_edit.Value(), 1);
    m_timers.Advance(1);
    EXPECT_EQ(m_edit.Value(), 2);
    m_timers.Advance(100);
    EXPECT_EQ(m_edit.Value(), 3);
    QTest::mouseRelease(&m_edit.SpinButton(), Qt::LeftButton, Qt::NoModifier, up);
    EXPECT_EQ(m_edit.Value(), 4) << "the click on release";
    m_timers.Advance(1000);
    EXPECT_EQ(m_edit.Value(), 4) << "the repeat stops with the release";
    EXPECT_EQ(m_changes, 4);
}

// Press and release come before the repeat starts, so the click on release gives the one step.
TEST_F(SpinEditTest, DownButtonClick_StepsDownOnce) {
    const QPoint down = m_edit.SpinButton().DownButtonRect().center();
    QTest::mouseClick(&m_edit.SpinButton(), Qt::LeftButton, Qt::NoModifier, down);
    EXPECT_EQ(m_edit.Value(), -1);
}

// The three ways to step, by call, by key and by button, each beep once and leave the value and
// the change count alone.
TEST_F(SpinEditTest, ReadOnly_StepOnlyBeeps) {
    m_edit.setReadOnly(true);
    m_edit.UpClick();
    QTest::keyClick(&m_edit, Qt::Key_Down);
    QTest::mouseClick(&m_edit.SpinButton(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      m_edit.SpinButton().UpButtonRect().center());
    EXPECT_EQ(m_edit.Value(), 0);
    EXPECT_EQ(m_prompter.Beeps(), 3);
    EXPECT_EQ(m_changes, 0);
}

// Three more pixels of font height add three to the result, 21 to 24. The third case raises the
// system height and the border together.
TEST_F(SpinEditTest, MinimumHeight_FromTheFontsAndBorders) {
    struct Case {
        int font, system, border, height;
    };

    for (const Case c : {Case{13, 13, 1, 21}, Case{16, 13, 1, 24}, Case{13, 20, 2, 25}}) {
        EXPECT_EQ(SpinEditMinHeight(c.font, c.system, c.border), c.height)
            << c.font << "/" << c.system << "/" << c.border;
    }
    m_edit.resize(80, 5);
    EXPECT_EQ(m_edit.height(), m_edit.minimumHeight()) << "a smaller height is raised";
    EXPECT_GE(m_edit.height(), QFontMetrics(m_edit.font()).height() + 4);
}

// The click on the lower button also makes it the focused one, which is why Space then steps down
// to -2. The arrow keys do not depend on that: Up steps up twice and returns the value to 0.
TEST_F(SpinEditTest, SpinButtonWithTheFocus_SpaceClicksTheFocusedButtonArrowsTheirOwn) {
    TvnSpinButton& button = m_edit.SpinButton();
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus) << "not in the tab order by itself";
    m_edit.setFocusPolicy(Qt::NoFocus);
    button.SetTabStop(true);
    EXPECT_EQ(button.Focused(), TvnSpinButton::Button::Up);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.DownButtonRect().center());
    EXPECT_EQ(button.Focused(), TvnSpinButton::Button::Down);
    EXPECT_EQ(m_edit.Value(), -1);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(m_edit.Value(), -2) << "space clicks the focused (lower) button";
    QTest::keyClick(&button, Qt::Key_Up);
    QTest::keyClick(&button, Qt::Key_Up);
    EXPECT_EQ(m_edit.Value(), 0);
}

// The window is made active and given the focus first, as hasFocus is true only in an active
// window. The focus is checked while the button is still held, so it is the press that moves it,
// and the step to 1 comes with the release.
TEST_F(SpinEditTest, ButtonPress_PutsTheFocusIntoTheEdit) {
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    // Declared after its parent so that it is destroyed first; otherwise the parent would try to
    // delete an object on the stack.
    TvnSpinEdit edit(m_prompter, m_timers, &other);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    TvnSpinButton& button = edit.SpinButton();
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, button.UpButtonRect().center());
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_FALSE(button.hasFocus());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, button.UpButtonRect().center());
    EXPECT_EQ(edit.Value(), 1);
}

// An empty text is accepted here and gives -1. That is below the minimum of 0 and is not limited
// to it, so it can be told from every value in the range of 0 to 10. The field stays blank and
// does not show the number.
TEST_F(SpinEditTest, NullableEmptyText_ShowsNothing) {
    m_edit.Model().SetNullable(true);
    m_edit.Configure(0, 1, 0, 10, 5);
    m_edit.selectAll();
    QTest::keyClick(&m_edit, Qt::Key_Delete);
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_edit.Value(), -1);
    EXPECT_EQ(m_edit.text(), QString());
}

}  // namespace
}  // namespace controls
