/*
 * Works out the stored command that a new unit carries for one GPIO pin and pin state. The unit
 * type decides the path: Nirv, Dulve and Lumbrek are looked up in the constant tables here, other
 * types go to the service's BuildStoredCommand. On the table path the result starts as the blank
 * command; a matching row replaces its command and argument, and the checksum is then computed
 * again.
 */
#include "conversion/settings/gpio_defaults.h"

#include <algorithm>
#include <array>
#include <span>

#include "conversion/settings/object_key.h"

namespace Settings {

namespace {

constexpr int kDefaultPort = 1;

constexpr std::uint16_t kMute = 41;
// The gate rows of pins 17 to 24 carry one bit each, 1 << (pin - 17), so pin 20 has 8, the same in
// both states.
constexpr std::uint16_t kGate = 19;
constexpr std::uint16_t kTe = 113;
constexpr std::uint16_t kXte = 320;
constexpr std::uint16_t kXring = 314;
// Two commands of the amplifier models that no command table names.
constexpr std::uint16_t kAmplifierCommand233 = 233;
constexpr std::uint16_t kAmplifierCommand234 = 234;

constexpr std::uint8_t kMics = 3;
constexpr std::uint8_t kTelephoneReceive = 17;
constexpr std::uint8_t kAmplifiers = 23;
constexpr std::uint8_t kVoipTransmit = 25;
constexpr std::uint8_t kVoipReceive = 26;
constexpr std::uint8_t kAll = 255;

// Packs channel into the top byte, group into the next and value into the low 16 bits: Arg(1,
// kVoipReceive, 1) is 0x011A0001. The bytes are widened to unsigned first because 255 << 24 does
// not fit a signed int.
constexpr std::uint32_t Arg(std::uint8_t channel, std::uint8_t group, std::uint16_t value) {
    return (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) | value;
}

// One pin of port 1: the command of state 1 (Low) and of state 0 (High); command 0 is blank.
struct PinRow {
    std::uint8_t pin;
    std::uint16_t lowCommand;
    std::uint32_t lowArgument;
    std::uint16_t highCommand;
    std::uint32_t highArgument;
};

// Pin 1 has a command for state 1 only, while pin 2 carries value 1 in state 1 and value 0 in
// state 0. A pin without a row, such as 5, gets the blank command in both.
constexpr PinRow kNirvPins[] = {
    {1, kXte, Arg(1, kVoipReceive, 1), 0, 0},
    {2, kXte, Arg(1, kVoipReceive, 1), kXte, Arg(1, kVoipReceive, 0)},
    {3, kXte, Arg(1, kVoipReceive, 0), 0, 0},
    {4, kXte, Arg(1, kVoipReceive, 0), kXte, Arg(1, kVoipReceive, 1)},
    {9, kMute, Arg(1, kVoipTransmit, 2), 0, 0},
    {10, kMute, Arg(1, kVoipTransmit, 1), kMute, Arg(1, kVoipTransmit, 0)},
    {11, kMute, Arg(1, kVoipReceive, 2), 0, 0},
    {12, kMute, Arg(1, kVoipReceive, 1), kMute, Arg(1, kVoipReceive, 0)},
    {24, kXring, Arg(1, kVoipReceive, 1), kXring, Arg(1, kVoipReceive, 0)},
};

// Dulve and Lumbrek.
constexpr PinRow kAmplifierPins[] = {
    {2, kAmplifierCommand233, 0, kAmplifierCommand233, 0},
    {3, kMute, Arg(kAll, kMics, 2), 0, 0},
    {4, kMute, Arg(kAll, kMics, 1), kMute, Arg(kAll, kMics, 0)},
    {5, kMute, Arg(1, kAmplifiers, 2), 0, 0},
    {6, kMute, Arg(1, kAmplifiers, 1), kMute, Arg(1, kAmplifiers, 0)},
    {7, kMute, Arg(2, kAmplifiers, 2), 0, 0},
    {8, kMute, Arg(2, kAmplifiers, 1), kMute, Arg(2, kAmplifiers, 0)},
    {9, kMute, Arg(3, kAmplifiers, 2), 0, 0},
    {10, kMute, Arg(3, kAmplifiers, 1), kMute, Arg(3, kAmplifiers, 0)},
    {11, kMute, Arg(4, kAmplifiers, 2), 0, 0},
    {12, kMute, Arg(4, kAmplifiers, 1), kMute, Arg(4, kAmplifiers, 0)},
    {16, kAmplifierCommand234, 0, kAmplifierCommand234, 0},
    {17, kGate, 1, kGate, 1},
    {18, kGate, 2, kGate, 2},
    {19, kGate, 4, kGate, 4},
    {20, kGate, 8, kGate, 8},
    {21, kGate, 16, kGate, 16},
    {22, kGate, 32, kGate, 32},
    {23, kGate, 64, kGate, 64},
    {24, kGate, 128, kGate, 128},
};

// The Dulve's telephone.
constexpr PinRow kDulveTelephonePins[] = {
    {13, kTe, Arg(1, kTelephoneReceive, 2), 0, 0},
    {14, kTe, Arg(1, kTelephoneReceive, 1), kTe, Arg(1, kTelephoneReceive, 0)},
};

const PinRow* FindRow(std::span<const PinRow> rows, int pin) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [pin](const PinRow& row) { return row.pin == pin; });
    // Points into one of the constant tables, so the result outlives the span.
    return found == rows.end() ? nullptr : &*found;
}

