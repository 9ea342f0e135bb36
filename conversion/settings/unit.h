#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "conversion/settings/amplifier.h"
#include "conversion/settings/control_records.h"
#include "conversion/settings/expansion_channels.h"
#include "conversion/settings/gpio.h"
#include "conversion/settings/input_channels.h"
#include "conversion/settings/matrix.h"
#include "conversion/settings/object_key.h"
#include "conversion/settings/output_channels.h"
#include "conversion/settings/preset.h"
#include "conversion/settings/serialize_base.h"
#include "conversion/settings/telephone.h"
#include "conversion/settings/unit_members.h"
#include "conversion/settings/unit_values.h"
#include "conversion/settings/voip.h"

namespace Settings {

class CXmlArchive;

// One unit of the settings tree: the layout that the nine unit classes share. Every map is
// keyed by object key; every unit carries every member, whatever its model writes
// (unit_members.h). Units are values: copying one copies every map and list.
class CUnit : public CSerializeBase {
  public:
    // The common members, then the model's own (unit_members.h).
    void serialize(CXmlArchive& archive, unsigned int version);

    CGPIO GPIO;
    CMatrix Matrix;
    CSignalGenerator SignalGenerator;
    CUnitValues UnitValues;
    std::map<std::uint64_t, CEbusAudioChannel> EbusAudioChannel;
    std::map<std::uint64_t, CEbusReferenceChannel> EbusReferenceChannel;
    std::map<std::uint64_t, CLineInput> LineInput;
    std::map<std::uint64_t, CMacro> Macro;
    std::map<std::uint64_t, CPreset> Preset;
    std::map<std::uint64_t, CTimedEvent> TimedEvent;
    std::map<std::uint64_t, CVirtualReference> VirtualReference;
    CTelcoRx TelcoRx;
    CTelcoTx TelcoTx;
    std::map<std::uint64_t, CFader> Fader;
    std::map<std::uint64_t, CGatingGroup> GatingGroup;
    std::map<std::uint64_t, CMicrophone> Microphone;
    std::map<std::uint64_t, CMultiChannel> MultiChannel;
    std::map<std::uint64_t, COutput> Output;
    std::map<std::uint64_t, CPAVirtualReference> PAVirtualReference;
    std::list<CPhonebookEntry> Phonebook;  // in insertion order
    std::map<std::uint64_t, CPowerAmp> PowerAmp;
    std::map<std::uint64_t, CProcessingChannel> ProcessingChannel;
    std::map<std::uint64_t, CVoipProxy> VoipProxy;
    CVoipCommon VoipCommon;
    CVoipRx VoipRx;
    CVoipTx VoipTx;
    CVoipDialPlan VoipDialPlan;
    // The record unit type code of the model.
    std::int32_t UnitType = 0;

  protected:
    // The common initialisation: the model's code handed to the members that follow the model,
    // and their defaults applied.
    explicit CUnit(eRecordUnitType model);

  private:
    void PutMember(CXmlArchive& archive, eUnitMember member);
};

// The nine unit classes: one type per model over the one layout.
template <eRecordUnitType Model>
class CUnitOf : public CUnit {
  public:
    CUnitOf() : CUnit(Model) {}
};

using CUnit_Merq = CUnitOf<eRecordUnitType::Merq>;
using CUnit_Jyr = CUnitOf<eRecordUnitType::Jyr>;
using CUnit_Plux = CUnitOf<eRecordUnitType::Plux>;
using CUnit_Qz = CUnitOf<eRecordUnitType::Qz>;
using CUnit_Sarn = CUnitOf<eRecordUnitType::Sarn>;
using CUnit_Nirv = CUnitOf<eRecordUnitType::Nirv>;
using CUnit_Kasdre = CUnitOf<eRecordUnitType::Kasdre>;
using CUnit_Dulve = CUnitOf<eRecordUnitType::Dulve>;
using CUnit_Lumbrek = CUnitOf<eRecordUnitType::Lumbrek>;

}  // namespace Settings
