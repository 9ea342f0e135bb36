/*
 * A dictionary object is asked directly about unit types, device ids, groups, channels and values,
 * while a connected sink records the cache events it fires. The tests pin what comes back at the
 * edges: an index equal to the count, an absent unit type, a value outside its range, a refused
 * load. They also check that lists whose cache keys coincide do not overwrite one another. Cached
 * lists outlast a call, so the order of calls within a test matters. The last test reads the
 * command objects that the dictionary hands out.
 */
#include "dictionary/cmd_dictionary.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dictionary/command_sets.h"
#include "dictionary/enums.h"
#include "dictionary/variant_list.h"
#include "tests/dictionary/recording_sinks.h"

namespace dict {
namespace {

class CmdDictionaryTest : public ::testing::Test {
  protected:
    // Counting also empties the record, so an expectation covers just the calls since the last
    // one.
    std::size_t Events() {
        const std::size_t n = sink->events.size();
        sink->events.clear();
        return n;
    }

    BSTR Text(HRESULT (ICmdDictionary::*member)(LONG, LONG, BSTR*), LONG a, LONG b) {
        BSTR text;
        EXPECT_EQ((dictionary.Get()->*member)(a, b, &text), S_OK);
        return text;
    }

    com::ComPtr<CCmdDictionary> dictionary = com::Make<CCmdDictionary>();
    // Listen needs the dictionary object, which must therefore be declared before the sink.
    com::ComPtr<test::CacheEventSink> sink = test::Listen(*dictionary);
};

TEST_F(CmdDictionaryTest, EdgeCasesOfThePart) {
    LONG n = 0;
    dictionary->UnitTypeCount(prodLine_All, &n);
    EXPECT_EQ(n, 12);
    dictionary->UnitTypeCount(prodLine_Dovrance, &n);
    EXPECT_EQ(n, 8);
    sink->events.clear();
    dictionary->UnitTypeIDIndex(prodLine_Dovrance, u".", &n);
    // The local id is found at 8, equal to this line's own count of 8: it follows the entries 0 to
    // 7.
    EXPECT_EQ(n, 8);
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0], std::make_pair(LONG{argUnitType}, LONG{(2 << 16) | 1}));
    // A unit type of another product line has no id here and gives an empty text, while the local
    // one is known under this line too.
    EXPECT_EQ(Text(&ICmdDictionary::UnitTypeID, prodLine_QVX, unitTypeDovranceJyr), u"");
    EXPECT_EQ(Text(&ICmdDictionary::UnitTypeID, prodLine_QVX, unitTypeLocal), u".");
    BSTR text;
    // 5 is an id of the other line and is answered with an empty text; Q comes back as the local
    // id.
    dictionary->ValidUnitTypeID(prodLine_Dovrance, u"5", &text);
    EXPECT_EQ(text, u"");
    dictionary->ValidUnitTypeID(prodLine_Dovrance, u"Q", &text);
    EXPECT_EQ(text, u".");
    dictionary->DeviceIDCount(unitTypeLocal, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Text(&ICmdDictionary::DeviceID, unitTypeLocal, 5), u".");
    dictionary->ValidDeviceID(unitTypeDovranceJyr, u"C", &text);
    EXPECT_EQ(text, u"0");
    dictionary->GroupsCount(3, u"GAIN", &n);
    EXPECT_EQ(n, 6);
    // Six groups have the indexes 0 to 5, so 6 is the first beyond the end and gives an empty
    // text.
    dictionary->Groups(3, u"GAIN", 6, &text);
    EXPECT_EQ(text, u"");
    dictionary->ValuesCount(u"DIAL", 0, &n);
    EXPECT_EQ(n, 40);
    dictionary->ValuesCount(u"AAMB", 0, &n);
    EXPECT_EQ(n, 3);
    dictionary->ValueArgCount(u"SIGGEN", &n);
    EXPECT_EQ(n, 0);
    dictionary->LoadCmdSet(cmdSetMacroCmds_ID, 3);
    EXPECT_EQ(dictionary->LoadCmdSet(cmdSetWB_ID, unitTypeQVXQar), E_NOINTERFACE);
    // After the refused load no commands are counted. id starts at -1, so the 0 shows that
    // ValuesID wrote it.
    dictionary->DictionaryCmdCount(&n);
    EXPECT_EQ(n, 0);
    std::int16_t id = -1;
    dictionary->ValuesID(0, &id);
    EXPECT_EQ(id, 0);
    dictionary->ChannelDescription(u"MTRX", 3, u"M", &text);
    EXPECT_EQ(text, u"Channels: 1-8");
    dictionary->ChannelDescription(u"GAIN", 3, u"M", &text);
    EXPECT_EQ(text, u"Channels: 1-8, * = All Channels");
    VARIANT increment;
    dictionary->ValueArgIncrement(u"GAIN", 0, &increment);
    // The increment's type depends on the command: a float of 0.5 for GAIN, a 32-bit integer of 1
    // for RAMP. The null check ends the test before the dereference.
    ASSERT_NE(increment.Get<float>(), nullptr);
    EXPECT_EQ(*increment.Get<float>(), 0.5f);
    dictionary->ValueArgIncrement(u"RAMP", 0, &increment);
    ASSERT_NE(increment.Get<std::int32_t>(), nullptr);
    EXPECT_EQ(*increment.Get<std::int32_t>(), 1);
}

