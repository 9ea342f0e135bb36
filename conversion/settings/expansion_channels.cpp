/*
 * Fills expansion-bus records with default values and decides whether a record is acceptable. Both
 * classes let the service's initialiser and checks do the general part, then add the settings
 * model's own names and rules. Defaults are built from Index, so a new Index reaches the names
 * only through another SetDefaults.
 */
#include "conversion/settings/expansion_channels.h"

#include <string>

#include "conversion/settings/model_rules.h"
#include "conversion/settings/record_label.h"

namespace Settings {

namespace {

constexpr int kFirstLateChannel = 13;
constexpr int kEarlyLetterBase = 78;
constexpr int kLateLetterBase = 60;

// The service's letters run on past 'Z' from channel 13; the settings model starts over at 'I'.
char16_t ChannelLetter(int index) {
    // Index 1 gives 1 + 78 = 79, 'O'; index 12 gives 90, 'Z'; index 13 gives 13 + 60 = 73, 'I'.
    return static_cast<char16_t>(index +
                                 (index < kFirstLateChannel ? kEarlyLetterBase : kLateLetterBase));
}

}  // namespace

void CEbusAudioChannel::SetDefaults() {
    InitEAudioRecord(Record, Index);
    const char16_t letter = ChannelLetter(Index);
    SetLabel(Record, std::u16string(u"From Exp. ") + letter);
    channel_record::SetText(
        Record.outputName, channel_record::kTextCapacity, std::u16string(u"To Exp. ") + letter);
}

bool CEbusAudioChannel::IsValid() const {
    return IsValidEAudioRecord(Record) && HasValidLabel(Record) &&
           IsValidLabel(channel_record::GetText(Record.outputName, channel_record::kTextCapacity));
}

void CEbusReferenceChannel::SetDefaults() {
    InitERefRecord(Record, Index);
}

bool CEbusReferenceChannel::IsValid() const {
    return record::IsValid(expansion_record::kRefLayout, record::AsBytes(Record)) &&
           HasValidLabel(Record) &&
           IsValidEbusReference(UnitType, Record.outputRef, Record.outputRefGroup);
}

}  // namespace Settings
