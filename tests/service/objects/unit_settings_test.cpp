/*
 * Checks a unit's settings record from its defaults, through the validity rules, to its wire image
 * and text fields. Most tests take DefaultSettings for a device type, change a few fields and
 * compare what the validators or the byte order conversions return. Rules with many cases sit in
 * tables of rows, each holding its expected verdict. The wire test uses literal byte offsets, so
 * moving or resizing a field breaks it even when the values are right. Each test builds its own
 * records, so they can run in any order.
 */
#include "service/records/unit_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "service/codec/unit_models.h"
#include "service/store/byte_order.h"

namespace {

using namespace unit_settings;

// Device type numbers that select the defaults and limits. The tables also use 14, which has a
// default name of its own, and 99, which gets the plain name and passes with a meter choice and
// device id that other types refuse.
constexpr std::uint32_t kJyr = 1;
constexpr std::uint32_t kPlux = 2;
constexpr std::uint32_t kMerq = 3;
constexpr std::uint32_t kQz = 10;
constexpr std::uint32_t kSarn = 13;
constexpr std::uint32_t kKasdre = 16;

// A packed field read by value (gtest binds its arguments to references).
template <typename T>
T Val(T value) {
    // The copy is an ordinary aligned object, whereas a reference bound straight to a packed field
    // could be misaligned or rejected by the compiler.
    return value;
}

// Returns the address in network byte order, as inet_pton stores it, so the first octet is at the
// lowest memory address on any host. Text that does not parse fails the test but does not stop it.
std::uint32_t Ip(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

TEST(UnitSettings, MerqDefaults_AreTheRecordTable) {
    const sUnitSettings s = DefaultSettings(kMerq);
    EXPECT_EQ(Val(s.size), kRecordSize);
    // The name has 15 characters, which with its terminator fills the 16-byte field exactly.
    EXPECT_EQ(FieldText(s.name), "DovranceMerq-00");
    EXPECT_EQ(Val(s.unitId), 0xFFFFFFFFu);
    EXPECT_EQ(s.deviceId, 0);
    EXPECT_EQ(s.audioMaster, 2);
    EXPECT_EQ(s.versionMajor, 1);
    EXPECT_EQ(s.versionMinor, 1);
    EXPECT_EQ(s.versionBuild, 5);
    EXPECT_EQ(s.timeoutMeterChannel, 8);
    EXPECT_EQ(s.timeoutMeterGroup, 2);
    EXPECT_EQ(s.timeoutMeterPosition, 2);
    EXPECT_EQ(s.lockFrontPanel, 0);
    // Compared with both the constant and the literal, so that editing the constant alone is
    // noticed too.
    EXPECT_EQ(FieldText(s.frontPanelPasscode), kDefaultFrontPanelPasscode);
    EXPECT_EQ(FieldText(s.frontPanelPasscode), "6382");
    EXPECT_EQ(Val(s.frontPanelTimeout), 3);
    EXPECT_EQ(s.signalGeneratorTimeout, 0);
    EXPECT_EQ(Val(s.baudRate), 57600u);
    EXPECT_EQ(s.flowControl, 1);
    EXPECT_EQ(s.lastMacro, 0);
    EXPECT_EQ(s.lastPreset, 0);
    EXPECT_EQ(s.lastProgramString, 0);
    EXPECT_EQ(s.network.dhcp, 1);
    // A zero address is valid here because dhcp is 1; with dhcp 0 the same record is refused, as
    // the "static without address" row shows.
    EXPECT_EQ(Val(s.network.ipAddress), 0u);
    EXPECT_EQ(s.network.dns, 0);
    EXPECT_EQ(FieldText(s.network.domainName), "");
    for (std::uint8_t b : s.macAddress) {
        EXPECT_EQ(b, 0xFF);
    }
    EXPECT_EQ(s.dictionaryVersion, 8);
    EXPECT_EQ(Val(s.logMask), 0xFFFF);
    EXPECT_EQ(s.telnetEnable, 1);
    EXPECT_EQ(Val(s.telnetPort), 23);
    EXPECT_EQ(FieldText(s.room), "");
    EXPECT_EQ(s.ctrlMaster, 2);
    EXPECT_EQ(s.lcdContrast, 32);
    EXPECT_EQ(s.amxDuet, 0);
    EXPECT_EQ(s.serEcho, 1);
    EXPECT_EQ(s.countryCode, 1);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Val(s.ipFilter[i]), 0u);
    }
    for (std::uint8_t b : s.reserved) {
        EXPECT_EQ(b, 0);
    }
}