TEST_F(CmdDictionaryTest, ValidValueClampsToTheNearerEnd) {
    struct Case {
        std::u16string_view cmd;
        LONG item;
        std::u16string_view value;
        std::u16string_view valid;
    };

    // GAIN runs from -65.0 to 20.0, so 25 becomes 20.0 and -70 becomes -65.0; text that is no
    // number, and empty text, take the lower end. For RAMP item 1 an empty value stays empty. AAMB
    // has the entries 0, 1 and 2, where 7 falls back to the first, and DIAL takes its text as it
    // is.
    const Case cases[] = {
        {u"GAIN", 0, u"25", u"20.0"},
        {u"GAIN", 0, u"-70", u"-65.0"},
        {u"GAIN", 0, u"x", u"-65.0"},
        {u"GAIN", 0, u"-3.5", u"-3.5"},
        {u"GAIN", 0, u"", u"-65.0"},
        {u"RAMP", 1, u"", u""},
        {u"RAMP", 1, u"30", u"20"},
        {u"AAMB", 0, u"7", u"0"},
        {u"AAMB", 0, u"2", u"2"},
        {u"DIAL", 0, u"555,1", u"555,1"},
    };
    for (const Case& c : cases) {
        BSTR valid;
        dictionary->ValidValue(BSTR(c.cmd), c.item, BSTR(c.value), &valid);
        EXPECT_EQ(valid, c.valid) << std::string(c.cmd.begin(), c.cmd.end()) << " "
                                  << std::string(c.value.begin(), c.value.end());
    }
}

TEST_F(CmdDictionaryTest, EventsFireWhenAListIsBuilt) {
    LONG n = 0;
    dictionary->LoadCmdSet(cmdSetMB_ID, 3);
    Events();
    dictionary->DictionaryCmdCount(&n);
    dictionary->DictionaryCmdCount(&n);
    EXPECT_EQ(Events(), 2u);
    dictionary->ValuesCount(u"GAIN", 0, &n);
    dictionary->ValuesCount(u"GAIN", 0, &n);
    EXPECT_EQ(Events(), 2u);
    // The first count builds the group list and fires once. Reading its entries and counting again
    // then use the stored list, which fires nothing.
    dictionary->GroupsCount(3, u"GAIN", &n);
    EXPECT_EQ(Events(), 1u);
    BSTR text;
    for (LONG i = 0; i < n; ++i) {
        dictionary->Groups(3, u"GAIN", i, &text);
    }
    dictionary->GroupsCount(3, u"GAIN", &n);
    EXPECT_EQ(Events(), 0u);
    dictionary->UnitTypeName(prodLine_All, 3, &text);
    dictionary->TelcoUnitTypeCount(prodLine_All, &n);
    dictionary->TelcoUnitTypeName(prodLine_All, 4, &text);
    EXPECT_EQ(text, u"Dovrance Plux");
    EXPECT_EQ(Events(), 0u);
}

