/*
 * Checks an argument editor that shows its value through one of several controls, and the console
 * policy for data types and empty values. The editor tests share a fixture with one shown editor
 * and a count of its OnChange calls, which tells silent writes from user input. They set up a kind
 * through its properties object and read back mostly through Text(), which answers for the kind in
 * use. The policy test needs no fixture.
 */
#include "console/cmdedit/argument_editor.h"

#include <gtest/gtest.h>

#include <QTest>

#include "console/cmdedit/command_editor_error.h"
#include "console/cmdedit/command_editor_policy.h"
#include "tests/console/support/console_fixture.h"

namespace cmdedit {
namespace {

class ArgumentEditorTest : public test::ConsoleFixture {
  protected:
    ArgumentEditorTest() {
        m_editor.OnChange = [this] { ++m_changes; };
        m_editor.show();
    }

    TvnArgumentEditor m_editor{m_prompter, m_timers};
    int m_changes = 0;
};

TEST_F(ArgumentEditorTest, ComboWithDescriptions_ReadsTheValuePart) {
    m_editor.PropertiesCombo().SetItems({"1=One", "2=Two"});
    m_editor.PropertiesCombo().SetItemIndex(0);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("1"));
    m_editor.SetText(QStringLiteral("2"));
    EXPECT_EQ(m_editor.PropertiesCombo().ItemIndex(), 1);
    // An empty text clears the choice, and index -1 then reads back as an empty text.
    m_editor.SetText(QString());
    EXPECT_EQ(m_editor.PropertiesCombo().ItemIndex(), -1);
    EXPECT_EQ(m_editor.Text(), QString());
}

TEST_F(ArgumentEditorTest, ComboSelectsTheWholeMatchBeforeAPrefix) {
    // "10" comes first and also starts with "1", so a plain prefix search would stop at index 0.
    // With no whole match, "Ab" falls back to the entry that begins with it.
    m_editor.PropertiesCombo().SetItems({"10", "1"});
    m_editor.SetText(QStringLiteral("1"));
    EXPECT_EQ(m_editor.PropertiesCombo().ItemIndex(), 1);
    m_editor.PropertiesCombo().SetItems({"Abc"});
    m_editor.SetText(QStringLiteral("Ab"));
    EXPECT_EQ(m_editor.Text(), QStringLiteral("Abc"));
    EXPECT_EQ(m_changes, 0);
}

TEST_F(ArgumentEditorTest, WrittenTextIsSilentUserTypingIsNot) {
    m_editor.SetEditorType(etText);
    m_editor.SetText(QStringLiteral("abc"));
    EXPECT_EQ(m_changes, 0);
    // Key clicks go through the edit control as typing does, so this one key must count once.
    QTest::keyClicks(&m_editor.PropertiesText().Edit(), QStringLiteral("d"));
    EXPECT_EQ(m_changes, 1);
}

TEST_F(ArgumentEditorTest, SwitchingKinds_EachKeepsItsValue) {
    m_editor.PropertiesCombo().SetItems({"A", "B"});
    m_editor.SetText(QStringLiteral("B"));
    m_editor.SetEditorType(etSpinEdit);
    // The arguments are the decimals, the step, the lowest and highest value and the value: here
    // whole numbers from 0 to 10, starting at 4.
    m_editor.PropertiesSpin().Configure(0, 1, 0, 10, 4);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("4"));
    m_editor.SetEditorType(etCombo);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("B"));
    // isVisibleTo asks whether the control is hidden within the editor, whatever the state of the
    // window around it.
    EXPECT_TRUE(m_editor.PropertiesCombo().Control().isVisibleTo(&m_editor));
    EXPECT_FALSE(m_editor.PropertiesSpin().Control().isVisibleTo(&m_editor));
    m_editor.SetEditorType(etSpinEdit);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("4"));
}

