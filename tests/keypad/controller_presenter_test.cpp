/*
 * Drives a ControllerPresenter through its public calls and checks what comes out at its edges:
 * its own state, four fake key editors, a fake dial dictionary, queued dialog answers and the
 * bytes of a real controller packet. The presenter and the tests share that packet, so a test can
 * plant a value before Start or read one back after a store. Refresh requests are only counted and
 * run when a test drains them, so a view or key change is complete only after RunRefresh. Dialog
 * answers must be queued before the call that asks for them. The code tables that translate unit
 * types, type ids and characters are checked first, without a presenter.
 */
#include "keypad/controller_presenter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "keypad/code_tables.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/keypad/fake_dial_dictionary.h"
#include "tests/keypad/fake_key_editor.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/support/shared_folder.h"

namespace {

using keypad::ControllerPresenter;
using keypad::MakeKeyTag;
using test::FakeKeyEditor;

using controls::kIdCancel;
using controls::kIdNo;
using controls::kIdOk;
using controls::kIdYes;

TEST(KeypadCodeTables, EachTableWithItsFallback) {
    // Pairs of unit type and expected type id. Unit types 3, 6, 11 and -1 all give 1, so 1 stands
    // both for listed unit types and for values outside the table.
    const std::pair<int, int> typeIdOfUnitType[] = {{0, 5},
                                                    {1, 6},
                                                    {2, 7},
                                                    {3, 1},
                                                    {4, 2},
                                                    {5, 3},
                                                    {6, 1},
                                                    {7, 13},
                                                    {8, 16},
                                                    {9, 17},
                                                    {10, 18},
                                                    {11, 1},
                                                    {-1, 1}};
    for (const auto& [unitType, typeId] : typeIdOfUnitType) {
        EXPECT_EQ(keypad::TypeIDFromUnitType(unitType), typeId) << unitType;
    }
    // The way back is not a full inverse. Type id 10 gives unit type 6, but unit type 6 gives type
    // id 1 above, and type id 1 gives unit type 3 here. The last four rows show 3 as the fallback.
    const std::pair<int, int> unitTypeOfTypeId[] = {{2, 4},
                                                    {3, 5},
                                                    {5, 0},
                                                    {6, 1},
                                                    {7, 2},
                                                    {10, 6},
                                                    {13, 7},
                                                    {16, 8},
                                                    {17, 9},
                                                    {18, 10},
                                                    {9, 3},
                                                    {1, 3},
                                                    {0, 3},
                                                    {255, 3}};
    for (const auto& [typeId, unitType] : unitTypeOfTypeId) {
        EXPECT_EQ(keypad::UnitTypeFromTypeID(typeId), unitType) << typeId;
    }
    const std::pair<const char*, int> codeOfText[] = {{"0", 0},
                                                      {"9", 9},
                                                      {"A", 10},
                                                      {"I", 18},
                                                      {"J", 0},
                                                      {".", -1},
                                                      {"*", -2},
                                                      {"", 0},
                                                      {"a", 0},
                                                      {"10", 0}};
    for (const auto& [text, code] : codeOfText) {
        EXPECT_EQ(keypad::CodeFromText(text), code) << text;
    }
    // Codes just outside the range on either side, 19 and -3, fall back to "0", so turning them
    // into text and back yields 0 and not the code put in.
    const std::pair<int, const char*> textOfCode[] = {
        {0, "0"}, {9, "9"}, {10, "A"}, {18, "I"}, {-1, "."}, {-2, "*"}, {19, "0"}, {-3, "0"}};
    for (const auto& [code, text] : textOfCode) {
        EXPECT_EQ(keypad::TextFromCode(code), text) << code;
    }
    // Listed type ids use the same characters as the codes above, such as 17 for "H", but the
    // fallback here is "1" and not "0". Type id 0 therefore gives "1".
    const std::pair<int, const char*> charOfTypeId[] = {{2, "2"},
                                                        {7, "7"},
                                                        {10, "A"},
                                                        {13, "D"},
                                                        {16, "G"},
                                                        {17, "H"},
                                                        {18, "I"},
                                                        {1, "1"},
                                                        {8, "1"},
                                                        {0, "1"},
                                                        {255, "1"}};
    for (const auto& [typeId, text] : charOfTypeId) {
        EXPECT_EQ(keypad::TypeIDChar(typeId), text) << typeId;
    }
}

// Holds one presenter with everything it is connected to. The members are built in the order of
// declaration and destroyed in reverse, so the presenter has to stay last: it gets pointers to the
// editors and must not outlive them.
class ControllerPresenterTest : public test::KeypadFixture {
  protected:
    ControllerPresenterTest() {
        // The four editors write to one journal, which lets a test compare the order of calls
        // across editors. This body runs after the presenter is built, so editor calls made during
        // its construction are not recorded.
        for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
            editor->SetJournal(&m_journal);
        }
    }

