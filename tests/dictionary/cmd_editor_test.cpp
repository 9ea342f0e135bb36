/*
 * An editor working on a real dictionary is driven through its interface, and a sink writes down
 * its events as lines of text. The tests put a field or a value, then compare those lines or the
 * fields read back. A change runs downwards: a new command repopulates group, channel and the
 * values arg0 to arg4, a new value the items from itself up to arg3. Take empties the transcript,
 * so it is called before the step under test to drop what preparation caused. Further tests cover
 * a missing dictionary, one without events, and a sink that calls back during a run.
 */
#include "dictionary/cmd_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/cmd_dictionary.h"
#include "dictionary/command_sets.h"
#include "dictionary/enums.h"
#include "dictionary/variant_list.h"
#include "tests/dictionary/recording_sinks.h"

namespace dict {
namespace {

using Lines = std::vector<std::string>;

// An editor on its own dictionary, Dovrance line, macro-builder set: unit type 3 (Jyr), device
// id 0, command "<NONE>".
class CmdEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sink);
        // The order counts: without a dictionary LoadCmdSet is refused with E_NOINTERFACE, and the
        // product line is put before the set is loaded. The events of these steps are then
        // dropped, so a test starts with an empty transcript.
        editor->put_CEDictionary(dictionary.Get());
        editor->put_CurrentProductLine(prodLine_Dovrance);
        ASSERT_EQ(editor->LoadCmdSet(cmdSetMB_ID), S_OK);
        sink->Take();
    }

    BSTR Field(HRESULT (ICmdEditor::*member)(BSTR*)) {
        BSTR text;
        EXPECT_EQ((editor.Get()->*member)(&text), S_OK);
        return text;
    }

    LONG Number(HRESULT (ICmdEditor::*member)(LONG*)) {
        LONG value = -2;
        EXPECT_EQ((editor.Get()->*member)(&value), S_OK);
        return value;
    }

    BSTR Value(LONG item) {
        BSTR value;
        EXPECT_EQ(editor->GetCurrentValue(item, &value), S_OK);
        return value;
    }

    // The cache id of the list the item's slot holds: the upper half of the key the dictionary
    // announces when asked for the item's size.
    LONG LoadedId(const BSTR& cmd, LONG item) {
        // Old events go first, so that back() is an event of this call. With the id 429 the key is
        // (429 << 16) plus a lower half, and the shift by 16 gives 429 again; -1 means that no
        // event came.
        dictionaryEvents->events.clear();
        LONG count = 0;
        dictionary->ValuesCount(cmd, item, &count);
        return dictionaryEvents->events.empty() ? -1 : dictionaryEvents->events.back().second >> 16;
    }

    // The lines so far that report the kind ("unit", "did", "arg0", ...).
    Lines LinesOf(const std::string& kind) {
        // Take empties the sink, so lines of other kinds are lost as well and a second call sees
        // just newer events. The spaces around kind keep the match to a whole word.
        Lines all = sink->Take();
        Lines lines;
        std::copy_if(all.begin(), all.end(), std::back_inserter(lines), [&](const std::string& l) {
            return l.find(" " + kind + " ") != std::string::npos;
        });
        return lines;
    }

    com::ComPtr<CCmdDictionary> dictionary = com::Make<CCmdDictionary>();
    com::ComPtr<CCmdEditor> editor = com::Make<CCmdEditor>();
    com::ComPtr<test::TranscriptSink> sink = test::Listen(*editor);
    // Members are built in this order, both objects before the sinks that listen to them. This
    // sink connects before SetUp gives the dictionary to the editor, and
    // DictionaryPutAgainOrReleased relies on that for its cookie numbers.
    com::ComPtr<test::CacheEventSink> dictionaryEvents = test::Listen(*dictionary);
};

// prepare brings the editor into the starting state and its events are dropped; act makes the one
// change whose lines must equal expected, in order.
struct TranscriptCase {
    const char* scenario;
    std::function<void(ICmdEditor&)> prepare;
    std::function<void(ICmdEditor&)> act;
    Lines expected;
};

