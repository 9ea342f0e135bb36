#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "service/codec/cmd_table.h"

// The unit command table as data: one command line followed by one line per argument
// descriptor, in command order. CQVXCmdTable reads it once; the table image, the lookups and
// every device type's dictionary come from these lines.
namespace cmd_data {

// Unit models as bits, so a command can say which models know it.
enum ModelBit : std::uint8_t {
    kJyr = 1,     // device type 1
    kPlux = 2,    // device type 2
    kMerq = 4,    // device type 3
    kQz = 8,      // device type 10
    kSarn = 16,   // device type 13 (and the generic dictionary)
    kKasdre = 32  // device type 16
};

// Where a command may be used: in a macro, in a preset, as a GPIO pin command.
enum UseBit : std::uint8_t { kInMacro = 1, kInPreset = 2, kInGpio = 4 };

struct Line {
    bool isCommand = false;
    // Command lines.
    std::uint16_t number = 0;
    std::string_view name;
    std::int16_t words = 0;
    std::uint8_t channel = 0;
    std::uint8_t fixedGroup = 0;  // 0: the command has no fixed group
    std::uint8_t cls = 0;
    std::uint8_t models = 0;
    std::uint8_t uses = 0;
    // Group letters the command applies to; channel and group arguments take their values from
    // these and the model's channel counts.
    std::string_view groups;
    // Command description; "{ch}" stands for the channel range of the model.
    std::string_view description;
    // Argument lines.
    eArgType kind = ARG_UNDEFINED;
    std::uint16_t size = 0;
    bool value = false;
    double min = 0;
    double max = 0;
    // Empty default, values or description of a channel or group argument: derived per model.
    std::string_view defaultValue;
    std::string_view values;
    std::string_view text;
};

// Every command line and argument line, commands 0 to 194 in order.
std::span<const Line> CommandLines();

// The letter lists of the table image: group letters and meter-type letters.
struct Letter {
    char letter;
    std::uint16_t code;
};

std::span<const Letter> GroupLetters();
std::span<const Letter> MeterTypeLetters();

// The group letters of the `groups` strings of the command lines, with their group codes. They
// differ from the table image's letters: here B is the phone book (19) and V a virtual
// reference (20).
std::span<const Letter> DataGroupLetters();

}  // namespace cmd_data
