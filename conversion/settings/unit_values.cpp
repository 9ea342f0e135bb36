/*
 * Supplies the defaults and validity rules of a unit's network and unit-wide values, and moves the
 * latter between a packed record and the containers beside it. What depends on the model sits in
 * one table looked up by UnitType; SetDefaults and IsValid both read it, so UnitType must be set
 * before either is called. FromRecord copies the system checks and address entries out into
 * SysConfig and IPMask, and ToRecord writes them back over Record's own. IsValid judges Record
 * alone, so a change made only in those containers does not reach it.
 */
#include "conversion/settings/unit_values.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "conversion/settings/object_key.h"
#include "conversion/settings/text_rules.h"

namespace Settings {

namespace {

using T = eRecordUnitType;

// A meter the front panel may show after its time-out: a group, its channels and positions.
struct MeterRange {
    std::uint8_t group;
    std::uint8_t firstChannel;
    std::uint8_t lastChannel;
    std::uint8_t firstPosition;
    std::uint8_t lastPosition;
};

// Microphones (3, or inputs up to the microphone count), line inputs (7, or inputs above it),
// outputs (2), processing (5), expansion references (12), telephone and VoIP channels, and
// amplifier channels (23).
// clang-format off
constexpr MeterRange kJyrMeters[] = {
    {3, 1, 8, 1, 4}, {1, 1, 8, 1, 4}, {7, 9, 12, 1, 2}, {1, 9, 12, 1, 2},
    {2, 1, 12, 1, 2}, {5, 1, 8, 1, 3}, {12, 1, 4, 2, 2}};
constexpr MeterRange kMerqMeters[] = {
    {3, 1, 4, 1, 4}, {1, 1, 4, 1, 4}, {7, 5, 8, 1, 2}, {1, 5, 8, 1, 2},
    {2, 1, 9, 1, 2}, {5, 1, 4, 1, 3}, {12, 1, 4, 2, 2}, {16, 1, 1, 1, 2}, {17, 1, 1, 1, 2}};
constexpr MeterRange kQzMeters[] = {
    {3, 1, 8, 1, 4}, {1, 1, 8, 1, 4}, {7, 9, 12, 1, 2}, {1, 9, 12, 1, 2},
    {5, 1, 8, 1, 3}, {12, 1, 4, 2, 2}};
constexpr MeterRange kSarnMeters[] = {
    {3, 1, 8, 1, 4}, {1, 1, 8, 1, 4}, {7, 9, 12, 1, 2}, {1, 9, 12, 1, 2},
    {2, 1, 13, 1, 2}, {5, 1, 8, 1, 3}, {12, 1, 4, 2, 2}, {16, 1, 1, 1, 2}, {17, 1, 1, 1, 2}};
constexpr MeterRange kDulveMeters[] = {
    {3, 1, 8, 1, 4}, {1, 1, 8, 1, 4}, {7, 9, 12, 1, 2}, {1, 9, 12, 1, 2},
    {2, 1, 13, 1, 2}, {5, 1, 8, 1, 3}, {12, 1, 4, 2, 2}, {16, 1, 1, 1, 2}, {17, 1, 1, 1, 2},
    {23, 1, 4, 1, 2}};
constexpr MeterRange kLumbrekMeters[] = {
    {3, 1, 8, 1, 4}, {1, 1, 8, 1, 4}, {7, 9, 12, 1, 2}, {1, 9, 12, 1, 2},
    {2, 1, 13, 1, 2}, {5, 1, 8, 1, 3}, {12, 1, 4, 2, 2}, {23, 1, 4, 1, 2}};
constexpr MeterRange kPluxMeters[] = {
    {1, 1, 2, 1, 2}, {2, 1, 2, 1, 2}, {7, 1, 2, 1, 2}, {16, 1, 1, 1, 2}, {17, 1, 1, 1, 2}};
constexpr MeterRange kNirvMeters[] = {
    {1, 1, 2, 1, 2}, {2, 1, 2, 1, 2}, {7, 1, 2, 1, 2}, {25, 1, 1, 1, 2}, {26, 1, 1, 1, 2}};

// clang-format on

struct UnitModel {
    std::int32_t unitType;
    // At most 15 characters, since PutFieldText keeps one of the 16 bytes of the record's name for
    // the terminator; "DovranceSarn-00" uses all 15.
    std::string_view name;
    fw::_SDefaultMeter meter;  // channel, group, position
    std::uint8_t deviceIds;    // device ids below this
    std::span<const MeterRange> meters;
};

// The limit itself is excluded: ids 0 to 11 here, 0 to 15 for Plux and Nirv.
constexpr std::uint8_t kDeviceIds = 12;
constexpr std::uint8_t kPluxDeviceIds = 16;

const std::array kUnitModels{
    UnitModel{UnitTypeCode(T::Jyr), "DovranceJyr-00", {12, 2, 2}, kDeviceIds, kJyrMeters},
    UnitModel{UnitTypeCode(T::Plux), "DovrancePlux-00", {1, 16, 2}, kPluxDeviceIds, kPluxMeters},
    UnitModel{UnitTypeCode(T::Merq), "DovranceMerq-00", {8, 2, 2}, kDeviceIds, kMerqMeters},
    UnitModel{UnitTypeCode(T::Qz), "DovranceQz-00", {1, 3, 2}, kDeviceIds, kQzMeters},
    UnitModel{UnitTypeCode(T::Sarn), "DovranceSarn-00", {12, 2, 2}, kDeviceIds, kSarnMeters},
    UnitModel{UnitTypeCode(T::Nirv), "DovranceNirv-00", {1, 25, 2}, kPluxDeviceIds, kNirvMeters},
    UnitModel{UnitTypeCode(T::Kasdre), "DovranceMork-00", {12, 2, 2}, kDeviceIds, kJyrMeters},
    UnitModel{UnitTypeCode(T::Dulve), "DovranceDulve00", {8, 2, 2}, kDeviceIds, kDulveMeters},
    UnitModel{UnitTypeCode(T::Lumbrek), "DovrLumbrek-00", {8, 2, 2}, kDeviceIds, kLumbrekMeters},
};

// Only SetDefaults falls back on this row. IsValid skips the model tests for an unknown type, so
// the 0 ids and empty ranges here reject nothing.
const UnitModel kOtherUnitModel{0, "Dovrance-00", {12, 2, 2}, 0, {}};

const UnitModel* FindUnitModel(std::int32_t unitType) {
    const auto found = std::find_if(kUnitModels.begin(), kUnitModels.end(), [unitType](const auto& m) {
        return m.unitType == unitType;
    });
    return found == kUnitModels.end() ? nullptr : &*found;
}

// One matching row is enough. On Merq, group 7 with channel 5 and position 2 fits {7, 5, 8, 1, 2},
// while position 3 fits no row.
bool IsModelMeter(const UnitModel& model, const fw::_SDefaultMeter& meter) {
    return std::any_of(model.meters.begin(), model.meters.end(), [&meter](const MeterRange& r) {
        return meter.group == r.group && meter.channel >= r.firstChannel &&
               meter.channel <= r.lastChannel && meter.position >= r.firstPosition &&
               meter.position <= r.lastPosition;
    });
}

// Nirv's network options: three small settings, a range and a number from 1 to 4094.
constexpr std::array<std::uint8_t, 4> kNirvOptionMax{1, 7, 8, 63};
constexpr std::uint32_t kNirvVlanMax = 4094;

bool HasValidNirvOptions(const fw::_SUnitValues& r) {
    // Each option is held against the limit at its own index: 1, 7, 8, 63 passes, and 9 in the
    // third place fails.
    for (std::size_t i = 0; i < kNirvOptionMax.size(); ++i) {
        if (r.nirvOptions[i] > kNirvOptionMax[i]) {
            return false;
        }
    }
    // kLayout admits any 32-bit value here, so 0 and numbers above 4094 are caught only by this
    // test.
    return r.nirvVlan >= 1 && r.nirvVlan <= kNirvVlanMax;
}

// The amplifier models follow a microphone (3, 1-8) or an expansion channel (6, 1-18).
bool HasValidAmplifierCommon(const fw::_SPowerAmpCommon& common) {
    constexpr std::uint8_t kMicGroup = 3;
    constexpr std::uint8_t kExpansionGroup = 6;
    // The channel limit depends on the group: channel 9 fails with group 3 but passes with group
    // 6, and channel 19 fails with both.
    const bool reference = (common.adaptVolRefGrp == kMicGroup && common.adaptVolRefChan >= 1 &&
                            common.adaptVolRefChan <= 8) ||
                           (common.adaptVolRefGrp == kExpansionGroup &&
                            common.adaptVolRefChan >= 1 && common.adaptVolRefChan <= 18);
    return reference && common.energy <= 1;
}

bool IsAmplifierModel(std::int32_t unitType) {
    return unitType == UnitTypeCode(T::Dulve) || unitType == UnitTypeCode(T::Lumbrek);
}

}  // namespace

void CEnetValues::SetDefaults() {
    // The layout names only the two switches, so the addresses get their 0 from this assignment.
    Record = unit_settings::sNetworkSettings{};
    record::Initialise(unit_values_settings::kNetworkLayout, record::AsBytes(Record));
}

bool CEnetValues::IsValid() const {
    const auto& n = Record;
    if (n.dhcp > 1 || n.dns > 1) {
        return false;
    }
    // With DHCP on, the stored addresses are not looked at, whatever they hold.
    if (n.dhcp != 0) {
        return true;
    }
    return IsAddress(n.ipAddress) && IsMask(n.subnet) && IsAddress(n.gateway) &&
           (n.dns == 0 || (IsAddress(n.dnsServer1) && IsAddress(n.dnsServer2)));
}

void CUnitValues::SetDefaults() {
    // Zeroed first because the layout has no entry for some fields, sysConfig and ipMask among
    // them.
    fw::_SUnitValues record{};
    record::Initialise(unit_values_settings::kLayout, record::AsBytes(record));
    const UnitModel* model = FindUnitModel(UnitType);
    const UnitModel& defaults = model != nullptr ? *model : kOtherUnitModel;
    PutFieldText(record.name, defaults.name);
    record.timeOutMeter = defaults.meter;
    PutFieldText(record.frontPanelPin, unit_settings::kDefaultFrontPanelPasscode);
    // Going through FromRecord rather than assigning Record refills SysConfig and IPMask too, so
    // no entry of the previous state remains in them.
    FromRecord(record);
    ProgramStrings.clear();
    Description.clear();
}

bool CUnitValues::IsValid() const {
    const auto& r = Record;
    if (!record::IsValid(unit_values_settings::kLayout, record::AsBytes(r)) ||
        !IsUnitName(unit_settings::FieldText(r.name))) {
        return false;
    }
    if (const UnitModel* model = FindUnitModel(UnitType)) {
        if (r.deviceId >= model->deviceIds || !IsModelMeter(*model, r.timeOutMeter) ||
            (UnitType == UnitTypeCode(T::Nirv) && !HasValidNirvOptions(r))) {
            return false;
        }
    }
    // auxBaud sits at offset 41 of a packed record and std::find takes its value by reference, so
    // an aligned copy is passed instead.
    const std::uint32_t baudRate = r.auxBaud;
    const bool baud =
        std::find(unit_settings::kBaudRates.begin(), unit_settings::kBaudRates.end(), baudRate) !=
        unit_settings::kBaudRates.end();
    return baud && CEnetValues(r.netConfig).IsValid() &&
           unit_settings::IsValidPasscode(unit_settings::FieldText(r.frontPanelPin)) &&
           (!IsAmplifierModel(UnitType) || HasValidAmplifierCommon(r.powerAmpCommon));
}

void CUnitValues::ToRecord(fw::_SUnitValues& record) const {
    record = Record;
    for (std::size_t number = 0; number < kSysConfigEntries; ++number) {
        // A number absent from the map is written as an all-zero entry; keys outside 0 to 13 are
        // never asked for and so do not reach the record.
        const auto found = SysConfig.find(static_cast<std::int16_t>(number));
        record.sysConfig[number] =
            found == SysConfig.end() ? unit_settings::sSysConfigEntry{} : found->second.Record;
    }
    for (std::size_t i = 0; i < kIpMasks; ++i) {
        // A vector shorter than eight is filled up with zeros, and entries past the eighth are
        // ignored.
        record.ipMask[i] = i < IPMask.size() ? IPMask[i] : 0;
    }
}

void CUnitValues::FromRecord(const fw::_SUnitValues& record) {
    Record = record;
    SysConfig.clear();
    for (std::size_t number = 0; number < kSysConfigEntries; ++number) {
        const auto& entry = record.sysConfig[number];
        // All-zero entries are left out of the map; ToRecord writes zeros for them, so nothing is
        // lost on the way back.
        if (entry.testState != 0 || entry.deviceType != 0 || entry.deviceId != 0 ||
            entry.channel != 0) {
            SysConfig[static_cast<std::int16_t>(number)].Record = entry;
        }
    }
    IPMask.clear();
    for (std::size_t i = 0; i < kIpMasks; ++i) {
        // Copied out first because push_back takes a reference and ipMask starts at the odd offset
        // 303 of the packed record.
        const std::uint32_t mask = record.ipMask[i];
        IPMask.push_back(mask);
    }
}

}  // namespace Settings