TEST_F(CmdEditorTest, Transcripts) {
    const auto none = [](ICmdEditor&) {};
    // A populating run has up to three lines for a field: Begin carries the count, Next the
    // entries and End the selected value, each with the kind of control last. A count of 2 with a
    // spin control is a range given by its two ends, such as -65.0,20.0. Where there are no
    // entries, as in arg2 of GAIN, the Next line is missing and End has an empty value. Long lists
    // are shortened: -65 to 20 makes 20 + 65 + 1 = 86 entries, printed as the first three, the
    // last and the count.
    const TranscriptCase cases[] = {
        {"a new command put by the client",
         none,
         [](ICmdEditor& e) { e.put_CurrentCmd(u"GAIN"); },
         {"Dirty true",
          "SetArg cmd GAIN combo",
          "Begin group 6 combo",
          "Next group F,I,L,M,O,P combo",
          "End group F combo",
          "Begin channel 5 combo",
          "Next channel 1,2,3,4,* combo",
          "End channel 1 combo",
          "Begin arg0 2 spin",
          "Next arg0 -65.0,20.0 spin",
          "End arg0 -65.0 spin",
          "Begin arg1 2 combo",
          "Next arg1 A,R combo",
          "End arg1 A combo",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
        {"a fixed group is announced alone and takes the one group",
         none,
         [](ICmdEditor& e) { e.put_CurrentCmd(u"AAMB"); },
         {"Dirty true",
          "SetArg cmd AAMB combo",
          "Begin group 1 none",
          "Begin channel 9 combo",
          "Next channel 1,2,3,4,5,6,7,8,* combo",
          "End channel 1 combo",
          "Begin arg0 3 combo",
          "Next arg0 0,1,2 combo",
          "End arg0 0 combo",
          "Begin arg1 0 none",
          "End arg1  none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
        {"a command without group and channel",
         none,
         [](ICmdEditor& e) { e.put_CurrentCmd(u"GPIOSTATUS"); },
         {"Dirty true",
          "SetArg cmd GPIOSTATUS combo",
          "Begin group 0 none",
          "Begin channel 0 none",
          "Begin arg0 8 combo",
          "Next arg0 2,4,6,8,10,12,14,16 combo",
          "End arg0 2 combo",
          "Begin arg1 2 combo",
          "Next arg1 1,2 combo",
          "End arg1 1 combo",
          "Begin arg2 3 combo",
          "Next arg2 0,1,2 combo",
          "End arg2 0 combo",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
        {"a discrete channel: no wildcard, and a current one becomes the first channel",
         [](ICmdEditor& e) {
             // The wildcard must be current before the act. Group O has nine channels and no
             // wildcard here, so the move has to replace * by 1.
             e.put_CurrentUnitType(unitTypeDovranceMerq);
             e.put_CurrentCmd(u"DFLTM");
             e.put_CurrentChannel(u"*");
         },
         [](ICmdEditor& e) { e.put_CurrentGroup(u"O"); },
         {"Dirty true",
          // A meter's list follows its group.
          "Begin arg0 2 combo",
          "Next arg0 A,I combo",
          "End arg0 A combo",
          "Begin arg1 0 none",
          "End arg1  none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none",
          "SetArg group O combo",
          "Begin channel 9 combo",
          "Next channel 1,2,3,4,5,6,7,8,9 combo",
          "End channel 1 combo",
          "Begin arg0 2 combo",
          "Next arg0 A,I combo",
          "End arg0 A combo",
          "Begin arg1 0 none",
          "End arg1  none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
        {"a text box sends no entries and keeps the client's text",
         [](ICmdEditor& e) {
             // Item 0 of DIAL is free text: its count of 40 comes with no Next line, and End
             // repeats the text set, 5551234.
             e.put_CurrentUnitType(unitTypeDovrancePlux);
             e.put_CurrentCmd(u"DIAL");
         },
         [](ICmdEditor& e) { e.SetCurrentValue(0, u"5551234"); },
         {"Dirty true",
          "SetArg arg0 5551234 text",
          "Begin arg0 40 text",
          "End arg0 5551234 text",
          "Begin arg1 0 none",
          "End arg1  none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none"}},
        {"the query style hides the values and still sends them",
         [](ICmdEditor& e) { e.put_CommandStyle(queryCmdStyle); },
         [](ICmdEditor& e) { e.put_CurrentCmd(u"GAIN"); },
         {"Dirty true",
          "SetArg cmd GAIN combo",
          "Begin group 6 combo",
          "Next group F,I,L,M,O,P combo",
          "End group F combo",
          "Begin channel 5 combo",
          "Next channel 1,2,3,4,* combo",
          "End channel 1 combo",
          "Begin arg0 2 none",
          "Next arg0 -65.0,20.0 none",
          "End arg0 -65.0 none",
          "Begin arg1 2 none",
          "Next arg1 A,R none",
          "End arg1 A none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
        {"a signal generator shows its frequency for the tone",
         [](ICmdEditor& e) {
             // Item 0 is first set to 1, under which arg2 has no control. Setting 3 turns arg2
             // into a spin, so arg0 to arg4 are populated once before SetArg and arg0 to arg3
             // again after it.
             e.put_CurrentCmd(u"SIGGEN");
             e.SetCurrentValue(0, u"1");
         },
         [](ICmdEditor& e) { e.SetCurrentValue(0, u"3"); },
         {"Dirty true",
          "Begin arg0 5 combo",
          "Next arg0 1,2,3,4,5 combo",
          "End arg0 3 combo",
          "Begin arg1 2 spin",
          "Next arg1 -60.0,20.0 spin",
          "End arg1 -60.0 spin",
          "Begin arg2 2 spin",
          "Next arg2 20.0,20000.0 spin",
          "End arg2 20.0 spin",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none",
          "SetArg arg0 3 combo",
          "Begin arg0 5 combo",
          "Next arg0 1,2,3,4,5 combo",
          "End arg0 3 combo",
          "Begin arg1 2 spin",
          "Next arg1 -60.0,20.0 spin",
          "End arg1 -60.0 spin",
          "Begin arg2 2 spin",
          "Next arg2 20.0,20000.0 spin",
          "End arg2 20.0 spin",
          "Begin arg3 0 none",
          "End arg3  none"}},
        {"a first value outside 1 to 3 keeps the signal type",
         [](ICmdEditor& e) {
             // Item 0 goes from 1 to 4. Since 4 leaves the stored type at 1, arg2 stays without a
             // control though its entries are sent, and there is no extra run before SetArg.
             e.put_CurrentCmd(u"SIGGEN");
             e.SetCurrentValue(0, u"1");
         },
         [](ICmdEditor& e) { e.SetCurrentValue(0, u"4"); },
         {"Dirty true",
          "SetArg arg0 4 combo",
          "Begin arg0 5 combo",
          "Next arg0 1,2,3,4,5 combo",
          "End arg0 4 combo",
          "Begin arg1 2 spin",
          "Next arg1 -60.0,20.0 spin",
          "End arg1 -60.0 spin",
          // Still the type 1 set before: no frequency.
          "Begin arg2 2 none",
          "Next arg2 20.0,20000.0 none",
          "End arg2 20.0 none",
          "Begin arg3 0 none",
          "End arg3  none"}},
        {"the last item is reported and populates nothing",
         [](ICmdEditor& e) { e.put_CurrentCmd(u"COMPRESS"); },
         [](ICmdEditor& e) { e.SetCurrentValue(4, u"6.0"); },
         {"Dirty true", "SetArg arg4 6.0 spin"}},
        {"a value out of range comes back clamped",
         [](ICmdEditor& e) { e.put_CurrentCmd(u"RAMP"); },
         [](ICmdEditor& e) { e.SetCurrentValue(1, u"30"); },
         {"Dirty true",
          "SetArg arg1 30 spin",
          "Begin arg1 86 spin",
          "Next arg1 -65,-64,-63..20 (86) spin",
          "End arg1 20 spin",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none"}},
        {"the command-only style keeps the channel it does not show",
         [](ICmdEditor& e) {
             // Group and channel are put before the style hides them. The act then reports the
             // channel count 9 with neither Next nor End, as no channel is selected anew.
             e.put_CurrentCmd(u"GAIN");
             e.put_CurrentGroup(u"M");
             e.put_CurrentChannel(u"3");
             e.put_CommandStyle(onlyCmdStyle);
         },
         [](ICmdEditor& e) { e.put_CurrentCmd(u"AAMB"); },
         {"Dirty true",
          "SetArg cmd AAMB combo",
          "Begin group 1 none",
          "Begin channel 9 none",
          "Begin arg0 3 none",
          "Next arg0 0,1,2 none",
          "End arg0 0 none",
          "Begin arg1 0 none",
          "End arg1  none",
          "Begin arg2 0 none",
          "End arg2  none",
          "Begin arg3 0 none",
          "End arg3  none",
          "Begin arg4 0 none",
          "End arg4  none"}},
    };
    for (const TranscriptCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        // All cases share one editor, so style, unit type and command are put back before each.
        // Take after prepare drops both the lines of this reset and those of prepare.
        editor->put_CommandStyle(defCmdStyle);
        editor->put_CurrentUnitType(unitTypeDovranceJyr);
        editor->put_CurrentCmd(u"<NONE>");
        c.prepare(*editor);
        sink->Take();
        c.act(*editor);
        EXPECT_EQ(sink->Take(), c.expected);
    }
}

TEST_F(CmdEditorTest, FieldsAfterTheTranscripts) {
    editor->put_CommandStyle(onlyCmdStyle);
    editor->put_CurrentCmd(u"GAIN");
    editor->put_CurrentCmd(u"AAMB");
    // The one group of AAMB becomes current even though this style shows no group.
    EXPECT_EQ(Field(&ICmdEditor::get_CurrentGroup), u"M");
    editor->put_CommandStyle(defCmdStyle);
    editor->put_CurrentCmd(u"MACRO");
    EXPECT_EQ(Field(&ICmdEditor::get_CurrentGroup), u"C");
    EXPECT_EQ(Field(&ICmdEditor::get_CurrentChannel), u"");
    editor->put_CurrentCmd(u"GAIN");
    editor->put_CurrentChannel(u"*");
    // The order in the line is address, command, channel, group, then the values that the command
    // has: -65.0 and A are items 0 and 1.
    EXPECT_EQ(Field(&ICmdEditor::get_CmdString), u"#10 GAIN * F -65.0 A");
}

TEST_F(CmdEditorTest, UnitTypeListsOfTheProductLines) {
    struct Case {
        LONG line;
        bool useLocal;
        std::string entries;
        LONG unitType;
    };

    const Case cases[] = {
        {prodLine_QVX, true, "5,6,7,.", unitTypeLocal},
        {prodLine_QVX, false, "5,6,7", unitTypeQVXQar},
        // One entry fewer than UnitTypeCount: the All line's twelfth place has no character.
        {prodLine_All, false, "5,6,7,1,2,3,A,D,G,H,I", unitTypeQVXQar},
        {prodLine_All, true, "5,6,7,1,2,3,A,D,G,H,I,.", unitTypeLocal},
        {prodLine_Dovrance, false, "1,2,3,A,D,G,H,I", unitTypeDovranceSarn},
        {prodLine_Telco_Dovrance, false, "2,3,D,H", unitTypeDovranceSarn},
        {prodLine_Telco_QVX, false, "6,7", unitTypeQVXTyk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + (c.useLocal ? " with Local" : ""));
        // Each case starts from the same state: Local off, then the Dovrance line, then a unit
        // type of it. Without this, one case's Local entry would carry over into the next list.
        editor->put_UseLocal(VARIANT_FALSE);
        editor->put_CurrentProductLine(prodLine_Dovrance);
        editor->put_CurrentUnitType(unitTypeDovranceSarn);
        sink->Take();
        editor->put_CurrentProductLine(c.line);
        if (c.useLocal) {
            // The lines of the product line change are dropped here, so that LinesOf sees the list
            // sent when Local is switched on.
            sink->Take();
            editor->put_UseLocal(VARIANT_TRUE);
        }
        const Lines lines = LinesOf("unit");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "Next unit " + c.entries + " combo");
        // Switching Local on also selects it: both cases that use it expect unitTypeLocal.
        EXPECT_EQ(Number(&ICmdEditor::get_CurrentUnitType), c.unitType);
    }
}

TEST_F(CmdEditorTest, WithoutAnyDeviceIdTheWildcardIsNeitherOfferedNorKept) {
    editor->put_UseAnyDID(VARIANT_FALSE);
    sink->Take();
    editor->put_CurrentDID(u"*");
    // The put still succeeds in raising the dirty flag, but the event names the 0 that stays
    // current instead of the wildcard asked for.
    EXPECT_EQ(sink->Take(), (Lines{"Dirty true", "SetArg did 0 combo"}));
    EXPECT_EQ(Field(&ICmdEditor::get_CurrentDID), u"0");
    editor->put_CurrentUnitType(unitTypeDovrancePlux);
    Lines lines = LinesOf("did");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Begin did 16 combo");
    EXPECT_EQ(lines[1], "Next did 0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F combo");
    editor->put_CurrentUnitType(unitTypeLocal);
    EXPECT_EQ(LinesOf("did"), (Lines{"Begin did 1 combo", "Next did . combo", "End did . combo"}));
}

TEST_F(CmdEditorTest, BestUnitTypeResolvesLocal) {
    // Local stands in for another unit type. With none named the answer is Jyr; once
    // put_LocalUnitType names Sarn, the answer follows it.
    editor->put_CurrentUnitType(unitTypeLocal);
    EXPECT_EQ(Number(&ICmdEditor::get_BestUnitType), unitTypeDovranceJyr);
    editor->put_UseLocal(VARIANT_TRUE);
    editor->put_LocalUnitType(unitTypeDovranceSarn);
    EXPECT_EQ(Number(&ICmdEditor::get_BestUnitType), unitTypeDovranceSarn);
    // The current unit stays Local even though its best type is now known, so the line is still
    // addressed with dots.
    VARIANT_BOOL local = VARIANT_FALSE;
    editor->get_IsLocalUnit(&local);
    EXPECT_EQ(local, VARIANT_TRUE);
    EXPECT_EQ(Field(&ICmdEditor::get_CmdString).substr(0, 3), u"#..");
}

TEST_F(CmdEditorTest, ModelCorrectionsOfTheReferenceGroups) {
    // The Qz has no output references: a reference group O is read as A.
    editor->put_CurrentUnitType(unitTypeDovranceQZ);
    editor->put_CurrentCmd(u"REFSEL");
    editor->SetCurrentValue(0, u"O");
    EXPECT_EQ(Value(0), u"A");
    // 440 plus the Qz's own number shows that the slot holds the list of this very model, which is
    // why the description below names A and E alone.
    EXPECT_EQ(LoadedId(u"REFSEL", 0), 440 + unitTypeDovranceQZ);
    BSTR text;
    editor->get_ValueArgDescription(u"REFSEL", 0, &text);
    EXPECT_EQ(text, u"Reference Groups: A, E");

    // The Plux has no virtual references: an expansion-reference group B is read as O.
    editor->put_CurrentUnitType(unitTypeDovrancePlux);
    editor->put_CurrentCmd(u"EREF");
    editor->SetCurrentValue(1, u"B");
    EXPECT_EQ(Value(1), u"O");
    EXPECT_EQ(LoadedId(u"EREF", 0), 750 + unitTypeDovrancePlux);
}

TEST_F(CmdEditorTest, GpioPinListFollowsThePort) {
    editor->put_CurrentCmd(u"GPIOSTATUS");
    // For port 1 and Jyr, unit type 3, this is 256 + (3 + 170) % 256 = 256 + 173 = 429.
    EXPECT_EQ(LoadedId(u"GPIOSTATUS", 0), 1 * 256 + (unitTypeDovranceJyr + 170) % 256);
    editor->SetCurrentValue(1, u"2");
    // Port 2 gives 512 + 173 = 685: a change to item 1 loads another list into item 0, whose value
    // then becomes 22.
    EXPECT_EQ(LoadedId(u"GPIOSTATUS", 0), 2 * 256 + (unitTypeDovranceJyr + 170) % 256);
    EXPECT_EQ(Value(0), u"22");
}

TEST_F(CmdEditorTest, PresetValuesBecomeTheNextCommandsValues) {
    // Presets wait until a command is put and then stand in place of the values GAIN would start
    // with, -65.0 and A. They serve once: MUTE starts with 0, not with -12.5.
    editor->PresetCurrentValue(0, u"-12.5");
    editor->PresetCurrentValue(1, u"R");
    editor->put_CurrentCmd(u"GAIN");
    EXPECT_EQ(Value(0), u"-12.5");
    EXPECT_EQ(Value(1), u"R");
    editor->put_CurrentCmd(u"MUTE");
    EXPECT_EQ(Value(0), u"0");
}

TEST_F(CmdEditorTest, ItemsOutsideZeroToFourAreRefused) {
    editor->put_CurrentCmd(u"GAIN");
    sink->Take();
    for (const LONG item : {-1, 5, 100}) {
        BSTR value = u"x";
        EXPECT_EQ(editor->GetCurrentValue(item, &value), E_INVALIDARG);
        EXPECT_EQ(value, u"");
        EXPECT_EQ(editor->SetCurrentValue(item, u"1"), E_INVALIDARG);
        EXPECT_EQ(editor->PresetCurrentValue(item, u"1"), E_INVALIDARG);
    }
    // Refused calls send no event, not even Dirty true, and leave the line at GAIN's starting
    // values.
    EXPECT_TRUE(sink->Take().empty());
    EXPECT_EQ(Field(&ICmdEditor::get_CmdString), u"#10 GAIN 1 F -65.0 A");
}

TEST_F(CmdEditorTest, DirtyFlagAndCommandSet) {
    editor->put_CurrentCmd(u"GAIN");
    VARIANT_BOOL dirty = VARIANT_FALSE;
    editor->get_EditorDirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);
    sink->Take();
    ASSERT_EQ(editor->LoadCmdSet(cmdSetCB_ID), S_OK);
    const Lines lines = sink->Take();
    ASSERT_FALSE(lines.empty());
    // Loading a set repopulates from the command list, 57 entries in this one, and clears the flag
    // last, after its own changes.
    EXPECT_EQ(lines.front(), "Begin cmd 57 combo");
    EXPECT_EQ(lines.back(), "Dirty false");
    editor->get_EditorDirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_FALSE);
    EXPECT_EQ(editor->LoadCmdSet(cmdSetWB_ID + 100), E_NOINTERFACE);
    editor->put_EditorDirty(VARIANT_TRUE);
    // This is the one line since the last Take: the refused load reported nothing, while a flag
    // put by the client is reported.
    EXPECT_EQ(sink->Take(), Lines{"Dirty true"});
}

TEST_F(CmdEditorTest, WithoutDictionary) {
    const com::ComPtr<CCmdEditor> bare = com::Make<CCmdEditor>();
    const com::ComPtr<test::TranscriptSink> events = test::Listen(*bare);
    EXPECT_EQ(bare->LoadCmdSet(cmdSetMB_ID), E_NOINTERFACE);
    BSTR text = u"x";
    EXPECT_EQ(bare->get_ValueArgDescription(u"GAIN", 0, &text), E_NOINTERFACE);
    EXPECT_EQ(text, u"");
    // With no dictionary to look things up in, the group reads back empty, and neither it nor the
    // value sends an event.
    bare->put_CurrentCmd(u"GAIN");
    bare->put_CurrentGroup(u"I");
    bare->SetCurrentValue(0, u"3");
    bare->get_CmdString(&text);
    EXPECT_EQ(text, u"");
    bare->get_CurrentGroup(&text);
    EXPECT_EQ(text, u"");
    // The command put is the client's own change: reported, with nothing to populate.
    EXPECT_EQ(events->Take(), (Lines{"Dirty true", "SetArg cmd GAIN combo"}));
    com::ComPtr<ICmdDictionary> held;
    bare->get_CEDictionary(held.ReleaseAndGetAddressOf());
    EXPECT_FALSE(held);
}

// A dictionary that offers no events.
class SilentDictionary : public CCmdDictionary {
  public:
    // Refuses the connection point container and passes other interfaces on, so an editor can
    // reach the dictionary but not listen to it. The out pointer is cleared on refusal, as COM
    // requires.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IConnectionPointContainer::kIid) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return CCmdDictionary::QueryInterface(iid, object);
    }
};

TEST_F(CmdEditorTest, DictionaryPutAgainOrReleased) {
    // The fixture's own sink is connected to the dictionary first (cookie 1), the editor's next.
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(dictionary->FindConnectionPoint(_ICmdDictionaryEvents::kIid,
                                              point.ReleaseAndGetAddressOf()),
              S_OK);
    const com::ComPtr<CCmdDictionary> other = com::Make<CCmdDictionary>();
    editor->put_CEDictionary(other.Get());
    // Cookie 2 was the editor's connection. Putting another dictionary must have ended it, so a
    // second Unadvise finds nothing.
    EXPECT_EQ(point->Unadvise(2), CONNECT_E_NOCONNECTION);
    editor->put_CEDictionary(nullptr);
    editor->put_CEDictionary(nullptr);
    com::ComPtr<ICmdDictionary> held;
    editor->get_CEDictionary(held.ReleaseAndGetAddressOf());
    EXPECT_FALSE(held);

    // An editor that cannot connect to the events does not keep the dictionary, so none is held
    // afterwards.
    editor->put_CEDictionary(com::Make<SilentDictionary>().Get());
    editor->get_CEDictionary(held.ReleaseAndGetAddressOf());
    EXPECT_FALSE(held);

    // An editor released while its dictionary lives: the dictionary's next events reach no
    // editor (the sanitizers watch).
    com::ComPtr<CCmdEditor> shortLived = com::Make<CCmdEditor>();
    shortLived->put_CEDictionary(dictionary.Get());
    shortLived->put_CurrentProductLine(prodLine_Dovrance);
    // Clearing the pointer releases the editor, whose connection must end with it; the calls below
    // fire events at whatever is still connected.
    shortLived = nullptr;
    ASSERT_EQ(dictionary->LoadCmdSet(cmdSetMB_ID, unitTypeDovranceJyr), S_OK);
    LONG count = 0;
    dictionary->DictionaryCmdCount(&count);
    dictionary->ValuesCount(u"GAIN", 0, &count);
    EXPECT_EQ(count, 2);
}

// A client that lets go of the dictionary while the editor reports the channel list.
class DroppingSink : public test::TranscriptSink {
  public:
    explicit DroppingSink(ICmdEditor& editor) : m_editor(editor) {}

    HRESULT OnEndPopulateCmdEditor(LONG argType, const BSTR& currentArg, LONG ctrlType) override {
        if (argType == argChannel) {
            // The dictionary goes away in the middle of the editor's own run, so the editor has to
            // check again whether it has one after this event. The base class writes the line
            // afterwards, which keeps the channel's End in the transcript.
            m_editor.put_CEDictionary(nullptr);
        }
        return TranscriptSink::OnEndPopulateCmdEditor(argType, currentArg, ctrlType);
    }

  private:
    // This is a plain reference, because the connection holds the sink for the editor; a counted
    // pointer back would form a cycle that keeps both alive.
    ICmdEditor& m_editor;
};

TEST_F(CmdEditorTest, ASinkMayCallBackIntoTheEditor) {
    const com::ComPtr<DroppingSink> dropping = com::Make<DroppingSink>(*editor);
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(editor->FindConnectionPoint(_ICmdEditorEvents::kIid, point.ReleaseAndGetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<_ICmdEditorEvents*>(dropping.Get()), &cookie), S_OK);
    editor->put_CurrentCmd(u"GAIN");
    // The run ends at the channel: without dictionary nothing more is populated.
    const Lines lines = dropping->Take();
    ASSERT_FALSE(lines.empty());
    // With a dictionary the run would have gone on with arg0 to arg4; the last line shows that it
    // stopped.
    EXPECT_EQ(lines.back(), "End channel 1 combo");
    EXPECT_EQ(Field(&ICmdEditor::get_CmdString), u"");
}

}  // namespace
}  // namespace dict
