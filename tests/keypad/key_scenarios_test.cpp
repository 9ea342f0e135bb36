// The key coordination end to end: the four real key editors on the built Cantorel, in the main
// window, with the user choosing a press command in the press editor's command list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/cmdedit/cantorel_activation.h"
#include "keypad/controller_form.h"
#include "keypad/controller_shape.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/keypad/keypad_fixture.h"

namespace keypad {
namespace {

constexpr int kCommandPosition = 3;

std::string Text(const BSTR& text) {
    return com::Utf16ToUtf8Lossy(text);
}

// One record of the key as the image holds it: "command|options or value|type id|device id".
struct StoredRecord {
    std::string command;
    std::string values;
    int typeId = -1;
    int deviceId = -1;
};

// What one editor and its record show after the press command was chosen. Unset members are
// not looked at.
struct EditorExpect {
    // Null skips the comparison, while an empty string in values or record is a real expectation:
    // {1, ""} demands that value item 1 reads back empty.
    const char* command = nullptr;
    // 0 stands for "not compared", so a row cannot expect command set 0.
    int set = 0;
    // Three states: unset is not looked at, true and false are both compared, always for the two
    // fields together.
    std::optional<bool> enabled = {};  // the unit type and command fields
    std::optional<bool> deviceEnabled = {};
    // The number is the item handed to GetCurrentValue, so this checks what the editor reports.
    // The lists below hold value field numbers instead, which go through ValueField() and check
    // the state of the widgets.
    std::vector<std::pair<int, const char*>> values = {};  // value item, text
    std::vector<int> shown = {};
    std::vector<int> hidden = {};
    std::vector<int> disabled = {};
    // Stronger than hidden: the editor must refuse the field as well as not show it, so Check
    // looks at both the flag and the visibility.
    std::vector<int> notAllowed = {};
    // Optional because 0 is itself a style that rows expect; a plain int with 0 as the default
    // could not tell the two apart.
    std::optional<int> style = {};
    const char* record = nullptr;  // "command|options or value"
};

struct Scenario {
    const char* name;
    // The same number picks the shape to click in the window and, cast to eQVXControllerUserKeys,
    // the key to read from the packet, so both must count the keys alike.
    int key;
    int unitType;  // -1: the key's own
    const char* press;
    // The index is the context number that Ed() casts to ControllerPresenter::Editor, so the order
    // of the entries is fixed. An empty {} still takes part in the unit type comparison of the
    // test.
    std::array<EditorExpect, 4> editors;  // press, release, active, inactive
};

// Each row on a fresh image and window, the editors being the real ones on Cantorel.
const Scenario kScenarios[] = {
    {"Mute MUTE",
     0,
     -1,
     "MUTE",
     {{{.values = {{0, "2"}}, .disabled = {0}, .record = "MUTE|2"},
       {.command = "<NONE>", .enabled = false, .record = "NONE|"},
       {.command = "MUTE", .set = 1, .values = {{0, "1"}}, .record = "MUTE|1"},
       {.command = "MUTE", .set = 1, .values = {{0, "0"}}, .record = "MUTE|0"}}}},
    {"Mute MCMUTE",
     0,
     9,
     "MCMUTE",
     {{{.values = {{1, "2"}}, .record = "MCMUTE|2"},
       {.command = "<NONE>", .enabled = false, .record = "NONE|"},
       {.command = "MCMUTE", .set = 1, .values = {{1, "1"}}, .record = "MCMUTE|1"},
       {.command = "MCMUTE", .set = 1, .values = {{1, "0"}}, .record = "MCMUTE|0"}}}},
    // Cantorel fills a macro's number with its default after the command's own event, so the
    // press keeps "1" in its first value.
    {"Mute MACRO",
     0,
     -1,
     "MACRO",
     {{{.values = {{1, ""}}, .record = "MACRO|1"},
       {.command = "<NONE>", .enabled = false},
       {.command = "MUTE", .set = 1, .deviceEnabled = true, .record = "MUTE|1"},
       {.command = "MUTE", .set = 1, .record = "MUTE|0"}}}},
    {"Mute MACRO on an amplifier",
     0,
     9,
     "MACRO",
     {{{.values = {{1, ""}}},
       {.command = "<NONE>", .enabled = false},
       {.command = "MUTE", .set = 2, .enabled = true, .deviceEnabled = true},
       {.command = "MUTE", .set = 2}}}},
    {"Volume Up RAMP",
     1,
     -1,
     "RAMP",
     {{{},
       {.command = "RAMP", .values = {{0, "0"}, {1, "0"}}, .shown = {0, 1}, .record = "RAMP|0 0"},
       {.command = "GAIN", .set = 3, .hidden = {0, 1}, .record = "GAIN|"},
       {.command = "<NONE>", .record = "NONE|"}}}},
    {"Volume Down MCRAMP",
     2,
     9,
     "MCRAMP",
     {{{},
       {.command = "MCRAMP", .values = {{1, "0"}, {2, "0"}}},
       {.command = "MCGAIN", .set = 3, .shown = {0}, .hidden = {1, 2}, .record = "MCGAIN|-65.0"},
       {.command = "<NONE>"}}}},
    {"Volume Up GAIN",
     1,
     -1,
     "GAIN",
     {{{.values = {{1, "R"}}, .disabled = {1}, .record = "GAIN|-65.0 R"},
       {.command = "<NONE>", .enabled = false},
       {.command = "GAIN", .hidden = {0, 1, 2}, .style = 0, .record = "GAIN|"},
       {}}}},
    {"Volume Up MCGAIN",
     1,
     9,
     "MCGAIN",
     {{{.values = {{2, "R"}}, .disabled = {0, 2}},
       {.command = "<NONE>", .enabled = false},
       {.command = "MCGAIN", .shown = {0}, .notAllowed = {1, 2}, .style = 0},
       {}}}},
    {"Volume Up MACRO",
     1,
     -1,
     "MACRO",
     {{{},
       {.set = 32, .enabled = true},
       {.command = "GAIN", .set = 3, .deviceEnabled = true, .record = "GAIN|"},
       {}}}},
    {"Volume Up MACRO on an amplifier",
     1,
     10,
     "MACRO",
     {{{},
       {.set = 32, .enabled = true},
       {.command = "GAIN", .set = 5, .enabled = true, .hidden = {0, 1, 2}},
       {}}}},
};

// Drives the window as a user would and then looks at two sides of the result: the editors on
// screen and the records in the packet. The helpers build on each other: Fresh makes the window,
// Select picks the key, ChooseUnitType and ChooseCommand work the press editor, and Check
// compares. Calling one before Fresh would go through a null m_form.
class KeyScenariosTest : public test::KeypadFixture {
  protected:
    // A fresh image and window.
    void Fresh() {
        // The old window goes first, while m_packet still refers to the packet it was made with,
        // so no window outlives the change of packet and two windows never exist side by side.
        m_form.reset();
        m_packet = com::Make<serial::QVXControllerPacket>();
        m_form = std::make_unique<TfrmQVXController>(FormDeps(m_packet));
        m_form->show();
        // Showing a window leaves events in the queue; they are handled here so that the clicks
        // that follow meet a window that is already set up.
        QCoreApplication::processEvents();
    }