    // Uses the test's own root folder as the start folder and drains the refresh, so a test begins
    // with a settled view. Some tests call it again in a loop on the same presenter.
    void Start() {
        m_presenter.Start(QString::fromStdString(m_env.Root().string()), {});
        RunRefresh();
    }

    // The queued refresh, as the window's event loop would run it.
    void RunRefresh() {
        // The count drops before the call, so a refresh requested from inside WmRefresh raises it
        // again and is run by the same loop. The loop ends only when a refresh asks for no further
        // one.
        while (m_refreshes > 0) {
            --m_refreshes;
            m_presenter.WmRefresh();
        }
    }

    // Changes the view first and lets its refresh finish before picking the key, so the key's
    // refresh works on a view that is already in place. Both numbers go into the tag, so key has
    // to belong to view.
    void Select(int view, int key) {
        m_presenter.SelectView(view);
        RunRefresh();
        m_presenter.SelectKeyByTag(MakeKeyTag(view, key));
        RunRefresh();
    }

    // Fetches a key's object from the shared packet. Tests write through it and expect the
    // presenter to load those values. Callers use the result without a null test, so key must be a
    // number the packet knows.
    com::ComPtr<IQVXControllerUserKey> Key(int key) {
        com::ComPtr<IQVXControllerUserKey> object;
        m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(key),
                                           object.ReleaseAndGetAddressOf());
        return object;
    }

    // Picks the record for one of the key's two states: active takes the Enable response and
    // inactive the Disable response. The LCD texts are kept in these records.
    com::ComPtr<IQVXControllerCmdResponse> Response(int key, bool active) {
        com::ComPtr<IQVXControllerCmdResponse> record;
        active ? Key(key)->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
               : Key(key)->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf());
        return record;
    }

    // Reads the text from the packet and not from the presenter's edit, so it shows what has
    // really been stored.
    std::string LCDTextOf(int key, bool active) {
        BSTR text;
        Response(key, active)->get_LCDText(&text);
        return com::Utf16ToUtf8Lossy(text);
    }

    // Returns a copy, so a snapshot taken before a call keeps its content when the packet changes
    // afterwards.
    std::vector<std::uint8_t> ImageBytes() {
        const auto bytes = m_packet->Bytes();
        return {bytes.begin(), bytes.end()};
    }

    std::filesystem::path WriteFile(const std::string& name,
                                    const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = m_env.Root() / name;
        // The stream is a temporary that is destroyed at the end of this statement. The bytes are
        // therefore flushed and the file is closed before the path is returned. Binary mode keeps
        // the bytes as they are.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Reads the whole file byte by byte. A file that can't be opened gives an empty vector and no
    // error, so a comparison with a non-empty image fails in that case.
    static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    QString Path(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }

    std::vector<std::string> m_journal;
    FakeKeyEditor m_press{"pnEditorPress"};
    FakeKeyEditor m_release{"pnEditorRelease"};
    FakeKeyEditor m_active{"pnEditorActive"};
    FakeKeyEditor m_inactive{"pnEditorInactive"};
    // This is the real packet class and not a fake, so saving, opening and the image bytes are
    // tested with the actual layout.
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    com::ComPtr<test::FakeDialDictionary> m_dial = com::Make<test::FakeDialDictionary>();
    // Refreshes requested but not yet run. It is declared before the presenter because the
    // presenter's callback increments it and could otherwise touch it before it is set to 0.
    int m_refreshes = 0;
    // The editors are passed in the order press, release, active, inactive, which the per-key
    // arrays further down follow too. The callback only counts; running the refresh inside it
    // would nest it in the presenter call that asked for it.
    ControllerPresenter m_presenter{m_packet,
                                    {&m_press, &m_release, &m_active, &m_inactive},
                                    m_dial,
                                    m_prompter,
                                    m_trace,
                                    [this] { ++m_refreshes; },
                                    {}};
};

