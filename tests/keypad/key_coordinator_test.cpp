/*
 * Checks how a KeyCoordinator reacts when one of four key editors reports a changed argument: what
 * it changes in the editors, the host and the packet's key records. A typical test picks a key
 * through the host, puts the command in the editor the rules look at, calls a handler with an
 * argument number and its text, then reads the results. The command has to be in place before the
 * event, because it selects the rule that runs. The table test builds a new Rig per row, so that
 * untouched fields can be recognised.
 */
#include "keypad/key_coordinator.h"

#include <gtest/gtest.h>

#include "keypad/keys.h"
#include "keypad/value_words.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/keypad/fake_key_editor.h"
#include "tests/keypad/keypad_fixture.h"

namespace {

using keypad::KeyEditorField;
using test::FakeKeyEditor;

// Argument numbers passed to the PopulateEnd handlers. The table test writes the same numbers as
// plain digits in its t column, so a change here has to be made there too.
constexpr int kArgUnitType = 0;
constexpr int kArgDeviceId = 1;
constexpr int kArgCommand = 2;
constexpr int kArgGroup = 3;
constexpr int kArgChannel = 4;
constexpr int kArgValue0 = 5;
constexpr int kArgValue1 = 6;
// Passed as the last argument of every reported event here, so no expectation depends on a
// different combo number.
constexpr int kCombo = 0;

TEST(ValueWords, SplitAndReplace) {
    struct Case {
        const char* field;
        int index;
        const char* word;
        const char* expected;
    };

    // The result is three words joined by single blanks, and missing words still leave their
    // separators: "5" with word 1 set to "x" gives "5 x " and an empty field with word 0 set to
    // "7" gives "7" and two blanks. Blanks around the words are dropped, a fourth word is cut off,
    // and an unclosed quote takes the rest of the field as one word.
    const Case cases[] = {
        {"5", 1, "x", "5 x "},
        {"", 0, "7", "7  "},
        {"  1   2  3 ", 2, "9", "1 2 9"},
        {"\"a b\" 2", 1, "3", "\"a b\" 3 "},
        {"1 2 3 4", 0, "0", "0 2 3"},
        {"\"open", 1, "x", "\"open x "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keypad::ReplaceValueWord(c.field, c.index, c.word), c.expected) << c.field;
    }
    // The quotes stay part of the word, a run of blanks counts as one separator, and the missing
    // third word comes back empty.
    EXPECT_EQ(keypad::SplitValueWords("\"a b\"  c"),
              (std::array<std::string, 3>{"\"a b\"", "c", ""}));
}

TEST(FieldKindOfArgType, EveryType) {
    // The kind is not simply the type plus one: type 3 gives 5 and type 4 gives 4, so those two
    // are swapped. Types outside 0 to 7, such as -1, 8 and 99, give 0.
    const std::pair<int, int> kinds[] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 4}, {5, 6}, {6, 7}, {7, 8}, {8, 0}, {-1, 0}, {99, 0}};
    for (const auto& [type, kind] : kinds) {
        EXPECT_EQ(keypad::FieldKindOfArgType(type), kind) << type;
    }
}

// Host whose answers are plain fields. The coordinator works on this object itself, so a test
// changes key, view or changing between two events and the next event sees the new value.
class TestHost final : public keypad::KeyCoordinatorHost {
  public:
    int CurrentKeyIndex() const override { return key; }

    bool ChangingKeyFlag() const override { return changing; }

    int CurrentView() const override { return view; }

    // Counts the notifications, so that a test can tell a refused or skipped write from one that
    // stored the same bytes again.
    void RecordWritten() override { ++written; }

    void SetLCDTextEnabled(keypad::KeyContext context, bool enabled) override {
        // The context is used directly as an index, so its numbers have to stay within the four
        // entries of lcdEnabled.
        lcdEnabled[context] = enabled;
    }

    int key = 0;
    // While true, a key counts as being loaded: events may still run rules, but the tests expect
    // no record to be written.
    bool changing = false;
    int view = 1;
    int written = 0;
    std::array<bool, 4> lcdEnabled{};
};

class KeyCoordinatorTest : public test::KeypadFixture {
  protected:
    // Key and view have to change together: key 2 belongs to view 1 and key 3 to view 2. The table
    // test repeats this split for its own host.
    void OnKey(int key) {
        m_host.key = key;
        m_host.view = key < 3 ? 1 : 2;
    }

    // The press editor holds `command` and reports it.
    void PressCommand(const std::string& command) {
        m_press.SetCurrentCmd(command);
        // Setting the command is itself logged as a put. Clearing the logs before the event leaves
        // in Puts() just what the coordinator did.
        for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
            editor->ClearPuts();
        }
        // The event carries the command as text, while rules also read the command held by the
        // press editor. Both have to agree, or the test would describe a state that mixes two
        // commands.
        m_coordinator.OnPressPopulateEnd(kArgCommand, command, kCombo);
    }

    // Fetches the record that belongs to a key and an editor. The context has to fit the record
    // type: for IQVXControllerCommand, a context other than kPressEditor picks the release
    // command, and for the response type, one other than kActiveEditor picks the disable response.
    template <typename Record>
    com::ComPtr<Record> RecordOf(int key, keypad::KeyContext context) {
        com::ComPtr<IQVXControllerUserKey> userKey;
        m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(key),
                                           userKey.ReleaseAndGetAddressOf());
        com::ComPtr<Record> record;
        // The getters of the two branches take different pointer types, so the branch that does
        // not fit Record has to be left out at compile time; a plain if would not build.
        if constexpr (std::is_same_v<Record, IQVXControllerCommand>) {
            context == keypad::kPressEditor
                ? userKey->get_QVXControllerCommand(record.ReleaseAndGetAddressOf())
                : userKey->get_QVXControllerCommandRelease(record.ReleaseAndGetAddressOf());
        } else {
            context == keypad::kActiveEditor
                ? userKey->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
                : userKey->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf());
        }
        return record;
    }

    static std::string Text(const BSTR& text) { return com::Utf16ToUtf8Lossy(text); }

    FakeKeyEditor m_press{"pnEditorPress"};
    FakeKeyEditor m_release{"pnEditorRelease"};
    FakeKeyEditor m_active{"pnEditorActive"};
    FakeKeyEditor m_inactive{"pnEditorInactive"};
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    TestHost m_host;
    // Declared last because it receives the editors, the packet and the host: members are built in
    // declaration order and destroyed in reverse, so these exist for as long as the coordinator
    // does.
    keypad::KeyCoordinator m_coordinator{
        {&m_press, &m_release, &m_active, &m_inactive}, m_packet, m_host, m_trace};
};

