/*
 * Runs one keypad editor on the real Cantorel and its dictionary, to confirm what scripted events
 * cannot: that real command sets lead to the right fields, captions and arguments. The constructor
 * readies the row, each test then loads a command set before choosing a command from it, and
 * results are read from the editor, its model and its population event.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <set>
#include <string>

#include "console/cmdedit/cantorel_activation.h"
#include "dictionary/command_sets.h"
#include "dictionary/enums.h"
#include "keypad/keypad_command_editor.h"
#include "tests/keypad/keypad_fixture.h"

namespace keypad {
namespace {

// A keypad row over the built Cantorel.
class KeypadEditorCantorelTest : public test::KeypadFixture {
  protected:
    KeypadEditorCantorelTest() {
        m_editor.SetCEDictionary(m_dictionary.Get());
        m_editor.SetCurrentProductLine(prodLine_Dovrance);
        m_editor.SetEditorEnabled(true);
        m_editor.Control().show();
    }

    bool Shown(int field) { return m_editor.FieldVisible(ValueField(field)); }

    bool CaptionShown(int field) {
        return m_editor.Control().Model().Label(6 + field).isVisibleTo(&m_editor.Control());
    }

    // The base class constructor has registered the Cantorel library by the time this runs, so the
    // dictionary can be created in a member initializer.
    com::ComPtr<ICmdDictionary> m_dictionary = cmdedit::CreateCmdDictionary();
    KeypadCommandEditor m_editor{"pnEditorPress", m_prompter, m_timers, m_trace};
};

TEST_F(KeypadEditorCantorelTest, RampRow_FieldsAndCaptionsTogetherOnlyTheRateMayBeEmptied) {
    m_editor.SetCommandSet(dict::cmdSetMB_ID);
    m_editor.SetCurrentCmd("RAMP");
    ASSERT_EQ(m_editor.CurrentCmd(), "RAMP");
    // Hides and shows each field again to prove that its caption follows in both directions.
    for (const int field : {0, 1}) {
        EXPECT_TRUE(Shown(field)) << field;
        EXPECT_TRUE(CaptionShown(field)) << field;
        m_editor.SetFieldVisible(ValueField(field), false);
        EXPECT_FALSE(Shown(field)) << field;
        EXPECT_FALSE(CaptionShown(field)) << field;
        m_editor.SetFieldVisible(ValueField(field), true);
        EXPECT_TRUE(Shown(field)) << field;
        EXPECT_TRUE(CaptionShown(field)) << field;
    }
    cmdedit::TvnCommandEditorCommand& model = m_editor.Control().Model();
    // Of RAMP's two values only the second may be left empty.
    EXPECT_FALSE(model.Argument(0).PropertiesSpin().Spin().Model().Nullable());
    EXPECT_TRUE(model.Argument(1).PropertiesSpin().Spin().Model().Nullable());
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(KeypadEditorCantorelTest, MuteKeySet_ListsItsCommandsAndALineReportsItsArguments) {
    m_editor.SetCurrentUnitType(unitTypeDovranceMerq);
    m_editor.SetCommandSet(dict::cmdSetControllerMuteKey_ID);
    QComboBox& commands = m_editor.Control().Model().Combo(3);
    ASSERT_GT(commands.count(), 1);
    const int mute = commands.findText(QStringLiteral("MUTE"));
    ASSERT_GE(mute, 0);
    m_editor.SetCurrentCmd("MUTE");
    const std::string line = m_editor.CmdString();
    std::set<int> ended;
    // Attached after MUTE was chosen, so the events of that choice are not counted.
    m_editor.OnCeEndPopulateCmdEditor = [&](int argType, const std::string&, int) {
        ended.insert(argType);
    };
    // Emptied first, so the line is set on an editor that no longer holds it.
    m_editor.SetCmdString("");
    m_editor.SetCmdString(line);
    EXPECT_EQ(m_editor.CmdString(), line);
    // The set ignores repeats and order; it matters only that each of these arguments finished
    // populating.
    for (const int argType : {argGroup, argChannel, argArg0}) {
        EXPECT_TRUE(ended.count(argType)) << "argument type " << argType << " of " << line;
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

}  // namespace
}  // namespace keypad
