/*
 * Sets the defaults of a unit's input records and checks filled ones. The service's functions do
 * the general part; the microphone then applies the rules that FindModelRules gives for UnitType,
 * in its defaults and in its check alike. After a change of UnitType, SetDefaults has to run again
 * for the defaults to follow the model.
 */
#include "conversion/settings/input_channels.h"

#include "conversion/settings/model_rules.h"
#include "conversion/settings/record_label.h"

namespace Settings {

namespace {

constexpr std::uint8_t kFiltselCount = 3;
constexpr std::uint8_t kMaxMixerSelect = 10;

// The service stops the mixer selection at 8; the settings model takes up to 10. The other
// ranges are the service's.
bool HasValidFields(sMic mic) {
    if (mic.mixerSelect < 1 || mic.mixerSelect > kMaxMixerSelect) {
        return false;
    }
    // mic is a copy, so the record keeps its selection. The 1 lets a selection of 9 or 10, already
    // checked above, pass the service's limit of 8.
    mic.mixerSelect = 1;
    return record::IsValid(mic_record::kLayout, record::AsBytes(mic));
}

}  // namespace

void CDataBaseInfo::SetDefaults() {
    InitIOSubRecord(Record);
}

bool CDataBaseInfo::IsValid() const {
    return IsValidIOSubRecord(Record);
}

void CFilter::SetDefaults() {
    Record = sFilterBand{};
    Filtsel = 1;
}

bool CFilter::IsValid() const {
    return IsValidFilterBandRecord(Record) && Filtsel < kFiltselCount;
}

void CMicrophone::SetDefaults() {
    InitMicRecord(Record, Index, ServiceDeviceType(UnitType));
    const ModelRules& model = FindModelRules(UnitType);
    Record.paRefChannel = model.micRefChannel;
    Record.paRefGroup = model.micRefGroup;
    if (model.noEchoCanceller) {
        Record.aec = 0;
        Record.nlp = 0;
    }
}

bool CMicrophone::IsValid() const {
    if (!HasValidFields(Record) || !HasValidLabel(Record) ||
        !channel_record::HasOrderedLimits(Record.line.head) ||
        !mic_record::IsCoarseGainStep(Record.coarseGain) ||
        !IsValidMicReference(UnitType, Record.paRefChannel, Record.paRefGroup)) {
        return false;
    }
    // Without an echo canceller, any of these three fields left on makes the record invalid.
    return !FindModelRules(UnitType).noEchoCanceller ||
           (Record.aec == 0 && Record.nlp == 0 && Record.ncSelect == 0);
}

void CLineInput::SetDefaults() {
    InitInputRecord(Record, Index);
}

bool CLineInput::IsValid() const {
    return IsValidInputRecord(Record) && HasValidLabel(Record);
}

}  // namespace Settings
