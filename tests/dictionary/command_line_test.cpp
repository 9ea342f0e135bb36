#include "dictionary/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/cmd_dictionary.h"
#include "dictionary/cmd_editor.h"
#include "dictionary/command_sets.h"
#include "dictionary/command_table.h"
#include "dictionary/enums.h"
#include "dictionary/unit_types.h"
#include "dictionary/variant_list.h"
#include "service/codec/text_packet.h"
#include "service/codec/unit_models.h"
#include "tests/dictionary/recording_sinks.h"

namespace dict {
namespace {

std::u16string Word(std::size_t length) {
    return std::u16string(length, u'7');
}

TEST(SplitCommandLine, Table) {
    struct Case {
        std::u16string line;
        std::vector<std::u16string> words;
    };

    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"#10 GAIN 1 I 10 A", {u"#10", u"GAIN", u"1", u"I", u"10", u"A"}},
        {u"  #10   GAIN  1 ", {u"#10", u"GAIN", u"1"}},
        // Only blanks separate.
        {u"#10\tGAIN", {u"#10\tGAIN"}},
        {u"#10 " + Word(255), {u"#10", Word(255)}},
    };
    for (const Case& c : cases) {
        const auto words = SplitCommandLine(c.line);
        ASSERT_TRUE(words) << com::Utf16ToUtf8Lossy(c.line);
        EXPECT_EQ(std::vector<std::u16string>(words->begin(), words->end()), c.words)
            << com::Utf16ToUtf8Lossy(c.line);
    }
    EXPECT_FALSE(SplitCommandLine(u"#10 " + Word(256) + u" A"));
    EXPECT_FALSE(SplitCommandLine(Word(300)));
}

// An editor on its own dictionary, Dovrance line, on the command set of the case.
class CommandLineTest : public ::testing::Test {
  protected:
    void Load(LONG cmdSet) {
        editor->put_CEDictionary(dictionary.Get());
        editor->put_CurrentProductLine(prodLine_Dovrance);
        ASSERT_EQ(editor->LoadCmdSet(cmdSet), S_OK);
    }

    std::u16string Line() {
        BSTR line;
        EXPECT_EQ(editor->get_CmdString(&line), S_OK);
        return line;
    }

    std::u16string Put(std::u16string_view line) {
        EXPECT_EQ(editor->put_CmdString(BSTR(line)), S_OK);
        return Line();
    }

    LONG UnitType() {
        LONG unitType = -2;
        editor->get_CurrentUnitType(&unitType);
        return unitType;
    }

    BSTR Field(HRESULT (ICmdEditor::*member)(BSTR*)) {
        BSTR text;
        (editor.Get()->*member)(&text);
        return text;
    }

    com::ComPtr<CCmdDictionary> dictionary = com::Make<CCmdDictionary>();
    com::ComPtr<CCmdEditor> editor = com::Make<CCmdEditor>();
};

// Canonical lines across unit types and kinds, with the channel and group the service reads
// from them (0 where the line has none); lines of unit types the service has no model of read
// -1.
struct CorpusLine {
    LONG cmdSet;
    std::u16string_view line;
    std::int32_t channel;
    std::int32_t group;
};