// Checks which press value fields, which release command set and which editor switches follow from
// a press command. The rows share one set of editors, so the checked switches are put in a known
// state before each event.
TEST_F(KeyCoordinatorTest, FollowPress_FieldStatesPerPressCommand) {
    // The numbers are the key indices given to OnKey, and the expected command set is also
    // calculated from them, so they cannot be renumbered freely.
    enum Key { Mute = 0, Volume = 1 };

    struct Row {
        Key key;
        const char* press;
        std::array<int, 3> pressValues;  // -1 untouched, 0 off, 1 on
        int releaseSet;                  // 0 untouched
        bool releaseEnabled;
        bool activeEnabled;
    };

    // Fields that a rule fills by itself are switched off: GAIN turns off value 1, where the
    // coordinator puts "R", and MUTE turns off value 0, where it puts "2". Other tests in this
    // file check those two texts.
    const Row rows[] = {
        {Mute, "MUTE", {0, 1, -1}, 0, false, false},
        {Mute, "MCMUTE", {0, 0, -1}, 0, false, false},
        {Mute, "MACRO", {1, 1, -1}, 0, false, true},
        {Mute, "SAFETYMUTE", {1, 1, -1}, 0, false, false},
        {Volume, "GAIN", {1, 0, 1}, 3, false, false},
        {Volume, "MCGAIN", {0, 1, 0}, 3, false, false},
        {Volume, "RAMP", {1, 1, 1}, 3, false, false},
        {Volume, "MCRAMP", {0, 1, 1}, 3, false, false},
        {Volume, "MACRO", {1, 1, 1}, 32, true, true},
        {Volume, "PRESET", {1, 1, 1}, 3, false, false},
    };
    for (const Row& row : rows) {
        OnKey(row.key);
        // The release editor starts switched off, so the volume MACRO row sees it switched on,
        // while the other rows check that it ends up off.
        m_release.SetEditorEnabled(false);
        m_release.SetCommandSet(row.key == Mute ? 1 : 3);
        m_active.SetEditorEnabled(!row.activeEnabled);
        for (int i = 0; i < 3; ++i) {
            // Starts opposite to the expected state, so a rule that does nothing fails the row. A
            // -1 entry also starts enabled here, but is skipped by the check below.
            m_press.SetFieldEnabled(keypad::ValueField(i), row.pressValues[i] != 1);
        }
        PressCommand(row.press);
        for (int i = 0; i < 3; ++i) {
            if (row.pressValues[i] >= 0) {
                EXPECT_EQ(m_press.FieldEnabled(keypad::ValueField(i)), row.pressValues[i] == 1)
                    << row.press << " value " << i;
            }
        }
        // Where releaseSet is 0, the set given before the event must still be there. The formula
        // repeats that number: 1 + 2 * 0 is 1 for Mute, and 1 + 2 * 1 would be 3 for Volume.
        EXPECT_EQ(m_release.CommandSet(), row.releaseSet ? row.releaseSet : 1 + 2 * row.key)
            << row.press;
        EXPECT_EQ(m_release.EditorEnabled(), row.releaseEnabled) << row.press;
        EXPECT_EQ(m_active.EditorEnabled(), row.activeEnabled) << row.press;
    }
}

// One MUTE command event sets three different first values: "2" for the press itself, "1" for the
// active state and "0" for the inactive state. The release editor is switched off and holds
// "<NONE>".
TEST_F(KeyCoordinatorTest, MuteWithMute_StatesFollowThePress) {
    OnKey(0);
    // Unit type and device id are set before the command event, because that single event is
    // expected to carry them over to both states.
    m_press.SetCurrentUnitType(5);
    m_press.SetCurrentDID("3");
    PressCommand("MUTE");
    EXPECT_EQ(m_press.GetCurrentValue(0), "2");
    EXPECT_FALSE(m_press.FieldEnabled(KeyEditorField::Value0));
    EXPECT_FALSE(m_release.EditorEnabled());
    EXPECT_EQ(m_release.CurrentCmd(), "<NONE>");
    EXPECT_EQ(m_active.CurrentCmd(), "MUTE");
    EXPECT_EQ(m_active.GetCurrentValue(0), "1");
    EXPECT_EQ(m_inactive.CurrentCmd(), "MUTE");
    EXPECT_EQ(m_inactive.GetCurrentValue(0), "0");
    for (FakeKeyEditor* state : {&m_active, &m_inactive}) {
        EXPECT_EQ(state->CurrentUnitType(), 5) << state->Name();
        EXPECT_EQ(state->CurrentDID(), "3") << state->Name();
        EXPECT_EQ(state->CommandSet(), 1) << state->Name();
    }
    // The states take the values through the first and second value puts.
    EXPECT_NE(std::find(m_active.Puts().begin(), m_active.Puts().end(), "FirstValue 1"),
              m_active.Puts().end());
}

// A macro on the mute key leaves the press without values and gives both states MUTE. Their
// command set depends on the unit type: 5 gives set 1, while 9 and 10 give set 2.
TEST_F(KeyCoordinatorTest, MuteWithMacro_StatesGetMuteAndTheirSet) {
    for (const int unitType : {5, 9, 10}) {
        OnKey(0);
        m_active.SetCurrentUnitType(unitType);
        m_inactive.SetCurrentUnitType(unitType);
        m_press.SetCurrentUnitType(unitType);
        // Both values start filled, so that the empty texts checked below show the macro clearing
        // them.
        m_press.SetCurrentValue(0, "4");
        m_press.SetCurrentValue(1, "5");
        PressCommand("MACRO");
        EXPECT_EQ(m_press.GetCurrentValue(0), "");
        EXPECT_EQ(m_press.GetCurrentValue(1), "");
        EXPECT_TRUE(m_active.EditorEnabled());
        const int set = unitType == 5 ? 1 : 2;
        EXPECT_EQ(m_active.CommandSet(), set) << unitType;
        EXPECT_EQ(m_inactive.CommandSet(), set) << unitType;
        EXPECT_EQ(m_active.CurrentCmd(), "MUTE");
        EXPECT_EQ(m_inactive.CurrentCmd(), "MUTE");
    }
}

