/*
 * Drives the single command editor from a scripted CmdEditor, so that event sequences can be
 * played to it and the calls it makes can be read back. Each table row plays its events and then
 * checks visibility, positions, list lengths or text in the model. The rows share one control, so
 * what a row changes is still there for the rows after it. The last test looks the other way, at
 * the calls that reach the scripted editor.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <functional>
#include <memory>
#include <vector>

#include "console/cmdedit/single_command_editor.h"
#include "dictionary/enums.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/scripted_cmd_editor.h"

namespace cmdedit {
namespace {

using test::CmdEditorEvent;
using Kind = CmdEditorEvent::Kind;

// The control over a scripted CmdEditor: the sequences the real editor does not give.
class ScriptedEventsTest : public test::ConsoleFixture {
  protected:
    ScriptedEventsTest() {
        m_control.CommandStyle();  // makes the CmdEditor
    }

    // Usable once the control has made its CmdEditor, which the constructor sees to.
    test::ScriptedCmdEditor& Scripted() { return m_class.Last(); }

    bool Shown(QWidget& widget) { return widget.isVisibleTo(&m_control); }

    // Declared before m_control, so the class and the policy are there when the control is built
    // and are destroyed after it.
    test::ScriptedCmdEditorClass m_class;
    ConsoleCommandEditorPolicy m_policy;
    TvnSingleCommandEditor m_control{
        m_policy, m_prompter, m_timers, [](const std::function<void()>& body) { body(); }};
};

TEST_F(ScriptedEventsTest, EventsTable) {
    struct Case {
        const char* name;
        std::vector<CmdEditorEvent> events;
        std::function<void()> expect;
    };

    TvnCommandEditorCommand& model = m_control.Model();
    const int h = QFontMetrics(m_control.font()).height();
    // Thirty entries open a list of 12 lines; eight show as eight, and the later count of 0 leaves
    // that 8 in place.
    const std::vector<Case> cases = {
        {"channel none",
         {{Kind::Begin, argChannel, 3, {}, ctrlType_None}},
         [&] {
             EXPECT_FALSE(Shown(model.Combo(4)));
             EXPECT_FALSE(Shown(model.Label(4)));
             EXPECT_EQ(model.Combo(5).x(), 356) << "the group stands right of the command";
         }},
        {"command of thirty",
         {{Kind::Begin, argCommand, 30, {}, ctrlType_Combo}},
         [&] { EXPECT_EQ(model.Combo(3).maxVisibleItems(), 12); }},
        {"device ids of eight, then none",
         {{Kind::Begin, argDeviceID, 8, {}, ctrlType_Combo},
          {Kind::Begin, argDeviceID, 0, {}, ctrlType_Combo}},
         [&] { EXPECT_EQ(model.Combo(2).maxVisibleItems(), 8); }},
        {"value 0 a text box of forty",
         {{Kind::Begin, argArg0, 40, {}, ctrlType_Textbox},
          {Kind::End, argArg0, 0, u"abc", ctrlType_Textbox}},
         [&] {
             TvnArgumentEditor& editor = model.Argument(0);
             EXPECT_EQ(editor.EditorType(), etText);
             EXPECT_EQ(editor.PropertiesText().MaxLen(), 40);
             // The width follows the text length: 40 characters of two thirds of the font height,
             // so a font 15 high gives 400.
             EXPECT_EQ(editor.Width(), 40 * h * 2 / 3);
             EXPECT_EQ(editor.Text(), QStringLiteral("abc"));
             EXPECT_TRUE(Shown(editor));
             EXPECT_TRUE(Shown(model.Label(6)));
         }},
        {"value 1 none",
         {{Kind::Begin, argArg1, 0, {}, ctrlType_None}},
         [&] {
             EXPECT_FALSE(Shown(model.Argument(1)));
             EXPECT_FALSE(Shown(model.Label(7)));
         }},
        {"group none",
         {{Kind::Begin, argGroup, 1, {}, ctrlType_None}},
         [&] {
             EXPECT_FALSE(Shown(model.Combo(5)));
             EXPECT_FALSE(Shown(model.Label(5)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted().Play(c.events);
        c.expect();
    }
}

TEST_F(ScriptedEventsTest, ValuePuts_ConsolePolicyPassesEveryOne) {
    // The scripted editor already holds 5, so a control that skipped equal values would make no
    // call here.
    Scripted().HoldValue(1, u"5");
    m_control.SetCurrentValue(1, QStringLiteral("5"));
    m_control.SetCurrentUnitType(0);
    EXPECT_EQ(Scripted().Calls(),
              (std::vector<std::string>{"SetCurrentValue 1 5", "put_CurrentUnitType 0"}));
}

}  // namespace
}  // namespace cmdedit