// Expected defaults of one device type. Channel comes before group here, the reverse of MeterRow
// and of the IsValidTimeoutMeter arguments; both are int, so a swap would compile.
struct ModelDefaultRow {
    std::uint32_t deviceType;
    const char* name;
    int channel;
    int group;
};

constexpr ModelDefaultRow kModelDefaults[] = {
    {kJyr, "DovranceJyr-00", 12, 2},
    {kPlux, "DovrancePlux-00", 1, 16},
    {kMerq, "DovranceMerq-00", 8, 2},
    {kQz, "DovranceQz-00", 1, 3},
    {kSarn, "DovranceSarn-00", 12, 2},
    {14, "DovranceNirv-00", 12, 2},
    {kKasdre, "DovranceMork-00", 12, 2},
    {99, "Dovrance-00", 12, 2},
};

TEST(UnitSettings, ModelDefaults_NameAndTimeoutMeterByDeviceType_AndValid) {
    for (const ModelDefaultRow& row : kModelDefaults) {
        SCOPED_TRACE(row.deviceType);
        const sUnitSettings s = DefaultSettings(row.deviceType);
        EXPECT_EQ(FieldText(s.name), row.name);
        EXPECT_EQ(s.timeoutMeterChannel, row.channel);
        EXPECT_EQ(s.timeoutMeterGroup, row.group);
        EXPECT_EQ(s.timeoutMeterPosition, 2);
        // The defaults must pass the validator for their own type. For kPlux this means group 16,
        // channel 1, position 2, which is also a valid row in kMeters.
        EXPECT_TRUE(IsValidSettings(s, row.deviceType));
    }
}

struct HostNameRow {
    const char* name;
    bool valid;
};

// The rows pin a length of 1 to 15, a letter in front, no hyphen at the end, and only letters,
// digits and hyphens. The 15-letter name passes and the 16-letter one fails, because the record's
// name field needs its last byte for the terminator.
constexpr HostNameRow kHostNames[] = {
    {"DovranceJyr-00", true},
    {"a", true},
    {"a-b", true},
    {"abcdefghijklmno", true},
    {"abcdefghijklmnop", false},
    {"", false},
    {"0unit", false},
    {"-unit", false},
    {"unit-", false},
    {"unit_1", false},
    {"unit 1", false},
    {"un.it", false},
};

TEST(UnitSettings, HostNameRule) {
    for (const HostNameRow& row : kHostNames) {
        EXPECT_EQ(IsValidHostName(row.name), row.valid) << row.name;
    }
}

// Expected verdicts for one address: as a subnet mask, as a strict host address, and as a host
// address whose first or last octet may be zero.
struct AddressRow {
    const char* text;
    bool subnet;
    bool host;
    bool hostWithZeroEnds;
};

// A mask needs its one bits in an unbroken run from the left: 254 in the last octet ends in
// 11111110 and passes, while 253 ends in 11111101 and fails. The all-zero and all-one masks both
// pass. For hosts, 255 in the first or last octet fails in either mode, but in a middle octet it
// is allowed, as in 0.255.255.0.
constexpr AddressRow kAddresses[] = {
    {"255.255.255.0", true, false, false},
    {"255.0.255.0", false, false, false},
    {"0.255.255.0", false, false, true},
    {"0.0.0.0", true, false, true},
    {"255.255.0.0", true, false, false},
    {"10.0.0.1", false, true, true},
    {"10.0.0.255", false, false, false},
    {"0.1.2.3", false, false, true},
    {"10.0.0.0", false, false, true},
    {"192.168.1.20", false, true, true},
    {"255.7.0.0", false, false, false},
    {"255.255.255.253", false, false, false},
    {"128.0.0.0", true, false, true},
    {"255.255.255.254", true, false, false},
    {"255.255.255.255", true, false, false},
};