// With RAMP on the press, the release also gets RAMP with zeros in its first two values, and the
// active state gets GAIN instead of RAMP.
TEST_F(KeyCoordinatorTest, VolumeWithRamp_ReleaseRampsActiveGainsInactiveDeviceZero) {
    OnKey(1);
    PressCommand("RAMP");
    EXPECT_EQ(m_release.CurrentCmd(), "RAMP");
    EXPECT_EQ(m_release.GetCurrentValue(0), "0");
    EXPECT_EQ(m_release.GetCurrentValue(1), "0");
    // The value held by the editor and the text shown in its field are set separately, so both are
    // checked.
    EXPECT_EQ(m_release.ValueFieldText(0), "0");
    EXPECT_EQ(m_active.CurrentCmd(), "GAIN");
    EXPECT_FALSE(m_active.FieldVisible(KeyEditorField::Value0));
    EXPECT_FALSE(m_active.FieldVisible(KeyEditorField::Value1));
    EXPECT_FALSE(m_host.lcdEnabled[keypad::kActiveEditor]);
    // The "5" is given by the event alone; the test does not put it in the press editor. Under
    // RAMP the inactive state is still expected to get "0".
    m_coordinator.OnPressPopulateEnd(kArgDeviceId, "5", kCombo);
    EXPECT_EQ(m_inactive.CurrentDID(), "0");
    // With GAIN the inactive state takes the press device id.
    PressCommand("GAIN");
    m_coordinator.OnPressPopulateEnd(kArgDeviceId, "5", kCombo);
    EXPECT_EQ(m_inactive.CurrentDID(), "5");
    // The test did not enter this value: the GAIN rule writes "R" into the second value itself.
    EXPECT_EQ(m_press.GetCurrentValue(1), "R");
}

TEST_F(KeyCoordinatorTest, VolumeWithMacro_ReleaseSet32ActiveSetByUnitType) {
    for (const int unitType : {5, 9}) {
        // Key 2 is used here in place of key 1 to run the volume rules on it as well.
        OnKey(2);
        // The press and inactive editors keep their unit type through both passes, so the
        // difference in the result comes from the active editor's own type: 9 gives set 5 and an
        // enabled command field, 5 gives set 3 and a disabled one.
        m_active.SetCurrentUnitType(unitType);
        PressCommand("MACRO");
        EXPECT_EQ(m_release.CommandSet(), 32);
        EXPECT_TRUE(m_release.EditorEnabled());
        EXPECT_EQ(m_active.CommandSet(), unitType == 9 ? 5 : 3) << unitType;
        EXPECT_EQ(m_active.CurrentCmd(), "GAIN");
        EXPECT_EQ(m_active.FieldEnabled(KeyEditorField::Command), unitType == 9);
    }
}

TEST_F(KeyCoordinatorTest, ActiveOwnSettings_McgainSwitchesOffValueFields1And2) {
    OnKey(1);
    m_press.SetCurrentCmd("MCGAIN");
    // A style other than 0 is needed first, or the reset to 0 checked below would not be visible.
    m_active.SetCommandStyle(2);
    m_coordinator.OnActivePopulateEnd(kArgCommand, "MCGAIN", kCombo);
    EXPECT_EQ(m_active.CommandStyle(), 0);
    EXPECT_TRUE(m_active.ValueFieldAllowed(0));
    EXPECT_FALSE(m_active.ValueFieldAllowed(1));
    EXPECT_FALSE(m_active.ValueFieldAllowed(2));
    // The rule runs while a key loads too, so the loaded key's fields match its command.
    m_active.SetValueFieldAllowed(1, true);
    m_host.changing = true;
    m_coordinator.OnActivePopulateEnd(kArgUnitType, "3", kCombo);
    EXPECT_FALSE(m_active.ValueFieldAllowed(1));
}

TEST_F(KeyCoordinatorTest, ActiveToInactive_MuteMacroOnUnitType9KeepsTheCommand) {
    OnKey(0);
    m_press.SetCurrentCmd("MACRO");
    m_active.SetCurrentUnitType(9);
    m_active.SetCurrentCmd("MCMUTE");
    // The setup above also logs a CurrentCmd put, which the loop below would otherwise take for
    // one made by the coordinator.
    m_active.ClearPuts();
    m_coordinator.OnActivePopulateEnd(kArgUnitType, "H", kCombo);
    // rfind with position 0 matches a prefix only. Looking through the puts also catches a command
    // written again with the same text, which comparing CurrentCmd() would miss.
    for (const std::string& put : m_active.Puts()) {
        EXPECT_NE(put.rfind("CurrentCmd", 0), 0u) << put;
    }
    EXPECT_EQ(m_inactive.CurrentUnitType(), 9);
    // On unit type 5 the active state becomes MUTE.
    m_active.SetCurrentUnitType(5);
    // The same event number as above, with MACRO still on the press; the unit type alone decides
    // whether the active command is replaced.
    m_coordinator.OnActivePopulateEnd(kArgUnitType, "3", kCombo);
    EXPECT_EQ(m_active.CurrentCmd(), "MUTE");
    EXPECT_EQ(m_inactive.CurrentUnitType(), 5);
}

TEST_F(KeyCoordinatorTest, UserKey_JDisablesTheFirstValueFieldOfEveryEditor) {
    OnKey(3);
    // Each editor needs its own event, because on this key the "J" rule is checked for the editor
    // that reports it.
    m_coordinator.OnPressPopulateEnd(kArgValue0, "J", kCombo);
    m_coordinator.OnReleasePopulateEnd(kArgValue0, "J", kCombo);
    m_coordinator.OnActivePopulateEnd(kArgValue0, "J", kCombo);
    m_coordinator.OnInactivePopulateEnd(kArgValue0, "J", kCombo);
    for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
        EXPECT_FALSE(editor->FieldEnabled(KeyEditorField::Value0)) << editor->Name();
    }
    EXPECT_TRUE(m_host.lcdEnabled[keypad::kActiveEditor]);
    EXPECT_TRUE(m_host.lcdEnabled[keypad::kInactiveEditor]);
    // A text other than "J" has to switch the field back on, so the disabled state does not stick
    // to the editor.
    m_coordinator.OnPressPopulateEnd(kArgValue0, "1", kCombo);
    EXPECT_TRUE(m_press.FieldEnabled(KeyEditorField::Value0));
}