TEST_F(ControllerPresenterTest, Start_DialViewWithTheDialDictionaryLoaded) {
    Start();
    EXPECT_EQ(m_presenter.View(), 0);
    EXPECT_EQ(m_presenter.CurrentKey(), keypad::kNoKey);
    // Comparing the whole vector also proves that the dictionary was loaded exactly once. The 5 is
    // the unit type the default image dials with.
    EXPECT_EQ(m_dial->loaded, (std::vector<std::pair<LONG, LONG>>{{0, 5}}));
    EXPECT_FALSE(m_presenter.Modified());
    EXPECT_TRUE(m_presenter.InSync());
    EXPECT_EQ(m_presenter.Caption(), QStringLiteral("Pannora - default.qcf"));
    // The active and inactive editors take only their own device ids.
    EXPECT_TRUE(m_press.UseAnyDID());
    EXPECT_FALSE(m_active.UseAnyDID());
    EXPECT_FALSE(m_inactive.UseAnyDID());
}

TEST_F(ControllerPresenterTest, VolumeUp_ListAndOutlines) {
    Start();
    Select(1, 1);
    std::vector<QString> texts;
    for (const auto& entry : m_presenter.KeyList()) {
        texts.push_back(entry.text);
    }
    EXPECT_EQ(texts, (std::vector<QString>{"Mute", "Volume Down", "Volume Up"}));
    // The selection is checked by tag, because a position in the list need not equal the key
    // number.
    EXPECT_EQ(m_presenter.SelectedListTag(), MakeKeyTag(1, 1));
    EXPECT_TRUE(m_presenter.ShapeSelected(1));
    EXPECT_FALSE(m_presenter.ShapeSelected(0));
    EXPECT_FALSE(m_presenter.ShapeSelected(2));
    for (int key = 0; key < keypad::kKeyCount; ++key) {
        // View 1 shows the outlines of keys 0 to 2; from 3 upwards they have to stay hidden.
        EXPECT_EQ(m_presenter.ShapeVisible(key), key < 3) << key;
    }
    EXPECT_FALSE(m_presenter.DialPictureVisible());
}

TEST_F(ControllerPresenterTest, DialView_EmptiesPanesDisablesEditorsEnablesOnlyDialBoxes) {
    Start();
    // Starts from a key with LCD texts and fills both description panes, so that the empty and
    // disabled states checked later must come from the switch to the dial view.
    Select(2, 4);
    m_press.OnCommandDescription("Mutes a channel");
    m_press.OnArgumentDescription("The channel");
    ASSERT_TRUE(m_presenter.LCDTextsEnabled());
    m_presenter.SelectView(0);
    RunRefresh();
    EXPECT_TRUE(m_presenter.CommandDescription().isEmpty());
    EXPECT_TRUE(m_presenter.ArgumentDescription().isEmpty());
    for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
        EXPECT_FALSE(editor->EditorEnabled()) << editor->Name();
        EXPECT_EQ(editor->CommandSet(), 0) << editor->Name();
    }
    EXPECT_FALSE(m_presenter.LCDTextsEnabled());
    EXPECT_TRUE(m_presenter.DialBoxesEnabled());
    EXPECT_FALSE(m_presenter.KeyListEnabled());
    EXPECT_TRUE(m_presenter.KeyList().empty());
    EXPECT_TRUE(m_presenter.DialPictureVisible());
    for (int key = 0; key < keypad::kKeyCount; ++key) {
        EXPECT_FALSE(m_presenter.ShapeVisible(key)) << key;
    }
}

TEST_F(ControllerPresenterTest, ViewsRememberTheirKey) {
    Start();
    m_presenter.SelectView(2);
    RunRefresh();
    // No key has been picked in view 2 yet, so it opens on its first one, key 3.
    EXPECT_EQ(m_presenter.CurrentKey(), 3);
    Select(1, 2);
    m_presenter.SelectView(2);
    RunRefresh();
    m_presenter.SelectKeyByTag(MakeKeyTag(2, 6));
    RunRefresh();
    m_presenter.SelectView(1);
    RunRefresh();
    // View 1 was left on key 2 and view 2 on key 6. Going back with SelectView alone must bring
    // back each view's own key, so one shared "last key" would fail here.
    EXPECT_EQ(m_presenter.CurrentKey(), 2);
    EXPECT_TRUE(m_presenter.ShapeSelected(2));
    m_presenter.SelectView(2);
    RunRefresh();
    EXPECT_EQ(m_presenter.CurrentKey(), 6);
}

