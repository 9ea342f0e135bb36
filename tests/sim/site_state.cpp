/*
 * Turns the state of simulated units into lines of text and back, and keeps that text in a file.
 * FormatSiteState writes a header, then for each unit a "unit" line followed by its "record" and
 * "words" lines. ParseSiteState checks the header and hands the other lines to ReadLine, which
 * attaches records and words to the unit read last, so the order of lines carries meaning.
 * SaveStateFile and LoadStateFile add the disk access, and failures come back as text in `error`.
 */
#include "tests/sim/site_state.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/file/atomic_write.h"

namespace sim {

namespace {

constexpr std::string_view kHeader = "unitsim-state 1";

// The whole word has to be the number: "12x" stops from_chars early and fails the end check, and
// 300 for an 8-bit value fails as out of range.
template <typename T>
bool ParseWord(const std::string& word, T& out, int base) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return ec == std::errc() && end == word.data() + word.size();
}

template <typename T>
bool ReadNumber(std::istringstream& in, T& out, int base = 10) {
    // The word is taken as text first, because streaming straight into a std::uint8_t would read
    // one character: '3' would become 51, not 3.
    std::string word;
    return in >> word && ParseWord(word, out, base);
}

// Takes a further word off the stream if there is one, so it belongs after the last field of a
// line.
bool Ended(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}

std::string Hex(std::uint32_t value, int digits) {
    // Room for eight hex digits and the ending zero, the longest a 32-bit value gets.
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool ReadBytes(std::istringstream& in, std::vector<std::uint8_t>& bytes) {
    std::string hex;
    if (!(in >> hex) || hex.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::uint8_t byte = 0;
        // Two digits make a byte, so "0A1F" gives 0x0A and 0x1F. The end check refuses a pair such
        // as "0G", of which from_chars takes just the 0.
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        bytes.push_back(byte);
    }
    return true;
}

// One line of the file into `units`; false when it does not read.
bool ReadLine(const std::string& line, std::vector<UnitState>& units) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "unit") {
        UnitState unit;
        if (!ReadNumber(in, unit.address.deviceType) || !ReadNumber(in, unit.address.deviceId) ||
            !ReadNumber(in, unit.safetyMute) || !Ended(in)) {
            return false;
        }
        units.push_back(std::move(unit));
        return true;
    }
    // Records and words belong to the unit line above them; before the first unit there is nothing
    // to attach them to.
    if (units.empty()) {
        return false;
    }
    if (kind == "record") {
        std::uint8_t group = 0;
        std::uint8_t channel = 0;
        std::vector<std::uint8_t> bytes;
        if (!ReadNumber(in, group) || !ReadNumber(in, channel) || !ReadBytes(in, bytes) ||
            !Ended(in)) {
            return false;
        }
        // A second line for the same group and channel replaces the first.
        units.back().records[{group, channel}] = std::move(bytes);
        return true;
    }
    if (kind == "words") {
        StoreKey key;
        // The index is read in base 16 because FormatSiteState writes it in hex; the other three
        // fields are decimal.
        if (!ReadNumber(in, key.command) || !ReadNumber(in, key.group) ||
            !ReadNumber(in, key.channel) || !ReadNumber(in, key.index, 16)) {
            return false;
        }
        std::vector<std::uint32_t> words;
        // A line may end after the key, which stores an empty list. Words gather in a local
        // vector, so a bad one leaves the unit as it was.
        for (std::string word; in >> word;) {
            if (!ParseWord(word, words.emplace_back(), 16)) {
                return false;
            }
        }
        units.back().words[key] = std::move(words);
        return true;
    }
    return false;
}

}  // namespace

// The maps are walked in key order, so equal states give equal text. The number bases used here
// must match those in ReadLine.
std::string FormatSiteState(const std::vector<UnitState>& units) {
    std::string text = std::string(kHeader) + "\n";
    for (const UnitState& unit : units) {
        text += "unit " + std::to_string(unit.address.deviceType) + " " +
                std::to_string(unit.address.deviceId) + " " + std::to_string(unit.safetyMute) +
                "\n";
        for (const auto& [address, bytes] : unit.records) {
            text += "record " + std::to_string(address.first) + " " +
                    std::to_string(address.second) + " ";
            for (const std::uint8_t byte : bytes) {
                text += Hex(byte, 2);
            }
            text += "\n";
        }
        for (const auto& [key, words] : unit.words) {
            text += "words " + std::to_string(key.command) + " " + std::to_string(key.group) + " " +
                    std::to_string(key.channel) + " " + Hex(key.index, 8);
            for (const std::uint32_t word : words) {
                text += " " + Hex(word, 8);
            }
            text += "\n";
        }
    }
    return text;
}

std::optional<std::vector<UnitState>> ParseSiteState(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    // The whole line must match, so another version number or a carriage return at its end is
    // refused.
    if (!std::getline(in, line) || line != kHeader) {
        error =
            "not a state file of unitsim (its first line is not \"" + std::string(kHeader) + "\")";
        return std::nullopt;
    }
    std::vector<UnitState> units;
    for (int number = 2; std::getline(in, line); ++number) {
        if (!line.empty() && !ReadLine(line, units)) {
            error = "line " + std::to_string(number) + " of the state file does not read";
            return std::nullopt;
        }
    }
    return units;
}

bool SaveStateFile(const std::filesystem::path& path,
                   const std::vector<UnitState>& units,
                   std::string& error) {
    const std::string text = FormatSiteState(units);
    const std::error_code failed = platform::file::WriteAtomically(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (failed) {
        error = "cannot write the state file '" + path.string() + "': " + failed.message();
    }
    // An error_code is true when it holds an error, hence the negation.
    return !failed;
}

std::optional<std::vector<UnitState>> LoadStateFile(const std::filesystem::path& path,
                                                    std::string& error) {
    std::error_code missing;
    // `error` stays as it came here, which lets a caller tell a fresh site from a file that
    // failed.
    if (!std::filesystem::exists(path, missing)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Tests the file stream, not `text`: copying an empty file sets the fail bit of `text` alone,
    // and such a file goes on to the parser, which refuses it for its missing header.
    if (!file) {
        error = "cannot read the state file '" + path.string() + "'";
        return std::nullopt;
    }
    return ParseSiteState(text.str(), error);
}

}  // namespace sim