TEST_F(CmdDictionaryTest, ListsWithEqualKeysStayApart) {
    // Groups of command id n + 4 and groups-from-channel of command id n share a key.
    BSTR text;
    LONG n = 0;
    dictionary->GroupsCount(3, u"CHAIRO", &n);  // id 6: key (3 << 16) | 10
    const LONG chairoGroups = n;
    dictionary->GroupsFromChannelCount(3, u"AGC", u"9", &n);  // id 2: key (3 << 16) | 10
    EXPECT_EQ(n, 2);                                          // I and L have channel 9
    // Both lists have the key 196608 + 10 = 196618. If the second had taken the place of the
    // first, this count would come from the wrong list.
    dictionary->GroupsCount(3, u"CHAIRO", &n);
    EXPECT_EQ(n, chairoGroups);
    // The channel is part of the question.
    dictionary->GroupsFromChannelCount(3, u"AGC", u"1", &n);
    EXPECT_EQ(n, 2);  // I and M
    dictionary->GroupsFromChannel(3, u"AGC", u"9", 1, &text);
    EXPECT_EQ(text, u"L");
    // Channels of command id n and channels of group id n + 1 share a key.
    dictionary->ChannelsCount(3, u"FMP", &n);          // id 16: key (3 << 16) | 25
    dictionary->ChannelsFromGroup(3, u"S", 0, &text);  // id 13: key (3 << 16) | 21
    // By the keys given here a command adds 9 to its id and a group adds 8: 10 + 9 = 19 for DELAY,
    // 7 + 8 = 15 for L.
    dictionary->ChannelsCount(3, u"DELAY", &n);        // id 10: key (3 << 16) | 19
    EXPECT_EQ(n, 9);
    dictionary->ChannelsFromGroup(3, u"L", 0, &text);  // id 7: key (3 << 16) | 15
    EXPECT_EQ(text, u"9");
    dictionary->ChannelsCount(3, u"AMBLVL", &n);  // id 3... key (3 << 16) | 12
    EXPECT_EQ(n, 9);
}

TEST_F(CmdDictionaryTest, ALoadedListWithAHeldCacheIdReplacesItWhenItDiffers) {
    // The maximum-mics and last-mic-on rows of one unit type have one cache id.
    VARIANT maxMics;
    VARIANT lastMic;
    ListToVariantArray(u"0|8", maxMics);
    ListToVariantArray(u"0|8,*", lastMic);
    LONG n = 0;
    // 0|8 stands for the nine entries 0 to 8, and 0|8,* adds the wildcard as a tenth.
    dictionary->LoadItemValues(0, maxMics, 913);
    dictionary->ValuesCount(u"MMAX", 0, &n);
    EXPECT_EQ(n, 9);
    // The id is already held, so comparing ids alone would keep the nine old entries; the contents
    // have to be compared as well.
    dictionary->LoadItemValues(0, lastMic, 913);
    dictionary->ValuesCount(u"LMO", 0, &n);
    EXPECT_EQ(n, 10);
    dictionary->LoadItemValues(0, lastMic, 913);
    dictionary->ValuesCount(u"LMO", 0, &n);
    EXPECT_EQ(n, 10);
}

