/*
 * Gives outputs, faders, processing blocks and virtual references their default records and their
 * validity rules. Each class fills its Record through a service Init function and checks it
 * against the service's ranges plus the label rule, adding limits of the model or the delay
 * display where it has them.
 */
#include "conversion/settings/output_channels.h"

#include <string>

#include "conversion/settings/model_rules.h"
#include "conversion/settings/record_label.h"
#include "service/records/fader_record.h"

namespace Settings {

namespace {

constexpr double kMaxUnitDistance = 250.0;
constexpr double kMaxTemperature = 120.0;
constexpr std::int16_t kMaxDelayUnits = 3;
constexpr std::uint8_t kPAVirtualRefOutputLimit = 9;

// Widens the text one char at a time, which is correct for ASCII prefixes only.
std::u16string NumberedName(std::string_view prefix, int number) {
    const std::string text = std::string(prefix) + std::to_string(number);
    return {text.begin(), text.end()};
}

// The limit is exclusive: 13 allows outputs up to 12, and 0 refuses every reference, even one on
// output 0.
bool IsValidVirtualReference(const sVirtualRef& ref, std::uint8_t outputLimit) {
    return record::IsValid(virtual_ref_record::kLayout, record::AsBytes(ref)) &&
           HasValidLabel(ref) && ref.trackingOutput < outputLimit;
}

}  // namespace

void COutput::SetDefaults() {
    // The constructor gets here while Index and UnitType are still 0, so code that sets them must
    // call SetDefaults again to get the defaults for that number and model.
    InitOutputRecord(Record, Index, ServiceDeviceType(UnitType));
}

bool COutput::IsValid() const {
    return IsValidOutputRecord(Record) && HasValidLabel(Record);
}

void CFader::SetDefaults() {
    InitFaderRecord(Record, Index);
}

bool CFader::IsValid() const {
    return IsValidFaderRecord(Record) && HasValidLabel(Record);
}

void CDelayMembers::ResetDelayDisplay() {
    UnitDistance = kDefaultUnitDistance;
    Temperature = kDefaultTemperature;
    DelayUnits = 0;
}

bool CDelayMembers::HasValidDelayDisplay() const {
    // Written as tests that must hold, so a NaN distance or temperature is refused.
    return UnitDistance >= 0.0 && UnitDistance <= kMaxUnitDistance && Temperature >= 0.0 &&
           Temperature <= kMaxTemperature && DelayUnits >= 0 && DelayUnits <= kMaxDelayUnits;
}

void CProcessingChannel::SetDefaults() {
    InitProcBlockRecord(Record, Index);
    ResetDelayDisplay();
}

bool CProcessingChannel::IsValid() const {
    return record::IsValid(proc_block_record::kLayout, record::AsBytes(Record)) &&
           HasValidLabel(Record) && channel_record::HasOrderedLimits(Record.head) &&
           Record.delay <= proc_block_record::kMaxDelay && HasValidDelayDisplay();
}

void CVirtualReference::SetDefaults() {
    InitVirtualRefRecord(Record, Index);
}

bool CVirtualReference::IsValid() const {
    return IsValidVirtualReference(Record, FindModelRules(UnitType).virtualRefOutputLimit);
}

void CPAVirtualReference::SetDefaults() {
    InitVirtualRefRecord(Record, Index);
    // The label comes after the record's initialisation, which writes a default name of its own.
    // The prefix takes 14 of the 16 characters, leaving room for two digits.
    SetLabel(Record, NumberedName("PA Virt. Ref. ", Index));
}

bool CPAVirtualReference::IsValid() const {
    return FindModelRules(UnitType).amplifier &&
           IsValidVirtualReference(Record, kPAVirtualRefOutputLimit);
}

}  // namespace Settings