TEST_F(ControllerPresenterTest, CommandSetsAndEnablingPerKey) {
    struct Case {
        int view;
        int key;
        // Both arrays are in the order press, release, active, inactive. Keys 0 to 2 enable the
        // press editor alone, while the tested keys of view 2 enable all four and the LCD texts.
        std::array<int, 4> sets;
        std::array<bool, 4> enabled;
        bool lcd;
    };

    const Case cases[] = {
        {1, 0, {1, 1, 1, 1}, {true, false, false, false}, false},
        {1, 1, {3, 3, 3, 3}, {true, false, false, false}, false},
        {1, 2, {3, 3, 3, 3}, {true, false, false, false}, false},
        {2, 3, {6, 6, 7, 7}, {true, true, true, true}, true},
        {2, 7, {6, 6, 7, 7}, {true, true, true, true}, true},
    };
    for (const Case& c : cases) {
        Start();
        for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
            // Switches the editors off first, so an enabled editor at the end can only have been
            // enabled after this point and is not left over from the previous case.
            editor->SetEditorEnabled(false);
        }
        Select(c.view, c.key);
        const FakeKeyEditor* editors[] = {&m_press, &m_release, &m_active, &m_inactive};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(editors[i]->CommandSet(), c.sets[i]) << c.key << " " << editors[i]->Name();
            EXPECT_EQ(editors[i]->EditorEnabled(), c.enabled[i])
                << c.key << " " << editors[i]->Name();
        }
        EXPECT_EQ(m_presenter.LCDTextsEnabled(), c.lcd) << c.key;
    }
}

TEST_F(ControllerPresenterTest, MuteKey_ActiveEditorGetsCommandStyle0) {
    Start();
    // Gives the style a value other than 0 first, so the 0 checked below has to be set by
    // selecting the key.
    m_active.SetCommandStyle(2);
    m_journal.clear();
    Select(1, 0);
    EXPECT_EQ(m_active.CommandStyle(), 0);
    // The style comes after the active editor's set and before the inactive editor's.
    const auto style =
        std::find(m_journal.begin(), m_journal.end(), "pnEditorActive: CommandStyle 0");
    ASSERT_NE(style, m_journal.end());
    // The search starts at the style entry, so a refresh of the inactive editor that is recorded
    // earlier does not satisfy it.
    EXPECT_NE(std::find(style, m_journal.end(), "pnEditorInactive: RefreshCmdSet"),
              m_journal.end());
}

TEST_F(ControllerPresenterTest, Loading_McgainLineLeavesOutTheGroup) {
    com::ComPtr<IQVXControllerCommand> press;
    Key(1)->get_QVXControllerCommand(press.ReleaseAndGetAddressOf());
    // Type id 17 becomes "H" and device id 11 becomes "B", which gives the "#HB" at the start of
    // the expected line. That "B" is the device and not the group, which is set to the same letter
    // below.
    ASSERT_EQ(press->put_TypeID(static_cast<eTypeID>(17)), S_OK);
    ASSERT_EQ(press->put_DeviceID(11), S_OK);
    ASSERT_EQ(press->put_Command(u"MCGAIN"), S_OK);
    ASSERT_EQ(press->put_Channel(u"4"), S_OK);
    ASSERT_EQ(press->put_Group(u"B"), S_OK);
    ASSERT_EQ(press->put_Options(u"1 R"), S_OK);
    Start();
    Select(1, 1);
    // Channel "4" is followed by two spaces and then the options "1 R": the group's value is
    // dropped but the space around its place remains.
    EXPECT_EQ(m_press.LastCmdString(), "#HB MCGAIN 4  1 R");
}

TEST_F(ControllerPresenterTest, Loading_UserKeyPressLast_RoomAudioKeyPressFirst) {
    Start();
    // Reduces the journal to the editors' names in the order their command strings were set. An
    // entry starting "pnEditorPress: CmdString" adds "pnEditorPress", and other entries are
    // skipped.
    const auto loadOrder = [this] {
        std::vector<std::string> order;
        for (const std::string& line : m_journal) {
            const auto at = line.find(": CmdString");
            if (at != std::string::npos) {
                order.push_back(line.substr(0, at));
            }
        }
        return order;
    };
    m_presenter.SelectView(2);
    RunRefresh();
    // Cleared after the view's own refresh, because opening a view may load a key as well and
    // would add its entries to the order being checked.
    m_journal.clear();
    m_presenter.SelectKeyByTag(MakeKeyTag(2, 5));
    RunRefresh();
    EXPECT_EQ(loadOrder(),
              (std::vector<std::string>{
                  "pnEditorInactive", "pnEditorActive", "pnEditorRelease", "pnEditorPress"}));
    m_presenter.SelectView(1);
    RunRefresh();
    m_journal.clear();
    m_presenter.SelectKeyByTag(MakeKeyTag(1, 1));
    RunRefresh();
    EXPECT_EQ(loadOrder(),
              (std::vector<std::string>{
                  "pnEditorPress", "pnEditorRelease", "pnEditorActive", "pnEditorInactive"}));
}

