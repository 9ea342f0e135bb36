/*
 * Turns fault specifications, written NAME or NAME=VALUE, into settings of a Faults object. One
 * table, kSwitches, ties each name to its help text and to the function that changes the matching
 * setting. ApplyFaultSpec looks the name up, checks whether a value belongs there and runs that
 * function on a copy, while FaultHelp prints the same table. Successive specifications build on
 * each other until "none" resets everything.
 */
#include "tests/sim/fault_switches.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace sim {

namespace {

struct PhaseEntry {
    Phase phase;
    const char* name;
};

// Serves both ParsePhase and PhaseName, so a new phase needs one row here. The array size must
// match the rows: a spare element would have a null name, which ParsePhase would then compare
// against.
constexpr std::array<PhaseEntry, 6> kPhases{{
    {Phase::Greeting, "greeting"},
    {Phase::User, "user"},
    {Phase::Password, "password"},
    {Phase::Engage, "engage"},
    {Phase::Discovery, "discovery"},
    {Phase::Binary, "binary"},
}};

// Decimal, or hexadecimal after "0x".
template <typename T>
bool ParseDecimalOrHex(std::string_view text, T& out) {
    int base = 10;
    // The prefix counts only when something follows it: "0x1F" gives 31, while a bare "0x" is read
    // as decimal, stops at the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12ab" fails, as does a minus sign, because the number is
    // read as unsigned. The last test refuses what T cannot hold, such as 256 for a std::uint8_t.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        value > std::numeric_limits<T>::max()) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// COUNT or COUNT:CODE.
template <typename Code>
bool ParseCountAndCode(std::string_view text, int& count, Code& code) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        // Without a colon the code keeps its present value, be it the default or one set by an
        // earlier specification. "2:7" sets the count to 2 and the code to 7.
        return ParseDecimalOrHex(text, count);
    }
    Code parsed{};
    // The count may already be written when the code turns out to be bad; ApplyFaultSpec drops its
    // copy in that case.
    if (!ParseDecimalOrHex(text.substr(0, colon), count) ||
        !ParseDecimalOrHex(text.substr(colon + 1), parsed)) {
        return false;
    }
    code = parsed;
    return true;
}

template <typename T>
bool ParseOptional(std::string_view text, std::optional<T>& out) {
    // Parsing into a plain value leaves the optional as it was on failure. Any number that parses
    // makes it set, so 0 is an override and not a return to the default.
    T value{};
    if (!ParseDecimalOrHex(text, value)) {
        return false;
    }
    out = value;
    return true;
}

bool ParsePhaseInto(std::string_view text, std::optional<Phase>& out) {
    const auto phase = ParsePhase(text);
    if (phase) {
        out = phase;
    }
    return phase.has_value();
}

// Replies per unit and request are bounded: every one of them crosses the loopback.
constexpr int kMaxDiscoveryRepeat = 100;

// A row whose value is null takes no "=VALUE". The apply functions return false for a bad value,
// and they capture nothing, so they fit in a plain function pointer.
struct Switch {
    const char* name;
    const char* value;  // the value's form in the help, or null for a plain switch
    const char* help;
    bool (*apply)(std::string_view value, Faults& faults);
};

