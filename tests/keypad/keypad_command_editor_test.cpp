/*
 * Checks one keypad editor row without the real Cantorel, with a scripted CmdEditor and a stub
 * dictionary in its place. The policy tests need no editor and compare answers from tables. In the
 * editor tests, events played by the scripted CmdEditor go in and show up in the fields, while
 * puts made on the editor come out as recorded call strings. Both directions share the one
 * scripted object, so the calls made while setting up have to be cleared before the step under
 * test.
 */
#include "keypad/keypad_command_editor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/cmdedit/command_editor_policy.h"
#include "dictionary/enums.h"
#include "keypad/keypad_command_editor_policy.h"
#include "tests/console/support/scripted_cmd_editor.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/keypad/stub_cmd_dictionary.h"

namespace keypad {
namespace {

using cmdedit::SpinKind;
using test::CmdEditorEvent;
using Kind = CmdEditorEvent::Kind;

// The two policies part only at the hexadecimal types, where the keypad has an integer spin and
// the console none. Blank capability is asked of the keypad policy alone and holds for the three
// blank types, whatever their spin kind.
TEST(KeypadCommandEditorPolicyTest, SpinDataTypes_KeypadBesideConsole) {
    const KeypadCommandEditorPolicy keypad;
    const cmdedit::ConsoleCommandEditorPolicy console;

    struct Case {
        int dataType;
        SpinKind keypad;
        SpinKind console;
        bool keypadBlank;
    };

    const Case cases[] = {
        {cmdArgTypeInt, SpinKind::Integer, SpinKind::Integer, false},
        {cmdArgTypeBlankInt, SpinKind::Integer, SpinKind::Integer, true},
        {cmdArgTypeHex, SpinKind::Integer, SpinKind::None, false},
        {cmdArgTypeBlankHex, SpinKind::Integer, SpinKind::None, true},
        {cmdArgTypeFloat, SpinKind::Decimal, SpinKind::Decimal, false},
        {cmdArgTypeBlankFloat, SpinKind::Decimal, SpinKind::Decimal, true},
        {10, SpinKind::None, SpinKind::None, false},
        {12, SpinKind::None, SpinKind::None, false},
        {cmdArgTypeStr, SpinKind::None, SpinKind::None, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keypad.SpinKindOf(c.dataType), c.keypad) << c.dataType;
        EXPECT_EQ(console.SpinKindOf(c.dataType), c.console) << c.dataType;
        EXPECT_EQ(keypad.BlankCapable(c.dataType), c.keypadBlank) << c.dataType;
    }
}

// A pair counts only if both halves match, with case: "RAMP" with 6 may be empty, "RAMP" with 5
// and "ramp" with 6 may not. By ValueFieldOf, argument types 5, 6 and 7 are value fields 0, 1 and
// 2, so the three pairs allow RAMP's second, FEF's first and MCRAMP's third value to be empty.
TEST(KeypadCommandEditorPolicyTest, EmptyValues_ThreePairsExactlyAndTextBoxes) {
    const KeypadCommandEditorPolicy policy;

    struct Case {
        const char* command;
        int argType;
        bool mayBeEmpty;
    };

    const Case cases[] = {{"RAMP", 6, true},
                          {"FEF", 5, true},
                          {"MCRAMP", 7, true},
                          {"RAMP", 5, false},
                          {"ramp", 6, false},
                          {"GAIN", 6, false},
                          {"MCRAMP", 6, false},
                          {"FEF", 6, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(policy.MayBeEmpty(QString::fromLatin1(c.command), c.argType), c.mayBeEmpty)
            << c.command << " " << c.argType;
    }
    EXPECT_TRUE(policy.TextMayBeEmpty());
    EXPECT_TRUE(policy.PutOnlyWhenChanged());
    // Equal numbers mean the set is already there and need no load; different ones do.
    EXPECT_FALSE(policy.LoadsCommandSet(1, 1));
    EXPECT_TRUE(policy.LoadsCommandSet(3, 1));
}

// The field is the argument type less 5, and never below 0: 9 gives field 4, while 4, 2 and 0 all
// give field 0 instead of a negative number. A caller therefore cannot tell from the result that a
// type was no value argument.
TEST(KeyEditorTest, ValueFieldOfAnArgumentType) {
    const std::pair<int, int> cases[] = {{5, 0}, {6, 1}, {9, 4}, {4, 0}, {0, 0}, {2, 0}};
    for (const auto& [argType, field] : cases) {
        EXPECT_EQ(ValueFieldOf(argType), field) << argType;
    }
    EXPECT_EQ(ValueField(2), KeyEditorField::Value2);
}

// Answers the value items of one command, with the data types a case gives; records the
// members asked.
class RecordingDictionary final : public test::StubCmdDictionary {
  public:
    // Keyed by value item. An item without an entry answers cmdArgTypeNone, so a test that needs a
    // spin must fill this in before it populates the field.
    std::map<LONG, LONG> dataTypes;
    std::vector<std::string> asked;

    HRESULT ValueArgType(const BSTR&, LONG item, LONG* result) override {
        asked.push_back("ValueArgType " + std::to_string(item));
        const auto type = dataTypes.find(item);
        *result = type == dataTypes.end() ? cmdArgTypeNone : type->second;
        return S_OK;
    }

    // Ignores the item: index 0 answers "0" and any other "10", which leaves room for the values 3
    // and 7 that the tests report.
    HRESULT Values(const BSTR&, LONG, LONG index, BSTR* result) override {
        *result = index == 0 ? u"0" : u"10";
        return S_OK;
    }

    HRESULT ValueArgIncrement(const BSTR&, LONG, VARIANT* result) override {
        *result = VARIANT(1.0);
        return S_OK;
    }

    HRESULT IsFilterCmd(const BSTR&, VARIANT_BOOL* result) override {
        *result = VARIANT_FALSE;
        return S_OK;
    }

    // Gives each item a caption of its own, such as "Value 1", so there is a text for the label
    // beside the field.
    HRESULT ValueLabel(const BSTR&, LONG item, BSTR* result) override {
        *result = u"Value " + QString::number(item).toStdU16String();
        return S_OK;
    }
};

// Holds one editor over the scripted CmdEditor. Scripted() is the way in for both sides: Hold and
// HoldValue set what the CmdEditor answers, Play sends its events, and Calls lists what the editor
// asked of it.
class KeypadEditorTest : public test::KeypadFixture {
  protected:
    // The order matters: the CmdEditor is made on first use, so CommandStyle() has to run before
    // Scripted() can return one. The calls made up to here are cleared so that tests start from an
    // empty list.
    KeypadEditorTest() {
        m_editor.CommandStyle();  // makes the CmdEditor
        m_editor.SetCEDictionary(m_dictionary.Get());
        Scripted().Hold(5, u"0", u"CMD");
        Scripted().ClearCalls();
    }

    test::ScriptedCmdEditor& Scripted() { return m_class.Last(); }

    // Reports value field `field` as a list of `ctrlType` with its value.
    void Populate(int field, LONG ctrlType, const std::u16string& value = {}) {
        // Value fields follow one another from argArg0, so field 1 is reported as argArg0 + 1.
        const LONG argType = argArg0 + field;
        std::vector<CmdEditorEvent> events = {{Kind::Begin, argType, 2, {}, ctrlType}};
        // Only a combo box has entries to list between Begin and End; the other control types go
        // straight from one to the other.
        if (ctrlType == ctrlType_Combo) {
            events.push_back({Kind::Next, argType, 0, u"1", ctrlType});
            events.push_back({Kind::Next, argType, 0, u"2", ctrlType});
        }
        // The value travels with End, so a field gets its text only when its population is
        // complete.
        events.push_back({Kind::End, argType, 0, value, ctrlType});
        Scripted().Play(events);
    }

    bool Shown(int field) { return m_editor.FieldVisible(ValueField(field)); }

    // The control is not shown in this fixture, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the label would appear if the control did. Captions start at
    // label 6, so field 1 has label 7.
    bool CaptionShown(int field) {
        return m_editor.Control().Model().Label(6 + field).isVisibleTo(&m_editor.Control());
    }

    // Declared before m_editor, so it is there when the constructor makes the CmdEditor and is
    // destroyed after the editor.
    test::ScriptedCmdEditorClass m_class;
    com::ComPtr<RecordingDictionary> m_dictionary = com::Make<RecordingDictionary>();
    KeypadCommandEditor m_editor{"pnEditorPress", m_prompter, m_timers, m_trace};
};

// Most puts are compared first and dropped when equal, but three are not: the command is sent even
// when equal, and so are SetFirstValue and SetSecondValue. SetCurrentValue(1, "5") over a held "5"
// makes no call, whereas SetSecondValue("5") sends "SetCurrentValue 1 5".
TEST_F(KeypadEditorTest, Puts_ReachTheCmdEditorOnlyWhenTheValueDiffers) {
    struct Case {
        const char* name;
        std::function<void(KeyEditor&)> put;
        std::vector<std::string> calls;
    };

    // The editor holds unit type 5, device id "0", command "CMD", channel "1", group "A",
    // value 1 "5" and style 0.
    const std::vector<Case> cases = {
        {"unit type, equal", [](KeyEditor& e) { e.SetCurrentUnitType(5); }, {}},
        {"unit type, other",
         [](KeyEditor& e) { e.SetCurrentUnitType(6); },
         {"put_CurrentUnitType 6"}},
        {"device id, equal", [](KeyEditor& e) { e.SetCurrentDID("0"); }, {}},
        {"device id, other", [](KeyEditor& e) { e.SetCurrentDID("*"); }, {"put_CurrentDID *"}},
        {"command, equal", [](KeyEditor& e) { e.SetCurrentCmd("CMD"); }, {"put_CurrentCmd CMD"}},
        {"channel, equal", [](KeyEditor& e) { e.SetCurrentChannel("1"); }, {}},
        {"channel, other",
         [](KeyEditor& e) { e.SetCurrentChannel("2"); },
         {"put_CurrentChannel 2"}},
        {"group, equal", [](KeyEditor& e) { e.SetCurrentGroup("A"); }, {}},
        {"group, other", [](KeyEditor& e) { e.SetCurrentGroup("B"); }, {"put_CurrentGroup B"}},
        {"value, equal", [](KeyEditor& e) { e.SetCurrentValue(1, "5"); }, {}},
        {"value, other", [](KeyEditor& e) { e.SetCurrentValue(1, "6"); }, {"SetCurrentValue 1 6"}},
        {"first value, equal", [](KeyEditor& e) { e.SetFirstValue(""); }, {"SetCurrentValue 0 "}},
        {"second value, equal",
         [](KeyEditor& e) { e.SetSecondValue("5"); },
         {"SetCurrentValue 1 5"}},
        {"style, equal", [](KeyEditor& e) { e.SetCommandStyle(0); }, {}},
        {"style, other", [](KeyEditor& e) { e.SetCommandStyle(2); }, {"put_CommandStyle 2"}},
    };
    for (const Case& c : cases) {
        // Set again for each case, because the case before may have changed it; after "unit type,
        // other" the equal cases would otherwise start from 6.
        Scripted().Hold(5, u"0", u"CMD");
        Scripted().HoldChannelGroup(u"1", u"A");
        Scripted().HoldValue(0, u"");
        Scripted().HoldValue(1, u"5");
        // The style goes through the editor itself and may be recorded as a put, so the calls are
        // cleared after this and not before.
        m_editor.SetCommandStyle(0);
        Scripted().ClearCalls();
        c.put(m_editor);
        // Compares the whole list, so an extra call fails as well as a missing one.
        EXPECT_EQ(Scripted().Calls(), c.calls) << c.name;
    }
    EXPECT_TRUE(m_capture->Records().empty()) << "nothing traced below debug level";
}

// The set goes from 0 to 1, stays at 1 and then goes to 3: the first and last steps load and
// refresh, the middle one only refreshes. Callers can thus repeat a set to have its lists
// refreshed without loading it again.
TEST_F(KeypadEditorTest, CommandSet_LoadedOnlyWhenAnotherAndRefreshedAlways) {
    EXPECT_EQ(m_editor.CommandSet(), 0);
    m_editor.SetCommandSet(1);
    EXPECT_EQ(Scripted().Calls(), (std::vector<std::string>{"LoadCmdSet 1", "RefreshCmdSet"}));
    Scripted().ClearCalls();
    m_editor.SetCommandSet(1);
    EXPECT_EQ(Scripted().Calls(), std::vector<std::string>{"RefreshCmdSet"});
    Scripted().ClearCalls();
    m_editor.SetCommandSet(3);
    EXPECT_EQ(Scripted().Calls(), (std::vector<std::string>{"LoadCmdSet 3", "RefreshCmdSet"}));
    EXPECT_EQ(m_editor.CommandSet(), 3);
}

TEST_F(KeypadEditorTest, ValueFieldTexts_ShownWithoutTellingTheCmdEditor) {
    // The fields are populated as text boxes first, so that each has an editor in which a text can
    // be shown.
    for (int field = 0; field < 3; ++field) {
        Populate(field, ctrlType_Textbox);
    }
    Scripted().ClearCalls();
    for (int field = 0; field < 3; ++field) {
        m_editor.SetValueFieldText(field, "0");
        EXPECT_EQ(m_editor.ValueFieldText(field), "0") << field;
    }
    EXPECT_TRUE(Scripted().Calls().empty());
    // The field now shows "0" while the value is still empty: the text is display only, and
    // GetCurrentValue does not read it.
    EXPECT_EQ(m_editor.GetCurrentValue(0), "");
}

TEST_F(KeypadEditorTest, CommandStyleTrace_OnlyAtDebugLevelWithTheEditorsName) {
    m_editor.SetCommandStyle(1);
    EXPECT_TRUE(m_capture->Records().empty());
    // The earlier change from 0 to 1 left no record because the log starts at Info; from here on
    // debug messages reach the capture sink.
    m_log.SetThreshold(platform::log::Level::Debug);
    m_editor.SetCommandStyle(1);
    EXPECT_TRUE(m_capture->Records().empty()) << "an equal style changes and traces nothing";
    m_editor.SetCommandStyle(2);
    const auto records = m_capture->Records();
    // Exactly one pair for the change from 1 to 2, old style first. The assertion is fatal because
    // the lines below index into the records.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].logger, "pannora");
    EXPECT_EQ(records[0].message, "Editor: pnEditorPress Old CommandStyle: 1");
    EXPECT_EQ(records[1].message, "Editor: pnEditorPress New CommandStyle: 2");
}

// The flag is a gate in front of visibility. Taking it away hides field and caption at once;
// giving it back only permits showing, and it takes a new population to bring them back.
TEST_F(KeypadEditorTest, AllowedFlag_NothingShowsTheFieldUntilSetAndRepopulated) {
    m_dictionary->dataTypes[1] = cmdArgTypeInt;
    Populate(1, ctrlType_Combo, u"1");
    // Fatal, since "hidden" would prove nothing later if the field had never been shown.
    ASSERT_TRUE(Shown(1));
    ASSERT_TRUE(CaptionShown(1));

    m_editor.SetValueFieldAllowed(1, false);
    EXPECT_FALSE(Shown(1)) << "hidden at once";
    EXPECT_FALSE(CaptionShown(1));
    // Goes through the control types because population is what normally shows a field, and no
    // type may get past the flag.
    for (const LONG kind : {ctrlType_Combo, ctrlType_Spinbox, ctrlType_Textbox, ctrlType_Static}) {
        Populate(1, kind);
        EXPECT_FALSE(Shown(1)) << "populated as " << kind;
        EXPECT_FALSE(CaptionShown(1)) << "populated as " << kind;
    }
    // A direct request to show the field is stopped by the flag too, and is not remembered for
    // later, as the check after the flag's return shows.
    m_editor.SetFieldVisible(KeyEditorField::Value1, true);
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(CaptionShown(1));
    m_editor.SetValueFieldAllowed(1, true);
    EXPECT_FALSE(Shown(1)) << "setting the flag shows nothing by itself";
    EXPECT_FALSE(CaptionShown(1));
    Populate(1, ctrlType_Spinbox, u"3");
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(CaptionShown(1));
    m_editor.SetFieldVisible(KeyEditorField::Value1, false);
    EXPECT_FALSE(Shown(1)) << "hiding always hides";
    EXPECT_FALSE(CaptionShown(1));
}

// An empty report is kept by a blank type but becomes "0" for the plain integer and hexadecimal
// types. A reported number is formatted by type: "3" stays "3" as an integer and becomes "3.0" as
// a float.
TEST_F(KeypadEditorTest, EndOfPopulation_BlankTypesStayEmptyTheOthersShowTheirValue) {
    struct Case {
        LONG dataType;
        std::u16string reported;
        QString shown;
    };

    const Case cases[] = {
        {cmdArgTypeBlankInt, u"", ""},
        {cmdArgTypeBlankFloat, u"", ""},
        {cmdArgTypeBlankHex, u"", ""},
        {cmdArgTypeBlankInt, u"7", "7"},
        {cmdArgTypeInt, u"3", "3"},
        {cmdArgTypeFloat, u"3", "3.0"},
        {cmdArgTypeHex, u"3", "3"},
        {cmdArgTypeInt, u"", "0"},
        {cmdArgTypeHex, u"", "0"},
    };
    for (const Case& c : cases) {
        // Set before populating, because the kind of spin is settled from the dictionary's answer
        // while the events are played.
        m_dictionary->dataTypes[0] = c.dataType;
        Populate(0, ctrlType_Spinbox, c.reported);
        const cmdedit::TvnArgumentEditor& editor = m_editor.Control().Model().Argument(0);
        EXPECT_EQ(editor.EditorType(), cmdedit::etSpinEdit) << c.dataType;
        EXPECT_EQ(editor.Text(), c.shown)
            << c.dataType << " reported '" << QString::fromStdU16String(c.reported).toStdString()
            << "'";
    }
}

TEST_F(KeypadEditorTest, UserEditError_ShownThroughThePrompter) {
    m_dictionary->dataTypes[0] = cmdArgTypeInt;
    Populate(0, ctrlType_Spinbox, u"3");
    Scripted().ClearCalls();
    // The answer is queued ahead of the failing put, so the message finds a reply waiting. The put
    // then runs inside the control's guard, which reports the failure as a prompt.
    m_prompter.QueueAnswer(1);
    // A value item the CmdEditor refuses: E_INVALIDARG from item 7.
    m_editor.Control().Guard()([&] { m_editor.SetCurrentValue(7, "1"); });
    // Fatal, because the next line reads the first prompt.
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].kind, QStringLiteral("MessageForm"));
}

}  // namespace
}  // namespace keypad
