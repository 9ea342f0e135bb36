/*
 * Supplies defaults and validity checks for the small control classes. Those with a Record fill
 * and test it in place, using either a field layout or shared record functions, and then add rules
 * that span several fields. CMacro keeps separate members, so it converts to and from a temporary
 * record to reach the same kind of rules.
 */
#include "conversion/settings/control_records.h"

#include "conversion/settings/model_rules.h"
#include "conversion/settings/record_label.h"
#include "service/records/channel_record.h"

namespace Settings {

void CTimedEvent::SetDefaults() {
    record::Initialise(timed_event_settings::kLayout, record::AsBytes(Record));
    // Must follow Initialise, which covers the event's bytes too.
    Record.event = BlankCommand();
}

bool CTimedEvent::IsValid() const {
    return record::IsValid(timed_event_settings::kLayout, record::AsBytes(Record)) &&
           (Record.endTime == 0 || Record.endTime >= Record.startTime) && IsValidCmd(Record.event);
}

void CGatingGroup::SetDefaults() {
    InitGatingGroupRecord(Record, Index);
}

bool CGatingGroup::IsValid() const {
    return IsValidGatingGroupRecord(Record) && HasValidLabel(Record);
}

void CSignalGenerator::SetDefaults() {
    record::Initialise(sig_gen_settings::kLayout, record::AsBytes(Record));
    // Replaces the layout's default group of 3 with the model's.
    Record.group = FindModelRules(UnitType).sigGenGroup;
}

bool CSignalGenerator::IsValid() const {
    // For type 3, a frequency of 1999 fails and 2000, or 20 Hz, passes.
    return record::IsValid(sig_gen_settings::kLayout, record::AsBytes(Record)) &&
           IsValidSigGenChannel(UnitType, Record.channel, Record.group) &&
           (Record.type != sig_gen_settings::kToneType ||
            Record.frequency >= sig_gen_settings::kMinToneFrequency);
}

void CMacro::SetDefaults() {
    sMacro record{};
    InitMacroRecord(record);
    FromRecord(record);
    Description.clear();
    Version = kDefaultVersion;
    HexPackets.clear();
}

bool CMacro::IsValid() const {
    sMacro record{};
    ToRecord(record);
    return IsValidMacroRecord(record) && HasValidLabel(record);
}

void CMacro::ToRecord(sMacro& record) const {
    record = sMacro{};
    record.size = Size;
    SetLabel(record, Label);
    record.words = static_cast<std::uint16_t>(Length);
}

void CMacro::FromRecord(const sMacro& record) {
    Size = record.size;
    // Qualified because the member Label hides the function.
    Label = Settings::Label(record);
    Length = static_cast<std::int16_t>(record.words);
}

}  // namespace Settings