// Plain switches return the result of assigning true, which also reports success. Help texts that
// span two lines carry their own leading spaces, since FaultHelp indents only the first line.
constexpr std::array<Switch, 25> kSwitches{{
    {"refuse-login",
     "N",
     "answer \"Invalid\" to the next N logins",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.refuseLogins); }},
    {"busy",
     nullptr,
     "answer \"Too many connections\" and close",
     [](std::string_view, Faults& f) { return f.busy = true; }},
    {"silent",
     "PHASE",
     "say nothing in PHASE (greeting, user, password, engage,\n"
     "                            discovery, binary)",
     [](std::string_view v, Faults& f) { return ParsePhaseInto(v, f.silentAt); }},
    {"close",
     "PHASE",
     "close the connection on entering PHASE",
     [](std::string_view v, Faults& f) { return ParsePhaseInto(v, f.closeAt); }},
    {"discovery-error",
     nullptr,
     "answer the text discovery with \"ERROR -\"",
     [](std::string_view, Faults& f) { return f.discoveryError = true; }},
    {"reply-command",
     "CMD",
     "reply faults strike only replies of command number CMD",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.replyCommand); }},
    {"drop",
     "N",
     "drop the next N replies",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.dropReplies); }},
    {"duplicate",
     "N",
     "send the next N replies twice",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.duplicateReplies); }},
    {"delay",
     "MS",
     "hold every reply back MS milliseconds",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.delayRepliesMs); }},
    {"error-packet",
     "N[:CODE]",
     "answer the next N requests with a unit ERROR packet\n"
     "                            carrying CODE (default 0x80000006)",
     [](std::string_view v, Faults& f) {
         return ParseCountAndCode(v, f.errorPackets, f.errorCode);
     }},
    {"error-marker",
     "N[:CODE]",
     "answer the next N requests with the bytes 80 00 00 CODE "
     "(default 5)",
     [](std::string_view v, Faults& f) {
         return ParseCountAndCode(v, f.errorMarkers, f.markerCode);
     }},
    {"bad-checksum",
     "N",
     "send the next N frames with a wrong checksum",
     [](std::string_view v, Faults& f) { return ParseDecimalOrHex(v, f.badChecksums); }},
    {"split",
     nullptr,
     "write every frame in three pieces",
     [](std::string_view, Faults& f) {
         // Split and coalesce set the same field, so the later of the two wins.
         f.writeMode = WriteMode::Split;
         return true;
     }},
    {"coalesce",
     nullptr,
     "write several frames at once",
     [](std::string_view, Faults& f) {
         f.writeMode = WriteMode::Coalesce;
         return true;
     }},
    {"garbage",
     nullptr,
     "write junk bytes before every frame",
     [](std::string_view, Faults& f) { return f.garbage = true; }},
    {"putget-chunks",
     "N",
     "PUTGET read replies claim N chunks",
     [](std::string_view v, Faults& f) { return ParseOptional(v, f.putgetChunkCount); }},
    {"level-count",
     "N",
     "LVLQUERY replies claim N entries",
     [](std::string_view v, Faults& f) { return ParseOptional(v, f.levelCount); }},
    {"close-on-reset",
     nullptr,
     "close the connection when a RESET comes",
     [](std::string_view, Faults& f) { return f.closeOnReset = true; }},
    {"discovery-family",
     "N",
     "discovery replies carry family N instead of 4",
     [](std::string_view v, Faults& f) { return ParseOptional(v, f.discoveryFamily); }},
    {"discovery-length",
     "N",
     "discovery replies carry length field N instead of 516",
     [](std::string_view v, Faults& f) { return ParseOptional(v, f.discoveryLength); }},
    {"discovery-size",
     "N",
     "discovery replies are N bytes long (cut, or padded with\n"
     "                            zeros)",
     [](std::string_view v, Faults& f) { return ParseOptional(v, f.discoverySize); }},
    {"discovery-zero-address",
     nullptr,
     "discovery replies give 0.0.0.0 as the unit's addresses",
     [](std::string_view, Faults& f) { return f.discoveryZeroAddress = true; }},
    {"discovery-silent",
     nullptr,
     "answer no discovery request",
     [](std::string_view, Faults& f) { return f.discoverySilent = true; }},
    {"discovery-repeat",
     "N",
     "answer each discovery request N times per unit (1 to\n"
     "                            100)",
     [](std::string_view v, Faults& f) {
         // The number is stored before its range is checked, so 0 or 101 does reach the working
         // copy, which is then thrown away.
         return ParseDecimalOrHex(v, f.discoveryRepeat) && f.discoveryRepeat > 0 &&
                f.discoveryRepeat <= kMaxDiscoveryRepeat;
     }},
    {"none",
     nullptr,
     "clear every switch",
     [](std::string_view, Faults& f) {
         // Resets everything set so far, so in a series of specifications only those after "none"
         // remain in force.
         f = Faults{};
         return true;
     }},
}};

}  // namespace

bool ApplyFaultSpec(std::string_view spec, Faults& faults, std::string& error) {
    const auto equals = spec.find('=');
    // Without an '=' the position is npos and substr returns the whole text. Only the first '='
    // splits, so a later one stays in the value.
    const std::string_view name = spec.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? spec.substr(equals + 1) : std::string_view{};
    for (const Switch& s : kSwitches) {
        if (name != s.name) {
            continue;
        }
        // Refuses both mismatches: "drop" without a value and "busy=1" with one.
        if (hasValue != (s.value != nullptr)) {
            error = s.value ? "fault '" + std::string(name) + "' needs =" + s.value
                            : "fault '" + std::string(name) + "' takes no value";
            return false;
        }
        // Working on a copy means a refused value leaves the caller's faults exactly as they were,
        // while an accepted one keeps what earlier specifications set.
        Faults changed = faults;
        if (!s.apply(value, changed)) {
            error = "bad value for fault '" + std::string(name) + "': '" + std::string(value) + "'";
            return false;
        }
        faults = changed;
        return true;
    }
    error = "unknown fault '" + std::string(name) + "'";
    return false;
}

std::string FaultHelp(std::size_t indent) {
    std::string text;
    for (const Switch& s : kSwitches) {
        std::string spelling = s.name;
        if (s.value) {
            spelling += std::string("=") + s.value;
        }
        // Pads to 24 columns but always leaves two spaces before the help: "drop=N" grows from 6
        // to 24, and the 22 characters of "discovery-zero-address" just fit.
        spelling.resize(std::max<std::size_t>(spelling.size() + 2, 24), ' ');
        text += std::string(indent, ' ') + spelling + s.help + "\n";
    }
    return text;
}

// The match is exact, including letter case.
std::optional<Phase> ParsePhase(std::string_view name) {
    for (const PhaseEntry& p : kPhases) {
        if (name == p.name) {
            return p.phase;
        }
    }
    return std::nullopt;
}

const char* PhaseName(Phase phase) {
    for (const PhaseEntry& p : kPhases) {
        if (p.phase == phase) {
            return p.name;
        }
    }
    // A value outside the table still gives printable text, so callers never get a null pointer.
    return "?";
}

}  // namespace sim
