/*
 * Turns one line of text into a change at the simulated units. RunScriptLine picks the handler by
 * the first word; the handlers build a set frame, and Changed passes it to the site, which applies
 * and reports it. Lines that name a command go through the same text parser the units use, while
 * mute and preset fill their frames directly. Failures come back as a reason in the outcome, not
 * as exceptions, and a wait is only handed to the caller, not slept here.
 */
#include "tests/sim/site_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

#include "service/codec/bin_packet.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/sim_options.h"
#include "tests/sim/text_command.h"
#include "tests/sim/unit_site.h"

namespace sim {

namespace {

constexpr std::uint8_t kGroupPreset = 13;

// Splits at any run of white space, so a blank line gives an empty list.
std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// TYPE:ID, TYPE a unit type (50 to 55), a device type or a model name.
std::optional<UnitAddress> ParseUnitAddress(std::string_view text) {
    const auto colon = text.find(':');
    UnitAddress unit;
    int type = 0;
    if (colon == std::string_view::npos || !ParseNumber(text.substr(colon + 1), unit.deviceId)) {
        return std::nullopt;
    }
    const std::string_view name = text.substr(0, colon);
    constexpr int kFirstUnitType = 50;
    constexpr int kLastUnitType = 55;
    // Numbers from 50 to 55 are unit types and are converted first. Any other number or name is
    // tried as a device type, so 50:0, 3:0 and merq:0 all name the same unit.
    if (ParseNumber(name, type) && type >= kFirstUnitType && type <= kLastUnitType) {
        unit.deviceType = ObjectTypeToDeviceType(type);
        return unit;
    }
    return ParseDeviceType(name, unit.deviceType) ? std::optional(unit) : std::nullopt;
}

bool IsDigits(const std::string& word) {
    // The parameter is unsigned because isdigit is undefined for negative char values. The empty
    // check is needed since all_of is true for an empty word.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
}

ScriptOutcome Failed(std::string reason) {
    return {false, std::move(reason), std::nullopt};
}

ScriptOutcome Changed(UnitSite& site, UnitAddress unit, const Frame& set) {
    std::string error;
    if (!site.Change(unit, set, &error)) {
        return Failed(error);
    }
    return {true, CommandName(set.command) + " reported", std::nullopt};
}

// set UNIT NAME ARGS...: the command as the units read it in text. A channel command may name
// the group before the channel ("GAIN O 3 -12"), as people say it.
ScriptOutcome Set(UnitSite& site, std::vector<std::string> words) {
    // The length is tested first, so words[1] and words[2] are not read on a short line; such a
    // line ends in the same usage message as a bad address.
    const auto unit = words.size() >= 3 ? ParseUnitAddress(words[1]) : std::nullopt;
    if (!unit) {
        return Failed("usage: set UNIT COMMAND ARGS... (UNIT as 50:0)");
    }
    const std::uint16_t command = CommandByName(words[2]);
    // Only a single letter followed by digits is swapped: "GAIN O 3 -12" becomes "GAIN 3 O -12",
    // and a line already in that order stays as it is.
    if (TraitsOf(command).channelAddressed && words.size() >= 5 && words[3].size() == 1 &&
        std::isalpha(static_cast<unsigned char>(words[3][0])) && IsDigits(words[4])) {
        std::swap(words[3], words[4]);
    }
    // Rebuilds the line as typed at the unit's terminal, so that both spellings share one parser:
    // "set 50:0 GAIN 3 O -12" becomes "#30 GAIN 3 O -12".
    std::string line = {'#', AddressChar(unit->deviceType), AddressChar(unit->deviceId)};
    for (std::size_t i = 2; i < words.size(); ++i) {
        line += ' ' + words[i];
    }
    std::string error;
    const std::optional<Frame> set = FrameOfText(line, error);
    return set ? Changed(site, *unit, *set) : Failed(error);
}

// mute on|off: the safety mute of every unit.
ScriptOutcome SafetyMute(UnitSite& site, const std::vector<std::string>& words) {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
        return Failed("usage: mute on|off");
    }
    Frame set;
    set.command = cmd::kSftyMute;
    set.SetWord(0, words[1] == "on" ? 1 : 0);
    // Stops at the first unit that fails. Units handled before it keep their change, as nothing
    // here takes it back.
    for (const UnitAddress unit : site.Units()) {
        if (ScriptOutcome outcome = Changed(site, unit, set); !outcome.ok) {
            return outcome;
        }
    }
    return {true, "safety mute " + words[1], std::nullopt};
}

// preset N [UNIT]: the preset recalled at one unit or all of them.
ScriptOutcome Preset(UnitSite& site, const std::vector<std::string>& words) {
    std::uint8_t preset = 0;
    const auto unit = words.size() == 3 ? ParseUnitAddress(words[2]) : std::nullopt;
    // The order of the tests matters: the length guards words[1], and the number must be parsed
    // before its range is checked. A third word that names no unit is refused, as otherwise the
    // preset would be recalled at all units.
    if (words.size() < 2 || words.size() > 3 || !ParseNumber(words[1], preset) || preset < 1 ||
        preset > 32 || (words.size() == 3 && !unit)) {
        return Failed("usage: preset N [UNIT] (N from 1 to 32)");
    }
    Frame set;
    set.command = cmd::kPreset;
    // The preset number travels in the channel part of the address word: "preset 2" sends channel
    // 2 of the preset group with value 1.
    set.SetWord(0, AddressWord(preset, kGroupPreset, 1));
    for (const UnitAddress target : unit ? std::vector{*unit} : site.Units()) {
        if (ScriptOutcome outcome = Changed(site, target, set); !outcome.ok) {
            return outcome;
        }
    }
    return {true, "preset " + words[1] + " recalled", std::nullopt};
}

}  // namespace