    // Selects by a real click on the key's shape, so the path from mouse to presenter is tested
    // too. The page is turned first because the shape must be on the current page to be clicked:
    // page 2 for user keys, page 1 for the others.
    void Select(int key) {
        m_form->Views()->setCurrentIndex(IsUserKey(key) ? 2 : 1);
        QCoreApplication::processEvents();
        QTest::mouseClick(m_form->Shape(key), Qt::LeftButton);
        QCoreApplication::processEvents();
        // A fatal assertion leaves only this helper, which is why it returns void; the test that
        // called it carries on.
        ASSERT_EQ(m_form->Presenter().CurrentKey(), key);
    }

    // Context 0 to 3 are press, release, active and inactive, the order in which a scenario lists
    // its editors.
    KeypadCommandEditor& Ed(int context) {
        return m_form->Editor(static_cast<ControllerPresenter::Editor>(context));
    }

    // As the user does: picks an entry of a list of the press editor.
    void Choose(int position, const std::function<bool(int index)>& wanted) {
        // Tries the entries in turn until the predicate accepts one. The index is set before the
        // predicate runs, so a predicate may act on the entry as the current one. If none is
        // accepted the last entry stays current and the test fails without stopping.
        QComboBox& list = Ed(ControllerPresenter::kPress).Control().Model().Combo(position);
        // count() is read again on each pass, because a predicate that activates an entry may
        // cause the list to change.
        for (int index = 0; index < list.count(); ++index) {
            list.setCurrentIndex(index);
            if (wanted(index)) {
                // setCurrentIndex does not emit activated, which Qt keeps for choices made by the
                // user, so the signal is sent by hand; without it the editor would not take the
                // entry as chosen.
                emit list.activated(index);
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "nothing to choose at position " << position;
    }

    // The list shows texts, not unit type numbers, so an entry is activated and the editor asked
    // which type it now has. For type 9 the entries ahead of it are therefore really chosen on the
    // way, and the right one is activated twice: here and again in Choose.
    void ChooseUnitType(int unitType) {
        Choose(kUnitTypePosition, [&](int index) {
            QComboBox& list = Ed(ControllerPresenter::kPress).Control().Model().Combo(1);
            emit list.activated(index);
            return Ed(ControllerPresenter::kPress).CurrentUnitType() == unitType;
        });
    }

    // The text is enough to recognise a command, so unlike the unit types the entries passed over
    // are never activated and leave no trace in the other editors or the image.
    void ChooseCommand(const std::string& command) {
        QComboBox& list = Ed(ControllerPresenter::kPress).Control().Model().Combo(kCommandPosition);
        Choose(kCommandPosition,
               [&](int index) { return list.itemText(index).toStdString() == command; });
        // Confirms that the editor took the command; otherwise the comparisons after it would
        // speak about another one.
        ASSERT_EQ(Ed(ControllerPresenter::kPress).CurrentCmd(), command);
    }

    // Reads from the packet and not from the editors, so a match proves that the change was
    // written through to the image. Command "GAIN" with options "-65.0 R" gives "GAIN|-65.0 R";
    // empty options leave the bar at the end, as in "NONE|".
    std::string Record(int key, int context) {
        com::ComPtr<IQVXControllerUserKey> userKey;
        m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(key),
                                           userKey.ReleaseAndGetAddressOf());
        BSTR command;
        BSTR values;
        // Press and release are command records with options; active and inactive are response
        // records with a value. The two interfaces differ, hence two branches with one result
        // format.
        if (context == ControllerPresenter::kPress || context == ControllerPresenter::kRelease) {
            com::ComPtr<IQVXControllerCommand> record;
            (context == ControllerPresenter::kPress
                 ? userKey->get_QVXControllerCommand(record.ReleaseAndGetAddressOf())
                 : userKey->get_QVXControllerCommandRelease(record.ReleaseAndGetAddressOf()));
            record->get_Command(&command);
            record->get_Options(&values);
        } else {
            com::ComPtr<IQVXControllerCmdResponse> record;
            (context == ControllerPresenter::kActive
                 ? userKey->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
                 : userKey->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf()));
            record->get_Command(&command);
            record->get_Value(&values);
        }
        return Text(command) + "|" + Text(values);
    }

