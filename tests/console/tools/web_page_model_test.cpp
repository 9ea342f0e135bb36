/*
 * Checks, without the dialog, how stored web page commands are read into slots and written back.
 * ParseStoredCommand fills one slot and may give a line for the editor, and ReadEditor fills a
 * slot from the editor's fields. BuildStoredCommand and ControlValues turn slots back into quoted
 * items, which WriteControl puts on a page and commits. Slots keep what was last put in them, so a
 * test has to fill those it depends on before it writes. The code tables and the item splitter
 * need no service and are tested without the fixture.
 */
#include "console/tools/web_page_model.h"

#include <gtest/gtest.h>

#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "dictionary/command_table.h"
#include "tests/console/support/service_site_fixture.h"

namespace tools {
namespace {

class WebPageModelTest : public test::ServiceSiteFixture {
  protected:
    WebPageModelTest() {
        // Asks for a local server, so this dictionary comes from the service's process and not
        // from the command table linked into the test.
        EXPECT_EQ(m_context.service.Activator().CreateInstance(
                      CLSID_kwQVXDictionary, &m_dictionary, CLSCTX_LOCAL_SERVER),
                  S_OK);
        m_site = CreateSite();
        AddUnit(*m_site, ID_QVXTykUnit, 0);
        AddUnit(*m_site, ID_DovranceSarnUnit, 1);
        com::ComPtr<IDispatch> designer;
        m_site->get_QVXWebDesigner(designer.ReleaseAndGetAddressOf());
        m_designer = designer.As<IQVXWebDesigner>();
        // The page is new and not yet committed; in these tests it is WriteControl that commits
        // it.
        m_designer->get_CreatePageModifier(u"Fader.htm", m_page.ReleaseAndGetAddressOf());
        // The model is built on the dictionary object itself, so the dictionary has to exist first
        // and be released last.
        m_model = std::make_unique<WebPageModel>(*m_dictionary);
    }

    // Releases users before what they use: the model before its dictionary, and the page and the
    // designer before the site they came from. All of it happens before the base fixture is torn
    // down.
    ~WebPageModelTest() override {
        m_model.reset();
        m_page = nullptr;
        m_designer = nullptr;
        m_dictionary = nullptr;
        m_site = nullptr;
    }