ScriptOutcome RunScriptLine(UnitSite& site, std::string_view line) {
    std::vector<std::string> words = Words(line);
    // Nothing to do counts as success, with no text. A comment needs a space after its #, since
    // "#30" starts a terminal line.
    if (words.empty() || words[0] == "#" || words[0].starts_with("# ")) {
        return {};
    }
    const std::string& verb = words[0];
    if (verb.size() == 3 && verb[0] == '#') {
        // A unit command line as typed at a unit's terminal.
        std::string error;
        const std::optional<Frame> set = FrameOfText(line, error);
        if (!set) {
            return Failed(error);
        }
        // The target comes from the address characters in the line itself, which the parser has
        // put into the frame.
        return Changed(site, {set->deviceType, set->deviceId}, *set);
    }
    if (verb == "set") {
        // The words are moved because Set reorders its own list. verb refers into the moved list
        // and must not be read after this.
        return Set(site, std::move(words));
    }
    if (verb == "mute") {
        return SafetyMute(site, words);
    }
    if (verb == "preset") {
        return Preset(site, words);
    }
    if (verb == "drop" && words.size() == 2 && words[1] == "link") {
        site.CloseConnections();
        return {true, "link dropped", std::nullopt};
    }
    platform::sync::Tick ms = 0;
    // The number is parsed before its sign is tested. Only the time is returned; whoever runs the
    // lines has to hold back the next one.
    if (verb == "wait" && words.size() == 2 && ParseNumber(words[1], ms) && ms >= 0) {
        return {true, {}, ms};
    }
    if (verb == "help") {
        return {true, ScriptHelp(), std::nullopt};
    }
    return Failed("unknown line '" + std::string(line) + "' (try help)");
}

// Keep this in step with the verbs above. The tests search this text for "drop link" and the
// program's help for "set UNIT COMMAND".
std::string ScriptHelp() {
    return "  set UNIT COMMAND ARGS... a change at a unit, as it reports one: the command as the\n"
           "                          units read it in text, the group letter before or after\n"
           "                          the channel (set 50:0 GAIN O 3 -12); UNIT is TYPE:ID with\n"
           "                          a unit type (50 to 55), device type or model\n"
           "  #TI COMMAND ARGS...     the same as typed at a unit's terminal (#30 GAIN 3 O -12)\n"
           "  mute on|off             the safety mute of every unit\n"
           "  preset N [UNIT]         preset N recalled at every unit, or at UNIT\n"
           "  drop link               every connection closed, as a unit that loses its link\n"
           "  wait MS                 (scripts) the next line MS milliseconds later\n"
           "  help                    this list\n";
}

}  // namespace sim
