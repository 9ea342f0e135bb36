#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"

namespace sim {

// The steps of the keypad's programming protocol, by the command that starts them.
enum class KeypadStep {
    Verify,    // "V"
    Upload,    // "1": the keypad sends its image
    Download,  // "2": the keypad takes an image
    Chunk,     // each chunk of a download
    Reset,     // "0"
};

// Switches that make the simulated keypad misbehave. Counters are used up as the faults strike.
struct KeypadFaults {
    std::set<KeypadStep> silentAt;     // say nothing at these steps
    std::set<KeypadStep> errorAt;      // answer Error at these steps
    std::optional<int> ackAfterChunk;  // answer this chunk with Ack (0: the download request)
                                       // and take nothing more
    int badChecksums = 0;              // images sent with a wrong checksum
    int shortImages = 0;               // images sent one byte short
    int splitImages = 0;               // images sent in two parts with a long pause between
    bool garbage = false;              // a line of noise before every reply
    platform::sync::Tick lateMs = 0;   // every reply this late
};

// Applies one switch written as NAME or NAME=VALUE (the names of KeypadFaultHelp). False with a
// reason for an unknown name or a bad value; the faults are then unchanged.
bool ApplyKeypadFault(std::string_view spec, KeypadFaults& faults, std::string& error);

// One line per switch, `indent` spaces in: its spelling and what it does, for --help.
std::string KeypadFaultHelp(std::size_t indent);

}  // namespace sim