constexpr CorpusLine kCorpus[] = {
    {cmdSetMB_ID, u"#10 GAIN 1 I 10 A", 1, 1},
    {cmdSetMB_ID, u"#10 GAIN * I -6.5 R", 255, 1},
    {cmdSetMB_ID, u"#1A MUTE 3 M 1", 3, 3},
    {cmdSetMB_ID, u"#10 RAMP 2 O 5 -20", 2, 2},
    {cmdSetMB_ID, u"#10 RAMP 2 O 0 ", 2, 2},
    {cmdSetMB_ID, u"#10 REFSEL 1 A 2", 1, 3},
    {cmdSetMB_ID, u"#10 MTRX 1 I 2 O 3", 1, 1},
    {cmdSetMB_ID, u"#10 MTRX 10 I 10 O 1", 10, 1},
    {cmdSetMB_ID, u"#10 MTRX 2 F 3 B 2", 2, 12},
    {cmdSetMB_ID, u"#10 MTRXLVL 1 M 2 O -10.0 A", 1, 3},
    // The pins of port 1 on this unit type have the cache id of the list before.
    {cmdSetMB_ID, u"#10 GPIOSTATUS 5 1 2", 0, 0},
    {cmdSetMB_ID, u"#10 GPIOSTATUS 22 2 1", 0, 0},
    {cmdSetMB_ID, u"#10 FILTSEL 1 M 2 1", 1, 3},
    {cmdSetMB_ID, u"#10 FILTER 1 M 1 0", 1, 3},
    {cmdSetMB_ID, u"#10 FILTER 1 M 2 1 1000.0", 1, 3},
    {cmdSetMB_ID, u"#10 FILTER A P 3 4 1000.0 -3.0", 1, 5},
    {cmdSetMB_ID, u"#10 FILTER 1 M 1 6 1000.0 3.0 1.0", 1, 3},
    {cmdSetMB_ID, u"#10 FILTER A P 1 7 1000.0", 1, 5},
    {cmdSetMB_ID, u"#10 FILTER A P 2 8 1000.0 12 2", 1, 5},
    {cmdSetMB_ID, u"#10 FILTER B P * 10 250.0 24 3", 2, 5},
    {cmdSetMB_ID, u"#10 FILTER 1 M 4 11 1000.0 1.0", 1, 3},
    {cmdSetMB_ID, u"#10 SIGGEN 1 I 3 -20.0 1000.0", 1, 1},
    {cmdSetMB_ID, u"#10 SIGGEN 1 I 1 -20.0", 1, 1},
    {cmdSetMB_ID, u"#10 EREF 1 2 O", 1, 8},
    {cmdSetMB_ID, u"#10 MMAX 1 4", 1, 4},
    // The last-mic-on list has the cache id of the maximum-mics list before.
    {cmdSetMB_ID, u"#10 LMO 1 *", 1, 4},
    {cmdSetMB_ID, u"#10 DFLTM 1 M G", 1, 3},
    {cmdSetMB_ID, u"#10 REFSET 1 5", 1, 20},
    {cmdSetMB_ID, u"#10 MACRO 5", 0, 0},
    {cmdSetMB_ID, u"#20 GAIN 2 L -3.0 A", 2, 7},
    {cmdSetMB_ID, u"#20 EREF 1 0 N", 1, 8},
    {cmdSetMB_ID, u"#20 EREF 1 2 O", 1, 8},
    {cmdSetMB_ID, u"#30 GAIN 1 M -10.5 R", 1, 3},
    {cmdSetMB_ID, u"#A0 REFSEL 2 E 3", 2, 3},
    {cmdSetMB_ID, u"#D5 GAIN 13 O 0.0 A", 13, 2},
    {cmdSetMB_ID, u"#G0 MTRX 10 I 2 O 1", 10, 1},
    {cmdSetMB_ID, u"#H0 GAIN 1 O -6.0 A", -1, -1},
    {cmdSetMB_ID, u"#I1 MUTE 2 I 1", -1, -1},
    {cmdSetWB_ID, u"#10 LVLREPORT 1 M A", 1, 3},
    {cmdSetWB_ID, u"#10 LVLREPORT 2 M Y", 2, 3},
    {cmdSetWB_ID, u"#10 LVLREPORT 9 I Z", 9, 1},
    {cmdSetWB_ID, u"#10 LVLREPORT 3 O I", 3, 2},
};

TEST_F(CommandLineTest, CorpusRoundTripsThroughOneEditor) {
    LONG cmdSet = -1;
    for (const CorpusLine& c : kCorpus) {
        if (c.cmdSet != cmdSet) {
            cmdSet = c.cmdSet;
            Load(cmdSet);
        }
        EXPECT_EQ(com::Utf16ToUtf8Lossy(Put(c.line)), com::Utf16ToUtf8Lossy(c.line));
    }
}

