/*
 * Builds, checks and converts the settings record of a unit. One field table drives the shared
 * defaults, the ranges and the byte swapping, while tables keyed by device type add names and
 * time-out meter rules. DefaultSettings lays a model's values over the shared ones, and
 * FromNetworkOrder lays received bytes over that default record. IsValidSettings joins the table's
 * ranges with the rules that a plain range cannot express. Conversion does not validate, so a
 * received record has to be checked separately.
 */
#include "service/records/unit_settings.h"

#include <cstring>

#include "service/codec/cmd_table.h"

namespace unit_settings {

namespace {

using record::FieldKind;
using record::Opaque;
using record::Switch;
using record::Value;

constexpr std::int64_t kAny8 = 0xFF;
constexpr std::int64_t kAny16 = 0xFFFF;
constexpr std::int64_t kAny32 = 0xFFFFFFFF;

// The addresses are opaque so that a swap leaves them in network order. The first run covers three
// addresses (12 bytes), the second two servers and the 64-byte domain name.
constexpr record::Field kNetworkFields[] = {
    Switch(offsetof(sNetworkSettings, dhcp), 1),
    Opaque(offsetof(sNetworkSettings, ipAddress), 12),
    Switch(offsetof(sNetworkSettings, dns), 0),
    Opaque(offsetof(sNetworkSettings, dnsServer1), 8 + 64),
};
constexpr record::Layout kNetworkLayout{kNetworkSize, kNetworkFields};
static_assert(record::IsWellFormed(kNetworkLayout));

// Entries follow the struct without a gap, up to byte 439. Value takes the default, then the
// lowest and highest value. The field kind decides what a swap converts, so a multi-byte number
// must be U16 or U32 here, not opaque.
constexpr record::Field kSettingsFields[] = {
    record::RecordSize(kRecordSize),
    Opaque(offsetof(sUnitSettings, name), 16),
    Value(offsetof(sUnitSettings, unitId), FieldKind::U32, kAny32, 0, kAny32),
    Value(offsetof(sUnitSettings, deviceId), FieldKind::U8, 0, 0, kAny8),
    Value(offsetof(sUnitSettings, audioMaster), FieldKind::U8, 2, 1, 2),
    Value(offsetof(sUnitSettings, versionMajor), FieldKind::U8, 1, 0, kAny8),
    Value(offsetof(sUnitSettings, versionMinor), FieldKind::U8, 1, 0, kAny8),
    Value(offsetof(sUnitSettings, versionBuild), FieldKind::U8, 5, 0, kAny8),
    // The time-out meter's defaults and ranges depend on the model.
    Value(offsetof(sUnitSettings, timeoutMeterChannel), FieldKind::U8, 12, 0, kAny8),
    Value(offsetof(sUnitSettings, timeoutMeterGroup), FieldKind::U8, 2, 0, kAny8),
    Value(offsetof(sUnitSettings, timeoutMeterPosition), FieldKind::U8, 2, 0, kAny8),
    Value(offsetof(sUnitSettings, lockFrontPanel), FieldKind::U8, 0, 0, 2),
    Opaque(offsetof(sUnitSettings, frontPanelPasscode), 5),
    Value(offsetof(sUnitSettings, frontPanelTimeout), FieldKind::U16, 3, 0, 15),
    Value(offsetof(sUnitSettings, signalGeneratorTimeout), FieldKind::U8, 0, 0, 30),
    // Only the five listed rates are valid (IsValidSettings).
    Value(offsetof(sUnitSettings, baudRate), FieldKind::U32, 57600, 9600, 115200),
    Switch(offsetof(sUnitSettings, flowControl), 1),
    Value(offsetof(sUnitSettings, lastMacro), FieldKind::U8, 0, 0, kAny8),
    Value(offsetof(sUnitSettings, lastPreset), FieldKind::U8, 0, 0, 32),
    Value(offsetof(sUnitSettings, lastProgramString), FieldKind::U8, 0, 0, 8),
    record::Sub(offsetof(sUnitSettings, network), kNetworkLayout),
    Value(offsetof(sUnitSettings, macAddress), FieldKind::U8, 0xFF, 0, kAny8, 6),
    Value(offsetof(sUnitSettings, dictionaryVersion),
          FieldKind::U8,
          CQVXCmdTable::kVersion,
          0,
          kAny8),
    Value(offsetof(sUnitSettings, logMask), FieldKind::U16, kAny16, 0, kAny16),
    Switch(offsetof(sUnitSettings, telnetEnable), 1),
    Value(offsetof(sUnitSettings, telnetPort), FieldKind::U16, 23, 0, kAny16),
    Opaque(offsetof(sUnitSettings, room), 64 + 3 * 24 + 15),
    Value(offsetof(sUnitSettings, ctrlMaster), FieldKind::U8, 2, 1, 2),
    Value(offsetof(sUnitSettings, lcdContrast), FieldKind::U8, 32, 0, 63),
    Switch(offsetof(sUnitSettings, amxDuet), 0),
    Switch(offsetof(sUnitSettings, serEcho), 1),
    Value(offsetof(sUnitSettings, countryCode), FieldKind::U8, 1, 1, 16),
    Opaque(offsetof(sUnitSettings, ipFilter), 32 + 40 + 64),
};

static_assert(record::IsWellFormed(record::Layout{kRecordSize, kSettingsFields}));

// Record names and time-out meter defaults by device type.
struct ModelDefaults {
    std::uint32_t deviceType;
    std::string_view name;
    std::uint8_t timeoutMeterChannel;
    std::uint8_t timeoutMeterGroup;
};

// A name may have at most 15 characters, or SetFieldText refuses it and the default record goes
// without it; "DovrancePlux-00" uses all 15. Each channel and group must also pass the model's
// meter rules at the shared position 2: type 10 has no rule for group 2, so it uses group 3,
// channel 1.
constexpr ModelDefaults kModelDefaults[] = {
    {1, "DovranceJyr-00", 12, 2},
    {2, "DovrancePlux-00", 1, 16},
    {3, "DovranceMerq-00", 8, 2},
    {10, "DovranceQz-00", 1, 3},
    {13, "DovranceSarn-00", 12, 2},
    {14, "DovranceNirv-00", 12, 2},
    {16, "DovranceMork-00", 12, 2},
};
constexpr ModelDefaults kOtherDefaults{0, "Dovrance-00", 12, 2};

// An unlisted type gets the generic entry, so a result always exists. The reference is to a static
// table and stays valid.
const ModelDefaults& DefaultsOf(std::uint32_t deviceType) {
    for (const ModelDefaults& defaults : kModelDefaults) {
        if (defaults.deviceType == deviceType) {
            return defaults;
        }
    }
    return kOtherDefaults;
}

// Group codes of the time-out meter rules.
constexpr std::uint8_t kGroupI = 1;
constexpr std::uint8_t kGroupO = 2;
constexpr std::uint8_t kGroupM = 3;
constexpr std::uint8_t kGroupP = 5;
constexpr std::uint8_t kGroupL = 7;
constexpr std::uint8_t kGroupF = 12;
constexpr std::uint8_t kGroupT = 16;
constexpr std::uint8_t kGroupR = 17;

// Where a model's time-out meter may sit: a group with its channels and positions. A model
// without a rule of its own for I reads I as M up to the last microphone and as L above it.
struct MeterRule {
    std::uint8_t group;
    std::uint8_t firstChannel;
    std::uint8_t lastChannel;
    std::uint8_t firstPosition;
    std::uint8_t lastPosition;
};

struct MeterRules {
    std::uint32_t deviceType;
    std::uint8_t maxDeviceId;
    std::array<MeterRule, 7> rules;  // unused slots have group 0
};

constexpr MeterRule kMics8{kGroupM, 1, 8, 1, 4};
constexpr MeterRule kLines9{kGroupL, 9, 12, 1, 2};
constexpr MeterRule kProc8{kGroupP, 1, 8, 1, 3};
constexpr MeterRule kFaders{kGroupF, 1, 4, 2, 2};
constexpr MeterRule kTelcoTx{kGroupT, 1, 1, 1, 2};
constexpr MeterRule kTelcoRx{kGroupR, 1, 1, 1, 2};

// Each entry starts with the device type and its highest device id. Type 14 has defaults but no
// entry here, so any device id and meter position passes for it.
constexpr MeterRules kMeterRules[] = {
    {1, 7, {{kMics8, kLines9, {kGroupO, 1, 12, 1, 2}, kProc8, kFaders}}},
    {16, 7, {{kMics8, kLines9, {kGroupO, 1, 12, 1, 2}, kProc8, kFaders}}},
    {3,
     7,
     {{{kGroupM, 1, 4, 1, 4},
       {kGroupL, 5, 8, 1, 2},
       {kGroupO, 1, 9, 1, 2},
       {kGroupP, 1, 4, 1, 3},
       kFaders,
       kTelcoTx,
       kTelcoRx}}},
    {2,
     15,
     {{{kGroupI, 1, 2, 1, 2}, {kGroupO, 1, 2, 1, 2}, {kGroupL, 1, 2, 1, 2}, kTelcoTx, kTelcoRx}}},
    {10, 7, {{kMics8, kLines9, kProc8, kFaders}}},
    {13, 7, {{kMics8, kLines9, {kGroupO, 1, 13, 1, 2}, kProc8, kFaders, kTelcoTx, kTelcoRx}}},
};

// Null means that the model has no rules, and the validators then accept everything. A null from
// FindRule means the opposite: the group is not allowed.
const MeterRules* MeterRulesOf(std::uint32_t deviceType) {
    for (const MeterRules& rules : kMeterRules) {
        if (rules.deviceType == deviceType) {
            return &rules;
        }
    }
    return nullptr;
}

const MeterRule* FindRule(const MeterRules& rules, std::uint32_t group) {
    for (const MeterRule& rule : rules.rules) {
        // Unused slots are all zeros, so without the first test a request for group 0, channel 0,
        // position 0 would match one and pass.
        if (rule.group != 0 && rule.group == group) {
            return &rule;
        }
    }
    return nullptr;
}

bool InRange(std::uint32_t value, std::uint32_t first, std::uint32_t last) {
    return first <= value && value <= last;
}

bool IsZeroOrHost(std::uint32_t address) {
    return address == 0 || IsHostAddress(address, false);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Explicit ranges do not depend on the locale and accept negative char values, which the standard
// character functions do not.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

const record::Layout kSettingsLayout{kRecordSize, kSettingsFields};

std::string_view DefaultName(std::uint32_t deviceType) {
    return DefaultsOf(deviceType).name;
}

sUnitSettings DefaultSettings(std::uint32_t deviceType) {
    sUnitSettings settings{};
    // The shared defaults must go in first, as the model's values replace some of them. Type 2
    // ends with channel 1 and group 16 but keeps the shared position 2.
    record::Initialise(kSettingsLayout, record::AsBytes(settings));
    const ModelDefaults& defaults = DefaultsOf(deviceType);
    SetFieldText(settings.name, defaults.name);
    SetFieldText(settings.frontPanelPasscode, kDefaultFrontPanelPasscode);
    settings.timeoutMeterChannel = defaults.timeoutMeterChannel;
    settings.timeoutMeterGroup = defaults.timeoutMeterGroup;
    return settings;
}

bool IsValidHostName(std::string_view name) {
    // The empty test has to come first, because front and back are undefined on an empty view. The
    // limit of 15 leaves room for the terminator in the 16-byte name field.
    if (name.empty() || name.size() > 15 || IsDigit(name.front()) || name.front() == '-' ||
        name.back() == '-') {
        return false;
    }
    return std::all_of(
        name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; });
}

bool IsValidSubnet(std::uint32_t mask) {
    std::uint32_t bits = 0;
    for (std::uint8_t octet : AddressOctets(mask)) {
        bits = bits << 8 | octet;
    }
    // The one-bits come first, without a hole: the zero-bits after them then count up to a
    // power of two.
    const std::uint32_t hostBits = ~bits;
    return (hostBits & (hostBits + 1)) == 0;
}

bool IsValidNetwork(const sNetworkSettings& network) {
    // The switches are tested here as well as in the field table, because this function can be
    // called on network values alone.
    if (network.dhcp > 1 || network.dns > 1) {
        return false;
    }
    // With DHCP on, the stored addresses and DNS servers are not examined, whatever they hold.
    if (network.dhcp == 1) {
        return true;
    }
    if (!IsHostAddress(network.ipAddress, false) || !IsValidSubnet(network.subnet) ||
        !IsZeroOrHost(network.gateway)) {
        return false;
    }
    return network.dns == 0 ||
           (IsZeroOrHost(network.dnsServer1) && IsZeroOrHost(network.dnsServer2));
}

bool IsValidDeviceId(std::uint32_t deviceType, std::uint32_t deviceId) {
    const MeterRules* rules = MeterRulesOf(deviceType);
    return rules == nullptr || deviceId <= rules->maxDeviceId;
}

bool IsValidTimeoutMeter(std::uint32_t deviceType,
                         std::uint32_t group,
                         std::uint32_t channel,
                         std::uint32_t position) {
    const MeterRules* rules = MeterRulesOf(deviceType);
    if (rules == nullptr) {
        return true;
    }
    const MeterRule* rule = FindRule(*rules, group);
    if (rule == nullptr && group == kGroupI) {
        const MeterRule* mics = FindRule(*rules, kGroupM);
        rule = mics != nullptr && channel <= mics->lastChannel ? mics : FindRule(*rules, kGroupL);
    }
    return rule != nullptr && InRange(channel, rule->firstChannel, rule->lastChannel) &&
           InRange(position, rule->firstPosition, rule->lastPosition);
}

bool IsValidSettings(const sUnitSettings& settings, std::uint32_t deviceType) {
    // The field lies unaligned at offset 41 and std::find takes its value by reference, so an
    // aligned copy is passed instead.
    const std::uint32_t baudRate = settings.baudRate;
    // The table's baud rate range alone would let 10000 through; the search in kBaudRates rejects
    // it.
    return record::IsValid(kSettingsLayout, record::AsBytes(settings)) &&
           IsValidHostName(FieldText(settings.name)) &&
           IsValidDeviceId(deviceType, settings.deviceId) &&
           IsValidTimeoutMeter(deviceType,
                               settings.timeoutMeterGroup,
                               settings.timeoutMeterChannel,
                               settings.timeoutMeterPosition) &&
           std::find(kBaudRates.begin(), kBaudRates.end(), baudRate) != kBaudRates.end() &&
           IsValidNetwork(settings.network) &&
           IsValidPasscode(FieldText(settings.frontPanelPasscode));
}

void SwapSettings(sUnitSettings& settings) {
    record::Swap(kSettingsLayout, record::AsBytes(settings));
}

std::array<std::uint8_t, kRecordSize> ToNetworkOrder(const sUnitSettings& settings) {
    // The swap works in place, so it is done on a copy and the caller's record stays in host
    // order.
    sUnitSettings copy = settings;
    SwapSettings(copy);
    std::array<std::uint8_t, kRecordSize> bytes{};
    std::memcpy(bytes.data(), &copy, kRecordSize);
    return bytes;
}

sUnitSettings FromNetworkOrder(std::span<const std::uint8_t> data, std::uint32_t deviceType) {
    sUnitSettings settings = DefaultSettings(deviceType);
    // The defaults stand in network order for the bytes the unit did not send.
    SwapSettings(settings);
    // An empty span may hold a null pointer, which memcpy does not allow even for zero bytes.
    if (!data.empty()) {
        // Data may end inside a field. With 43 bytes, the baud rate takes two bytes from the unit
        // and two from the default, which fit together because both are in network order. Bytes
        // beyond the record are ignored.
        std::memcpy(&settings, data.data(), std::min(data.size(), kRecordSize));
    }
    SwapSettings(settings);
    return settings;
}

void EndProgramStrings(ProgramStrings& strings) {
    for (ProgramString& text : strings) {
        // Only the last byte changes, so a string of up to 80 characters stays whole and an
        // unterminated one is cut to 80.
        text.back() = '\0';
    }
}

}  // namespace unit_settings
