/*
 * Pins the command table, its serialized image and the per-device-type dictionary to literal
 * values, so an unintended change to a row, a total or a byte fails here. The tests read one table
 * through the const reference from Table(), so none depends on another having run first.
 * Describe() turns a row's descriptors into text for comparison and Image() turns the whole table
 * into bytes. Spot checks on chosen rows stand beside sweeps over the numbers 0 to 194, which hold
 * the rules that tie names, argument words, descriptors and dictionary entries together.
 */
#include "service/codec/cmd_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/codec/cmd_table_data.h"

namespace {

const CQVXCmdTable& Table() {
    return CommandTable();
}

// Descriptor as "kind:size", with "*" for the value argument.
std::string Describe(std::uint32_t n) {
    std::string text;
    // Row 18 comes out as "22:1, 128:1, 3:2*, 9:0", in packing order.
    for (std::uint32_t i = 0; i < Table().GetDescriptorCount(n); ++i) {
        // The separator depends on the text so far, so the first descriptor gets none. to_string
        // prints the one-byte kind as a number and not as a character.
        text += (text.empty() ? "" : ", ") + std::to_string(Table().GetDescriptorKind(n, i)) + ":" +
                std::to_string(Table().GetDescriptorSize(n, i)) +
                (Table().IsValueDescriptor(n, i) ? "*" : "");
    }
    // A row without descriptors yields a visible word, so the expected column never has to be an
    // empty string.
    return text.empty() ? "none" : text;
}

// One expected row, written out by hand. The number is the row index used with every getter, so it
// ties all the other fields to one command.
struct TellingRow {
    std::uint32_t number;
    const char* name;
    // Counted in 32-bit words. It is -1 in rows 0, 64, 66 and 156, the same answer the table gives
    // for a number past its end.
    int words;
    int channel;
    int fixedGroup;  // 0: none
    int cls;
    // Must match the output of Describe() character for character, including the comma and blank
    // between entries.
    const char* descriptors;
};

// The rows are picked for their differing shapes. MMASK has nine words but no descriptors, MTRX
// repeats the channel and group pair, GAIN ends in a descriptor of size 0, and SYSCONFIG marks
// five value arguments where most rows here mark one.
constexpr TellingRow kTellingRows[] = {
    {0, "UNDEFINED", -1, 0, 0, 0, "none"},
    {1, "AAMB", 1, 1, 3, 2, "22:1, 23:2*"},
    {7, "COMPRESS", 3, 1, 5, 2, "22:1, 1:1*, 2:1, 4:2, 2:2, 4:4"},
    {14, "FILTER", 3, 1, 0, 2, "22:1, 128:1, 29:1, 8:1*, 11:4, 12:2, 13:2"},
    {18, "GAIN", 1, 1, 0, 1, "22:1, 128:1, 3:2*, 9:0"},
    {26, "LABEL", 9, 1, 0, 2, "7:1, 128:1, 2:2, 19:32*"},
    {39, "MTRX", 2, 0, 0, 2, "7:1, 128:1, 7:1, 128:1, 34:4*"},
    {40, "MTRXLVL", 2, 0, 0, 2, "7:1, 128:1, 7:1, 128:1, 3:4*, 9:0"},
    {41, "MUTE", 1, 1, 0, 1, "22:1, 128:1, 23:2*"},
    {46, "PRESET", 1, 1, 13, 1, "7:1*, 23:2*"},
    {57, "MMASK", 9, 0, 0, 2, "none"},
    {64, "PUTGET", -1, 1, 0, 2, "7:1, 128:1, 0:2, 2:4, 2:4"},
    {65, "MTRX2", 7, 0, 0, 2, "7:1, 128:1, 0:2, 6:4*, 6:4, 6:4, 6:4, 6:4, 6:4"},
    {66, "ERROR", -1, 0, 0, 0, "none"},
    {104, "DIAL", 12, 1, 17, 1, "7:1, 0:2, 5:44*"},
    {122, "DVER", 1, 0, 0, 2, "1:4*"},
    {147, "SYSRESULT", 21, 0, 0, 2, "6:2, 2:2, 19:80*"},
    {156, "LVLQUERY", -1, 0, 0, 0, "none"},
    {187, "SYSCONFIG", 3, 0, 0, 2, "6:4, 2:1*, 2:1*, 2:1*, 7:1*, 128:1*"},
    {193, "FPGADUMP", 3, 0, 0, 3, "6:4, 6:4, 6:4*"},
};

TEST(CmdTable, TellingRows_MatchTheirDefinition) {
    for (const TellingRow& row : kTellingRows) {
        // Adds the command name to each failure below, since the loop runs the same checks for all
        // rows.
        SCOPED_TRACE(row.name);
        std::string_view name;
        // Row 0 is left out because GetName refuses it, although the row has its own words, flags
        // and class to check.
        if (row.number != 0) {
            // A failed lookup ends the test here, because the name could not be compared
            // afterwards.
            ASSERT_EQ(Table().GetName(row.number, name), S_OK);
            EXPECT_EQ(name, row.name);
        }
        EXPECT_EQ(Table().GetArgWords(row.number), row.words);
        EXPECT_EQ(Table().GetChannelFlag(row.number), row.channel);
        // The flag has no column of its own. It must be 1 exactly when the fixed group is not 0,
        // so AAMB with group 3 expects 1 and GAIN with group 0 expects 0.
        EXPECT_EQ(Table().GetFixedGroupFlag(row.number), row.fixedGroup != 0 ? 1 : 0);
        EXPECT_EQ(Table().GetFixedGroup(row.number), row.fixedGroup);
        EXPECT_EQ(Table().GetClass(row.number), row.cls);
        EXPECT_EQ(Describe(row.number), row.descriptors);
    }
}

// The image size follows from the other totals: 6 header bytes, 195 rows of 23 bytes, 452
// descriptors of 3 bytes and 117 bytes of letter lists give 6 + 4485 + 1356 + 117 = 5964. Adding a
// row or a descriptor therefore moves several of these numbers together.
TEST(CmdTable, Totals_VersionCountAndDescriptors) {
    EXPECT_EQ(Table().GetVersion(), 8u);
    // The count is the highest row number, not the number of rows: rows 0 to 194 make 195.
    EXPECT_EQ(Table().GetCount(), 194);
    EXPECT_EQ(Table().GetDescriptorTotal(), 452u);
    EXPECT_EQ(Table().GetImageSize(), 5964u);
    // The estimate is an upper bound, 1037 bytes above what is written. Serialize measures the
    // caller's buffer against it, not against the image size.
    EXPECT_EQ(Table().GetSizeEstimate(), 7001u);
}

// Row 194 exists but is blank, which differs from a number past the end: its words are 0 and not
// -1, and GetName succeeds with an empty name instead of reporting not found.
TEST(CmdTable, EmptyLastRow_HasNoNameWordsOrDescriptors) {
    EXPECT_EQ(Table().GetArgWords(194), 0);
    EXPECT_EQ(Table().GetDescriptorCount(194), 0);
    std::string_view name;
    EXPECT_EQ(Table().GetName(194, name), S_OK);
    EXPECT_TRUE(name.empty());
}

// Out-of-range numbers must be answered without an error path, so callers can query before they
// validate. Only the word count uses -1, since 0 is a real answer there, as row 194 shows.
TEST(CmdTable, NumbersAbove194_GiveNeutralAnswers) {
    EXPECT_EQ(Table().GetArgWords(195), -1);
    EXPECT_EQ(Table().GetChannelFlag(195), 0);
    EXPECT_EQ(Table().GetFixedGroupFlag(195), 0);
    EXPECT_EQ(Table().GetFixedGroup(195), 0);
    EXPECT_EQ(Table().GetDescriptorCount(195), 0);
    EXPECT_EQ(Table().GetDescriptorKind(195, 0), 0);
    EXPECT_EQ(Table().GetDescriptorSize(195, 0), 0);
    // The descriptor index is bounded per row: 4 is one past GAIN's last index.
    EXPECT_EQ(Table().GetDescriptorKind(18, 4), 0);  // GAIN has four descriptors
    std::string_view name;
    EXPECT_EQ(Table().GetName(195, name), kCmdTableNotFound);
    // Number 0 is refused by name lookup even though its row stores the text UNDEFINED, as the
    // image test shows.
    EXPECT_EQ(Table().GetName(0, name), kCmdTableNotFound);
}

// Blanks are skipped in front only and the rest must match in full: "  gain" finds row 18, while
// "GAIN " and "GAINS" find nothing. Text that is empty or all blanks has its own result code,
// apart from an unknown name.
TEST(CmdTable, FindByName_SkipsBlanksIgnoresCase) {
    struct Case {
        const char* text;
        HRESULT result;
        // Compared only when the result is S_OK. The 0 in the failing rows just fills the field.
        std::uint16_t number;
    };

    const Case cases[] = {
        {"  gain", S_OK, 18},
        {"GAIN", S_OK, 18},
        {"Usb-Ip4", S_OK, 165},
        {"fpgadump", S_OK, 193},
        {"", kCmdTableEmptyName, 0},
        {"   ", kCmdTableEmptyName, 0},
        {"GAINS", kCmdTableNotFound, 0},
        {"GAIN ", kCmdTableNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that a number found for an earlier case cannot pass for this
        // one.
        std::uint16_t number = 0;
        EXPECT_EQ(Table().FindByName(c.text, number), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(number, c.number);
        }
    }
}

// The round trip also proves that names are unique without regard to case. If two rows shared a
// name, the search could return only one of the numbers and the check for the other would fail.
TEST(CmdTable, EveryName_IsFoundAgain) {
    // Leaves out 0, whose name is refused, and 194, whose empty name FindByName would reject.
    for (std::uint32_t n = 1; n < 194; ++n) {
        std::string_view name;
        ASSERT_EQ(Table().GetName(n, name), S_OK);
        // Names are held to 15 characters.
        ASSERT_LE(name.size(), 15u) << n;
        std::uint16_t found = 0;
        ASSERT_EQ(Table().FindByName(name, found), S_OK) << name;
        EXPECT_EQ(found, n) << name;
    }
}

// Being in the table and being valid are different things: 193 can be found by name as FPGADUMP,
// yet IsValidCmdID stops at 192.
TEST(CmdTable, ValidAndBlockCommands) {
    EXPECT_FALSE(IsValidCmdID(0));
    EXPECT_TRUE(IsValidCmdID(1));
    EXPECT_TRUE(IsValidCmdID(192));
    EXPECT_FALSE(IsValidCmdID(193));
    EXPECT_FALSE(IsValidCmdID(194));
    std::vector<std::uint32_t> blocks;
    // Runs one past the last row, so an out-of-range number is shown not to count as a block
    // command.
    for (std::uint32_t n = 0; n <= 195; ++n) {
        if (IsBlockCommand(n)) {
            blocks.push_back(n);
        }
    }
    // These three have -1 argument words. Row 0 has -1 as well but is not a block command, so the
    // word count alone does not decide it.
    EXPECT_EQ(blocks, (std::vector<std::uint32_t>{64, 66, 156}));
}

// A binary packet packs the descriptors one after another, with the fixed group's byte in front
// of the second argument; the argument words must hold exactly that.
TEST(CmdTable, ArgumentWords_HoldThePackedDescriptors) {
    for (std::uint32_t n = 1; n <= 194; ++n) {
        std::uint32_t count = Table().GetDescriptorCount(n);
        // Nothing can be summed for a row without descriptors, such as MMASK with its nine words,
        // or for one whose word count is -1.
        if (count == 0 || Table().GetArgWords(n) < 0) {
            continue;
        }
        // The fixed group has no descriptor of its own, so its byte has to be added by hand.
        // PRESET shows it: 1 + 1 + 2 = 4 bytes, one word.
        std::size_t bytes = Table().GetFixedGroupFlag(n) != 0 ? 1 : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            bytes += Table().GetDescriptorSize(n, i);
        }
        // Rounds up to whole words. SYSCONFIG has 4 + 1 + 1 + 1 + 1 + 1 = 9 bytes, and (9 + 3) / 4
        // gives 3 words.
        EXPECT_EQ(static_cast<std::size_t>(Table().GetArgWords(n)), (bytes + 3) / 4) << n;
    }
}

// The channel flag promises a layout: channel first, then the group. MTRX also begins with a
// channel but has the flag at 0, so the sweep passes over it.
TEST(CmdTable, ChannelCommands_StartWithChannelAndGroup) {
    for (std::uint32_t n = 1; n <= 194; ++n) {
        if (Table().GetChannelFlag(n) == 0 || Table().GetDescriptorCount(n) == 0) {
            continue;
        }
        std::uint8_t first = Table().GetDescriptorKind(n, 0);
        EXPECT_TRUE(first == ARG_CHANNEL || first == ARG_CHANNELALL) << n;
        // With a fixed group the value may follow the channel directly, as in AAMB's "22:1,
        // 23:2*", so only the other rows must name the group as their second descriptor. A row
        // with a single descriptor would fail here, because a missing index reads as kind 0.
        if (Table().GetFixedGroupFlag(n) == 0) {
            EXPECT_EQ(Table().GetDescriptorKind(n, 1), ARG_GROUP) << n;
        }
    }
}

}  // namespace