TEST(UnitSettings, SubnetAndHostAddressRules) {
    for (const AddressRow& row : kAddresses) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsValidSubnet(Ip(row.text)), row.subnet);
        EXPECT_EQ(IsHostAddress(Ip(row.text), false), row.host);
        EXPECT_EQ(IsHostAddress(Ip(row.text), true), row.hostWithZeroEnds);
    }
}

struct MeterRow {
    std::uint32_t deviceType;
    int group;
    int channel;
    int position;
    bool valid;
};

// The allowed positions depend on group and channel together. For kJyr in group 1, channel 8 takes
// position 4, but channel 9 takes 2 and not 3. The lowest position is not always 1 either: group
// 12, channel 4 takes 2 and refuses 1. The last row shows that type 99 accepts even channel 0 and
// position 9.
constexpr MeterRow kMeters[] = {
    {kJyr, 3, 8, 4, true},     {kJyr, 3, 9, 1, false},     {kJyr, 3, 1, 5, false},
    {kJyr, 1, 8, 4, true},     {kJyr, 1, 9, 2, true},      {kJyr, 1, 9, 3, false},
    {kJyr, 7, 12, 1, true},    {kJyr, 7, 8, 1, false},     {kJyr, 2, 12, 2, true},
    {kJyr, 2, 13, 1, false},   {kJyr, 5, 8, 3, true},      {kJyr, 12, 4, 2, true},
    {kJyr, 12, 4, 1, false},   {kJyr, 16, 1, 1, false},    {kJyr, 4, 1, 1, false},
    {kKasdre, 2, 12, 1, true}, {kKasdre, 17, 1, 1, false}, {kMerq, 3, 4, 4, true},
    {kMerq, 3, 5, 1, false},   {kMerq, 1, 5, 2, true},     {kMerq, 7, 8, 2, true},
    {kMerq, 2, 9, 2, true},    {kMerq, 2, 10, 2, false},   {kMerq, 5, 4, 3, true},
    {kMerq, 16, 1, 2, true},   {kMerq, 17, 1, 1, true},    {kMerq, 17, 2, 1, false},
    {kPlux, 1, 2, 2, true},    {kPlux, 1, 3, 1, false},    {kPlux, 2, 1, 1, true},
    {kPlux, 7, 2, 2, true},    {kPlux, 3, 1, 1, false},    {kPlux, 16, 1, 2, true},
    {kQz, 3, 1, 2, true},      {kQz, 2, 1, 1, false},      {kQz, 7, 12, 2, true},
    {kQz, 16, 1, 1, false},    {kSarn, 2, 13, 2, true},    {kSarn, 2, 14, 2, false},
    {kSarn, 17, 1, 2, true},   {99, 200, 0, 9, true},
};

TEST(UnitSettings, TimeoutMeterRulesByModel) {
    for (const MeterRow& row : kMeters) {
        EXPECT_EQ(IsValidTimeoutMeter(row.deviceType, row.group, row.channel, row.position),
                  row.valid)
            << "device type " << row.deviceType << " group " << row.group << " channel "
            << row.channel << " position " << row.position;
    }
}

// One edit to a default record and the verdict expected afterwards; what labels the row in a
// failure message.
struct ValidityRow {
    const char* what;
    std::uint32_t deviceType;
    std::function<void(sUnitSettings&)> change;
    bool valid;
};

