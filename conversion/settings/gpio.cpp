/*
 * Holds the stored commands of the GPIO pins, one grid per pin state, and renders them as
 * hexadecimal text. The unit type has to be set first, since Fill reads UnitType for each default
 * command; then come the defaults or single pins, and the packets last. HexPackets is a snapshot:
 * a change to the grid reaches it only through another BuildHexPackets.
 */
#include "conversion/settings/gpio.h"

#include <algorithm>

#include "platform/text/hex.h"
#include "service/store/record_layout.h"

namespace Settings {

namespace {

bool IsInGrid(int port, int pin) {
    return port >= 1 && port <= CGPIOCommands::kPorts && pin >= 1 && pin <= CGPIOCommands::kPins;
}

}  // namespace

void CGPIOCommands::SetDefaults() {
    Record = BlankCommand();
    for (auto& port : Commands) {
        port.fill(Record);
    }
}

bool CGPIOCommands::IsValid() const {
    return std::all_of(Commands.begin(), Commands.end(), [](const auto& port) {
        return std::all_of(port.begin(), port.end(), [](const fw::_sBinCmd1& command) {
            return IsValidCmd(command);
        });
    });
}

void CGPIOCommands::Fill(int pinState) {
    for (int port = 1; port <= kPorts; ++port) {
        for (int pin = 1; pin <= kPins; ++pin) {
            Commands[port - 1][pin - 1] = DefaultGpioCommand(port, pin, pinState, UnitType);
        }
    }
}

bool CGPIOCommands::SetPinCommand(const fw::_sBinCmd1& command, int port, int pin) {
    if (!IsInGrid(port, pin)) {
        return false;
    }
    // Port 2, pin 25 lands in Commands[1][24]. The checksum is stored as given; IsValid is what
    // tests it.
    Commands[port - 1][pin - 1] = command;
    return true;
}

const fw::_sBinCmd1* CGPIOCommands::PinCommand(int port, int pin) const {
    return IsInGrid(port, pin) ? &Commands[port - 1][pin - 1] : nullptr;
}

void CGPIOCommands::BuildHexPackets() {
    // Without this a second call would append another 50 texts.
    HexPackets.clear();
    for (const auto& port : Commands) {
        for (const fw::_sBinCmd1& command : port) {
            HexPackets.push_back(platform::text::FormatHex(record::AsBytes(command)));
        }
    }
}

void CGPIO::SetUnitType(std::int32_t unitType) {
    UnitType = unitType;
    Low.UnitType = unitType;
    High.UnitType = unitType;
}

void CGPIO::LoadDefaultCommands() {
    Low.Fill(kGpioLowState);
    High.Fill(kGpioHighState);
}

void CGPIO::BuildHexPackets() {
    Low.BuildHexPackets();
    High.BuildHexPackets();
}

}  // namespace Settings
