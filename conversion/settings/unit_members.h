#pragma once

#include <cstdint>
#include <span>

#include "conversion/settings/object_key.h"

// Which members of a unit the document writes, and in which order, per model. Every unit
// carries all of them; a member its model does not list is never written.
namespace Settings {

enum class eUnitMember : std::uint8_t {
    UnitValues,
    GPIO,
    VirtualReference,
    TimedEvent,
    Matrix,
    Preset,
    SignalGenerator,
    EbusAudioChannel,
    EbusReferenceChannel,
    LineInput,
    Macro,
    Phonebook,
    GatingGroup,
    Microphone,
    TelcoRx,
    Output,
    TelcoTx,
    ProcessingChannel,
    Fader,
    PowerAmp,
    MultiChannel,
    PAVirtualReference,
    VoipRx,
    VoipTx,
    VoipCommon,
    VoipDialPlan,
    VoipProxy,
};

// The eleven members every model writes first.
std::span<const eUnitMember> CommonUnitMembers();

// The members the model writes after the common ones; none for a code of no model.
std::span<const eUnitMember> OwnUnitMembers(eRecordUnitType model);

}  // namespace Settings