TEST(UnitSettings, RecordValidity_RulesOfTheRecord) {
    // A vector built at run time, since std::function cannot be held in a constexpr table. Rows
    // often come in pairs around a limit: country 16 passes and 17 fails, and device id 7 passes
    // for kJyr while 8 fails. The size field has only a lower bound here, as 438 fails and 500
    // passes.
    const std::vector<ValidityRow> rows = {
        {"defaults", kJyr, [](sUnitSettings&) {}, true},
        {"size 438", kJyr, [](sUnitSettings& s) { s.size = 438; }, false},
        {"size 500", kJyr, [](sUnitSettings& s) { s.size = 500; }, true},
        {"country 0", kJyr, [](sUnitSettings& s) { s.countryCode = 0; }, false},
        {"country 16", kJyr, [](sUnitSettings& s) { s.countryCode = 16; }, true},
        {"country 17", kJyr, [](sUnitSettings& s) { s.countryCode = 17; }, false},
        {"empty name", kJyr, [](sUnitSettings& s) { SetFieldText(s.name, ""); }, false},
        {"name of 16 without terminator",
         kJyr,
         [](sUnitSettings& s) { std::memset(s.name, 'a', sizeof s.name); },
         false},
        {"device id 7", kJyr, [](sUnitSettings& s) { s.deviceId = 7; }, true},
        {"device id 8", kJyr, [](sUnitSettings& s) { s.deviceId = 8; }, false},
        {"plux device id 15", kPlux, [](sUnitSettings& s) { s.deviceId = 15; }, true},
        {"plux device id 16", kPlux, [](sUnitSettings& s) { s.deviceId = 16; }, false},
        {"other type device id 200", 99, [](sUnitSettings& s) { s.deviceId = 200; }, true},
        {"meter on mic 9",
         kJyr,
         [](sUnitSettings& s) {
             // The same choice is a refused kJyr row in kMeters, so this shows that the record
             // check applies the meter rule as well.
             s.timeoutMeterGroup = 3;
             s.timeoutMeterChannel = 9;
             s.timeoutMeterPosition = 1;
         },
         false},
        {"baud 38400", kJyr, [](sUnitSettings& s) { s.baudRate = 38400; }, true},
        {"baud 14400", kJyr, [](sUnitSettings& s) { s.baudRate = 14400; }, false},
        {"baud 0", kJyr, [](sUnitSettings& s) { s.baudRate = 0; }, false},
        {"audio master 0", kJyr, [](sUnitSettings& s) { s.audioMaster = 0; }, false},
        {"front panel time-out 16",
         kJyr,
         [](sUnitSettings& s) { s.frontPanelTimeout = 16; },
         false},
        {"signal time-out 31",
         kJyr,
         [](sUnitSettings& s) { s.signalGeneratorTimeout = 31; },
         false},
        {"flow 2", kJyr, [](sUnitSettings& s) { s.flowControl = 2; }, false},
        {"last preset 33", kJyr, [](sUnitSettings& s) { s.lastPreset = 33; }, false},
        {"last program string 9", kJyr, [](sUnitSettings& s) { s.lastProgramString = 9; }, false},
        {"telnet 2", kJyr, [](sUnitSettings& s) { s.telnetEnable = 2; }, false},
        {"lcd 64", kJyr, [](sUnitSettings& s) { s.lcdContrast = 64; }, false},
        {"ctrl master 3", kJyr, [](sUnitSettings& s) { s.ctrlMaster = 3; }, false},
        {"amx 2", kJyr, [](sUnitSettings& s) { s.amxDuet = 2; }, false},
        {"serecho 2", kJyr, [](sUnitSettings& s) { s.serEcho = 2; }, false},
        {"lock 3", kJyr, [](sUnitSettings& s) { s.lockFrontPanel = 3; }, false},
        {"passcode 12a4",
         kJyr,
         [](sUnitSettings& s) { SetFieldText(s.frontPanelPasscode, "12a4"); },
         false},
        {"passcode 123",
         kJyr,
         [](sUnitSettings& s) { SetFieldText(s.frontPanelPasscode, "123"); },
         false},
        {"passcode 0000",
         kJyr,
         [](sUnitSettings& s) { SetFieldText(s.frontPanelPasscode, "0000"); },
         true},
        {"dhcp 2", kJyr, [](sUnitSettings& s) { s.network.dhcp = 2; }, false},
        {"static without address", kJyr, [](sUnitSettings& s) { s.network.dhcp = 0; }, false},
        {"static address",
         kJyr,
         [](sUnitSettings& s) {
             // Turning dhcp off brings the static fields under check, so an address has to be
             // supplied along with it.
             s.network.dhcp = 0;
             s.network.ipAddress = Ip("192.168.1.20");
             s.network.subnet = Ip("255.255.255.0");
         },
         true},
        {"static bad subnet",
         kJyr,
         [](sUnitSettings& s) {
             // Differs from the passing row above only in the mask, whose ones are interrupted by
             // the second octet.
             s.network.dhcp = 0;
             s.network.ipAddress = Ip("192.168.1.20");
             s.network.subnet = Ip("255.0.255.0");
         },
         false},
        {"static broadcast gateway",
         kJyr,
         [](sUnitSettings& s) {
             // The gateway ends in 255, which no mode of IsHostAddress accepts for a last octet.
             s.network.dhcp = 0;
             s.network.ipAddress = Ip("192.168.1.20");
             s.network.gateway = Ip("192.168.1.255");
         },
         false},
        {"static dns with bad server",
         kJyr,
         [](sUnitSettings& s) {
             s.network.dhcp = 0;
             s.network.ipAddress = Ip("192.168.1.20");
             s.network.dns = 1;
             s.network.dnsServer2 = Ip("10.0.0.0");
         },
         false},
        {"dhcp ignores the static fields",
         kJyr,
         [](sUnitSettings& s) { s.network.gateway = Ip("255.255.255.255"); },
         true},
    };
    for (const ValidityRow& row : rows) {
        // A fresh record for each row keeps one row's change from leaking into the next.
        sUnitSettings s = DefaultSettings(row.deviceType);
        row.change(s);
        // The device type is passed again because the limits depend on it: device id 15 passes for
        // kPlux, though 8 is already too high for kJyr.
        EXPECT_EQ(IsValidSettings(s, row.deviceType), row.valid) << row.what;
    }
}