TEST_F(ArgumentEditorTest, TextNullableEmptyOnASpin_ShowsNoValue) {
    m_editor.SetEditorType(etSpinEdit);
    m_editor.PropertiesSpin().Configure(0, 1, 0, 10, 4);
    m_editor.SetTextNullable(QString());
    EXPECT_EQ(m_editor.Text(), QString());
    m_editor.SetTextNullable(QStringLiteral("3"));
    EXPECT_EQ(m_editor.Text(), QStringLiteral("3"));
}

TEST_F(ArgumentEditorTest, SpinValue_RoundedToItsDecimalsAndClamped) {
    m_editor.SetEditorType(etSpinEdit);
    TvnSpinProperties& spin = m_editor.PropertiesSpin();
    spin.Configure(1, 0.1, 0, 10, 0);
    // 7.26 has more decimals than the one configured and becomes 7.3; 12 is cut to the maximum of
    // 10 and still shown with its decimal.
    spin.SetValue(7.26);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("7.3"));
    spin.SetValue(12);
    EXPECT_EQ(m_editor.Text(), QStringLiteral("10.0"));
    EXPECT_EQ(spin.Value(), 10.0);
}

TEST_F(ArgumentEditorTest, UnexpectedIndexes_Throw) {
    try {
        m_editor.PropertiesSpin().GetDouble(4);
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "no error";
    } catch (const CommandEditorError& error) {
        EXPECT_EQ(error.Text(), QStringLiteral("Unexpected index: 4"));
    }
    try {
        m_editor.SetEditorType(static_cast<TvnEditorType>(7));
        FAIL() << "no error";
    } catch (const CommandEditorError& error) {
        EXPECT_EQ(error.Text(), QStringLiteral("Unexpected index: 7"));
    }
    EXPECT_THROW(m_editor.PropertiesCombo().SetInteger(2, 0), CommandEditorError);
}

TEST_F(ArgumentEditorTest, HeightIsTheCombosAndDropdownWidthApplies) {
    // The 80 asked for gives way to the combo's own height.
    m_editor.resize(100, 80);
    EXPECT_EQ(m_editor.height(), m_editor.PropertiesCombo().Combo().sizeHint().height());
    m_editor.PropertiesCombo().SetDropdownWidth(240);
    EXPECT_EQ(m_editor.PropertiesCombo().DropdownWidth(), 240);
}

TEST(ConsolePolicyTest, DataTypesAndEmptyValues) {
    const ConsoleCommandEditorPolicy policy;

    const struct {
        int dataType;
        SpinKind kind;
    } types[] = {{2, SpinKind::Integer},
                 {18, SpinKind::Integer},
                 {4, SpinKind::Decimal},
                 {20, SpinKind::Decimal},
                 {8, SpinKind::None},
                 {10, SpinKind::None},
                 {12, SpinKind::None},
                 {24, SpinKind::None},
                 {1, SpinKind::None}};

    for (const auto& t : types) {
        EXPECT_EQ(policy.SpinKindOf(t.dataType), t.kind) << t.dataType;
    }
    // Of these, just the exact name RAMP with 6 passes: another number, another letter case or
    // another command is refused.
    EXPECT_TRUE(policy.MayBeEmpty(QStringLiteral("RAMP"), 6));
    EXPECT_FALSE(policy.MayBeEmpty(QStringLiteral("RAMP"), 5));
    EXPECT_FALSE(policy.MayBeEmpty(QStringLiteral("ramp"), 6));
    EXPECT_FALSE(policy.MayBeEmpty(QStringLiteral("GAIN"), 6));
    EXPECT_FALSE(policy.TextMayBeEmpty());
    EXPECT_FALSE(policy.PutOnlyWhenChanged());
    EXPECT_TRUE(policy.LoadsCommandSet(29, 29));
    for (const int blank : {18, 20}) {
        EXPECT_TRUE(policy.BlankCapable(blank)) << blank;
    }
    // 24 exceeds 8 by the same 16 as 18 exceeds 2, yet it is not blank capable.
    for (const int shown : {2, 4, 8, 24}) {
        EXPECT_FALSE(policy.BlankCapable(shown)) << shown;
    }
}

}  // namespace
}  // namespace cmdedit
