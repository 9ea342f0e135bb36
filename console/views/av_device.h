#pragma once

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

#include "console/views/distance_to_mic.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/input_interfaces.h"

namespace views {

// One gain preset of a microphone: for a talker at 1, 3, 6 or 9 feet.
struct TAVGainPreset {
    bool Use = false;
    int Fine = 0;
    int Coarse = 0;
};

struct TAVFilter {
    bool Use = false;
    int Type = 0;
    double Frequency = 0;
    double Gain = 0;
    double Bandwidth = 0;
};

// What a drop reads of a row of the device table.
struct TAVDeviceRow {
    int Id = 0;
    int Type = 0;
    int SubType = 0;
    QString Name;
    QString Manufacturer;
    QString Model;
    double Price = 0;
    bool StereoInput = false;
    bool StereoOutput = false;
    int Channels = 0;
    double InputGain = 0;
    double OutputGain = 0;
    std::array<TAVGainPreset, 4> GainPresets;
    bool PttMode = false;
    double PttThreshold = 0;
    bool PhantomPower = false;
    std::array<TAVFilter, 4> Filters;
};

inline constexpr char kDeviceNotFoundText[] = "Error: Drag and drop item not found in database!";
inline constexpr char kTooManyCharactersText[] = "Too many characters.";
// The longest device name, manufacturer or model a channel keeps.
inline constexpr int kMaxExtText = 16;

// The row `id` of the device table of `database` (the value bound, never spliced); none when
// there is no such row. Throws std::runtime_error when the table cannot be read.
std::optional<TAVDeviceRow> ReadAVDevice(const QSqlDatabase& database, int id);

QString DeviceTypeName(int deviceType);
int QuantizeCoarseGain(double gain);

// The inputs and outputs a device occupies when dragged from a node of `nodeType`.
struct TAVDeviceChannels {
    int inputs = 0;
    int outputs = 0;
};

TAVDeviceChannels DeviceChannels(const TAVDeviceRow& row, int nodeType);

// Throws std::runtime_error "Too many characters." when the channel would refuse the row's
// name, manufacturer or model, before anything is written.
void CheckExtTexts(const TAVDeviceRow& row);

// The settings for a device other than a microphone on an output (2), microphone (3) or line
// input (7) channel; false for another group. Throws ServiceError.
bool ApplyDeviceGains(IQVXIOChannel& channel, int group, const TAVDeviceRow& row);

// The settings for a microphone on a microphone channel: with gain presets in use, the
// distance asked through `ask`; false when it is not answered with OK (nothing written).
// Throws ServiceError.
bool ApplyMicrophoneSettings(IQVXMIC& mic, const TAVDeviceRow& row, const MicDistancePrompt& ask);

// The device's identity on an output, microphone or line input; nothing on other groups.
// The serial number is emptied. Throws ServiceError.
void SetExtProperties(IQVXIOChannel& channel, int group, const TAVDeviceRow& row);

}  // namespace views