TEST(UnitSettings, NetworkOrder_SwapsTheMultiByteFieldsOnly) {
    sUnitSettings s = DefaultSettings(kSarn);
    // Four different bytes, so that any wrong swap shows.
    s.unitId = 0x01020304;
    s.network.ipAddress = Ip("10.1.2.3");
    // The last of the eight filter entries, to show that the whole array is carried over.
    s.ipFilter[7] = Ip("10.9.8.7");
    const auto wire = ToNetworkOrder(s);
    // Offsets are those of the packed record, without alignment gaps: the name takes bytes 4 to
    // 19, unitId starts at 20, and the 32-bit baud rate sits at the odd offset 41.
    EXPECT_EQ(byte_order::LoadBe32(&wire[0]), kRecordSize);
    EXPECT_EQ(byte_order::LoadBe32(&wire[20]), 0x01020304u);
    EXPECT_EQ(byte_order::LoadBe16(&wire[38]), 3);
    EXPECT_EQ(byte_order::LoadBe32(&wire[41]), 57600u);
    EXPECT_EQ(byte_order::LoadBe16(&wire[142]), 0xFFFF);
    EXPECT_EQ(byte_order::LoadBe16(&wire[145]), 23);
    // Addresses keep their octets in order; texts and bytes are untouched.
    EXPECT_EQ(std::vector<std::uint8_t>(&wire[50], &wire[54]),
              (std::vector<std::uint8_t>{10, 1, 2, 3}));
    // Entry 7 lies 28 bytes after the first entry, so the filter array starts at 303.
    EXPECT_EQ(std::vector<std::uint8_t>(&wire[331], &wire[335]),
              (std::vector<std::uint8_t>{10, 9, 8, 7}));
    // Sixteen bytes cover the 15 characters and the terminator.
    EXPECT_EQ(std::memcmp(&wire[4], "DovranceSarn-00", 16), 0);
    EXPECT_EQ(wire[29], 12);

    const sUnitSettings back = FromNetworkOrder(wire, kSarn);
    // Comparing whole records also covers the fields that have no offset check above. It relies on
    // the record being packed, with no padding bytes to differ.
    EXPECT_EQ(std::memcmp(&back, &s, kRecordSize), 0);
}