// The model's own row of the pin; none for the pin or for a model the service's table serves.
const PinRow* FindOwnRow(std::int32_t unitType, int pin) {
    switch (static_cast<eRecordUnitType>(unitType)) {
        case eRecordUnitType::Nirv:
            return FindRow(kNirvPins, pin);
        case eRecordUnitType::Dulve:
            // Pins 13 and 14 are only in the telephone table; if a pin were in both tables, the
            // telephone row would win.
            if (const PinRow* row = FindRow(kDulveTelephonePins, pin)) {
                return row;
            }
            return FindRow(kAmplifierPins, pin);
        case eRecordUnitType::Lumbrek:
            return FindRow(kAmplifierPins, pin);
        default:
            return nullptr;
    }
}

// Has to name the same models as FindOwnRow. A model left out here would go to the service's table
// and its rows would not be read; one named only here would get nothing but blank commands.
bool HasOwnRows(std::int32_t unitType) {
    switch (static_cast<eRecordUnitType>(unitType)) {
        case eRecordUnitType::Nirv:
        case eRecordUnitType::Dulve:
        case eRecordUnitType::Lumbrek:
            return true;
        default:
            return false;
    }
}

}  // namespace

fw::_sBinCmd1 BlankCommand() {
    fw::_sBinCmd1 command{};
    record::Initialise(kStoredCommandLayout, record::AsBytes(command));
    // Comes last because it is derived from the values the layout has just set.
    command.checksum = ComputeStoredCommandChecksum(command);
    return command;
}

fw::_sBinCmd1 DefaultGpioCommand(int port, int pin, int pinState, std::int32_t unitType) {
    fw::_sBinCmd1 command{};
    if (!HasOwnRows(unitType)) {
        // The service's table knows the pins 1 to 24 of port 1 of its models; its device types
        // are the record unit type codes.
        BuildStoredCommand(command, port, pin, pinState, unitType);
        return command;
    }
    command = BlankCommand();
    // Port 2 has no rows, so its pins stay blank for these three models.
    const PinRow* row = port == kDefaultPort ? FindOwnRow(unitType, pin) : nullptr;
    if (row == nullptr) {
        return command;
    }
    // Any state other than kGpioLowState takes the High columns. Pin 10 of Nirv gives kMute with
    // 0x01190001 for state 1 and 0x01190000 for state 0.
    const bool low = pinState == kGpioLowState;
    command.command = low ? row->lowCommand : row->highCommand;
    command.argument = low ? row->lowArgument : row->highArgument;
    // The blank command's checksum no longer belongs to the new command and argument.
    command.checksum = ComputeStoredCommandChecksum(command);
    return command;
}

}  // namespace Settings