namespace {

std::vector<std::uint8_t> Image() {
    // Serialize needs room for the estimate, not just for the bytes it will write.
    std::vector<std::uint8_t> buffer(Table().GetSizeEstimate());
    std::size_t written = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(Table().Serialize(buffer, written));
    // Cuts off the unused tail. The tests below rely on it when they check the size and read the
    // last pair from the end.
    buffer.resize(written);
    return buffer;
}

TEST(CmdTableImage, Header_VersionCountAndFirstRow) {
    std::vector<std::uint8_t> image = Image();
    // Stops the test before the iterator arithmetic below could run past a short image.
    ASSERT_EQ(image.size(), 5964u);
    // Numbers are stored high byte first: four bytes of version 8, two bytes of count 0xC2 (194),
    // then row 0, which opens with its word count -1 as 0xFFFF and the letters of UNDEFINED.
    const std::vector<std::uint8_t> head = {0x00,
                                            0x00,
                                            0x00,
                                            0x08,
                                            0x00,
                                            0xC2,
                                            0xFF,
                                            0xFF,
                                            0x55,
                                            0x4E,
                                            0x44,
                                            0x45,
                                            0x46,
                                            0x49,
                                            0x4E,
                                            0x45,
                                            0x44};
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 17), head);
}

TEST(CmdTableImage, GainRowAndLetterLists) {
    std::vector<std::uint8_t> image = Image();
    // Rows follow the 6-byte header at 23 bytes each, so row 18 starts at 6 + 18 * 23 = 420.
    const std::uint8_t* gain = image.data() + 6 + 18 * 23;
    // The word count 1 comes first in two bytes, then the name from offset 2, filled up with
    // zeros.
    const std::vector<std::uint8_t> expected = {0x00, 0x01, 'G',  'A',  'I', 'N', 0,   0,
                                                0,    0,    0,    0,    0,   0,   0,   0,
                                                0,    0x01, 0x00, 0x04, 0,   0,   0x01};
    EXPECT_EQ(std::vector<std::uint8_t>(gain, gain + 23), expected);
    // Lists: count 2, lengths 23 and 14, then the pairs; the last pair is meter type L 13.
    const std::uint8_t* lists = image.data() + 6 + 195 * 23 + 452 * 3;
    // The lists start at 6 + 4485 + 1356 = 5847, behind all rows and descriptors. The count and
    // the lengths take two bytes each, and the first pair follows at once.
    EXPECT_EQ(std::vector<std::uint8_t>(lists, lists + 9),
              (std::vector<std::uint8_t>{0, 2, 0, 23, 0, 14, '?', 0, 0}));
    // A pair is a letter and a two-byte number. The 6 bytes of count and lengths and the 37 pairs
    // of 3 bytes fill 5847 to 5964, so the last pair ends the image.
    EXPECT_EQ(std::vector<std::uint8_t>(image.end() - 3, image.end()),
              (std::vector<std::uint8_t>{'L', 0, 13}));
}

