#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/store/stored_command.h"

// A stored command as the command text clients read and write, in the service's code page.
namespace stored_command {

// An empty command for the holding unit: '@', port 0, flags 0, device type and id 254, command
// 0, one argument word 0, its checksum.
sStoredCommand Empty();

// The command's text line; empty for command 0 and for a command that has no text form.
std::u16string ToText(const sStoredCommand& command);

enum class Compiled {
    Ok,
    Invalid,       // not a command line the table reads
    TooManyWords,  // a command of more than one argument word
};

// Compiles a non-empty text (at most 255 characters are read) into `out` (host order); `out`
// changes only when the result is Ok.
Compiled FromText(std::u16string_view text, sStoredCommand& out);

// A command in wire form (network order) of `length` bytes: its header and first argument word
// when it holds at least a header and a command, else the empty command. No byte past 16 is
// read.
sStoredCommand FromWire(const std::uint8_t* bytes, std::size_t length);

// The 16 bytes of the command's wire form.
void ToWire(const sStoredCommand& command, std::uint8_t* out);

}  // namespace stored_command