TEST_F(KeyCoordinatorTest, WriteBack_FieldsOfTheRecords) {
    OnKey(3);
    // Fetched once and read after each later event, which works because the pointer refers to the
    // record inside the packet and not to a snapshot.
    auto press = RecordOf<IQVXControllerCommand>(3, keypad::kPressEditor);
    m_coordinator.OnPressPopulateEnd(kArgUnitType, "H", kCombo);
    m_coordinator.OnPressPopulateEnd(kArgDeviceId, "A", kCombo);
    // Both start on numbers that differ from the expected ones, so a getter that stores nothing
    // fails the checks.
    eTypeID typeId = NO_UNIT_TYPE;
    short deviceId = 0;
    press->get_TypeID(&typeId);
    press->get_DeviceID(&deviceId);
    // The text is stored as a number that goes on through the letters after 9: "A" is 10 and "H"
    // is 17. This differs from the unit type numbers of the editors, where "3" becomes 5.
    EXPECT_EQ(typeId, 17);
    EXPECT_EQ(deviceId, 10);
    m_coordinator.OnPressPopulateEnd(kArgCommand, "<NONE>", kCombo);
    BSTR text;
    press->get_Command(&text);
    // The angle brackets belong to the editor's text and are not stored in the record.
    EXPECT_EQ(Text(text), "NONE");
    m_coordinator.OnPressPopulateEnd(kArgCommand, "GAIN", kCombo);
    m_coordinator.OnPressPopulateEnd(kArgGroup, "B", kCombo);
    m_coordinator.OnPressPopulateEnd(kArgValue0, "5", kCombo);
    m_coordinator.OnPressPopulateEnd(kArgValue1, "x", kCombo);
    press->get_Options(&text);
    // The options are one string of words, and each value event replaces its own word.
    // ReplaceValueWord would give "5 x " with a blank at the end, but the record is expected
    // without it.
    EXPECT_EQ(Text(text), "5 x");
    // The blank inside the quotes does not split the word, so "x" has to remain the second word.
    m_coordinator.OnPressPopulateEnd(kArgValue0, "\"a b\"", kCombo);
    press->get_Options(&text);
    EXPECT_EQ(Text(text), "\"a b\" x");
    // A channel of a multi-channel command leaves no group.
    m_press.SetCurrentCmd("MCMUTE");
    // The group event above reported "B", so the empty group read next shows that the channel
    // event removes it.
    m_coordinator.OnPressPopulateEnd(kArgChannel, "4", kCombo);
    press->get_Group(&text);
    EXPECT_EQ(Text(text), "");
    press->get_Channel(&text);
    EXPECT_EQ(Text(text), "4");
    // A macro takes no options.
    m_coordinator.OnPressPopulateEnd(kArgCommand, "MACRO", kCombo);
    press->get_Options(&text);
    EXPECT_EQ(Text(text), "");
    // One notification per event: unit type, device id, three commands, group, three values and
    // channel make ten.
    EXPECT_EQ(m_host.written, 10);
}

// For this key the response keeps no value under GAIN and just the first word under MCGAIN,
// whatever value field was reported.
TEST_F(KeyCoordinatorTest, WriteBack_ActiveStateOnTheRoomAudioView) {
    OnKey(1);
    auto active = RecordOf<IQVXControllerCmdResponse>(1, keypad::kActiveEditor);
    active->put_Value(u"3 4");
    m_active.SetCurrentCmd("GAIN");
    m_coordinator.OnActivePopulateEnd(kArgValue1, "7", kCombo);
    BSTR value;
    active->get_Value(&value);
    EXPECT_EQ(Text(value), "");
    // The first event emptied the value, so it is filled again to have a second word that MCGAIN
    // can drop.
    active->put_Value(u"3 4");
    m_active.SetCurrentCmd("MCGAIN");
    m_coordinator.OnActivePopulateEnd(kArgValue1, "7", kCombo);
    active->get_Value(&value);
    // From "3 4", reporting "7" for the second value would give "3 7"; under MCGAIN the second
    // word is dropped, so "3" remains.
    EXPECT_EQ(Text(value), "3");
    m_coordinator.OnActivePopulateEnd(kArgValue0, "8", kCombo);
    active->get_Value(&value);
    EXPECT_EQ(Text(value), "8");
}

TEST_F(KeyCoordinatorTest, WriteBack_NothingWhileLoadingForNoKeyOrWhenRefused) {
    // A copy of the bytes, since the packet itself is what later events could change.
    const auto before =
        std::vector<std::uint8_t>(m_packet->Bytes().begin(), m_packet->Bytes().end());
    OnKey(3);
    // Three reasons not to write follow one after another: a key is loading, no key is selected,
    // and the unit type text is refused.
    m_host.changing = true;
    m_coordinator.OnPressPopulateEnd(kArgCommand, "GAIN", kCombo);
    // A set argument while loading runs nothing at all.
    m_press.OnCeSetArgCmdEditor(kArgValue0, "J", kCombo);
    EXPECT_TRUE(m_press.FieldEnabled(KeyEditorField::Value0));
    m_host.changing = false;
    OnKey(keypad::kNoKey);
    m_coordinator.OnPressPopulateEnd(kArgCommand, "GAIN", kCombo);
    OnKey(3);
    // '.' is no type id of the image: refused, nothing written.
    m_coordinator.OnPressPopulateEnd(kArgUnitType, ".", kCombo);
    EXPECT_EQ(m_host.written, 0);
    // Comparing the bytes as well as the counter catches a write that did not go through
    // RecordWritten.
    EXPECT_EQ(std::vector<std::uint8_t>(m_packet->Bytes().begin(), m_packet->Bytes().end()),
              before);
    // A set argument after loading runs the rules.
    m_press.OnCeSetArgCmdEditor(kArgValue0, "J", kCombo);
    EXPECT_FALSE(m_press.FieldEnabled(KeyEditorField::Value0));
    // The first write of the whole test, so none of the earlier events was held back and stored
    // later.
    EXPECT_EQ(m_host.written, 1);
}