TEST_F(ControllerPresenterTest, Loading_ShowsTheLCDTextsOfTheKey) {
    // Written to the packet before Start, so the texts can reach the presenter only by loading the
    // key.
    ASSERT_EQ(Response(4, true)->put_LCDText(u"ON AIR"), S_OK);
    ASSERT_EQ(Response(4, false)->put_LCDText(u"OFF"), S_OK);
    Start();
    Select(2, 4);
    EXPECT_EQ(m_presenter.LCDText(ControllerPresenter::kActive), QStringLiteral("ON AIR"));
    EXPECT_EQ(m_presenter.LCDText(ControllerPresenter::kInactive), QStringLiteral("OFF"));
}

TEST_F(ControllerPresenterTest, LCDText_StoredOnLeaving_NothingWithoutAKey) {
    Start();
    // The dial view has no current key, so the store below has no record to write to and must not
    // mark the document as modified.
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("NOWHERE"));
    m_presenter.StoreLCDTexts();
    EXPECT_FALSE(m_presenter.Modified());
    Select(2, 3);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("HELLO"));
    // SetLCDEditText only fills the edit; the text reaches the packet with the store call. Each
    // state has its own store call, checked here one after the other.
    m_presenter.StoreActiveLCDText();
    EXPECT_TRUE(m_presenter.Modified());
    EXPECT_EQ(LCDTextOf(3, true), "HELLO");
    m_presenter.SetLCDEditText(ControllerPresenter::kInactive, QStringLiteral("BYE"));
    m_presenter.StoreInactiveLCDText();
    EXPECT_EQ(LCDTextOf(3, false), "BYE");
    // A typed key clears the in-sync flag, and Apply follows it while connected.
    m_presenter.SetConnected(true);
    m_presenter.LCDKeyTyped();
    EXPECT_FALSE(m_presenter.InSync());
    EXPECT_TRUE(m_presenter.ApplyEnabled());
}

TEST_F(ControllerPresenterTest, LCDText_TabChangeStoresThenEmpties) {
    Start();
    Select(2, 5);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("KEEP"));
    // The store has to come before the edits are emptied. In the other order the key's record
    // would receive an empty text and "KEEP" would be lost.
    m_presenter.ChangeViewTab(1);
    RunRefresh();
    EXPECT_EQ(LCDTextOf(5, true), "KEEP");
    EXPECT_TRUE(m_presenter.LCDText(ControllerPresenter::kActive).isEmpty());
}

TEST_F(ControllerPresenterTest, OpenedFile_SelectingEveryKeyLeavesItUnmodified) {
    ASSERT_EQ(Response(3, true)->put_LCDText(u"HELLO"), S_OK);
    ASSERT_EQ(Response(0, true)->put_LCDText(u"MUTED"), S_OK);
    const std::filesystem::path file = m_env.Root() / "keys.qcf";
    ASSERT_EQ(m_packet->Save(file.u16string()), S_OK);
    // Resets the packet after saving, so the two texts can only come back by opening the file.
    m_packet->Default();
    Start();
    m_prompter.QueueFileName(Path(file));
    ASSERT_TRUE(m_presenter.OpenDocument());
    RunRefresh();
    for (const keypad::KeyInfo& key : keypad::kKeys) {
        m_presenter.SelectView(key.view);
        RunRefresh();
        m_presenter.ClickKeyShape(MakeKeyTag(key.view, key.index));
        RunRefresh();
        // Storing texts that were not edited must count as no change. Otherwise just looking
        // through the keys would mark the file as modified.
        m_presenter.StoreLCDTexts();
    }
    m_presenter.ChangeViewTab(0);
    RunRefresh();
    EXPECT_FALSE(m_presenter.Modified());
    EXPECT_EQ(m_presenter.DocumentName(), Path(file));
    EXPECT_EQ(m_presenter.Caption(), QStringLiteral("Pannora - keys.qcf"));
    // The disabled edits of the room-audio keys leave their texts alone.
    EXPECT_EQ(LCDTextOf(0, true), "MUTED");
    // Compares the full image as well, which catches a changed byte even when the modified flag
    // was not set.
    EXPECT_EQ(ImageBytes(), ReadFile(file));
}

