// The device library's pure rules: the coarse gain steps, the export file's writer and reader,
// filter slots, the columns a save writes and when leaving a node asks first.

#include "console/diagnostics/av_device_file.h"

#include <gtest/gtest.h>

#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/av_device_rules.h"
#include "tests/console/diagnostics/av_device_fixture.h"

namespace diagnostics {
namespace {

// The expected header is built from the column table, so the exact-bytes test follows a renamed
// column. The comma goes before each name but the first, and the line ends with CR LF as the rows
// do.
std::string Header() {
    std::string header;
    for (const DeviceColumn& column : DeviceColumns()) {
        header += header.empty() ? "" : ",";
        header += column.name;
    }
    return header + "\r\n";
}

// For tests that expect a readable file. On an error it first records the reader's message;
// std::get then throws, which ends the test before it can use rows that do not exist.
DeviceFile Parsed(const std::variant<DeviceFile, DeviceFileError>& read) {
    if (const auto* error = std::get_if<DeviceFileError>(&read)) {
        ADD_FAILURE() << error->Text().toStdString();
    }
    return std::get<DeviceFile>(read);
}

// Steps are 7 apart, up to 56. The shown label decides the direction and the result is the first
// step at or past the typed value: 10 typed at 7 goes up to 14, but at 14 it goes down to 7.
// Typing 99 stops at 56.
TEST(CoarseStepTest, StepsTowardTheTypedValueFromTheShownLabel) {
    struct Case {
        int label;
        int typed;
        int expected;
    };

    for (const Case& c : {Case{7, 10, 14},
                          Case{14, 10, 7},
                          Case{28, 30, 35},
                          Case{35, 30, 28},
                          Case{0, 56, 56},
                          Case{56, 0, 0},
                          Case{21, 21, 21},
                          Case{50, 99, 56}}) {
        EXPECT_EQ(CoarseStep(c.label, c.typed), c.expected) << c.label << " typed " << c.typed;
    }
}

// Fixes the file format byte by byte: a quote inside a text is doubled, a null manufacturer leaves
// nothing between its commas, and é is the single byte E9, not the two bytes of UTF-8.
TEST(DeviceFileWriterTest, WritesTheExactBytesOfARow) {
    DeviceRow row = ClearedDeviceRow();
    row[kColId] = 7;
    row[kColType] = 1;
    row[kColSubtype] = 2;
    row[kColName] = QStringLiteral("a\"b");
    row[kColManufacturer] = QVariant();
    row[kColModel] = QStringLiteral("\u00e9");
    row[kColPrice] = 12.3456;
    row[Col("dp_input_gain")] = 1.5;
    const std::string expected =
        Header() +
        "7,False,1,2,\"a\"\"b\",,\"\xE9\",12.3456,1.5,0,0,0,False,False,0,False,0,0,0,0,False,0,0,"
        "0,0,False,0,0,0,0,False,0,0,0,0,0,0,0,0,False,False,0,False,0,0,False,0,0,False,0,0,"
        "False,0,0\r\n";
    EXPECT_EQ(WriteDeviceFile({row}), expected);
}

// Covers the conversions where a plain number-to-text call could differ from what the file format
// wants.
TEST(DeviceFileWriterTest, FormatsEachKindOfValue) {
    struct Case {
        ColumnKind kind;
        QVariant value;
        const char* expected;
    };

    // Currency is rounded to four decimals, so 12.34567 becomes 12.3457, and 12.5 gets no trailing
    // zeros. Floats keep 15 significant digits, and negative zero loses its sign. An empty string
    // is a value and gets quotes; an invalid QVariant writes nothing, which keeps null apart from
    // empty.
    const Case cases[] = {
        {ColumnKind::Currency, 12.5, "12.5"},
        {ColumnKind::Currency, 12.34567, "12.3457"},
        {ColumnKind::Currency, 0.0, "0"},
        {ColumnKind::Float, -0.0, "0"},
        {ColumnKind::Float, 0.1, "0.1"},
        {ColumnKind::Float, 1.0 / 3.0, "0.333333333333333"},
        {ColumnKind::Float, -12.25, "-12.25"},
        {ColumnKind::Boolean, true, "True"},
        {ColumnKind::Integer, -30, "-30"},
        {ColumnKind::Text, QString(), "\"\""},
        {ColumnKind::Text, QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceFileValue(c.kind, c.value), QLatin1String(c.expected)) << c.expected;
    }
}

// The header alone decides which column a value belongs to, and its names match without regard to
// case, as DP_NAME shows. Columns missing from the header stay invalid in the row instead of
// getting a default.
TEST(DeviceFileReaderTest, ReadsColumnsByTheHeadersNamesInAnyOrder) {
    const std::string file =
        "DP_NAME,dp_price,dp_manufacturer,dp_type,dp_ptt_mode\r\n"
        "\"a,\"\"b\",12.5,\"X\",1,True\r\n"
        "\"\xE9t\xE9\",0,,6,False\r\n";
    const DeviceFile read = Parsed(ReadDeviceFile(file));
    ASSERT_EQ(read.rows.size(), 2u);
    // The columns are kept in the header's order, so the name comes first here although it is not
    // first in the table.
    EXPECT_EQ(read.columns.front(), kColName);
    EXPECT_EQ(read.rows[0][kColName].toString(), QStringLiteral("a,\"b"));
    EXPECT_DOUBLE_EQ(read.rows[0][kColPrice].toDouble(), 12.5);
    EXPECT_EQ(read.rows[0][Col("dp_ptt_mode")].toBool(), true);
    EXPECT_EQ(read.rows[1][kColName].toString(), QStringLiteral("\u00e9t\u00e9"));
    // Nothing between two commas reads as null, the counterpart of what the writer puts out for an
    // invalid value.
    EXPECT_FALSE(read.rows[1][kColManufacturer].isValid());
    EXPECT_EQ(read.rows[1][kColType].toInt(), 6);
    EXPECT_FALSE(read.rows[1][Col("dp_channels")].isValid()) << "a column the header lacks";
}

TEST(DeviceFileReaderTest, RefusesNamingTheLineAndColumn) {
    struct Case {
        std::string file;
        const char* expected;
    };

    const Case cases[] = {
        {"dp_name,dp_colour\r\n\"a\",1\r\n", "Line 1, column dp_colour"},
        {"dp_name,dp_type\r\n\"ok\",1\r\n\"\",1\r\n", "Line 3, column dp_name"},
        {"dp_name,dp_type\r\n\"" + std::string(20, 'n') + "\",1\r\n", "Line 2, column dp_name"},
        {"dp_name,dp_type\r\n\"a\",70000\r\n", "Line 2, column dp_type"},
        {"dp_name,dp_ptt_mode\r\n\"a\",Yes\r\n", "Line 2, column dp_ptt_mode"},
        {"dp_name,dp_price\r\n\"a\",1,5\r\n", "Line 2: more values"},
        {"dp_name,dp_price\r\n\"a,1\r\n", "Line 2: a quoted value"},
        {"dp_type\r\n1\r\n", "Line 1, column dp_name"},
        {"", "Line 1: "},
    };
    for (const Case& c : cases) {
        const auto read = ReadDeviceFile(c.file);
        ASSERT_TRUE(std::holds_alternative<DeviceFileError>(read)) << c.expected;
        EXPECT_TRUE(std::get<DeviceFileError>(read).Text().startsWith(QLatin1String(c.expected)))
            << std::get<DeviceFileError>(read).Text().toStdString();
    }
}

TEST(DeviceFileReaderTest, CutsAValueTo512CharactersBeforeConversion) {
    // What lies past the 512th character is never seen: the price converts from "5" and blanks.
    const std::string file = "dp_name,dp_price\r\n\"a\",5" + std::string(511, ' ') + "garbage\r\n";
    // "5" and 511 blanks make exactly 512 characters, so "garbage" starts at the 513th. Were it
    // seen, the price would not convert.
    const DeviceFile read = Parsed(ReadDeviceFile(file));
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(read.rows[0][kColPrice].toDouble(), 5);

    // The cut does not rescue an overlong text: 512 of the 600 letters remain, still too many for
    // the manufacturer, and the reason names 16.
    const std::string text =
        "dp_name,dp_manufacturer\r\n\"a\",\"" + std::string(600, 'm') + "\"\r\n";
    const auto tooLong = ReadDeviceFile(text);
    ASSERT_TRUE(std::holds_alternative<DeviceFileError>(tooLong));
    EXPECT_TRUE(std::get<DeviceFileError>(tooLong).reason.contains(QLatin1String("16")));
}

// The values are picked to survive the writer's rounding: 1234.5678 has four decimals and
// 1234.56789012345 has 15 significant digits. The name holds both quotes and a comma, the two
// characters that need quoting.
TEST(DeviceFileRoundTripTest, ARowWrittenReadsBackEqual) {
    DeviceRow row = ClearedDeviceRow();
    row[kColId] = 3;
    row[kColName] = QStringLiteral("x\"\"y,z");
    row[kColModel] = QStringLiteral("\u00c4\u00df");
    row[kColPrice] = 1234.5678;
    row[Col("dp_filter2_frequency")] = 1234.56789012345;
    row[Col("dp_ptt_threshold")] = -30;
    const DeviceFile read = Parsed(ReadDeviceFile(WriteDeviceFile({row})));
    ASSERT_EQ(read.rows.size(), 1u);
    // Index 0 is the id, which is left out of the comparison. The others are compared as file
    // text, because a value may come back in another QVariant type than the one stored.
    for (std::size_t i = 1; i < row.size(); ++i) {
        EXPECT_EQ(DeviceFileValue(DeviceColumns()[i].kind, read.rows[0][i]),
                  DeviceFileValue(DeviceColumns()[i].kind, row[i]))
            << DeviceColumns()[i].name;
    }
}

// Storing three filters and then two shows that the second call switches slot 3 off. Without that,
// a filter deleted from the tree would come back at the next load.
TEST(FilterSlotsTest, NodesFillSlotsInOrderAndClearTheRest) {
    DeviceRow row = ClearedDeviceRow();
    StoreFilterSlots(row, {{true, 6, 100, 3, 1}, {true, 11, 2000, -80, 0.5}, {true, 2, 50, 0, 1}});
    StoreFilterSlots(row, {{true, 6, 100, 3, 1}, {true, 11, 2000, -80, 0.5}});
    EXPECT_TRUE(row[Col("dp_use_filter1")].toBool());
    EXPECT_TRUE(row[Col("dp_use_filter2")].toBool());
    EXPECT_FALSE(row[Col("dp_use_filter3")].toBool());
    EXPECT_FALSE(row[Col("dp_use_filter4")].toBool());
    // Only slots in use are returned, in slot order, so index 1 is the second filter stored.
    const std::vector<FilterSlot> loaded = LoadFilterSlots(row);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].type, 11);
    EXPECT_DOUBLE_EQ(loaded[1].frequency, 2000);
    EXPECT_DOUBLE_EQ(loaded[1].gain, -80);
    EXPECT_DOUBLE_EQ(loaded[1].bandwidth, 0.5);
}

