#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"

namespace sim {

// The steps of one connection, in order. A phase names where a fault strikes.
enum class Phase {
    Greeting,   // just accepted; the unit prompts "user: "
    User,       // the user name came; the unit prompts "pass: "
    Password,   // the password came; the unit answers with the result
    Engage,     // "BinaryMode" came; the unit answers "Binary Mode Engaged"
    Discovery,  // "#.. UID" came; the unit answers with its identity lines
    Binary,     // binary frames flow
};

// How the unit hands its frames to the socket.
enum class WriteMode {
    Whole,     // one write per frame
    Split,     // each frame in three writes, the first ending inside the header
    Coalesce,  // frames gathered and written several at once
};

// Switches that make the simulated units misbehave. Counters are used up as the faults strike;
// the site keeps them under its lock. Reply faults strike replies and echoes (not spontaneous
// reports) whose command is `replyCommand`, or any command when it is 0.
struct Faults {
    int refuseLogins = 0;           // answer "Invalid" to this many logins, whatever was typed
    bool busy = false;              // answer "Too many connections" and close at once
    std::optional<Phase> silentAt;  // say nothing in this phase
    std::optional<Phase> closeAt;   // close the connection on entering this phase
    bool discoveryError = false;    // answer the text discovery with "ERROR -"

    std::uint16_t replyCommand = 0;
    int dropReplies = 0;
    int duplicateReplies = 0;
    platform::sync::Tick delayRepliesMs = 0;
    int errorPackets = 0;                  // replace replies by unit ERROR packets
    std::uint32_t errorCode = 0x80000006;  // ... carrying this unit error
    int errorMarkers = 0;                  // replace replies by the 4-byte error marker
    std::uint8_t markerCode = 5;           // ... carrying this one-byte code
    int badChecksums = 0;                  // frames sent with a wrong checksum

    WriteMode writeMode = WriteMode::Whole;
    bool garbage = false;                           // junk bytes before every frame
    std::optional<std::uint32_t> putgetChunkCount;  // PUTGET read replies claim this many chunks
    std::optional<std::uint32_t> levelCount;        // LVLQUERY replies claim this many entries
    bool closeOnReset = false;                      // a RESET closes the connection

    // Discovery replies (UDP): what they carry and how many go out.
    std::optional<std::uint8_t> discoveryFamily;   // in place of 4
    std::optional<std::uint16_t> discoveryLength;  // length field in place of 516
    std::optional<std::uint16_t> discoverySize;    // datagram size: cut, or padded with zeros
    bool discoveryZeroAddress = false;             // 0.0.0.0 as every unit's address
    bool discoverySilent = false;                  // answer no request
    int discoveryRepeat = 1;                       // replies per unit and request
};

// Applies one switch written as NAME or NAME=VALUE (the names of FaultHelp). False with a
// reason for an unknown name or a bad value; the faults are then unchanged.
bool ApplyFaultSpec(std::string_view spec, Faults& faults, std::string& error);

// One line per switch, `indent` spaces in: its spelling and what it does, for --help.
std::string FaultHelp(std::size_t indent);

std::optional<Phase> ParsePhase(std::string_view name);

const char* PhaseName(Phase phase);

}  // namespace sim
