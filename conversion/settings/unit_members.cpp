/*
 * Keeps the members a unit writes as constant lists, one shared by every model and one for what
 * follows in each model or pair of models. OwnUnitMembers finds a model's list in kOwnMembers.
 * Both functions return spans onto these arrays, which live as long as the program, so a caller
 * may keep a span without copying it.
 */
#include "conversion/settings/unit_members.h"

#include <array>

namespace Settings {

namespace {

using M = eUnitMember;
using T = eRecordUnitType;

constexpr M kCommon[] = {M::UnitValues,
                         M::GPIO,
                         M::VirtualReference,
                         M::TimedEvent,
                         M::Matrix,
                         M::Preset,
                         M::SignalGenerator,
                         M::EbusAudioChannel,
                         M::EbusReferenceChannel,
                         M::LineInput,
                         M::Macro};

constexpr M kMerqSarn[] = {M::Phonebook,
                           M::GatingGroup,
                           M::Microphone,
                           M::TelcoRx,
                           M::Output,
                           M::TelcoTx,
                           M::ProcessingChannel,
                           M::Fader};

constexpr M kJyrKasdre[] = {
    M::GatingGroup, M::Microphone, M::Output, M::ProcessingChannel, M::Fader};

constexpr M kQz[] = {M::GatingGroup, M::Microphone, M::ProcessingChannel, M::Fader};

constexpr M kDulve[] = {M::Phonebook,
                        M::GatingGroup,
                        M::Microphone,
                        M::PowerAmp,
                        M::MultiChannel,
                        M::TelcoRx,
                        M::Output,
                        M::TelcoTx,
                        M::PAVirtualReference,
                        M::ProcessingChannel};

// PAVirtualReference comes after ProcessingChannel here but before it in kDulve, so neither list
// can be had by filtering the other.
constexpr M kLumbrek[] = {M::GatingGroup,
                          M::Microphone,
                          M::Output,
                          M::PowerAmp,
                          M::MultiChannel,
                          M::ProcessingChannel,
                          M::PAVirtualReference};

constexpr M kPlux[] = {M::Phonebook, M::TelcoRx, M::Output, M::TelcoTx};

constexpr M kNirv[] = {
    M::Phonebook, M::Output, M::VoipRx, M::VoipTx, M::VoipCommon, M::VoipDialPlan, M::VoipProxy};

struct ModelMembers {
    T model;
    std::span<const M> members;
};

// Merq and Sarn share a list, as do Jyr and Kasdre, so an edit to one changes both models. With
// the size fixed at 9, a tenth row does not compile, but a removed one leaves an empty row
// unnoticed.
constexpr std::array<ModelMembers, 9> kOwnMembers{{
    {T::Merq, kMerqSarn},
    {T::Sarn, kMerqSarn},
    {T::Jyr, kJyrKasdre},
    {T::Kasdre, kJyrKasdre},
    {T::Qz, kQz},
    {T::Dulve, kDulve},
    {T::Lumbrek, kLumbrek},
    {T::Plux, kPlux},
    {T::Nirv, kNirv},
}};

}  // namespace

std::span<const eUnitMember> CommonUnitMembers() {
    return kCommon;
}

std::span<const eUnitMember> OwnUnitMembers(eRecordUnitType model) {
    for (const ModelMembers& row : kOwnMembers) {
        if (row.model == model) {
            return row.members;
        }
    }
    // A code cast from a number may match no row; the empty span then adds nothing to the common
    // members.
    return {};
}

}  // namespace Settings
