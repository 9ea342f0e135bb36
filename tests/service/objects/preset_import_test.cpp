/*
 * Builds the bytes of older preset and macro records by hand, loads them into the units' objects
 * and checks what those objects then hold, report and save. OlderFrame makes one command frame,
 * OlderRecord joins frames with a name, pin masks and a description, and Import puts the bytes
 * into a store record and loads it. The units keep the objects, so importing twice into one number
 * meets what the first import left. Import holds the tree lock until it returns, so conversion
 * events are read from the sink after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/text/code_page.h"
#include "service/model/qfs_base.h"
#include "service/objects/macro.h"
#include "service/objects/macro_content.h"
#include "service/objects/matrix.h"
#include "service/objects/preset.h"
#include "tests/service/objects/control_site.h"

namespace sitetest {
namespace {

// The kind goes into the store record that Import makes, so it has to fit the object passed along
// with it: 16 with a CCOMQVXPreset, 17 with a CCOMQVXMacro.
constexpr std::uint32_t kPresetKind = 16;
constexpr std::uint32_t kMacroKind = 17;
// Command numbers of older contents. The macro test feeds them in and expects 36 to come out as
// cmd::kMline and 111 as cmd::kRingerSel.
constexpr std::uint16_t kOldMline = 36;
constexpr std::uint16_t kOldRingerSel = 111;
constexpr std::uint8_t kOldDeviceType = 5;  // today's 1

// A frame of an older content: header, big-endian words, and bytes the frame carries beyond them.
std::vector<std::uint8_t> OlderFrame(std::uint16_t command,
                                     std::vector<std::uint32_t> words,
                                     std::size_t extra = 0,
                                     std::uint8_t deviceType = kDeviceThis) {
    // The count in bytes 8 and 9 is in words, not bytes: {7} gives a count of 1 and four bytes
    // after the header.
    std::vector<std::uint8_t> frame(kPacketHeaderSize + 4 * words.size());
    frame[0] = '@';
    frame[4] = deviceType;
    frame[5] = kDeviceThis;
    frame[6] = static_cast<std::uint8_t>(command >> 8);
    frame[7] = static_cast<std::uint8_t>(command);
    frame[8] = static_cast<std::uint8_t>(words.size() >> 8);
    frame[9] = static_cast<std::uint8_t>(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            frame[kPacketHeaderSize + 4 * i + b] =
                static_cast<std::uint8_t>(words[i] >> (24 - 8 * b));
        }
    }
    // The sum is taken while bytes 10 and 11 are still zero and before the extra bytes are added,
    // so it covers just the header and the counted words.
    const std::uint16_t checksum = PacketChecksum(frame.data(), frame.size());
    frame[10] = static_cast<std::uint8_t>(checksum >> 8);
    frame[11] = static_cast<std::uint8_t>(checksum);
    // The extra bytes lie beyond the word count. A reader that steps on by the count alone would
    // take the first 0xA5 for the start of the next frame.
    frame.resize(frame.size() + extra, 0xA5);
    return frame;
}

// Address(3, 8, 0x0115) is 0x03080115. The parts are not masked, so a group above 255 would spill
// into the channel.
std::uint32_t Address(std::uint32_t channel, std::uint32_t group, std::uint16_t value = 0) {
    return (channel << 24) | (group << 16) | value;
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Lengths in older records are little-endian, unlike the big-endian words inside the frames: 300
// is written as 2C 01. Bits above the sixteenth are lost, so the value has to stay below 65,536.
void PutLe16(std::vector<std::uint8_t>& to, std::size_t value) {
    to.push_back(static_cast<std::uint8_t>(value & 0xFF));
    to.push_back(static_cast<std::uint8_t>(value >> 8));
}

// An older record of a preset (a head of 32 bytes) or a macro (27): the name, for a preset the
// pin masks, the content with its length, the description as a string field and a spare byte.
struct OlderRecord {
    // Selects the form of the record: 32 writes the pin masks, another value leaves them out. It
    // must be at least 26, as the name is copied into the head.
    std::size_t head = 32;
    std::string name;
    std::uint16_t pinHigh = 0;
    std::uint16_t pinLow = 0;
    std::vector<std::uint8_t> content;
    std::string description;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes(head, 0);
        // At most 26 bytes are copied, so byte 26 stays zero even after a longer name. In the
        // 27-byte head of a macro that is the last byte.
        std::memcpy(bytes.data(), name.data(), std::min(name.size(), std::size_t{26}));
        if (head == 32) {
            bytes[27] = static_cast<std::uint8_t>(pinHigh);
            bytes[28] = static_cast<std::uint8_t>(pinHigh >> 8);
            bytes[29] = static_cast<std::uint8_t>(pinLow);
            bytes[30] = static_cast<std::uint8_t>(pinLow >> 8);
        }
        PutLe16(bytes, content.size());
        Append(bytes, content);
        PutLe16(bytes, description.size());
        bytes.insert(bytes.end(), description.begin(), description.end());
        // Written even when the description is empty, so a preset without content and description
        // still takes 32 + 2 + 2 + 1 = 37 bytes.
        bytes.push_back(0);
        return bytes;
    }
};

class PresetImportTest : public ControlSiteTest {
  protected:
    // Two unit types, because the same bit of an older row mask leads to different columns on
    // them.
    std::vector<UnitAt> Units() const override { return {kMerq, kJyr}; }

    // The record takes its four address parts from the object it is loaded into. The guard is
    // declared after the store, so the lock is released before the store is destroyed.
    template <typename Object>
    void Import(Object& object, std::uint32_t kind, const std::vector<std::uint8_t>& older) {
        mem::CMemObjCollection store;
        store.SetModified(true);
        // Events wait for the tree lock to be left.
        CQVXBaseObj::Guard guard(object);
        const auto& a = object.GetAddress();
        mem::CMemObj record(kind, a[0], a[1], a[2], a[3]);
        record.SetData(older);
        store.Add(record);
        object.LoadFromStore(-1, false, &store, true, false);
    }

    // The ComPtr gives up its reference on return, so the result can be used just as long as the
    // unit keeps the object.
    CCOMQVXPreset& Preset(short number, UnitAt unit = kJyr) {
        com::ComPtr<IQVXPreset> preset;
        EXPECT_EQ(Unit(unit)->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return *static_cast<CCOMQVXPreset*>(preset.Get());
    }

    CCOMQVXMacro& Macro(short number) {
        com::ComPtr<IQVXMacro> macro;
        EXPECT_EQ(Unit(kJyr)->get_QVXMacro(number, macro.ReleaseAndGetAddressOf()), S_OK);
        return *static_cast<CCOMQVXMacro*>(macro.Get());
    }

    CCOMQVXMatrix& Matrix(UnitAt unit) {
        CQVXBaseObj::Guard guard(*Unit(unit));
        // The unit must have a matrix, since the result of the cast is dereferenced at once.
        return *dynamic_cast<CCOMQVXMatrix*>(Unit(unit)->GetMatrix());
    }

    // The packets of a preset's content as it keeps it now.
    static std::vector<CQVXBinPacket> Frames(CCOMQVXPreset& preset) {
        CQVXBaseObj::Guard guard(preset);
        // The answer is dropped. The call is made for its effect on the object before the content
        // is read, and both happen under one guard.
        preset.IsDefined();
        return ContentFrames(preset.GetContent());
    }

    // Returned by value, so a caller can keep the list while further events arrive.
    std::vector<std::pair<int, std::u16string>> Conversions() { return m_sink->Get().conversion; }
};

TEST_F(PresetImportTest, Preset_NameMasksDescriptionAndContent) {
    OlderRecord older;
    older.name = "An older preset name";
    older.pinHigh = 0x0001;
    older.pinLow = 0x0003;  // condition 1 both: high wins
    // One character more than the 31 that a description can take. The text is then dropped as a
    // whole, not cut to fit, while the name above is cut to its first 16 characters, the trailing
    // space included.
    older.description = std::string(32, 'd');
    Append(older.content, OlderFrame(cmd::kMacro, {7}));
    Append(older.content, OlderFrame(cmd::kPutGet, {Address(2, 21), 0x11223344}));
    // Source group 8 becomes grp_E and the low byte of the value goes from 0x15 (21) to 0x14 (20).
    // Channel 3 and the high byte 0x01 stay as they are.
    Append(older.content, OlderFrame(cmd::kMtrxLvl, {Address(3, 8, 0x0115), 0xFFFFFC18}));
    CCOMQVXPreset& preset = Preset(5);
    Import(preset, kPresetKind, older.Bytes());

    BSTR text;
    preset.get_Name(&text);
    EXPECT_EQ(std::u16string(text), u"An older preset ");
    preset.get_Description(&text);
    EXPECT_EQ(std::u16string(text), u"");
    ePinCondition condition = PC_DONTCARE;
    preset.get_PinMask(1, &condition);
    EXPECT_EQ(condition, PC_HIGH);
    preset.get_PinMask(2, &condition);
    EXPECT_EQ(condition, PC_LOW);
    short flag = 0;
    preset.get_MacroSelect(7, &flag);
    EXPECT_EQ(flag, 1);

    // Kept in today's layout: the reference group and the older-layout value on the record; on
    // the level the source's bus group and the destination's reference group.
    bool record = false;
    // The two flags prove that the frames were met. Without them a content that had lost both
    // would pass the loop unchecked.
    bool level = false;
    for (const CQVXBinPacket& packet : Frames(preset)) {
        if (packet.GetCommand() == cmd::kPutGet) {
            record = true;
            EXPECT_EQ(+packet.GetGroup(), grp_V);
            EXPECT_EQ(+packet.GetChannel(), 2);
            EXPECT_EQ(packet.GetValue(), -1);
            EXPECT_EQ(packet.GetRawData(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
        } else if (packet.GetCommand() == cmd::kMtrxLvl) {
            level = true;
            EXPECT_EQ(packet.GetArg(0), Address(3, grp_E, 0x0114));
        }
    }
    EXPECT_TRUE(record);
    EXPECT_TRUE(level);
    EXPECT_TRUE(Conversions().empty());
    VARIANT_BOOL has = VARIANT_FALSE;
    Unit(kJyr)->get_HasPreset(5, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
}

// Older row masks: today's columns kept, processing and bus columns moved, the last four columns
// from the value's bytes.
TEST_F(PresetImportTest, Preset_OlderRowMasksIntoColumns) {
    struct Case {
        UnitAt unit;
        std::uint32_t maskA;
        std::uint32_t maskB;
        // The low half of the address word. Its high byte adds to mask A and its low byte to mask
        // B: 0x0201 has bit 1 in the high byte, the second of the last four columns in A, and bit
        // 0 in the low byte, the first of them in B.
        std::uint16_t value;
        // Expected columns as (group, channel) of the unit's matrix, in mask A and in mask B.
        std::vector<std::pair<int, int>> cross1;
        std::vector<std::pair<int, int>> cross2;
    };

    // On kMerq grp_P starts at bit 10 and grp_E at bit 14, on kJyr at bits 12 and 20. Bit 26 on
    // kMerq leads to no column, yet the row still has to count as included.
    const Case cases[] = {
        {kMerq, 1u << 3, 0, 0, {{grp_O, 4}}, {}},
        {kMerq, 1u << 10, 1u << 13, 0, {{grp_P, 1}}, {{grp_P, 4}}},
        {kMerq, 1u << 14, 0, 0, {{grp_E, 1}}, {}},
        {kMerq, 1u << 26, 0, 0, {}, {}},
        {kJyr, 1u << 11, 0, 0, {{grp_O, 12}}, {}},
        {kJyr, 1u << 12, 1u << 19, 0, {{grp_P, 1}}, {{grp_P, 8}}},
        {kJyr, 0, 1u << 20, 0, {}, {{grp_E, 1}}},
        {kJyr, 0, 0, 0x0201, {{-1, 1}}, {{-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit.type << " " << c.maskA << " " << c.maskB);
        CCOMQVXMatrix& matrix = Matrix(c.unit);
        std::size_t columns = 0;
        CCOMQVXMatrix::Channel input{};
        {
            CQVXBaseObj::Guard guard(matrix);
            columns = matrix.GetColumnCount();
            // The frame is addressed with the channel and group of row 1, which is why the result
            // is read back from row 1.
            input = matrix.GetInputMap(1);
        }
        const auto columnOf = [&](std::pair<int, int> at) -> std::size_t {
            if (at.first == -1) {
                return columns - 4 + static_cast<std::size_t>(at.second);
            }
            CQVXBaseObj::Guard guard(matrix);
            // A column that the matrix does not find becomes 99, so it shows up as a difference in
            // the comparison below.
            return matrix.FindColumn(at.first, at.second, 0).value_or(99);
        };
        OlderRecord older;
        Append(older.content,
               OlderFrame(cmd::kMtrx2,
                          {Address(static_cast<std::uint32_t>(input.channel),
                                   static_cast<std::uint32_t>(input.group),
                                   c.value),
                           c.maskA,
                           c.maskB}));
        // Several cases share preset 6 of a unit, so an exact match also shows that an import
        // replaces the row before it: the kMerq case with bit 26 expects no column right after one
        // that set grp_E 1.
        CCOMQVXPreset& preset = Preset(6, c.unit);
        Import(preset, kPresetKind, older.Bytes());
        sCrossPoint row{};
        ASSERT_EQ(preset.get_CrossPointRow(1, &row), S_OK);
        EXPECT_EQ(row.Included, VARIANT_TRUE);
        std::vector<std::size_t> expected1;
        std::vector<std::size_t> expected2;
        for (const auto& at : c.cross1) {
            expected1.push_back(columnOf(at));
        }
        for (const auto& at : c.cross2) {
            expected2.push_back(columnOf(at));
        }
        std::vector<std::size_t> set1;
        std::vector<std::size_t> set2;
        // The columns are gathered in rising order and compared as lists, so a crosspoint too many
        // fails as well as a missing one.
        for (std::size_t column = 0; column < columns; ++column) {
            if (row.Cross1[column] != 0) {
                set1.push_back(column);
            }
            if (row.Cross2[column] != 0) {
                set2.push_back(column);
            }
            EXPECT_EQ(row.Cross3[column], 0);
        }
        EXPECT_EQ(set1, expected1);
        EXPECT_EQ(set2, expected2);
    }
}

TEST_F(PresetImportTest, Preset_KeypadFramesAndUnknownCommandsAreReported) {
    // The unit's name is part of the messages. It is put before the sink is reset, so the list
    // below holds just what the import reports.
    ASSERT_EQ(Unit(kJyr)->put_Name(u"Hall"), S_OK);
    m_sink->Reset();
    OlderRecord older;
    // The 32 bytes follow the one counted word. MACRO 9 behind them is found only if the import
    // steps over them too.
    Append(older.content, OlderFrame(macro_content::kOldWallPlate, {1}, 32));
    Append(older.content, OlderFrame(cmd::kMacro, {9}));
    Append(older.content, OlderFrame(macro_content::kOldPirRemote, {1, 2}, 16));
    Append(older.content, OlderFrame(cmd::kGain, {Address(1, grp_O, 100)}));
    Append(older.content, OlderFrame(cmd::kMacro, {11}));
    CCOMQVXPreset& preset = Preset(7);
    Import(preset, kPresetKind, older.Bytes());

    std::vector<std::u16string> texts;
    for (const auto& [number, text] : Conversions()) {
        EXPECT_EQ(number, qfs::kConversionPacket);
        texts.push_back(text);
    }
    const std::u16string gain = u"Packet for Command #" + AnsiToWide(std::to_string(cmd::kGain)) +
                                u" for unit name Hall can't be processed.";
    // One report for each refused frame, in the order of the content, and none for the two MACRO
    // frames between and after them.
    EXPECT_EQ(texts,
              (std::vector<std::u16string>{
                  u"Packet for WallPlate command for unit name Hall can't be processed.",
                  u"Packet for PirRemote command for unit name Hall can't be processed.",
                  gain}));
    short flag = 0;
    preset.get_MacroSelect(9, &flag);
    EXPECT_EQ(flag, 1);
    preset.get_MacroSelect(11, &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(PresetImportTest, Preset_CutRecordIsReportedOnce) {
    OlderRecord older;
    older.name = "Cut";
    Append(older.content, OlderFrame(cmd::kMacro, {9}));
    const std::vector<std::uint8_t> whole = older.Bytes();
    // The whole record has 32 + 2 + 16 + 2 + 1 = 53 bytes. Cut at 40, it still announces 16 bytes
    // of content but holds 6 of them.
    Import(Preset(8), kPresetKind, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40));
    const auto conversions = Conversions();
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].first, qfs::kConversionIncomplete);
}

TEST_F(PresetImportTest, Macro_OlderCommandsRewritten) {
    struct Case {
        std::uint16_t olderCommand;
        std::uint32_t older;
        std::uint16_t command;
        std::uint32_t today;
    };

    // Two older values can meet in one: 23 and 25 both become 20, while 26 becomes 30. For
    // cmd::kEref, group 21 changes to grp_V and its value from 0 to 1, but grp_E with 5 passes
    // through untouched.
    const Case cases[] = {
        {cmd::kHookD, Address(1, grp_TELCORX, 23), cmd::kHookD, Address(1, grp_TELCORX, 20)},
        {cmd::kHookD, Address(1, grp_TELCORX, 25), cmd::kHookD, Address(1, grp_TELCORX, 20)},
        {cmd::kHookD, Address(1, grp_TELCORX, 26), cmd::kHookD, Address(1, grp_TELCORX, 30)},
        {cmd::kEref, Address(2, 21, 0), cmd::kEref, Address(2, grp_V, 1)},
        {cmd::kEref, Address(2, grp_E, 5), cmd::kEref, Address(2, grp_E, 5)},
        {kOldRingerSel, Address(1, grp_TELCORX, 2), cmd::kRingerSel, Address(1, grp_TELCORX, 3)},
        {kOldMline, Address(1, grp_M, 1), cmd::kMline, Address(1, grp_M, 56)},
        {kOldMline, Address(1, grp_M, 2), cmd::kMline, Address(1, grp_M, 28)},
        {cmd::kMtrxLvl, Address(3, 8, 21), cmd::kMtrxLvl, Address(3, grp_E, 20)},
    };
    OlderRecord older;
    older.head = 27;
    older.name = "A macro of older days";
    older.description = "Evening";
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words{c.older};
        // A level frame needs a second word for the level; the other commands here get by with
        // one.
        if (c.command == cmd::kMtrxLvl) {
            words.push_back(0);
        }
        // The frames carry device type 5, and the check at the end expects the type of
        // ID_QVXQarUnit, so the import has to rewrite the header as well as the words.
        Append(older.content, OlderFrame(c.olderCommand, words, 0, kOldDeviceType));
    }
    CCOMQVXMacro& macro = Macro(4);
    Import(macro, kMacroKind, older.Bytes());
    EXPECT_TRUE(Conversions().empty());

    BSTR text;
    macro.get_Name(&text);
    EXPECT_EQ(std::u16string(text), u"A macro of older");
    macro.get_Description(&text);
    EXPECT_EQ(std::u16string(text), u"Evening");
    CQVXBaseObj::Guard guard(macro);
    macro.IsDefined();
    CQVXBinPacketCollection packets;
    macro_content::Decode(macro.GetContent(), false, packets);
    // Stops the test before the loop could index past the packets. The equal count also shows that
    // no frame was dropped or split.
    ASSERT_EQ(packets.GetCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets.GetAt(i)->GetCommand(), cases[i].command);
        EXPECT_EQ(packets.GetAt(i)->GetArg(0), cases[i].today);
        EXPECT_EQ(+packets.GetAt(i)->GetDeviceType(), ObjectTypeToDeviceType(ID_QVXQarUnit));
    }
}

// Importing the same older records twice gives the same stored images.
TEST_F(PresetImportTest, RepeatedImportIsIdentical) {
    OlderRecord preset;
    preset.name = "Twice";
    preset.description = "Kept in the record";
    preset.pinLow = 4;
    Append(preset.content, OlderFrame(cmd::kMacro, {3}));
    Append(preset.content, OlderFrame(cmd::kPutGet, {Address(1, grp_O), 0x01020304}));
    OlderRecord macro;
    macro.head = 27;
    macro.name = "Twice";
    Append(macro.content, OlderFrame(cmd::kHookD, {Address(1, grp_TELCORX, 25)}));
    // The second import meets an object that the first has filled, so state that is added to
    // instead of replaced makes the images differ. Import has released its lock before the guard
    // here takes it.
    const auto twice = [&](auto& object, std::uint32_t kind, const OlderRecord& older) {
        std::vector<std::uint8_t> images[2];
        for (auto& image : images) {
            Import(object, kind, older.Bytes());
            CQVXBaseObj::Guard guard(object);
            image = object.SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
        }
        EXPECT_EQ(images[0], images[1]);
    };
    twice(Preset(9), kPresetKind, preset);
    // What a save writes holds the imported name and description.
    {
        CCOMQVXPreset& object = Preset(9);
        CQVXBaseObj::Guard guard(object);
        const std::vector<std::uint8_t> image =
            object.SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
        sPreset record{};
        // The image begins with the record. It is copied out because a byte buffer promises no
        // alignment for the struct.
        std::memcpy(&record, image.data(), sizeof record);
        EXPECT_EQ(record.name[0], u'T');
        EXPECT_STREQ(record.description, "Kept in the record");
    }
    twice(Macro(9), kMacroKind, macro);
}

// Random changes of older records with content read nothing outside the records (AddressSanitizer)
// and leave the objects within their limits.
TEST_F(PresetImportTest, MutatedRecordsStayInBounds) {
    OlderRecord preset;
    preset.name = "Mutated";
    Append(preset.content, OlderFrame(cmd::kMtrx2, {Address(1, grp_M), 0xFF, 0xFF}));
    Append(preset.content, OlderFrame(cmd::kPutGet, {Address(1, grp_O), 1, 2, 3}));
    Append(preset.content, OlderFrame(macro_content::kOldWallPlate, {1}, 32));
    Append(preset.content, OlderFrame(cmd::kPgpio, {0x00010100, 1, 2, 3, 4}));
    Append(preset.content, OlderFrame(cmd::kMtrxLvl, {Address(3, 8, 21), 5}));
    // Copied before the description is set, so the macro shares the frames but has an empty
    // description.
    OlderRecord macro = preset;
    macro.head = 27;
    preset.description = "Mutated";

    constexpr int kMutations = 150;
    // The standard fixes the sequence of this generator, so a round that fails will fail again.
    // Plain remainders are used below because the results of the library's distributions may
    // differ between implementations.
    std::mt19937 random(20261214);
    for (int i = 0; i < kMutations; ++i) {
        for (const bool isPreset : {true, false}) {
            std::vector<std::uint8_t> older = (isPreset ? preset : macro).Bytes();
            for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips) {
                older[random() % older.size()] = static_cast<std::uint8_t>(random());
            }
            // The new length runs from 0 to the old one plus 7: the record may end up empty, cut
            // or followed by up to seven zero bytes.
            older.resize(random() % (older.size() + 8));
            if (isPreset) {
                // The same object takes the records of all the rounds, so each import also works
                // on what the damaged ones before it left.
                CCOMQVXPreset& object = Preset(10);
                Import(object, kPresetKind, older);
                CQVXBaseObj::Guard guard(object);
                object.IsDefined();
                EXPECT_LE(object.GetContent().size(), preset_record::kMaxContent) << i;
            } else {
                CCOMQVXMacro& object = Macro(10);
                Import(object, kMacroKind, older);
                CQVXBaseObj::Guard guard(object);
                object.IsDefined();
                EXPECT_LE(object.GetContent().size(), macro_record::kMaxContent) << i;
            }
        }
    }
}

}  // namespace
}  // namespace sitetest