// A save touches only the columns that belong to the device's type, and the second argument adds
// dp_readonly for a master. A microphone writes dp_gain_course9 but not dp_coarse_gain.
TEST(WrittenColumnsTest, EachTypeWritesItsOwnColumns) {
    const auto has = [](int type, bool master, const char* name) {
        const std::vector<int> columns = WrittenColumns(type, master);
        return std::find(columns.begin(), columns.end(), static_cast<int>(Col(name))) !=
               columns.end();
    };
    EXPECT_TRUE(has(kMicrophone, false, "dp_filter4_bandwidth"));
    EXPECT_TRUE(has(kMicrophone, false, "dp_gain_course9"));
    EXPECT_FALSE(has(kMicrophone, false, "dp_coarse_gain"));
    EXPECT_FALSE(has(kMicrophone, false, "dp_readonly"));
    EXPECT_TRUE(has(kMicrophone, true, "dp_readonly"));
    EXPECT_TRUE(has(kDvdCd, false, "dp_input_gain"));
    EXPECT_FALSE(has(kDvdCd, false, "dp_output_gain"));
    EXPECT_TRUE(has(kVcr, false, "dp_stereo_output"));
    EXPECT_TRUE(has(kAmplifier, false, "dp_channels"));
    EXPECT_FALSE(has(kAmplifier, false, "dp_input_gain"));
    EXPECT_FALSE(has(kSoundCard, false, "dp_mic_offset1"));
}