    // Uses only non-fatal expectations, so one run reports all the differences of an editor, with
    // its name from the trace added to each message.
    void Check(const Scenario& row, int context, const EditorExpect& expect) {
        KeypadCommandEditor& editor = Ed(context);
        SCOPED_TRACE(editor.Name());
        if (expect.command) {
            EXPECT_EQ(editor.CurrentCmd(), expect.command);
        }
        if (expect.set != 0) {
            EXPECT_EQ(editor.CommandSet(), expect.set);
        }
        if (expect.enabled) {
            EXPECT_EQ(editor.FieldEnabled(KeyEditorField::UnitType), *expect.enabled);
            EXPECT_EQ(editor.FieldEnabled(KeyEditorField::Command), *expect.enabled);
        }
        if (expect.deviceEnabled) {
            EXPECT_EQ(editor.FieldEnabled(KeyEditorField::DeviceId), *expect.deviceEnabled);
        }
        for (const auto& [item, text] : expect.values) {
            EXPECT_EQ(editor.GetCurrentValue(item), text) << "value " << item;
        }
        for (const int field : expect.shown) {
            EXPECT_TRUE(editor.FieldVisible(ValueField(field))) << "value field " << field;
        }
        for (const int field : expect.hidden) {
            EXPECT_FALSE(editor.FieldVisible(ValueField(field))) << "value field " << field;
        }
        for (const int field : expect.disabled) {
            EXPECT_FALSE(editor.FieldEnabled(ValueField(field))) << "value field " << field;
        }
        for (const int field : expect.notAllowed) {
            EXPECT_FALSE(editor.ValueFieldAllowed(field)) << "value field " << field;
            EXPECT_FALSE(editor.FieldVisible(ValueField(field))) << "value field " << field;
        }
        if (expect.style) {
            EXPECT_EQ(editor.CommandStyle(), *expect.style);
        }
        if (expect.record) {
            EXPECT_EQ(Record(row.key, context), expect.record);
        }
    }