TEST_F(ControllerPresenterTest, Dial_ProductLine0ListsItsTypesInOrder) {
    Start();
    EXPECT_EQ(
        m_presenter.DialUnitTypes(),
        (QStringList{
            "1 - Type 1", "2 - Type 2", "4 - Type 4", "5 - Type 5", "7 - Type 7", "9 - Type 9"}));
    // The default image dials with unit type id 3 (eUnitType 5).
    EXPECT_EQ(m_presenter.DialUnitType(), 5);
    // The index is the position in the list and not the unit type: "5 - Type 5" comes fourth
    // because type 3 is absent, so its index is 3.
    EXPECT_EQ(m_presenter.DialUnitTypeIndex(), 3);
    EXPECT_EQ(m_presenter.DialDeviceIds(), (QStringList{"0", "1", "2", "3"}));
}

TEST_F(ControllerPresenterTest, Dial_ChangeWritesTheImage_InSyncClearedOnlyWhileConnected) {
    for (const bool connected : {false, true}) {
        Start();
        m_presenter.SetConnected(connected);
        m_presenter.SetInSync(true);
        m_presenter.DialDeviceIdChosen(QStringLiteral("2"));
        m_presenter.DialUnitTypeChosen(QStringLiteral("9 - Type 9"));
        // Both variables start with values other than the expected ones, so a getter that wrote
        // nothing would make the checks fail.
        eTypeID typeId = NO_UNIT_TYPE;
        short deviceId = 0;
        m_packet->get_DialTypeID(&typeId);
        m_packet->get_DialDeviceID(&deviceId);
        EXPECT_EQ(typeId, 17);
        // Type 9 has no device id "2": its first one, "A", is taken.
        EXPECT_EQ(m_presenter.DialDeviceId(), QStringLiteral("A"));
        // "A" is code 10 in the code tables, just as unit type 9 is type id 17. The packet holds
        // these numbers while the presenter and the editor work with the characters.
        EXPECT_EQ(deviceId, 10);
        EXPECT_EQ(m_press.CurrentUnitType(), 9);
        EXPECT_EQ(m_press.CurrentDID(), "A");
        EXPECT_TRUE(m_presenter.Modified());
        // A change can put a device out of step only while one is connected. Offline the flag
        // keeps the true set above.
        EXPECT_EQ(m_presenter.InSync(), !connected);
        m_packet->Default();
        m_presenter.SetConnected(false);
        // Answers No to the question about saving, so the next pass starts from a new document
        // without the changes of this one.
        m_prompter.QueueAnswer(kIdNo);
        ASSERT_TRUE(m_presenter.NewDocument());
        RunRefresh();
    }
}

TEST_F(ControllerPresenterTest, Dial_SameChoiceChangesNothing) {
    Start();
    // These are the values the default image already holds. Choosing them again must not count as
    // an edit.
    m_presenter.DialUnitTypeChosen(QStringLiteral("5 - Type 5"));
    m_presenter.DialDeviceIdChosen(QStringLiteral("0"));
    EXPECT_FALSE(m_presenter.Modified());
}

TEST_F(ControllerPresenterTest, New_AsksWhenModified_CancelStops) {
    Start();
    Select(2, 3);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("EDITED"));
    m_presenter.StoreLCDTexts();
    // Cancel must leave the edit in the packet, and the No that follows drops it. Both answers are
    // tried on the same edit, so the first call must not have reset anything.
    m_prompter.QueueAnswer(kIdCancel);
    EXPECT_FALSE(m_presenter.NewDocument());
    EXPECT_EQ(LCDTextOf(3, true), "EDITED");
    m_prompter.QueueAnswer(kIdNo);
    EXPECT_TRUE(m_presenter.NewDocument());
    EXPECT_NE(LCDTextOf(3, true), "EDITED");
    EXPECT_FALSE(m_presenter.Modified());
    EXPECT_EQ(m_prompter.Prompts().at(0).text, QStringLiteral("Save the current file?"));
}