TEST(UnitSettings, FromNetworkOrder_ShortDataKeepsDefaults_LongDataIsCut) {
    sUnitSettings s = DefaultSettings(kJyr);
    // Both values differ from the defaults, 57600 and 23, so each check below shows whether a
    // field came from the data or from the defaults.
    s.baudRate = 9600;
    s.telnetPort = 2323;
    auto wire = ToNetworkOrder(s);

    // Only the first 45 bytes: up to and including the baud rate.
    const sUnitSettings shortRecord =
        FromNetworkOrder(std::span<const std::uint8_t>(wire.data(), 45), kJyr);
    // The baud rate occupies bytes 41 to 44 and is the last field inside the cut. The telnet port
    // at 145 lies beyond it, so 2323 is lost and 23 remains.
    EXPECT_EQ(Val(shortRecord.baudRate), 9600u);
    EXPECT_EQ(Val(shortRecord.telnetPort), 23);
    EXPECT_EQ(Val(shortRecord.logMask), 0xFFFF);
    EXPECT_TRUE(IsValidSettings(shortRecord, kJyr));

    std::vector<std::uint8_t> longer(wire.begin(), wire.end());
    // The filler after the record must be ignored; 0xEE would show up in the comparison if it
    // reached a field.
    longer.resize(600, 0xEE);
    const sUnitSettings longRecord = FromNetworkOrder(longer, kJyr);
    EXPECT_EQ(std::memcmp(&longRecord, &s, kRecordSize), 0);

    // Empty input is the extreme short case and yields the plain defaults for the type.
    const sUnitSettings none = FromNetworkOrder({}, kJyr);
    const sUnitSettings defaults = DefaultSettings(kJyr);
    EXPECT_EQ(std::memcmp(&none, &defaults, kRecordSize), 0);
}

TEST(UnitSettings, TextFields_AreReadWithinTheirCapacity) {
    sUnitSettings s = DefaultSettings(kJyr);
    // Fills the field to its last byte, leaving no terminator, so FieldText has to stop at the
    // capacity instead of searching for a zero.
    std::memset(s.name, 'x', sizeof s.name);
    std::memset(s.frontPanelPasscode, '7', sizeof s.frontPanelPasscode);
    EXPECT_EQ(FieldText(s.name), std::string(16, 'x'));
    // The field has five bytes, four for the digits and one for the terminator, so a full one
    // reads as five characters.
    EXPECT_EQ(FieldText(s.frontPanelPasscode), "77777");

    // The room field holds 64 bytes including the terminator. Text of 64 characters is refused and
    // the old content stays, rather than being cut; 63 is the longest that fits.
    EXPECT_FALSE(SetFieldText(s.room, std::string(64, 'r')));
    EXPECT_EQ(FieldText(s.room), "");
    EXPECT_TRUE(SetFieldText(s.room, std::string(63, 'r')));
    EXPECT_EQ(FieldText(s.room), std::string(63, 'r'));
    EXPECT_TRUE(SetFieldText(s.room, "short"));
    EXPECT_EQ(FieldText(s.room), "short");
    // Index 5 holds the terminator of "short". Index 6 held an 'r' from the longer text, so a zero
    // there shows that the rest of the field is cleared too.
    EXPECT_EQ(s.room[6], '\0');
}

}  // namespace