    com::ComPtr<IQVXDictionary> m_dictionary;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXWebDesigner> m_designer;
    com::ComPtr<IQVXPageModifier> m_page;
    std::unique_ptr<WebPageModel> m_model;
};

// The numbers are stored in pages, so the name lookup, the linked command table and the service's
// dictionary have to agree on them.
TEST_F(WebPageModelTest, CommandIds_AreThoseOfBothDictionaries) {
    for (const char* name :
         {"GAIN", "LVLREPORT", "MACRO", "MUTE", "PRESET", "STRING", "RAMP", "SPEEDDIAL", "TE"}) {
        const int id = CommandIdFromName(QString::fromLatin1(name));
        ASSERT_GT(id, 0) << name;
        const std::u16string wide = QString::fromLatin1(name).toStdU16String();
        const dict::CommandRecord* cantorel = dict::FindCommandByName(wide);
        ASSERT_NE(cantorel, nullptr) << name;
        EXPECT_EQ(cantorel->Id, id) << name;
        bool found = false;
        // The service's dictionary answers for one unit type at a time, and a type need not know
        // every command; TE, for one, is absent on some. The types are tried in turn, the first
        // that knows the name is compared, and at least one has to.
        for (short type : {1, 2, 3, 5, 6, 7, 10, 13, 16}) {
            m_dictionary->put_TypeID(type);
            com::ComPtr<IQVXCmdDesc> desc;
            if (SUCCEEDED(m_dictionary->get_CommandByName(wide, desc.ReleaseAndGetAddressOf()))) {
                short serviceId = 0;
                desc->get_CommandID(&serviceId);
                EXPECT_EQ(serviceId, id) << name;
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    // The lookup is case-sensitive, and 0 stands for no such command, also for a null name.
    EXPECT_EQ(CommandIdFromName(QStringLiteral("gain")), 0);
    EXPECT_EQ(CommandIdFromName(QString()), 0);
}

TEST(WebPageCodesTest, UnitTypesLettersAndGroups) {
    // Maps the editor's unit type to the character stored in pages and to the device type. The
    // characters run on from the digits into letters: 10 is A, 13 is D and 16 is G. The values 9
    // and -1 lie outside the list and give "." with 254.
    const struct {
        int type;
        const char* unitChar;
        int deviceType;
    } units[] = {{0, "5", 5},
                 {1, "6", 6},
                 {2, "7", 7},
                 {3, "1", 1},
                 {4, "2", 2},
                 {5, "3", 3},
                 {6, "A", 10},
                 {7, "D", 13},
                 {8, "G", 16},
                 {9, ".", 254},
                 {-1, ".", 254}};

    for (const auto& row : units) {
        EXPECT_EQ(UnitCharFromType(row.type), QLatin1String(row.unitChar)) << row.type;
        EXPECT_EQ(DeviceTypeFromUnitType(row.type), row.deviceType) << row.type;
    }

    // The way back is not a full inverse. Characters that are not recognised, lower case letters
    // among them, become type 3, so the "." written for type -1 reads back as 3.
    const struct {
        char c;
        int type;
    } chars[] = {{'5', 0},
                 {'6', 1},
                 {'7', 2},
                 {'2', 4},
                 {'3', 5},
                 {'A', 6},
                 {'D', 7},
                 {'G', 8},
                 {'1', 3},
                 {'Z', 3},
                 {'a', 3},
                 {'.', 3},
                 {'*', 3}};

    for (const auto& row : chars) {
        EXPECT_EQ(UnitTypeFromChar(QLatin1Char(row.c)), row.type) << row.c;
    }
    const QString groups = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // One code for each letter from A to Z: F is 12, M is 3 and R is 17. A zero marks a letter
    // without a group, such as H or Z.
    const int codes[] = {8,  19, 14, 18, 6,  12, 4,  0, 1,  0, 0,  7,  3,
                         15, 2,  5,  0,  17, 13, 16, 9, 20, 0, 11, 10, 0};
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(GroupFromLetter(groups.mid(i, 1)), codes[i]) << groups[i].toLatin1();
        // Lower case letters give no group at all.
        EXPECT_EQ(GroupFromLetter(groups.mid(i, 1).toLower()), 0);
    }
    EXPECT_EQ(GroupFromLetter(QString()), 0);
    EXPECT_EQ(GroupFromLetter(QStringLiteral("FF")), 0);

    // This lookup accepts lower case letters, unlike UnitTypeFromChar, but turns "5", "6" and "7"
    // into 3 where the other gives 0, 1 and 2. The two cannot be swapped for one another.
    const struct {
        const char* text;
        int type;
    } texts[] = {{"G", 8},
                 {"g", 8},
                 {"D", 7},
                 {"d", 7},
                 {"A", 6},
                 {"a", 6},
                 {"3", 5},
                 {"2", 4},
                 {"1", 3},
                 {"5", 3},
                 {"6", 3},
                 {"7", 3},
                 {"", 3}};

    for (const auto& row : texts) {
        EXPECT_EQ(UnitTypeFromText(QLatin1String(row.text)), row.type) << row.text;
    }
}

// Commas and spaces separate items outside quotes and are kept inside them, and a doubled quote
// inside an item stands for one. A comma at the end adds an empty last item, an unclosed quote
// runs to the end of the text, and blanks alone give no items.
TEST(WebPageCodesTest, SplitItems_QuotesCommasAndSpaces) {
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"'30','G','F','1'", {"30", "G", "F", "1"}},
        {"'30','95','F','1','2','-10 5'", {"30", "95", "F", "1", "2", "-10 5"}},
        {"'30','31','','','1','7'", {"30", "31", "", "", "1", "7"}},
        {"30,G F", {"30", "G", "F"}},
        {"'it''s'", {"it's"}},
        {"'A3',", {"A3", ""}},
        {"'unclosed", {"unclosed"}},
        {"   ", {}},
    };

    for (const auto& row : cases) {
        EXPECT_EQ(SplitItems(QLatin1String(row.text)), row.items) << row.text;
    }
    EXPECT_EQ(QuoteItem(QStringLiteral("it's")), QStringLiteral("'it''s'"));
}

TEST_F(WebPageModelTest, ParseStoredCommand_Table) {
    // In "'30','95','F','1','2','-10 5'" the 3 gives unit type 5 and the 0 the device; 95 is RAMP,
    // F is group 12 and 1 is the channel. The 2 counts the values, which share the last item. The
    // command may also be a letter, such as M for 41; '0', 'x' and '%s' all end up as 18, GAIN. A
    // line has only its address and is given TE, group 17 and channel 1.
    const struct {
        const char* stored;
        int storageKind;
        int unitType;
        const char* device;
        int commandId;
        int group;
        int channel;
        const char* value1;
        const char* value2;
        const char* line;  // nullptr: the editor is left as it is
    } cases[] = {
        {"", kStorageFaderGain, 5, "0", 0, 0, 0, "", "", "#30 <NONE>"},
        {"", kStorageLine, 5, "0", 0, 0, 0, "", "", "#30 <NONE>"},
        {"'30','G','F','1'", kStorageFaderGain, 5, "0", 18, 12, 1, "", "", "#30 GAIN 1 F  "},
        {"'30','95','F','1','2','-10 5'",
         kStorageButton,
         5,
         "0",
         95,
         12,
         1,
         "-10",
         "5",
         "#30 RAMP 1 F -10 5"},
        {"'30','95','F','1','2','1 2 3'", kStorageButton, 5, "0", 95, 12, 1, "1", "", nullptr},
        {"'30','R','F','1'", kStorageFaderGain, 5, "0", 95, 12, 1, "", "", nullptr},
        {"'30','G','F','1'", kStorageFaderGain, 5, "0", 18, 12, 1, "", "", nullptr},
        {"'30','0','F','1'", kStorageFaderGain, 5, "0", 18, 12, 1, "", "", nullptr},
        {"'30','x','F','1'", kStorageFaderGain, 5, "0", 18, 12, 1, "", "", nullptr},
        {"'30','%s','F','1'", kStorageMute, 5, "0", 18, 12, 1, "", "", nullptr},
        {"'30','%s','F','1'", kStorageButton, 5, "0", 18, 12, 1, "", "", nullptr},
        {"'30','M','M','3','1','1'", kStorageMute, 5, "0", 41, 3, 3, "1", "", nullptr},
        {"'30','T','F','1'", kStorageMeter, 5, "0", 30, 12, 1, "", "", nullptr},
        // A line reads back as TE also on units whose dictionary has no TE (Qz, Jyr).
        {"'A3'", kStorageLine, 6, "3", 113, 17, 1, "", "", "#A3 TE 1 R  "},
        {"'D2'", kStorageLine, 7, "2", 113, 17, 1, "", "", "#D2 TE 1 R  "},
        {"'13'", kStorageLine, 3, "3", 113, 17, 1, "", "", "#13 TE 1 R  "},
        {"'Z3'", kStorageLine, 3, "3", 113, 17, 1, "", "", "#13 TE 1 R  "},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        const std::optional<QString> line =
            m_model->ParseStoredCommand(0, QLatin1String(row.stored), row.storageKind);
        // An empty optional is reserved for malformed values. An empty stored text is not one of
        // them: it resets the slot to unit type 5, device 0 and gives "#30 <NONE>".
        ASSERT_TRUE(line);
        const TTagValue& slot = m_model->Slot(0);
        EXPECT_EQ(slot.Kind, row.storageKind);
        EXPECT_EQ(slot.UnitType, row.unitType);
        EXPECT_EQ(slot.DeviceID, QLatin1String(row.device));
        EXPECT_EQ(slot.CommandID, row.commandId);
        EXPECT_EQ(slot.Group, row.group);
        EXPECT_EQ(slot.Channel, row.channel);
        EXPECT_EQ(slot.Value1, QLatin1String(row.value1));
        EXPECT_EQ(slot.Value2, QLatin1String(row.value2));
        if (row.line) {
            // The line puts the channel before the group. Both values are always appended, so a
            // command without values ends in two spaces.
            EXPECT_EQ(*line, QLatin1String(row.line));
        }
        // The model also keeps the text exactly as it was stored, whatever the parser made of it.
        EXPECT_EQ(m_model->CurrentText(), QLatin1String(row.stored));
    }
}

// These values are cut short or do not fit their kind, such as a line address without a device or
// a gain without a channel. The result is an empty optional, so that the editor is not touched.
TEST_F(WebPageModelTest, MalformedValues_ResetTheSlotAndLeaveTheEditor) {
    const struct {
        const char* stored;
        int storageKind;
    } cases[] = {{"'ABC'", kStorageButton},
                 {"'3'", kStorageLine},
                 {"'30','G','F'", kStorageMute},
                 {"'30','G','F'", kStorageFaderGain},
                 {"'30','T'", kStorageMeter}};

    for (const auto& row : cases) {
        // Puts something into the slot first, so that the zeros below prove a reset and not just
        // an unused slot.
        m_model->Slot(1).CommandID = 41;
        m_model->Slot(1).Group = 3;
        EXPECT_FALSE(m_model->ParseStoredCommand(1, QLatin1String(row.stored), row.storageKind))
            << row.stored;
        EXPECT_EQ(m_model->Slot(1).CommandID, 0);
        EXPECT_EQ(m_model->Slot(1).Group, 0);
        // The kind is set even though parsing failed.
        EXPECT_EQ(m_model->Slot(1).Kind, row.storageKind);
    }
}

TEST_F(WebPageModelTest, ParseThenWrite_GivesBackTheStoredValues) {
    // storageKind decides how a text is read and controlKind how it is written, and each row pairs
    // the two. Values are carried as text, so the R in '-10 R' and the device * in '2*' survive
    // the round trip.
    const struct {
        const char* stored;
        int storageKind;
        int controlKind;
    } corpus[] = {
        {"'30','G','F','1'", kStorageFaderGain, kKindFaderGain},
        {"'30','95','F','1','2','-10 5'", kStorageFaderGain, kKindFaderGain},
        {"'30','M','M','3','1','1'", kStorageMute, kKindFaderMute},
        {"'10','M','M','3','1','0'", kStorageMute, kKindFaderMute},
        {"'30','31','','','1','7'", kStorageButton, kKindUserButton},
        {"'30','46','','4','1','2'", kStorageButton, kKindDialerUserKey},
        {"'30','95','F','1','2','-10 5'", kStorageButton, kKindVolume},
        {"'30','G','F','1','2','-10 R'", kStorageButton, kKindVolume},
        {"'30','G','F','2'", kStorageButton, kKindUserButton},
        {"'30','T','F','1'", kStorageMeter, kKindMeter},
        {"'A3'", kStorageLine, kKindLine},
        {"'2*'", kStorageLine, kKindLine},
    };

    for (const auto& row : corpus) {
        SCOPED_TRACE(row.stored);
        ASSERT_TRUE(m_model->ParseStoredCommand(0, QLatin1String(row.stored), row.storageKind));
        // Empties the other slots under the same kind, so that the last check can expect nothing
        // from them.
        for (int slot = 1; slot < kSlotCount; ++slot) {
            ASSERT_TRUE(m_model->ParseStoredCommand(slot, {}, row.storageKind));
        }
        const auto values = m_model->ControlValues(row.controlKind);
        EXPECT_EQ(values[0], QLatin1String(row.stored));
        EXPECT_TRUE(values[1].isEmpty() && values[2].isEmpty() && values[3].isEmpty());
    }
}

// Whether the values are written depends on the control and not on the slot. The same gain ends
// after the channel for a fader or a user button, but for a volume it gains the count 2 and both
// values joined by a space in one item.
TEST_F(WebPageModelTest, GainOfAVolume_GainsTheValueCountAndValues) {
    ASSERT_TRUE(m_model->ParseStoredCommand(0, QStringLiteral("'30','G','F','1'"), 6));
    m_model->Slot(0).Value1 = QStringLiteral("v1");
    m_model->Slot(0).Value2 = QStringLiteral("v2");
    EXPECT_EQ(m_model->BuildStoredCommand(0, kKindFaderGain), QStringLiteral("'30','G','F','1'"));
    EXPECT_EQ(m_model->BuildStoredCommand(0, kKindUserButton), QStringLiteral("'30','G','F','1'"));
    EXPECT_EQ(m_model->BuildStoredCommand(0, kKindVolume),
              QStringLiteral("'30','G','F','1','2','v1 v2'"));
}

TEST_F(WebPageModelTest, ReadEditor_RampAtZeroAndNoCommand) {
    // The fields are unit type, device, command, group, channel and two values. A RAMP whose first
    // value is 0 has its second set to 0 as well, so the 7 is dropped and '0 0' is written.
    m_model->ReadEditor(0, {5, "0", "RAMP", "F", "1", "0", "7"}, kStorageButton);
    EXPECT_EQ(m_model->Slot(0).CommandID, 95);
    EXPECT_EQ(m_model->Slot(0).Value2, QStringLiteral("0"));
    EXPECT_EQ(m_model->BuildStoredCommand(0, kKindVolume),
              QStringLiteral("'30','95','F','1','2','0 0'"));
    // The slot stays a line although its command number is 0; for a line only the address is
    // written.
    m_model->ReadEditor(1, {6, "3", "TE", "", "", "", ""}, kStorageLine);
    EXPECT_EQ(m_model->Slot(1).Kind, kStorageLine);
    EXPECT_EQ(m_model->Slot(1).CommandID, 0);
    // <NONE> resets the whole slot: the kind becomes 0 and not the one passed in, device 4 goes
    // back to 0, and the values are dropped. An empty command clears the kind in the same way.
    m_model->ReadEditor(2, {5, "4", "<NONE>", "F", "1", "x", "y"}, kStorageButton);
    EXPECT_EQ(m_model->Slot(2).Kind, 0);
    EXPECT_EQ(m_model->Slot(2).DeviceID, QStringLiteral("0"));
    EXPECT_TRUE(m_model->Slot(2).Value1.isEmpty());
    m_model->ReadEditor(3, {5, "4", "", "", "", "", ""}, kStorageButton);
    EXPECT_EQ(m_model->Slot(3).Kind, 0);
}

// The stored it''s is held as it's and doubled again on writing. A single quote left inside the
// item would end it early at the next reading.
TEST_F(WebPageModelTest, QuoteInsideAnItem_ReadsAsOneAndIsDoubledAgain) {
    ASSERT_TRUE(m_model->ParseStoredCommand(
        0, QStringLiteral("'30','31','','','1','it''s'"), kStorageButton));
    EXPECT_EQ(m_model->Slot(0).Value1, QStringLiteral("it's"));
    EXPECT_EQ(m_model->BuildStoredCommand(0, kKindUserButton),
              QStringLiteral("'30','31','','','1','it''s'"));
}

TEST_F(WebPageModelTest, WriteControl_NoPressCommandClearsTheKeysAndWritesOrClearsTheName) {
    // Fills the gain's four keys and the name, so that an empty result below can only come from
    // WriteControl.
    for (const char* key : {"F1G", "F1GU", "F1GA", "F1GI", "FL1"}) {
        ASSERT_EQ(m_page->put_KeyValue(QString::fromLatin1(key).toStdU16String(), u"'30'"), S_OK);
    }
    m_model->ReadEditor(0, {5, "0", "<NONE>", "", "", "", ""}, kStorageFaderGain);
    const auto values = m_model->ControlValues(kKindFaderGain);
    WebPageModel::WriteControl(*m_page, *m_designer, "F1G", "FL1", values, "Lobby");
    for (const char* key : {"F1G", "F1GU", "F1GA", "F1GI"}) {
        EXPECT_TRUE(WebPageModel::KeyValue(*m_page, QLatin1String(key)).isEmpty()) << key;
    }
    EXPECT_EQ(WebPageModel::KeyValue(*m_page, "FL1"), QStringLiteral("Lobby"));
    // The same call with an empty name removes the name key's value, where the call before it had
    // written one.
    WebPageModel::WriteControl(*m_page, *m_designer, "F1G", "FL1", values, {});
    EXPECT_TRUE(WebPageModel::KeyValue(*m_page, "FL1").isEmpty());
    // The committed page holds the same.
    com::ComPtr<IQVXPageModifier> stored;
    // Fetches the page anew from the designer, which shows that WriteControl also commits and does
    // not only change the modifier passed in.
    ASSERT_EQ(m_designer->get_GetPageModifier(u"Fader.htm", stored.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(WebPageModel::KeyValue(*stored, "F1G").isEmpty());
}

// Volume and mute have no name and pass kNoNameKey in its place. With an empty name WriteControl
// then clears that key as it would a real name, which removes the left over text.
TEST_F(WebPageModelTest, WriteControl_DialerVolumeAndMuteClearTheNoneKey) {
    const struct {
        const char* key;
        const char* stored;
        int controlKind;
    } cases[] = {
        {"VD1", "'30','95','F','1','2','-10 5'", kKindVolume},
        {"M1", "'30','M','M','3','1','1'", kKindDialerMute},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        ASSERT_EQ(m_page->put_KeyValue(u"NONE", u"left over"), S_OK);
        ASSERT_TRUE(m_model->ParseStoredCommand(0, QLatin1String(row.stored), kStorageButton));
        WebPageModel::WriteControl(*m_page,
                                   *m_designer,
                                   QLatin1String(row.key),
                                   kNoNameKey,
                                   m_model->ControlValues(row.controlKind),
                                   {});
        EXPECT_TRUE(WebPageModel::KeyValue(*m_page, kNoNameKey).isEmpty());
        EXPECT_EQ(WebPageModel::KeyValue(*m_page, QLatin1String(row.key)),
                  QLatin1String(row.stored));
    }
}

// The other three slots are filled with valid addresses on purpose: ControlValues has to drop them
// because the control is a line, not because they are empty. The old values under the T1 keys then
// have to be cleared as well.
TEST_F(WebPageModelTest, WriteControl_ALineKeepsOnlyItsAddress) {
    for (const char* key : {"T1U", "T1A", "T1I"}) {
        ASSERT_EQ(m_page->put_KeyValue(QString::fromLatin1(key).toStdU16String(), u"'30'"), S_OK);
    }
    ASSERT_TRUE(m_model->ParseStoredCommand(0, QStringLiteral("'A3'"), kStorageLine));
    for (int slot = 1; slot < kSlotCount; ++slot) {
        ASSERT_TRUE(m_model->ParseStoredCommand(slot, QStringLiteral("'30'"), kStorageLine));
    }
    WebPageModel::WriteControl(
        *m_page, *m_designer, "T1", "LN1", m_model->ControlValues(kKindLine), "Desk");
    EXPECT_EQ(WebPageModel::KeyValue(*m_page, "T1"), QStringLiteral("'A3'"));
    for (const char* key : {"T1U", "T1A", "T1I"}) {
        EXPECT_TRUE(WebPageModel::KeyValue(*m_page, QLatin1String(key)).isEmpty()) << key;
    }
    EXPECT_EQ(WebPageModel::KeyValue(*m_page, "LN1"), QStringLiteral("Desk"));
}

// With K0 to K147 on the page the new key F1G is refused, and the refusal comes out as an
// exception and not as a result code.
TEST_F(WebPageModelTest, WriteControl_AFullPageThrows) {
    for (int i = 0; i < 148; ++i) {
        ASSERT_EQ(m_page->put_KeyValue(QStringLiteral("K%1").arg(i).toStdU16String(), u"x"), S_OK);
    }
    // Only the first of the values is given; the others are null strings.
    std::array<QString, kSlotCount> values{QStringLiteral("'30','G','F','1'")};
    EXPECT_THROW(WebPageModel::WriteControl(*m_page, *m_designer, "F1G", "FL1", values, "A"),
                 shell::ServiceError);
}

}  // namespace
}  // namespace tools