TEST_F(ControllerPresenterTest, SaveOnDefault_OpensSaveAs_CancelKeepsModifiedAndCloseAsksAgain) {
    Start();
    Select(2, 3);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("X"));
    m_presenter.StoreLCDTexts();
    // An empty file name stands for a cancelled dialog. The document still has its default name,
    // so a plain save has to ask for one.
    m_prompter.QueueFileName(QString());
    EXPECT_FALSE(m_presenter.SaveDocument());
    EXPECT_EQ(m_prompter.Prompts().back().kind, QStringLiteral("SaveFileDialog"));
    EXPECT_TRUE(m_presenter.Modified());
    // Closing asks; Yes saves through Save As, which is cancelled again: the window stays.
    m_prompter.QueueAnswer(kIdYes);
    m_prompter.QueueFileName(QString());
    EXPECT_FALSE(m_presenter.CanClose());
    EXPECT_TRUE(m_presenter.Modified());
}

TEST_F(ControllerPresenterTest, SaveAsThenSave_WriteTheImageAndReopenIdentically) {
    Start();
    Select(2, 7);
    m_presenter.SetLCDEditText(ControllerPresenter::kInactive, QStringLiteral("SAVED"));
    m_presenter.StoreLCDTexts();
    const std::filesystem::path file = m_env.Root() / "sub" / "saved.qcf";
    std::filesystem::create_directories(file.parent_path());
    m_prompter.QueueFileName(Path(file));
    ASSERT_TRUE(m_presenter.SaveDocumentAs());
    EXPECT_FALSE(m_presenter.Modified());
    EXPECT_EQ(m_presenter.DocumentFolder(), Path(file.parent_path()));
    EXPECT_EQ(ReadFile(file), ImageBytes());
    // A plain save goes to the same file without a dialog.
    m_presenter.SetLCDEditText(ControllerPresenter::kInactive, QStringLiteral("AGAIN"));
    m_presenter.StoreLCDTexts();
    ASSERT_TRUE(m_presenter.SaveDocument());
    EXPECT_EQ(ReadFile(file), ImageBytes());
    // Snapshot from before New resets the packet, so the match after reopening must come from the
    // file.
    const auto saved = ImageBytes();
    m_prompter.QueueAnswer(kIdNo);
    ASSERT_TRUE(m_presenter.NewDocument());
    m_prompter.QueueFileName(Path(file));
    ASSERT_TRUE(m_presenter.OpenDocument());
    EXPECT_EQ(ImageBytes(), saved);
    EXPECT_EQ(LCDTextOf(7, false), "AGAIN");
}

TEST_F(ControllerPresenterTest, OpenOfABadFile_ShowsTheErrorAndChangesNothing) {
    Start();
    Select(2, 3);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("MINE"));
    m_presenter.StoreLCDTexts();
    auto notAnImage = ImageBytes();
    // Keeps the full length and changes only the first byte, so this file has to be rejected for
    // its content and not for its size.
    notAnImage[0] = 'X';
    const std::filesystem::path files[] = {
        WriteFile("short.qcf", std::vector<std::uint8_t>(1000, '!')),
        WriteFile("wrong.qcf", notAnImage),
        m_env.Root() / "missing.qcf",
    };
    const auto before = ImageBytes();
    for (const auto& file : files) {
        // Each pass meets three prompts: No to saving the edit, the file name, and OK on the error
        // box.
        m_prompter.QueueAnswer(kIdNo);
        m_prompter.QueueFileName(Path(file));
        m_prompter.QueueAnswer(kIdOk);
        EXPECT_FALSE(m_presenter.OpenDocument()) << file;
        EXPECT_TRUE(m_prompter.Prompts().back().text.startsWith(
            QStringLiteral("An error occured during open:\n\r")))
            << file;
        EXPECT_EQ(ImageBytes(), before);
        EXPECT_EQ(m_presenter.DocumentName(), QStringLiteral("default.qcf"));
        // The No above agreed to drop the edit, but a failed open must still keep it, with its
        // image, name and modified flag, because no new document has replaced it.
        EXPECT_TRUE(m_presenter.Modified());
    }
}