TEST_F(CommandLineTest, TheServiceReadsTheComposedLinesAsTheEditorMeantThem) {
    LONG cmdSet = -1;
    for (const CorpusLine& c : kCorpus) {
        if (c.cmdSet != cmdSet) {
            cmdSet = c.cmdSet;
            Load(cmdSet);
        }
        const std::string line = com::Utf16ToUtf8Lossy(Put(c.line));
        SCOPED_TRACE(line);
        const unit_model::UnitModel* model = nullptr;
        for (const unit_model::UnitModel& m : unit_model::UnitModels()) {
            if (std::u16string(1, static_cast<char16_t>(m.unitCharacter)) ==
                UnitTypeToChar(UnitType())) {
                model = &m;
            }
        }
        if (!model) {
            EXPECT_EQ(c.channel, -1);
            continue;
        }
        CQVXTextPacket packet;
        ASSERT_TRUE(packet.Parse(line));
        const CommandRecord* command = FindCommandByName(Field(&ICmdEditor::get_CurrentCmd));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(packet.GetCommand(), command->Id);
        EXPECT_EQ(packet.GetDeviceType(), model->deviceType);
        EXPECT_EQ(packet.GetDeviceId(), std::stoi(std::string(1, line[2]), nullptr, 16));
        EXPECT_EQ(packet.GetChannel(), c.channel);
        EXPECT_EQ(packet.GetGroup(), c.group);
        // Every word read by its kind and written back as it stood; arguments the line leaves
        // out the service fills in after them.
        const std::string& read = packet.Format();
        EXPECT_EQ(read.substr(0, line.size()), line);
        EXPECT_TRUE(read.size() == line.size() || read[line.size()] == ' ') << read;
    }
}