// One coordinator with fresh editors: the states and the release editor start on "?" and unit
// type 1, so an untouched field reads "?".
struct Rig {
    // The coordinator gets the addresses of editors inside this object, so a Rig has to stay where
    // it was built and must not be copied or moved.
    explicit Rig(const platform::log::Logger& trace)
        : coordinator({&press, &release, &active, &inactive}, packet, host, trace) {}

    FakeKeyEditor& Editor(keypad::KeyContext context) {
        // The order of this array has to match the numbers of KeyContext, as the context is used
        // directly as the index.
        return *std::array{&press, &release, &active, &inactive}[context];
    }

    FakeKeyEditor press{"pnEditorPress"};
    FakeKeyEditor release{"pnEditorRelease"};
    FakeKeyEditor active{"pnEditorActive"};
    FakeKeyEditor inactive{"pnEditorInactive"};
    com::ComPtr<serial::QVXControllerPacket> packet = com::Make<serial::QVXControllerPacket>();
    TestHost host;
    keypad::KeyCoordinator coordinator;
};

// Selects what Observe reads back for a row. Failure messages print the number of the enumerator,
// so counting starts at 0 with Cmd.
enum class Seen {
    Cmd,
    Did,
    UnitType,
    Group,
    Channel,
    Value,
    // The text in the value field, as opposed to Value, which is what the editor holds as its
    // current value.
    Shown,
    Set,
    On,
    FieldOn,
    Visible,
    Allowed,
    Style,
    // Read from the host and not from the editor, because the coordinator reports this switch
    // through SetLCDTextEnabled.
    Lcd
};

// One reading expected after the event. Rows fill it by position, so the index has to be written
// as 0 even for readings that do not use it.
struct Look {
    keypad::KeyContext editor;
    Seen seen;
    int index = 0;  // value number, or the field for FieldOn and Visible
    const char* expected = "";
};

// Used just to mark failure messages. Prime and Observe have their own case lists, so a new switch
// has to be added in all three places.
bool IsSwitch(Seen seen) {
    return seen == Seen::On || seen == Seen::FieldOn || seen == Seen::Visible ||
           seen == Seen::Allowed || seen == Seen::Lcd;
}

// Turns each kind of reading into text, with switches as "1" or "0", so that one comparison in the
// table test serves them all.
std::string Observe(Rig& rig, const Look& look) {
    FakeKeyEditor& e = rig.Editor(look.editor);
    // Meaningful for FieldOn and Visible alone; for Value, Shown and Allowed the index is a value
    // number and this cast goes unused.
    const auto field = static_cast<KeyEditorField>(look.index);
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    switch (look.seen) {
        case Seen::Cmd:
            return e.CurrentCmd();
        case Seen::Did:
            return e.CurrentDID();
        case Seen::UnitType:
            return std::to_string(e.CurrentUnitType());
        case Seen::Group:
            return e.CurrentGroupText();
        case Seen::Channel:
            return e.CurrentChannel();
        case Seen::Value:
            return e.GetCurrentValue(look.index);
        case Seen::Shown:
            return e.ValueFieldText(look.index);
        case Seen::Set:
            return std::to_string(e.CommandSet());
        case Seen::On:
            return flag(e.EditorEnabled());
        case Seen::FieldOn:
            return flag(e.FieldEnabled(field));
        case Seen::Visible:
            return flag(e.FieldVisible(field));
        case Seen::Allowed:
            return flag(e.ValueFieldAllowed(look.index));
        case Seen::Style:
            return std::to_string(e.CommandStyle());
        case Seen::Lcd:
            return flag(rig.host.lcdEnabled[look.editor]);
    }
    // Reached only for a number outside the enumerators. Leaving out a default lets a compiler
    // with enum warnings point to a new enumerator that has no case.
    return {};
}

// A switch starts opposite to what the row expects, so the row sees the rule set it.
void Prime(Rig& rig, const Look& look) {
    FakeKeyEditor& e = rig.Editor(look.editor);
    // An expected "0" starts as on and an expected "1" starts as off.
    const bool before = std::string(look.expected) != "1";
    const auto field = static_cast<KeyEditorField>(look.index);
    switch (look.seen) {
        case Seen::On:
            e.SetEditorEnabled(before);
            break;
        case Seen::FieldOn:
            e.SetFieldEnabled(field, before);
            break;
        case Seen::Visible:
            e.SetFieldVisible(field, before);
            break;
        case Seen::Allowed:
            e.SetValueFieldAllowed(look.index, before);
            break;
        case Seen::Lcd:
            rig.host.lcdEnabled[look.editor] = before;
            break;
        case Seen::Style:
            // The rows expect style 0, so any other number would do as the starting point.
            e.SetCommandStyle(2);
            break;
        default:
            // These readings need no opposite start: the table test has already filled them with
            // "?" or with the row's own values.
            break;
    }
}