TEST_F(ControllerPresenterTest, FailingSave_ShowsTheErrorKeepsModifiedAndTheFile) {
    Start();
    const std::filesystem::path file = m_env.Root() / "limited.qcf";
    m_prompter.QueueFileName(Path(file));
    ASSERT_TRUE(m_presenter.SaveDocumentAs());
    const auto original = ReadFile(file);
    Select(2, 3);
    m_presenter.SetLCDEditText(ControllerPresenter::kActive, QStringLiteral("LOST?"));
    m_presenter.StoreLCDTexts();
    // A file-size limit below the image's size makes the write short.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the presenter can show.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowers only the soft limit. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limited);
    m_prompter.QueueAnswer(kIdOk);
    // The result is kept and checked later, because the limit applies to the whole process and has
    // to be lifted before anything else writes a file.
    const bool savedOk = m_presenter.SaveDocument();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(savedOk);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("An error occured during save:\n\r") + Path(file) +
                  QStringLiteral(": File too large"));
    EXPECT_TRUE(m_presenter.Modified());
    // The failed save must not leave a shortened file behind: the earlier, complete content is
    // still there.
    EXPECT_EQ(ReadFile(file), original);
}

// A save to another user's link in a folder shared by every user is refused, and the box says
// which link and why, not only that the save failed.
TEST_F(ControllerPresenterTest, SaveToAForeignLinkInASharedFolder_TheBoxNamesTheLinkAndTheRule) {
    // Setting up a link that belongs to another user needs superuser rights, so the test is
    // skipped without them.
    if (geteuid() != 0) {
        GTEST_SKIP() << ::test::kSharedFolderNeedsSuperuser;
    }
    Start();
    const std::filesystem::path link = ::test::MakeForeignLink(m_env.Root(), "keys.qcf");
    m_prompter.QueueFileName(Path(link));
    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(m_presenter.SaveDocumentAs());
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("An error occured during save:\n\r") +
                  QString::fromStdString(::test::RefusedLinkWords(link)));
    // The file at home/doc keeps its three bytes, so nothing was written through the link. The
    // next check looks at the link itself without following it and shows that it was not replaced
    // by a regular file.
    EXPECT_EQ(ReadFile(m_env.Root() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace

namespace {

TEST_F(ControllerPresenterTest, EditorWrite_ModifiesAndClearsInSyncOnlyWhileConnected) {
    for (const bool connected : {false, true}) {
        Start();
        Select(2, 3);
        m_presenter.SetConnected(connected);
        m_presenter.SetInSync(true);
        // Stands in for the user changing an argument in the press editor. The presenter learns of
        // it through the editor's event and not through a call of its own.
        m_press.OnCeSetArgCmdEditor(5, "7", 1);
        EXPECT_TRUE(m_presenter.Modified());
        EXPECT_EQ(m_presenter.InSync(), !connected);
        // Apply becomes available when a connected device is out of step. Offline, the same edit
        // marks the document as modified but leaves Apply off.
        EXPECT_EQ(m_presenter.ApplyEnabled(), connected);
        m_presenter.SetConnected(false);
        m_prompter.QueueAnswer(kIdNo);
        ASSERT_TRUE(m_presenter.NewDocument());
        RunRefresh();
    }
}

TEST_F(ControllerPresenterTest, ValueFieldsSwitchedOffForMcgainComeBackOnAnotherKey) {
    Start();
    Select(1, 1);
    m_press.SetCurrentCmd("MCGAIN");
    // The event comes from the active editor while the press editor holds MCGAIN. It switches off
    // value fields in the active editor, which the assertion confirms before the key changes.
    m_active.OnCeEndPopulateCmdEditor(2, "MCGAIN", 0);
    ASSERT_FALSE(m_active.ValueFieldAllowed(1));
    Select(2, 3);
    for (FakeKeyEditor* editor : {&m_press, &m_release, &m_active, &m_inactive}) {
        for (int field = 0; field < 5; ++field) {
            // Selecting another key must allow all five fields in all four editors again, or a
            // restriction set for one command would carry over to a key that doesn't use it.
            EXPECT_TRUE(editor->ValueFieldAllowed(field)) << editor->Name() << " " << field;
        }
    }
    Select(1, 1);
    // Sends the event again after returning to the first key, to show that allowing the fields in
    // between did not stop the rule from working. Fields 1 and 2 are both switched off.
    m_active.OnCeEndPopulateCmdEditor(2, "MCGAIN", 0);
    EXPECT_FALSE(m_active.ValueFieldAllowed(1));
    EXPECT_FALSE(m_active.ValueFieldAllowed(2));
}

}  // namespace