TEST(CmdTableImage, BufferBelowEstimate_IsRefusedUntouched) {
    // At 7000 bytes the buffer could hold the 5964-byte image, yet it is refused: the size test
    // comes before any writing and uses the estimate.
    std::vector<std::uint8_t> buffer(Table().GetSizeEstimate() - 1, 0xAB);
    // 99 and the 0xAB filling are markers that show whether the refused call wrote anything.
    std::size_t written = 99;
    EXPECT_FALSE(Table().Serialize(buffer, written));
    EXPECT_EQ(written, 99u);
    EXPECT_EQ(buffer.front(), 0xAB);
}

struct DeviceCounts {
    std::uint32_t deviceType;
    std::size_t commands;
    std::size_t arguments;
};

// The same number of commands is reached in two ways, from CountKnownCommands and by counting the
// filled slots of the device type's table, so the two views cannot drift apart.
TEST(CmdDictionary, PerDeviceTypeCounts) {
    const DeviceCounts counts[] = {
        {1, 150, 363},
        {2, 153, 363},
        {3, 185, 438},
        {10, 148, 358},
        {13, 184, 438},
        {16, 145, 353},
        {254, 184, 438},
        {255, 184, 438},
    };
    for (const DeviceCounts& c : counts) {
        SCOPED_TRACE(c.deviceType);
        EXPECT_EQ(Table().CountKnownCommands(c.deviceType), c.commands);
        EXPECT_EQ(Table().CountKnownArguments(c.deviceType), c.arguments);
        std::size_t slots = 0;
        for (const CmdDictEntry* entry : Table().GetDeviceTypeTable(c.deviceType)) {
            // A slot for a command the device type does not know has command 0. The pointer is
            // read unchecked, so the table must hold an entry in each slot.
            slots += entry->command != 0 ? 1 : 0;
        }
        EXPECT_EQ(slots, c.commands);
    }
}