TEST_F(CmdDictionaryTest, AbsentUnitTypesIndexNoTable) {
    LONG n = -1;
    BSTR text;
    // 0x10000 cut to 16 bits would read as 0, so it checks that the whole number is tested before
    // a table is indexed.
    for (const LONG unitType : {-1, 11, 13, 0x10000}) {
        dictionary->DeviceIDCount(unitType, &n);
        EXPECT_EQ(n, 0);
        dictionary->GroupsCount(unitType, u"GAIN", &n);
        EXPECT_EQ(n, 0);
        dictionary->ChannelsFromGroupCount(unitType, u"I", &n);
        EXPECT_EQ(n, 0);
        dictionary->ChannelsCount(unitType, u"GAIN", &n);
        EXPECT_EQ(n, 0);
        dictionary->UnitTypeDescription(unitType, &text);
        EXPECT_EQ(text, u". - Local");
    }
}

TEST_F(CmdDictionaryTest, CommandObjects) {
    com::ComPtr<IFilterCmd> filter;
    // Unit type 12 gives an object, but one without a loaded filter: its id getter returns
    // E_POINTER and writes 0. The same object serves unit type 6 once LoadFilterCmd succeeds.
    dictionary->FilterCommand(u"FILTER", u"M", 12, filter.ReleaseAndGetAddressOf());
    ASSERT_TRUE(filter);
    LONG n = -1;
    EXPECT_EQ(filter->FilterCmdID(&n), E_POINTER);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(filter->LoadFilterCmd(u"FILTER", u"M", 12), E_POINTER);
    EXPECT_EQ(filter->LoadFilterCmd(u"FILTER", u"M", 6), S_OK);
    filter->FilterCmdArgCount(&n);
    EXPECT_EQ(n, 5);

    com::ComPtr<IMatrixCmd> matrix;
    dictionary->MatrixCommand(u"MTRX", u"M", u"3", 5, matrix.ReleaseAndGetAddressOf());
    matrix->MatrixCmdArgCount(&n);
    EXPECT_EQ(n, 3);
    VARIANT channels;
    matrix->MatrixCmdDestChannels(u"O", &channels);
    const com::SafeArray* array = channels.Get<com::SafeArray>();
    ASSERT_NE(array, nullptr);
    com::Variant last;
    array->GetElement(array->Count() - 1, &last);
    EXPECT_EQ(*last.Get<com::Bstr>(), u"*");
    EXPECT_EQ(matrix->MatrixCmdDestChannels(u"Q", &channels), E_POINTER);
    matrix->put_MatrixCmdDestCurrentGroup(u"O");
    matrix->MatrixCmdCacheID(&n);
    EXPECT_EQ(n, 306 + 79);
    BSTR text;
    matrix->MatrixCmdLabel(0, &text);
    EXPECT_EQ(text, u"Dest Chnl");

    dictionary->RefSelCmdValueArgDescription(u"A", 3, 0, &text);
    EXPECT_EQ(text, u"Reference Groups: A, B, E, O");
    dictionary->ERefCmdValueArgDescription(u"O", 3, 0, &text);
    EXPECT_EQ(text, u"Reference Channels: 1-12");
    dictionary->MMaxCmdValueArgDescription(u"2", 5, &text);
    EXPECT_EQ(text, u"Value :0-4 (0 for unlimited mics)");
    dictionary->LMOCmdValueArgDescription(u"A", 5, &text);
    EXPECT_EQ(text, u"Value :0-8, * for last designated mic or 0 for off");
    dictionary->MatrixCmdValueArgDescription(u"MTRXLVL", u"M", u"3", 5, u"O", 1, &text);
    EXPECT_EQ(text.substr(0, 20), u"Destination Group:\r\n");
    // "E,F,O,P,T,": five groups, the empty item is no letter.
    EXPECT_EQ(text,
              u"Destination Group:\r\nE - Expansion Bus Audio Channels\r\nF - Fader\r\n"
              u"O - Outputs\r\nP - Processing\r\nT - Transmit");
}

}  // namespace
}  // namespace dict