    // Places of the two lists among the combo boxes of the editor's model.
    static constexpr int kUnitTypePosition = 1;
    static constexpr int kCommandPosition = 3;

    // Declared ahead of m_form, so at the end of a test the window is destroyed before this
    // reference to its packet is dropped.
    com::ComPtr<serial::QVXControllerPacket> m_packet;
    std::unique_ptr<TfrmQVXController> m_form;
};

TEST_F(KeyScenariosTest, PressCommands_TheOtherEditorsAndTheImageFollow) {
    for (const Scenario& row : kScenarios) {
        SCOPED_TRACE(row.name);
        Fresh();
        Select(row.key);
        // With -1 the unit type list is left alone and the command is chosen for the type the key
        // came with.
        if (row.unitType >= 0) {
            ChooseUnitType(row.unitType);
        }
        ChooseCommand(row.press);
        // Read once the command is chosen, since this is the state the other three editors must
        // have followed.
        const int pressType = Ed(ControllerPresenter::kPress).CurrentUnitType();
        for (int context = 0; context < 4; ++context) {
            Check(row, context, row.editors[static_cast<std::size_t>(context)]);
            // Every editor names the unit the press command is for.
            EXPECT_EQ(Ed(context).CurrentUnitType(), pressType) << Ed(context).Name();
        }
        // Errors reach the user through the prompter, so an empty list means that following the
        // press command raised no message.
        EXPECT_TRUE(m_prompter.Prompts().empty());
    }
}

// No command is chosen here: the state under test is the one that selecting the key alone brings
// about.
TEST_F(KeyScenariosTest, UserKey_LCDTextsEnabledAndEveryEditorOpen) {
    Fresh();
    Select(3);
    EXPECT_TRUE(m_form->Presenter().LCDTextsEnabled());
    for (int context = 0; context < 4; ++context) {
        EXPECT_TRUE(Ed(context).FieldEnabled(KeyEditorField::Command)) << Ed(context).Name();
    }
}

}  // namespace
}  // namespace keypad