// Reads whole entries field by field. The arguments of GetArgEntry are the command number, the
// argument index and the device type, in that order.
TEST(CmdDictionary, TellingEntriesOfTheJyr) {
    const CmdDictEntry& aamb = Table().GetDeviceTypeEntry(1, 1);
    EXPECT_EQ(aamb.command, 1);
    EXPECT_EQ(aamb.description, "Sets Adaptive Ambient mode for Inputs 1-8");
    EXPECT_TRUE(aamb.inMacro && aamb.inPreset && aamb.inGpio);

    const ArgDictEntry* channel = Table().GetArgEntry(1, 0, 1);
    // The pointer is checked first because GetArgEntry returns null for some arguments and the
    // lines below read through it.
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name, "Channel");
    EXPECT_EQ(channel->min, 1);
    EXPECT_EQ(channel->max, 8);
    // Default and possible values are text, not numbers, which lets them hold "*" beside the range
    // 1 to 8 given by min and max.
    EXPECT_EQ(channel->defaultValue, "*");
    EXPECT_EQ(channel->possibleValues, "1,2,3,4,5,6,7,8,*");
    EXPECT_EQ(channel->description, "Inputs 1-8,*");

    const ArgDictEntry* adapt = Table().GetArgEntry(1, 1, 1);
    ASSERT_NE(adapt, nullptr);
    EXPECT_EQ(adapt->name, "Adapt Amb");
    EXPECT_EQ(adapt->min, 0);
    EXPECT_EQ(adapt->max, 2);
    EXPECT_EQ(adapt->defaultValue, "1");
    EXPECT_EQ(adapt->possibleValues, "0,1,2");
    EXPECT_EQ(adapt->description, "0 for off, 1 for on, 2 to toggle.");

    // Command 4 is the counterpart to AAMB: all three usage flags are off.
    const CmdDictEntry& baud = Table().GetDeviceTypeEntry(4, 1);
    EXPECT_EQ(baud.description, "Sets the Baud Rate of the RS232 port");
    EXPECT_FALSE(baud.inMacro || baud.inPreset || baud.inGpio);
    const ArgDictEntry* rate = Table().GetArgEntry(4, 0, 1);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->name, "Baud");
    EXPECT_EQ(rate->min, 9600);
    EXPECT_EQ(rate->max, 115200);
    EXPECT_EQ(rate->defaultValue, "19200");
    EXPECT_EQ(rate->possibleValues, "9600,19200,38400,57600,115200");
}