// Every row of the coordination tables: a key, the editor whose event runs (press or active),
// the argument (t, v), the press command P, the unit type of every editor, and what follows.
TEST_F(KeyCoordinatorTest, RuleTables_EveryRow) {
    using keypad::kActiveEditor;
    using keypad::kInactiveEditor;
    using keypad::kPressEditor;
    using keypad::kReleaseEditor;
    constexpr auto A = kActiveEditor;
    constexpr auto I = kInactiveEditor;
    constexpr auto R = kReleaseEditor;
    constexpr auto P = kPressEditor;
    // Look::index is a plain int that can hold a value number or a field, so the field enumerators
    // are converted once here to keep the rows short.
    constexpr int DID = static_cast<int>(KeyEditorField::DeviceId);
    constexpr int CMD = static_cast<int>(KeyEditorField::Command);
    constexpr int CH = static_cast<int>(KeyEditorField::Channel);
    constexpr int V0 = static_cast<int>(KeyEditorField::Value0);
    constexpr int V1 = static_cast<int>(KeyEditorField::Value1);
    constexpr int V2 = static_cast<int>(KeyEditorField::Value2);

    struct Row {
        const char* name;
        int key;
        // Should be kPressEditor or kActiveEditor: the loop sends whatever is not kPressEditor
        // through the active editor's handler.
        keypad::KeyContext via;
        int t;
        const char* v;
        const char* p;
        int unitType;
        std::vector<Look> looks;
        // The last three members can be left out and then read "?". They are filled by position,
        // so a row that sets just the active command has to write "?" for the two before it.
        const char* pressDid = "?";
        const char* pressChannel = "?";
        const char* activeCmd = "?";
    };

    // Many rows come in pairs that show a rule and its limit. On key 1, device id "4" reported
    // under GAIN gives the release editor "4", while under MACRO it keeps "?". Unit type rows
    // start all editors on 1 and report a text, so "7" arriving as 2 shows the conversion. On key
    // 2, reporting channel "3" under GAIN also brings the press device id "6" to the active
    // editor.
    const Row rows[] = {
        // FollowPress, the active and release editors.
        {"press MUTE",
         0,
         P,
         2,
         "MUTE",
         "MUTE",
         5,
         {{A, Seen::On, 0, "0"}, {A, Seen::FieldOn, DID, "1"}},
         "*"},
        {"press MCMUTE", 0, P, 2, "MCMUTE", "MCMUTE", 5, {{A, Seen::FieldOn, DID, "0"}}, "3"},
        {"press Mute MACRO, type 9",
         0,
         P,
         2,
         "MACRO",
         "MACRO",
         9,
         {{A, Seen::On, 0, "1"},
          {A, Seen::FieldOn, DID, "1"},
          {A, Seen::FieldOn, CMD, "1"},
          {A, Seen::FieldOn, V0, "0"}}},
        {"press Mute MACRO, type 5",
         0,
         P,
         2,
         "MACRO",
         "MACRO",
         5,
         {{A, Seen::FieldOn, CMD, "0"}, {A, Seen::FieldOn, V1, "0"}}},
        {"press Mute other",
         0,
         P,
         2,
         "SAFETYMUTE",
         "SAFETYMUTE",
         5,
         {{A, Seen::On, 0, "0"}, {A, Seen::FieldOn, DID, "0"}},
         "*"},
        {"press GAIN",
         1,
         P,
         2,
         "GAIN",
         "GAIN",
         5,
         {{R, Seen::Set, 0, "3"}, {R, Seen::On, 0, "0"}, {A, Seen::FieldOn, DID, "1"}},
         "*"},
        {"press RAMP",
         1,
         P,
         2,
         "RAMP",
         "RAMP",
         5,
         {{R, Seen::Shown, 0, "0"},
          {R, Seen::Shown, 1, "0"},
          {A, Seen::Visible, V0, "0"},
          {A, Seen::FieldOn, CH, "1"}},
         "?",
         "*"},
        {"press MCRAMP",
         1,
         P,
         2,
         "MCRAMP",
         "MCRAMP",
         5,
         {{R, Seen::Shown, 2, "0"},
          {A, Seen::Visible, V0, "1"},
          {A, Seen::Visible, V2, "0"},
          {A, Seen::FieldOn, CH, "0"}},
         "?",
         "3"},
        {"press MCRAMP, channel reported", 2, P, 4, "3", "MCRAMP", 5, {{R, Seen::Shown, 1, "?"}}},
        {"press volume MACRO, type 9",
         2,
         P,
         2,
         "MACRO",
         "MACRO",
         9,
         {{R, Seen::Set, 0, "32"},
          {R, Seen::On, 0, "1"},
          {A, Seen::On, 0, "1"},
          {A, Seen::Visible, V0, "1"}},
         "?",
         "?",
         "MCGAIN"},
        {"press volume other",
         1,
         P,
         2,
         "PRESET",
         "PRESET",
         5,
         {{A, Seen::On, 0, "0"}, {A, Seen::FieldOn, DID, "0"}, {R, Seen::Set, 0, "3"}},
         "*"},
        // FollowRelease.
        {"release Mute t0", 0, P, 0, "3", "MUTE", 1, {{R, Seen::UnitType, 0, "5"}}},
        {"release Mute t1", 0, P, 1, "4", "MACRO", 1, {{R, Seen::Did, 0, "4"}}},
        {"release Mute t2",
         0,
         P,
         2,
         "MUTE",
         "MUTE",
         1,
         {{R, Seen::On, 0, "0"}, {R, Seen::Cmd, 0, "<NONE>"}}},
        {"release volume t0", 1, P, 0, "7", "GAIN", 1, {{R, Seen::UnitType, 0, "2"}}},
        {"release volume t1", 1, P, 1, "4", "GAIN", 1, {{R, Seen::Did, 0, "4"}}},
        {"release volume t1 MACRO", 1, P, 1, "4", "MACRO", 1, {{R, Seen::Did, 0, "?"}}},
        {"release volume t2 RAMP",
         1,
         P,
         2,
         "RAMP",
         "RAMP",
         1,
         {{R, Seen::Cmd, 0, "RAMP"}, {R, Seen::Value, 0, "0"}, {R, Seen::Value, 1, "0"}}},
        {"release volume t2 MCRAMP",
         1,
         P,
         2,
         "MCRAMP",
         "MCRAMP",
         1,
         {{R, Seen::Cmd, 0, "MCRAMP"}, {R, Seen::Value, 1, "0"}, {R, Seen::Value, 2, "0"}}},
        {"release volume t2 GAIN", 1, P, 2, "GAIN", "GAIN", 1, {{R, Seen::Cmd, 0, "<NONE>"}}},
        {"release volume t2 MACRO", 1, P, 2, "MACRO", "MACRO", 1, {{R, Seen::Cmd, 0, "?"}}},
        {"release volume t3 RAMP", 1, P, 3, "B", "RAMP", 1, {{R, Seen::Group, 0, "B"}}},
        {"release volume t3 GAIN", 1, P, 3, "B", "GAIN", 1, {{R, Seen::Group, 0, "?"}}},
        {"release volume t4 MCRAMP", 2, P, 4, "2", "MCRAMP", 1, {{R, Seen::Channel, 0, "2"}}},
        {"release volume t4 GAIN", 2, P, 4, "2", "GAIN", 1, {{R, Seen::Channel, 0, "?"}}},
        {"release volume t5 MCRAMP", 2, P, 5, "7", "MCRAMP", 1, {{R, Seen::Value, 0, "7"}}},
        {"release volume t5 RAMP", 2, P, 5, "7", "RAMP", 1, {{R, Seen::Value, 0, "?"}}},
        {"release user", 3, P, 2, "GAIN", "GAIN", 1, {{R, Seen::Cmd, 0, "?"}}},
        // FollowActive and FollowInactive.
        {"states Mute t0",
         0,
         P,
         0,
         "7",
         "MUTE",
         1,
         {{A, Seen::UnitType, 0, "2"}, {I, Seen::UnitType, 0, "2"}}},
        {"states Mute t2 MUTE",
         0,
         P,
         2,
         "MUTE",
         "MUTE",
         5,
         {{A, Seen::Set, 0, "1"},
          {A, Seen::Value, 0, "1"},
          {I, Seen::Value, 0, "0"},
          {I, Seen::Did, 0, "3"}},
         "3"},
        {"states Mute t2 MACRO, type 9",
         0,
         P,
         2,
         "MACRO",
         "MACRO",
         9,
         {{A, Seen::Set, 0, "2"},
          {A, Seen::Cmd, 0, "MUTE"},
          {I, Seen::Set, 0, "2"},
          {A, Seen::Did, 0, "?"}},
         "3"},
        {"states Mute t2 MCMUTE",
         0,
         P,
         2,
         "MCMUTE",
         "MCMUTE",
         5,
         {{A, Seen::Cmd, 0, "MCMUTE"}, {A, Seen::Value, 1, "1"}, {I, Seen::Value, 1, "0"}}},
        {"states Mute t2 NONE",
         0,
         P,
         2,
         "<NONE>",
         "<NONE>",
         5,
         {{A, Seen::Cmd, 0, "<NONE>"}, {I, Seen::Cmd, 0, "<NONE>"}, {I, Seen::Set, 0, "1"}}},
        {"states Mute t3",
         0,
         P,
         3,
         "B",
         "MUTE",
         5,
         {{A, Seen::Group, 0, "B"}, {I, Seen::Group, 0, "B"}}},
        {"states Mute t3 MCMUTE", 0, P, 3, "B", "MCMUTE", 5, {{A, Seen::Group, 0, "?"}}},
        {"states Mute t4",
         0,
         P,
         4,
         "2",
         "MCMUTE",
         5,
         {{A, Seen::Channel, 0, "2"}, {I, Seen::Channel, 0, "2"}}},
        {"states Mute t4 MACRO", 0, P, 4, "2", "MACRO", 5, {{I, Seen::Channel, 0, "?"}}},
        {"states Mute last",
         0,
         P,
         1,
         "4",
         "MUTE",
         5,
         {{A, Seen::Did, 0, "4"}, {I, Seen::Did, 0, "4"}},
         "4"},
        {"states volume t0",
         1,
         P,
         0,
         "3",
         "GAIN",
         1,
         {{A, Seen::UnitType, 0, "5"}, {I, Seen::UnitType, 0, "1"}}},
        {"states volume t1", 1, P, 1, "4", "GAIN", 1, {{I, Seen::Did, 0, "4"}}},
        {"states volume t1 RAMP", 1, P, 1, "4", "RAMP", 1, {{I, Seen::Did, 0, "0"}}},
        {"states volume t2 GAIN",
         1,
         P,
         2,
         "GAIN",
         "GAIN",
         5,
         {{A, Seen::Cmd, 0, "GAIN"},
          {A, Seen::Set, 0, "3"},
          {A, Seen::Lcd, 0, "0"},
          {I, Seen::Cmd, 0, "?"}}},
        {"states volume t2 MACRO, type 10",
         1,
         P,
         2,
         "MACRO",
         "MACRO",
         10,
         {{A, Seen::Set, 0, "5"}, {A, Seen::Cmd, 0, "GAIN"}}},
        {"states volume t2 MCGAIN", 1, P, 2, "MCGAIN", "MCGAIN", 5, {{A, Seen::Cmd, 0, "MCGAIN"}}},
        {"states volume t2 RAMP", 1, P, 2, "RAMP", "RAMP", 5, {{A, Seen::Cmd, 0, "GAIN"}}},
        {"states volume t2 MCRAMP", 1, P, 2, "MCRAMP", "MCRAMP", 5, {{A, Seen::Cmd, 0, "MCGAIN"}}},
        {"states volume t3 RAMP", 2, P, 3, "B", "RAMP", 5, {{A, Seen::Group, 0, "B"}}},
        {"states volume t3 MCGAIN", 2, P, 3, "B", "MCGAIN", 5, {{A, Seen::Group, 0, "?"}}},
        {"states volume t4 RAMP", 2, P, 4, "3", "RAMP", 5, {{A, Seen::Channel, 0, "3"}}},
        {"states volume t4 RAMP any", 2, P, 4, "*", "RAMP", 5, {{A, Seen::Channel, 0, "?"}}},
        {"states volume t4 GAIN any", 2, P, 4, "*", "GAIN", 5, {{A, Seen::Channel, 0, "*"}}},
        {"states volume last", 2, P, 4, "3", "GAIN", 5, {{A, Seen::Did, 0, "6"}}, "6"},
        {"states volume last MACRO", 2, P, 4, "3", "MACRO", 5, {{A, Seen::Did, 0, "?"}}, "6"},
        {"states user",
         4,
         P,
         2,
         "GAIN",
         "GAIN",
         5,
         {{A, Seen::Lcd, 0, "1"}, {I, Seen::Lcd, 0, "1"}}},
        // Active to inactive.
        {"a2i Mute t0 MACRO",
         0,
         A,
         0,
         "3",
         "MACRO",
         5,
         {{A, Seen::Cmd, 0, "MUTE"}, {I, Seen::UnitType, 0, "5"}}},
        {"a2i Mute t0 MACRO, type 9",
         0,
         A,
         0,
         "H",
         "MACRO",
         9,
         {{A, Seen::Cmd, 0, "?"}, {I, Seen::UnitType, 0, "9"}}},
        {"a2i Mute t1", 0, A, 1, "4", "MUTE", 5, {{I, Seen::Did, 0, "4"}}},
        {"a2i Mute t2", 0, A, 2, "MUTE", "MUTE", 5, {{A, Seen::FieldOn, CMD, "0"}}},
        {"a2i Mute t2 MACRO",
         0,
         A,
         2,
         "MCMUTE",
         "MACRO",
         9,
         {{A, Seen::Value, 1, "1"}, {I, Seen::Cmd, 0, "MCMUTE"}, {A, Seen::FieldOn, CMD, "1"}},
         "?",
         "?",
         "MCMUTE"},
        {"a2i Mute t3 MACRO", 0, A, 3, "B", "MACRO", 5, {{I, Seen::Group, 0, "B"}}},
        {"a2i Mute t3", 0, A, 3, "B", "MUTE", 5, {{I, Seen::Group, 0, "?"}}},
        {"a2i Mute t4 MACRO", 0, A, 4, "2", "MACRO", 5, {{I, Seen::Channel, 0, "2"}}},
        {"a2i volume t0 MACRO", 1, A, 0, "3", "MACRO", 5, {{A, Seen::Cmd, 0, "GAIN"}}},
        {"a2i volume t1", 1, A, 1, "4", "GAIN", 5, {{I, Seen::Did, 0, "4"}}},
        {"a2i volume t2", 1, A, 2, "GAIN", "GAIN", 5, {{A, Seen::FieldOn, CMD, "0"}}},
        {"a2i volume t2 MACRO",
         1,
         A,
         2,
         "MCGAIN",
         "MACRO",
         9,
         {{A, Seen::FieldOn, CMD, "1"}, {A, Seen::Visible, V0, "1"}, {A, Seen::Visible, V1, "0"}},
         "?",
         "?",
         "MCGAIN"},
        {"a2i volume t3 MACRO", 2, A, 3, "B", "MACRO", 5, {{I, Seen::Group, 0, "B"}}},
        {"a2i volume t4 MACRO", 2, A, 4, "2", "MACRO", 5, {{I, Seen::Channel, 0, "2"}}},
        // The active editor's own settings.
        {"own Mute", 0, A, 3, "B", "MUTE", 9, {{A, Seen::Set, 0, "1"}}},
        {"own Mute MACRO",
         0,
         A,
         3,
         "B",
         "MACRO",
         10,
         {{A, Seen::Set, 0, "2"}, {A, Seen::FieldOn, CMD, "1"}}},
        {"own volume GAIN",
         1,
         A,
         3,
         "B",
         "GAIN",
         5,
         {{A, Seen::Set, 0, "3"},
          {A, Seen::Style, 0, "0"},
          {A, Seen::Visible, V0, "0"},
          {A, Seen::Visible, V2, "0"}}},
        {"own volume MCGAIN",
         1,
         A,
         3,
         "B",
         "MCGAIN",
         5,
         {{A, Seen::Allowed, 1, "0"}, {A, Seen::Allowed, 2, "0"}, {A, Seen::Style, 0, "0"}}},
        {"own volume MACRO",
         1,
         A,
         3,
         "B",
         "MACRO",
         9,
         {{A, Seen::Set, 0, "5"}, {A, Seen::Visible, V0, "0"}, {A, Seen::Visible, V2, "0"}}},
        {"own volume RAMP",
         2,
         A,
         3,
         "B",
         "RAMP",
         5,
         {{A, Seen::Style, 0, "0"}, {A, Seen::Visible, V0, "0"}, {A, Seen::Visible, V1, "0"}}},
        {"own volume MCRAMP",
         2,
         A,
         3,
         "B",
         "MCRAMP",
         5,
         {{A, Seen::Visible, V0, "1"}, {A, Seen::Visible, V1, "0"}, {A, Seen::Visible, V2, "0"}}},
        {"own volume other", 2, A, 3, "B", "PRESET", 5, {{A, Seen::Style, 0, "0"}}},
        {"own user J", 5, A, 5, "J", "GAIN", 5, {{A, Seen::FieldOn, V0, "0"}}},
    };
    for (const Row& row : rows) {
        // A new set of editors per row, so nothing from the row before can pass for a result of
        // this one.
        Rig rig(m_trace);
        rig.host.key = row.key;
        rig.host.view = row.key < 3 ? 1 : 2;
        for (const auto context : {P, R, A, I}) {
            FakeKeyEditor& e = rig.Editor(context);
            e.SetCurrentUnitType(row.unitType);
            // The press editor is the source the rules read, so it gets the row's real values and
            // skips the "?" filling below.
            if (context == P) {
                e.SetCurrentCmd(row.p);
                e.SetCurrentDID(row.pressDid);
                e.SetCurrentChannel(row.pressChannel);
                continue;
            }
            e.SetCurrentCmd(context == A ? row.activeCmd : "?");
            e.SetCurrentDID("?");
            e.SetCurrentChannel("?");
            e.SetCurrentGroup("?");
            for (int i = 0; i < 3; ++i) {
                e.SetCurrentValue(i, "?");
                // Filled separately from the value, so that a rule that sets one of them and not
                // the other can be told apart.
                e.SetValueFieldText(i, "?");
            }
        }
        for (const Look& look : row.looks) {
            // Has to come after the filling above and before the event: the start state must be
            // the last thing set before the rule runs.
            Prime(rig, look);
        }
        (row.via == P ? rig.coordinator.OnPressPopulateEnd(row.t, row.v, kCombo)
                      : rig.coordinator.OnActivePopulateEnd(row.t, row.v, kCombo));
        // A separate pass after the event, so that all readings of a row describe the same final
        // state.
        for (const Look& look : row.looks) {
            EXPECT_EQ(Observe(rig, look), look.expected)
                << row.name << ": editor " << look.editor << ", look "
                << static_cast<int>(look.seen) << " " << look.index
                << (IsSwitch(look.seen) ? " (switch)" : "");
        }
    }
}

}  // namespace