// Both ends of the move count. Going from a category to the microphone type is free, but the same
// category to the amplifier type asks, and so does leaving a device even for the microphone type.
TEST(LeavingTest, OnlyMovesAmongMicrophoneBrowsingNodesGoWithoutAQuestion) {
    using K = NodeRef::Kind;
    EXPECT_FALSE(AsksBeforeLeaving({K::Category, 1}, {K::Category, 2}));
    EXPECT_FALSE(AsksBeforeLeaving({K::Type, kMicrophone}, {K::Category, 3}));
    EXPECT_TRUE(AsksBeforeLeaving({K::Device, 5}, {K::Type, kMicrophone}));
    EXPECT_TRUE(AsksBeforeLeaving({K::Category, 1}, {K::Type, kAmplifier}));
}

// Action and flag share one int: 0x103 is action 3, Ignore, in the low byte and apply-to-all as 1
// in the high byte. 0x102 decodes to Rename with the same flag, and a plain 0 means Cancel.
TEST(DuplicateResultTest, LowByteActionHighByteApplyToAll) {
    EXPECT_EQ(EncodeDuplicateResult({DuplicateAction::Ignore, true}), 0x103);
    const DuplicateAnswer answer = DecodeDuplicateResult(0x102);
    EXPECT_EQ(answer.action, DuplicateAction::Rename);
    EXPECT_TRUE(answer.applyToAll);
    EXPECT_EQ(DecodeDuplicateResult(0).action, DuplicateAction::Cancel);
}

}  // namespace
}  // namespace diagnostics