// Two kinds of "nothing" are kept apart. A command or argument the device type lacks gives a
// default entry with command 0, while a command number or argument index outside the dictionary
// gives a null argument pointer. Callers have to test for both.
TEST(CmdDictionary, UnknownCommand_GivesTheEmptyDefault) {
    EXPECT_EQ(Table().GetDeviceTypeEntry(1, 2).command, 0);  // the Plux has no microphones
    EXPECT_EQ(Table().GetDeviceTypeEntry(1, 1).command, 1);
    EXPECT_EQ(Table().GetDeviceTypeEntry(104, 1).command, 0);  // the Jyr has no telephone
    EXPECT_EQ(Table().GetDeviceTypeEntry(195, 1).command, 0);
    // AAMB is in the dictionary's range but unknown to type 2, so the pointer is valid and only
    // its command says that it is empty.
    const ArgDictEntry* none = Table().GetArgEntry(1, 0, 2);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->command, 0);
    // Number 193 has a table row but lies past the last command with argument entries.
    EXPECT_EQ(Table().GetArgEntry(193, 0, 1), nullptr);
    EXPECT_EQ(Table().GetArgEntry(18, 20, 1), nullptr);
}

// The dictionary must agree with the descriptors: an argument entry is filled exactly when the
// device type knows the command and the index is below the row's descriptor count. For AAMB on
// type 1 that is index 0 and 1, and the remaining indexes hold the empty default.
TEST(CmdDictionary, ArgumentEntries_FollowTheDescriptors) {
    for (std::uint32_t type : {1u, 2u, 3u, 10u, 13u, 16u}) {
        for (std::uint32_t n = 1; n <= 192; ++n) {
            // An unknown command comes back as the default entry with command 0, which can never
            // equal n here because n starts at 1.
            bool known = Table().GetDeviceTypeEntry(n, type).command == n;
            for (std::uint32_t i = 0; i < CQVXCmdTable::kArgsPerCommand; ++i) {
                const ArgDictEntry* arg = Table().GetArgEntry(n, i, type);
                ASSERT_NE(arg, nullptr);
                bool expected = known && i < Table().GetDescriptorCount(n);
                EXPECT_EQ(arg->command == n, expected) << type << " " << n << " " << i;
            }
        }
    }
}

