#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "conversion/settings/gpio_defaults.h"
#include "conversion/settings/serialize_base.h"

namespace Settings {

class CXmlArchive;

// The commands of one pin state of a GPIO port: 2 ports by 25 pins of stored commands, both
// counted from 1.
class CGPIOCommands final : public CSerialize<fw::_sBinCmd1> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr int kPorts = 2;
    static constexpr int kPins = 25;

    std::array<std::array<fw::_sBinCmd1, kPins>, kPorts> Commands{};
    // The grid as the document lists it, one hexadecimal text per command; filled only by
    // BuildHexPackets.
    std::list<std::string> HexPackets;

    CGPIOCommands() { CGPIOCommands::SetDefaults(); }

    // Every command blank.
    void SetDefaults() override;
    // Every command's checksum right.
    bool IsValid() const override;

    // Fills the grid with the default commands of UnitType for pin state 1 (Low) or 0 (High).
    void Fill(int pinState);
    // Stores the command of port and pin; false, the grid unchanged, outside ports 1-2 and
    // pins 1-25.
    bool SetPinCommand(const fw::_sBinCmd1& command, int port, int pin);
    // The command of port and pin; nullptr outside the grid.
    const fw::_sBinCmd1* PinCommand(int port, int pin) const;
    // Lists the 50 commands, port 1's pins 1 to 25 first, each as its 16 bytes in hexadecimal.
    void BuildHexPackets();
};

// The GPIO port of a unit: the commands run when a pin goes to state 1 (Low) and those run
// when it goes to state 0 (High).
class CGPIO : public CSerializeBase {
  public:
    static constexpr char kClassName[] = "CGPIO";

    void serialize(CXmlArchive& archive, unsigned int version);

    CGPIOCommands Low;
    CGPIOCommands High;
    // The record unit type code of the unit; set through SetUnitType.
    std::int32_t UnitType = 0;

    // Stores the unit type and gives it to both command sets.
    void SetUnitType(std::int32_t unitType);
    // Low with pin state 1 and High with pin state 0, from the model's table.
    void LoadDefaultCommands();
    // Lists the commands of Low, then of High.
    void BuildHexPackets();
};

}  // namespace Settings