TEST_F(CommandLineTest, ParseTable) {
    Load(cmdSetMB_ID);

    struct Case {
        std::u16string before;
        std::u16string line;
        std::u16string composed;
        LONG unitType;
        std::u16string_view deviceId;
    };

    const Case cases[] = {
        // Too short to hold a command: the command only.
        {u"#30 GAIN 1 M -10.5 R", u"", u"#30 <NONE>", unitTypeDovranceMerq, u"0"},
        {u"#35 GAIN 1 M -10.5 R", u"#10", u"#35 <NONE>", unitTypeDovranceMerq, u"5"},
        // A command outside the set: unit type and device id from the line.
        {u"#35 GAIN 1 M -10.5 R", u"#10 NOSUCH 1 I", u"#10 <NONE>", unitTypeDovranceJyr, u"0"},
        {u"#35 GAIN 1 M -10.5 R", u"#10 LVLREPORT 1 M A", u"#10 <NONE>", unitTypeDovranceJyr, u"0"},
        // Runs of blanks separate like one blank.
        {u"", u"  #10   GAIN  1   I 10    A ", u"#10 GAIN 1 I 10 A", unitTypeDovranceJyr, u"0"},
        // A word too long, or a unit character that names no unit type: no command, nothing
        // else taken from the line.
        {u"#35 GAIN 1 M -10.5 R",
         u"#10 GAIN 1 I " + Word(256),
         u"#35 <NONE>",
         unitTypeDovranceMerq,
         u"5"},
        {u"#35 GAIN 1 M -10.5 R",
         u"#10 GAIN 1 " + Word(256) + u" 10 A",
         u"#35 <NONE>",
         unitTypeDovranceMerq,
         u"5"},
        {u"#35 GAIN 1 M -10.5 R", u"#x0 GAIN 1 I 10 A", u"#35 <NONE>", unitTypeDovranceMerq, u"5"},
        {u"#35 GAIN 1 M -10.5 R", u"#a0 GAIN 1 I 10 A", u"#35 <NONE>", unitTypeDovranceMerq, u"5"},
        {u"#35 GAIN 1 M -10.5 R", u"# GAIN 1 I 10 A", u"#35 <NONE>", unitTypeDovranceMerq, u"5"},
        // The item without a list takes no word and is not written.
        {u"", u"#10 MACRO 5 Foo", u"#10 MACRO 5", unitTypeDovranceJyr, u"0"},
        // Missing words keep what the editor holds.
        {u"#10 GAIN 3 I -10.0 R", u"#10 GAIN", u"#10 GAIN 3 I -10.0 R", unitTypeDovranceJyr, u"0"},
        {u"#10 GAIN 3 I -10.0 R",
         u"#10 GAIN 5",
         u"#10 GAIN 5 I -10.0 R",
         unitTypeDovranceJyr,
         u"0"},
        // A value out of range is clamped; a value outside a list takes the first.
        {u"", u"#10 GAIN 3 I 25 Q", u"#10 GAIN 3 I 20.0 A", unitTypeDovranceJyr, u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(com::Utf16ToUtf8Lossy(c.line));
        if (!c.before.empty()) {
            ASSERT_EQ(Put(c.before), c.before);
        }
        EXPECT_EQ(com::Utf16ToUtf8Lossy(Put(c.line)), com::Utf16ToUtf8Lossy(c.composed));
        EXPECT_EQ(UnitType(), c.unitType);
        EXPECT_EQ(Field(&ICmdEditor::get_CurrentDID), c.deviceId);
    }
}

TEST_F(CommandLineTest, MatrixLineSetsTheDestinationGroupFirstAndItsLastValueTwice) {
    Load(cmdSetMB_ID);
    const com::ComPtr<test::TranscriptSink> sink = test::Listen(*editor);
    // Destination channel 10 exists in group O only (A has 1 to 8).
    EXPECT_EQ(Put(u"#10 MTRX 1 I 10 O 3"), u"#10 MTRX 1 I 10 O 3");
    const std::vector<std::string> lines = sink->Take();
    std::vector<std::string> setArgs;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(setArgs), [](const std::string& l) {
        return l.starts_with("SetArg");
    });
    const std::vector<std::string> expected = {
        "SetArg unit 1 combo",
        "SetArg did 0 combo",
        "SetArg cmd MTRX combo",
        "SetArg arg1 O combo",  // the destination group, before any value is counted
        "SetArg group I combo",
        "SetArg channel 1 combo",
        "SetArg arg0 10 combo",
        "SetArg arg1 O combo",
        "SetArg arg2 3 combo",
        "SetArg arg2 3 combo",
    };
    EXPECT_EQ(setArgs, expected);
}

TEST_F(CommandLineTest, AParsedTextBoxValueComesBack) {
    Load(cmdSetMB_ID);
    editor->put_CurrentUnitType(unitTypeDovrancePlux);
    // No tool's set offers DIAL; a client may load a list of its own.
    VARIANT commands;
    StringsToVariantArray(std::vector<com::Bstr>{u"<NONE>", u"DIAL"}, commands);
    ASSERT_EQ(dictionary->DictionaryCmds(99, unitTypeDovrancePlux, commands), S_OK);
    EXPECT_EQ(Put(u"#20 DIAL 1 5551234"), u"#20 DIAL 1 5551234");
    EXPECT_EQ(Put(u"#20 DIAL 1 0800123"), u"#20 DIAL 1 0800123");
    EXPECT_EQ(Put(u"#20 DIAL 1"), u"#20 DIAL 1 0800123");
}

TEST_F(CommandLineTest, WithoutDictionaryNothingIsTaken) {
    EXPECT_EQ(Put(u"#10 GAIN 1 I 10 A"), u"");
    EXPECT_EQ(Field(&ICmdEditor::get_CurrentCmd), u"");
    EXPECT_EQ(UnitType(), 0);
}

}  // namespace
}  // namespace dict