// The lists of possible values are cut to what each model has, so the same argument of GAIN reads
// differently per device type. Without outputs, type 10 gets no O among its groups.
TEST(CmdDictionary, ChannelValues_FollowTheModel) {
    // GAIN on the Merq: 4 microphones, line inputs 5-8, 9 outputs, processing A-D, telephone.
    const ArgDictEntry* channel = Table().GetArgEntry(18, 0, 3);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->possibleValues, "1,2,3,4,5,6,7,8,9,A,B,C,D,*");
    EXPECT_EQ(channel->description,
              "Inputs 1-8, Outputs 1-9, Processing A-D, Faders 1-4, Transmit 1, Receive 1,*");
    const ArgDictEntry* group = Table().GetArgEntry(18, 1, 10);  // the Qz has no outputs
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->possibleValues, "M,L,I,P,F");
    EXPECT_EQ(group->dependency, 0);
    // The channel's dependency is 1, the same number as the index of GAIN's group argument.
    EXPECT_EQ(channel->dependency, 1);
}

}  // namespace

namespace {

// The commands the device objects, the unit and the site send or read, with the argument words
// their packets carry.
struct SentCommand {
    const char* name;
    // Written out here and not taken from the table, so a row whose layout changes fails even if
    // its descriptors still add up.
    int words;
};

// PUTGET and LVLQUERY are not listed: their rows have -1 words, so there is no fixed length to
// hold them to.
constexpr SentCommand kSentCommands[] = {
    // Channels: outputs, inputs, microphones, faders, processing, telephone.
    {"LABEL", 9},
    {"MUTE", 1},
    {"GAIN", 1},
    {"MIN", 1},
    {"MAX", 1},
    {"MINMAX", 2},
    {"NOM", 1},
    {"DEVICETYPE", 1},
    {"DEVICESUBTYPE", 1},
    {"DEVICENAME", 9},
    {"MANUFACTURER", 9},
    {"MODEL", 9},
    {"DEVICESERIAL", 11},
    {"AGC", 1},
    {"AGCSET", 2},
    {"PP", 1},
    {"MLINE", 1},
    {"CHAIRO", 1},
    {"GRATIO", 1},
    {"GMODE", 1},
    {"GHOLD", 1},
    {"OFFA", 1},
    {"DECAY", 1},
    {"AAMB", 1},
    {"AMBLVL", 1},
    {"PAA", 1},
    {"REFSEL", 1},
    {"GOVER", 1},
    {"SLVL", 1},
    {"AEC", 1},
    {"NLP", 1},
    {"NCD", 1},
    {"NCSEL", 1},
    {"GRPSEL", 1},
    {"PUSHTOTALK", 1},
    {"PTTTHRESHOLD", 1},
    {"FILTER", 3},
    {"FILTSEL", 1},
    {"DELAY", 1},
    {"CGROUP", 1},
    {"COMPSEL", 1},
    {"COMPRESS", 3},
    {"DELAYSEL", 1},
    {"REFSET", 1},
    {"EREF", 1},
    {"LVL", 2},
    {"TELCOLVLCTRL", 1},
    {"TAMODE", 1},
    {"AA", 1},
    {"AD", 1},
    {"RINGEREN", 1},
    {"HOOKD", 1},
    {"TE", 1},
    {"SPEEDDIAL", 1},
    {"DIAL", 12},
    {"RINGERSEL", 1},
    {"LOCALNUM", 5},
    {"VORELLPHASE", 1},
    {"RXBOOST", 1},
    {"RXBSTEN", 1},
    {"RXRD", 1},
    {"AARINGS", 1},
    {"ACONN", 1},
    {"ACONNLVL", 1},
    {"DTONELVL", 1},
    {"RINGERLVL", 1},
    {"DTMFLVL", 1},
    {"RINGERTEST", 1},
    {"CALLDUR", 3},
    {"CALLERID", 9},
    // Signal generator, matrix, gating groups, GPIO, timed events, phone book.
    {"SIGGENEN", 1},
    {"SIGGEN", 3},
    {"MTRX", 2},
    {"MTRXLVL", 2},
    {"MTRX2", 7},
    {"FMP", 1},
    {"LMO", 1},
    {"MMAX", 1},
    {"GGRPMODE", 1},
    {"PGPIO", 5},
    {"TEP", 9},
    {"PHONEBOOKADD", 20},
    {"PHONEBOOKDEL", 8},
    // Unit settings and reports.
    {"NAME", 4},
    {"ENETDHCP", 1},
    {"ENETADDR", 1},
    {"ENETSUBN", 1},
    {"ENETGATE", 1},
    {"ENETDNS", 1},
    {"ENETDNSA", 1},
    {"ENETDNSA2", 1},
    {"ENETDOMAIN", 16},
    {"BAUD", 1},
    {"FLOW", 1},
    {"LOCROOM", 16},
    {"AUDIOMASTER", 1},
    {"DFLTM", 1},
    {"TOUT", 1},
    {"FPLOCK", 1},
    {"SIGTOUT", 1},
    {"PRESET", 1},
    {"MACRO", 1},
    {"PRGSTRING", 21},
    {"LOGMASK", 1},
    {"CLOCK", 2},
    {"CTRLMASTER", 1},
    {"AMXDUET", 1},
    {"SERECHO", 1},
    {"COUNTRY", 1},
    {"SYSCONFIG", 3},
    {"FPPIN", 1},
    {"SFTYMUTE", 1},
    {"GREPORT", 1},
    {"DUPDATE", 16},
    {"SYSCHECKS", 1},
    {"DVER", 1},
    {"UID", 1},
    {"GATE", 1},
    {"DID", 1},
    {"ADPRESENT", 2},
    {"ADCLIP", 2},
    {"SYSRESULT", 21},
    {"MMASK", 9},
    {"STRING", 1},
    // Site values.
    {"LOCSITENAME", 16},
    {"SNMPMNGRIP", 1},
    {"SNMPMNGRPORT", 1},
    {"SNMPWRITECOMM", 8},
    {"SNMPREADCOMM", 8},
    {"SNMPCONTEXT", 8},
    {"SNMPUSERNAME", 8},
    {"SNMPUSERID", 12},
    {"SNMPAUTHKEY", 16},
    {"SNMPPRIVACYKEY", 20},
    {"SNMPAUTHEN", 1},
    {"SNMPPRIVACYEN", 1},
    {"SMTPSRV", 12},
    {"LOCCNTRY", 16},
    {"LOCSTATE", 16},
    {"LOCCITY", 16},
    {"LOCCOMP", 16},
    {"LOCBLDG", 16},
    {"LOCREGION", 16},
    {"NTPSRV", 2},
    {"TIMELOCALE", 18},
};

// Each name has to lead to a row, that row must have the listed length, and its number must lie in
// the valid range up to 192.
TEST(CmdTable, SentCommands_HaveRowsWithTheirWords) {
    for (const SentCommand& c : kSentCommands) {
        std::uint16_t number = 0;
        ASSERT_EQ(Table().FindByName(c.name, number), S_OK) << c.name;
        EXPECT_EQ(Table().GetArgWords(number), c.words) << c.name;
        EXPECT_TRUE(IsValidCmdID(number)) << c.name;
    }
}

// Descriptor lines that read a value from a text command need a size the packing accepts.
TEST(CmdTable, Descriptors_HaveSizesThePackingAccepts) {
    for (std::uint32_t n = 0; n <= 194; ++n) {
        for (std::uint32_t i = 0; i < Table().GetDescriptorCount(n); ++i) {
            std::uint8_t kind = Table().GetDescriptorKind(n, i);
            std::uint16_t size = Table().GetDescriptorSize(n, i);
            // These kinds are not held to a number's width. LABEL's 19:32 and DIAL's 5:44 carry
            // long data, and GAIN's 9:0 takes no bytes at all.
            if (kind == ARG_UNDEFINED || kind == ARG_ABSOLREL || kind == ARG_STRING ||
                kind == ARG_UNICODE) {
                continue;
            }
            EXPECT_TRUE(size == 1 || size == 2 || size == 4) << n << " " << i;
        }
    }
}

}  // namespace
