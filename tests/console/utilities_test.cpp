// The console utilities as pure tables: unit and device types and their letters,
// channel labels and captions, rounding, address checks, the new-password checks and the
// texts of enumerated settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "console/shell/password_dialogs.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/setting_texts.h"

namespace shell {
namespace {

// Feeds literal inputs to small conversion, rounding and validation functions and compares the
// results with literal expectations. The regular cases sit in tables of local structs, and the
// single expectations around them fix the fallbacks, which differ from function to function. One
// test works on real folders under the temp directory and removes them at its end. No test depends
// on another, so their order doesn't matter.
TEST(UnitTypes, RoundTripsThroughDeviceTypesLettersAndEditorDevices) {
    struct Row {
        int unitType;
        int deviceType;
        const char* letter;
        int editorDevice;
    };

    // Rows are checked in both directions, so the mappings must stay invertible: unit type 53
    // gives device type 10, "A" and editor device 6, and each leads back to 53. The letter is the
    // device type as one digit running on into the alphabet: 10 is A, 13 is D, 16 is G.
    for (const Row r : {Row{50, 3, "3", 5},
                        Row{51, 1, "1", 3},
                        Row{52, 2, "2", 4},
                        Row{53, 10, "A", 6},
                        Row{54, 13, "D", 7},
                        Row{55, 16, "G", 8}}) {
        // All rows share the same source lines, so without the trace a failure wouldn't say which
        // row it came from.
        SCOPED_TRACE(r.unitType);
        EXPECT_EQ(DeviceTypeFromUnitType(r.unitType), r.deviceType);
        EXPECT_EQ(UnitTypeFromDeviceType(r.deviceType), r.unitType);
        EXPECT_EQ(UnitTypeLetter(r.unitType), r.letter);
        EXPECT_EQ(UnitTypeFromLetter(r.letter), r.unitType);
        EXPECT_EQ(DeviceTypeLetter(r.deviceType), r.letter);
        EXPECT_EQ(UnitTypeToEditorDevice(r.unitType), r.editorDevice);
        EXPECT_EQ(EditorDeviceToUnitType(r.editorDevice), r.unitType);
    }
    EXPECT_EQ(DeviceTypeFromUnitType(49), -1);
    EXPECT_EQ(UnitTypeFromDeviceType(14), -1);
    EXPECT_EQ(UnitTypeLetter(56), "");
    // The letter lookup is case-sensitive and takes exactly one character; its failure value is
    // 255, not the -1 of the type lookups.
    EXPECT_EQ(UnitTypeFromLetter("a"), 255);
    EXPECT_EQ(UnitTypeFromLetter("AB"), 255);
    EXPECT_EQ(DeviceTypeLetter(14), "");
    // An unknown unit type falls back to 3, which is also the regular answer for 51, so the result
    // can't tell the two apart. The reverse lookup reports an unknown device with -2.
    EXPECT_EQ(UnitTypeToEditorDevice(99), 3);
    EXPECT_EQ(EditorDeviceToUnitType(9), -2);
}

TEST(Groups, NamesLabelsAndObjectTypes) {
    // The group decides the form of the label: group 5 turns channel 3 into a letter, group 3
    // prints the number, and group 6 gives "P" for channels 2 and 14 alike.
    EXPECT_EQ(ChannelLabel(5, 3), "C");
    EXPECT_EQ(ChannelLabel(6, 14), "P");
    EXPECT_EQ(ChannelLabel(6, 2), "P");
    EXPECT_EQ(ChannelLabel(3, 12), "12");
    EXPECT_EQ(ChannelLabel(9, 1), "Unknown");
    EXPECT_EQ(GroupName(17), "Telco Rx");
    EXPECT_EQ(GroupName(4), "Unknown");
    EXPECT_EQ(GroupFromObjectType(24), 12);
    EXPECT_EQ(GroupFromObjectType(8), 0);
    EXPECT_FALSE(IsRoutingInput(2, 1));
    EXPECT_FALSE(IsRoutingInput(6, 13));
    EXPECT_TRUE(IsRoutingInput(6, 12));
    EXPECT_EQ(ObjectTypeFolder(21), "Telco RX");
    EXPECT_EQ(ObjectTypeFolder(8), "8");
    // The wildcard and the dot get negative codes, which can't collide with a parsed index, while
    // text that is no number gives 0.
    EXPECT_EQ(ParseTargetIndex("*"), -1);
    EXPECT_EQ(ParseTargetIndex("."), -2);
    EXPECT_EQ(ParseTargetIndex("12"), 12);
    EXPECT_EQ(ParseTargetIndex("x"), 0);
}

TEST(UnitCaption, LetterHexIdAndName) {
    // Type 53 supplies the A and id 11 in hex the B; type 50 with id 1 gives "31" in the same way.
    EXPECT_EQ(UnitCaptionText(53, 11, "Room"), "(AB) Room");
    EXPECT_EQ(UnitCaptionText(50, 1, "Merq"), "(31) Merq");
    EXPECT_EQ(UnitCaption(nullptr), "");
    EXPECT_FALSE(IsTelcoUnit(nullptr));
}

TEST(Rounding, HalvesGoToTheEvenMultiple) {
    // 0.25 lies halfway between 0 and 1 steps of a half and goes to 0; 0.75 lies between 1 and 2
    // steps and goes to 2, which is 1.0. These values are exact in binary, so they are true ties.
    EXPECT_DOUBLE_EQ(RoundToHalf(0.25), 0.0);
    EXPECT_DOUBLE_EQ(RoundToHalf(0.75), 1.0);
    EXPECT_DOUBLE_EQ(RoundToStep(3.25, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(RoundToStep(3.75, 0.5), 4.0);
    EXPECT_TRUE(OleToBool(1));
    EXPECT_FALSE(OleToBool(-1)) << "a VARIANT_BOOL true is not a two-state 1";
    EXPECT_EQ(BoolToOle(true), 1);
}

TEST(Addresses, HostFilterAndSubnetChecks) {
    // The result is dereferenced unchecked, so this helper takes only texts that parse; the
    // malformed ones below go to ParseAddress directly.
    const auto address = [](const char* text) { return *ParseAddress(text); };
    EXPECT_TRUE(IsValidHostAddress(address("0.0.0.0")));
    EXPECT_TRUE(IsValidHostAddress(address("192.168.1.10")));
    EXPECT_FALSE(IsValidHostAddress(address("192.168.1.0")));
    EXPECT_FALSE(IsValidHostAddress(address("255.1.1.1")));
    // The filter check accepts a last part of 0, which the host check refuses in 192.168.1.0.
    EXPECT_TRUE(IsValidFilterAddress(address("0.1.1.0")));
    EXPECT_FALSE(IsValidFilterAddress(address("10.1.1.255")));

    struct Mask {
        const char* text;
        bool valid;
    };

    for (const Mask m : {Mask{"255.255.0.0", true},
                         Mask{"255.128.0.0", true},
                         Mask{"255.255.255.252", true},
                         Mask{"255.0.255.0", false},
                         Mask{"0.0.0.0", false},
                         Mask{"255.255.255.255", false},
                         Mask{"255.7.0.0", false}}) {
        EXPECT_EQ(IsValidSubnetMask(address(m.text)), m.valid) << m.text;
    }
    EXPECT_FALSE(ParseAddress("1.2.3"));
    EXPECT_FALSE(ParseAddress("1.2.3.256"));
}

TEST(DeleteFolder, OnlyInsideTheDataFolder) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("console-delete-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data / "Export" / "Objects");
    // The sibling's path begins with the data folder's path as text, so a check that merely
    // compared string beginnings would take it for an inner folder and delete it.
    std::filesystem::create_directories(data.string() + "-sibling");
    EXPECT_FALSE(DeleteFolder("", data));
    EXPECT_FALSE(DeleteFolder(QString::fromStdString(data.string()), data)) << "the folder itself";
    EXPECT_FALSE(DeleteFolder(QString::fromStdString(data.string() + "-sibling"), data));
    EXPECT_TRUE(std::filesystem::exists(data.string() + "-sibling"));
    // Export still holds Objects, so success needs a recursive deletion.
    EXPECT_TRUE(DeleteFolder(QString::fromStdString((data / "Export").string()), data));
    EXPECT_FALSE(std::filesystem::exists(data / "Export"));
    EXPECT_EQ(NameCharFilter('^'), QChar());
    EXPECT_EQ(NameCharFilter('|'), QChar());
    EXPECT_EQ(NameCharFilter('a'), QChar('a'));
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(data.string() + "-sibling");
}

TEST(ChangePasswordCheck, CodesInOrder) {
    struct Case {
        const char* user;
        const char* password;
        const char* confirmation;
        bool allowEmpty;
        int code;
    };

    // Each refused row breaks a single rule, so its code can't come from another check: -1 for an
    // empty field unless allowed, -2 for a space, -3 for a differing confirmation.
    for (const Case c : {Case{"", "pw", "pw", false, -1},
                         Case{"admin", "", "", false, -1},
                         Case{"", "", "", true, 0},
                         Case{"a b", "pw", "pw", false, -2},
                         Case{"admin", "p w", "p w", false, -2},
                         Case{"admin", "pw", "px", false, -3},
                         Case{"admin", "pw", "pw", false, 0}}) {
        EXPECT_EQ(ChangePasswordCheck(c.user, c.password, c.confirmation, c.allowEmpty), c.code)
            << c.user << "/" << c.password << "/" << c.confirmation;
    }
}

TEST(SettingTexts, EveryTableWithItsFallback) {
    const QString countries[] = {"US",
                                 "EUROPE",
                                 "MEXICO",
                                 "AUSTRALIA",
                                 "SOUTH AFRICA",
                                 "JAPAN",
                                 "BRAZIL",
                                 "SOUTH KOREA",
                                 "CHINA",
                                 "SINGAPORE",
                                 "TAIWAN",
                                 "NEW ZEALAND",
                                 "INDIA",
                                 "HONG KONG",
                                 "MALAYSIA",
                                 "ARGENTINA"};
    // Country codes start at 1, so code 1 is countries[0]; the neighbours 0 and 17 are checked in
    // the table below.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(TelcoCountryName(i + 1), countries[i]);
    }

    struct Row {
        QString (*text)(int);
        std::vector<std::pair<int, QString>> values;
    };

    // Not every table starts at 0: AutoManualText and SpeedText begin with 1 and treat 0 as
    // unknown.
    const Row rows[] = {
        {TelcoCountryName, {{0, "Unknown"}, {17, "Unknown"}}},
        {NCLevelText, {{0, "Off"}, {1, "Soft"}, {2, "Med"}, {3, "Agrsv"}, {4, "Unknown"}}},
        {AutoManualText, {{0, "Unknown"}, {1, "Auto"}, {2, "Man On"}, {3, "Man Off"}}},
        {AdaptiveText, {{0, "Manual"}, {1, "Adaptive"}, {2, "Unknown"}}},
        {SpeedText, {{0, "Unknown"}, {1, "Slow"}, {2, "Medium"}, {3, "Fast"}, {4, "Unknown"}}},
        {FlowControlText, {{0, "None"}, {1, "Hardware"}, {2, "Software"}, {-1, "Unknown"}}},
        {NumberOrNoneText, {{0, "None"}, {7, "7"}}},
        {DisconnectModeText, {{0, "Off"}, {1, "LD"}, {2, "CP"}, {3, "LD/CP"}, {4, "Unknown"}}},
        {AutoBurstText, {{0, "Auto"}, {1, "Burst"}, {2, "Unknown"}}},
    };
    for (const Row& row : rows) {
        for (const auto& [value, text] : row.values) {
            EXPECT_EQ(row.text(value), text) << value;
        }
    }
}

}  // namespace
}  // namespace shell
