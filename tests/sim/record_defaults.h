#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// Groups of the unit address whose records the simulated units know by themselves.
inline constexpr std::uint8_t kGroupOutput = 2;
inline constexpr std::uint8_t kGroupMic = 3;
inline constexpr std::uint8_t kGroupGating = 4;
inline constexpr std::uint8_t kGroupProcBlock = 5;
inline constexpr std::uint8_t kGroupBusAudio = 6;
inline constexpr std::uint8_t kGroupLineInput = 7;
inline constexpr std::uint8_t kGroupBusRef = 8;
inline constexpr std::uint8_t kGroupMatrix = 11;
inline constexpr std::uint8_t kGroupFader = 12;
inline constexpr std::uint8_t kGroupVirtualRef = 20;
inline constexpr std::uint8_t kGroupUnit = 9;
inline constexpr std::uint8_t kGroupGpio = 10;
inline constexpr std::uint8_t kGroupFirmware = 15;
inline constexpr std::uint8_t kGroupDictionary = 18;
inline constexpr std::uint8_t kGroupTelcoTx = 16;
inline constexpr std::uint8_t kGroupTelcoRx = 17;
inline constexpr std::uint8_t kGroupPhoneBook = 19;
inline constexpr std::uint8_t kGroupTimedEvents = 21;
inline constexpr std::uint8_t kGroupWeb = 22;
inline constexpr std::uint8_t kChannelSiteValues = 2;

inline constexpr std::size_t kSettingsRecordSize = 439;
inline constexpr std::size_t kOutputRecordSize = 190;
inline constexpr std::size_t kLineInputRecordSize = 196;
inline constexpr std::size_t kMicBandsSize = 40;
inline constexpr std::size_t kMicRecordSize = 225 + kMicBandsSize;
inline constexpr std::size_t kGpioTableSize = 1472;
// 330 bytes of ten events, sent in whole words.
inline constexpr std::size_t kTimedEventsTableSize = 332;
inline constexpr std::size_t kFaderRecordSize = 45;
inline constexpr std::size_t kTelcoRxRecordSize = 167;
inline constexpr std::size_t kTelcoTxRecordSize = 46;
inline constexpr std::size_t kProcBlockBandsSize = 150;
inline constexpr std::size_t kProcBlockRecordSize = 58 + kProcBlockBandsSize;
inline constexpr std::size_t kGatingGroupRecordSize = 42;
inline constexpr std::size_t kVirtualRefRecordSize = 39;
inline constexpr std::size_t kBusAudioRecordSize = 72;
inline constexpr std::size_t kBusRefRecordSize = 40;
inline constexpr int kBusAudioChannels = 12;
inline constexpr int kBusReferences = 4;

// What a record default depends on beyond its group and channel.
struct UnitIdentity {
    std::uint8_t deviceType = 0;
    std::uint8_t deviceId = 0;
    std::uint32_t unitId = 0;
    std::uint8_t dictionaryVersion = 8;
    std::uint8_t version[3] = {1, 1, 5};
};

// The record a fresh unit holds at (group, channel), in network byte order: the unit settings
// record at group 9 channel 0, one output record per output of the model, one microphone record
// (with its four filter bands) per microphone and one line-input record per line input
// (numbered after the microphones), one fader record per fader and one processing-block record
// (with its fifteen bands) per block, eight gating groups, one record per virtual reference,
// twelve expansion-bus audio channels and four expansion-bus references on every model, the
// matrix's crosspoint table at group 11 channel 0 (three bytes a crosspoint: state, level),
// the control-pin table with the model's default pin commands at group 10 channel 0, an empty
// timed-events table at group 21 channel 0, the site values of a new site at group 9 channel 2,
// an empty web-page image at group 22 channel 0 and, on the models with a telephone line (device
// types 2, 3 and 13), the telephone receive (group 17) and transmit (group 16) records of
// channel 1 and an empty phone book (group 19 channel 0); nothing for any other address.
std::optional<std::vector<std::uint8_t>> DefaultRecord(const UnitIdentity& unit,
                                                       std::uint8_t group,
                                                       std::uint8_t channel);

// The matrix of a model: its rows (microphones, line inputs, telephone receive, bus channels,
// processing blocks, faders) and columns (outputs, telephone transmit, bus channels, processing
// blocks, faders, virtual references) as (group, channel), in the unit's order.
struct MatrixMap {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> rows;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> columns;
};

MatrixMap MatrixMapOf(std::uint8_t deviceType);

// The words a fresh unit answers a SIGGEN query with: microphone 1 (input 1 on models without
// microphones), pink noise, -20 dB, 1,000 Hz.
std::vector<std::uint32_t> DefaultSigGenWords(std::uint8_t deviceType);

// The number of outputs of the model with this device type (0 for an unknown type).
int OutputCount(std::uint8_t deviceType);

// Whether a unit of this device type may exist (1, 2, 3, 10, 13, 16).
bool IsKnownDeviceType(std::uint8_t deviceType);

}  // namespace sim
