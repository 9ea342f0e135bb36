/*
 * Keeps an initialisation file in memory as a list of lines and writes it back whole after each
 * change. The constructor reads the file once and sorts its lines into sections, keys and others;
 * lookups and writes then work on that list, not on the disk, and find their line through the same
 * search. A write changes the list first and saves it after, so a later write on the same object
 * carries the earlier ones along. The result of the first read is kept and checked before a write,
 * because the list must mirror the file before it may replace it.
 */
#include "manager/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "manager/whole_file.h"
#include "platform/file/regular_file.h"
#include "platform/text/ascii.h"

namespace manager {

namespace fs = std::filesystem;

using platform::text::EqualsIgnoringAsciiCase;
using platform::text::TrimBlanks;

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Whether the three texts, written as they are, read back as the same section, key and value
// and change no other line.
bool CanWrite(std::string_view section, std::string_view key, std::string_view value) {
    // The key is checked without its blanks because the parser trims a line before it looks at its
    // first character: " [a" would read back as a section line. '=' is refused in the key only:
    // the parser splits at the first one, so the value "b=c" of the key "a" survives the round
    // trip.
    const std::string_view name = TrimBlanks(key);
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) &&
           section.find(']') == std::string_view::npos && !name.empty() && name.front() != '[' &&
           name.front() != ';' && key.find('=') == std::string_view::npos;
}

// The reason a file that is there cannot be read, in the user's words.
std::string ReadFailureText(std::error_code error) {
    if (error == std::errc::invalid_argument) {
        return "it is not a regular file";
    }
    if (error == std::errc::is_a_directory) {
        return "it is a folder";
    }
    return error.message();
}

}  // namespace

IniFile::IniFile(fs::path path) : m_path(std::move(path)) {
    std::vector<std::uint8_t> bytes;
    // Anything but a missing file is kept from every write: a file read as empty, or in part,
    // would be written over with only the keys written since.
    if (const std::error_code error = platform::file::ReadWholeFile(m_path, bytes);
        error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory) {
        m_read = Outcome::Failure(m_path.string() + " cannot be read (" + ReadFailureText(error) +
                                  "), so the manager's settings are not saved to it.");
        // Nothing read before the failure may reach the parser, so lookups find no key instead of
        // those of half a file.
        bytes.clear();
    }
    const std::string text(bytes.begin(), bytes.end());
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        // A LF at the very end leaves rest empty and so adds no blank line: "a=1\r\nb=2\n" gives
        // two lines, the first ending in CR LF, the second in LF.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string ending = end == std::string_view::npos ? "" : "\n";
        // A CR before the LF, or a CR that ends the file, ends the line with it.
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            ending = "\r" + ending;
        }
        Line line{.text = std::string(raw), .ending = std::move(ending)};
        const std::string_view trimmed = TrimBlanks(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            line.isSection = true;
            // In "[Main]" the bracket is at 5, so 4 characters are taken from position 1. Without
            // a ']' the count is huge and substr stops at the end of the line, so "[Main" names
            // the same section.
            line.section = TrimBlanks(trimmed.substr(1, trimmed.find(']') - 1));
        } else if (const std::size_t equals = trimmed.find('=');
                   equals != std::string_view::npos && trimmed.front() != ';') {
            line.isKey = true;
            line.key = TrimBlanks(trimmed.substr(0, equals));
            line.value = TrimBlanks(trimmed.substr(equals + 1));
        }
        m_lines.push_back(std::move(line));
    }
}

IniFile::Place IniFile::Find(std::string_view section, std::string_view key) const {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    Place place;
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.isSection) {
            if (place.sectionEnd) {
                // The next header ends the search once the wanted section was found, so a second
                // section of the same name is not looked at.
                break;
            }
            inSection = EqualsIgnoringAsciiCase(line.section, section);
            if (inSection) {
                place.sectionEnd = i;
            }
        } else if (inSection && line.isKey) {
            // Only key lines move the end, so a new key goes before the blank lines and comments
            // that close the section. With "[A]", "x=1", "" and "[B]" the end is 1 and the key is
            // inserted at 2, above the blank line.
            place.sectionEnd = i;
            if (EqualsIgnoringAsciiCase(line.key, key)) {
                place.keyLine = i;
                break;
            }
        }
    }
    return place;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
    const Place place = Find(section, key);
    if (!place.keyLine) {
        return std::nullopt;
    }
    return m_lines[*place.keyLine].value;
}

Outcome IniFile::WriteString(std::string_view section,
                             std::string_view key,
                             std::string_view value) {
    if (!m_read) {
        return m_read;
    }
    if (!CanWrite(section, key, value)) {
        return Outcome::Failure("the key \"" + std::string(key) + "\" of [" + std::string(section) +
                                "] cannot be written to " + m_path.string());
    }
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    const Place place = Find(section, key);
    const auto keyLine = [&](std::string_view name) {
        return Line{.text = std::string(name) + "=" + std::string(value),
                    .key = std::string(name),
                    .value = std::string(TrimBlanks(value)),
                    .isKey = true};
    };
    if (place.keyLine) {
        Line& line = m_lines[*place.keyLine];
        // The assignment below replaces the whole Line, so the old ending is taken out first and
        // put back after it.
        std::string ending = std::move(line.ending);
        // The name comes from the line and not from the caller, which keeps its spelling; blanks
        // around the '=' are lost, so "Top = 5" set to 7 becomes "Top=7".
        line = keyLine(line.key);
        line.ending = std::move(ending);
    } else if (place.sectionEnd) {
        Insert(*place.sectionEnd + 1, keyLine(key));
    } else {
        // The header has to go in first: the second call takes m_lines.size() anew and so lands
        // right behind it.
        Insert(m_lines.size(),
               Line{.text = "[" + std::string(section) + "]",
                    .section = std::string(section),
                    .isSection = true});
        Insert(m_lines.size(), keyLine(key));
    }
    return Save();
}

void IniFile::Insert(std::size_t index, Line line) {
    // Only a LF parts lines, so a lone CR (which only the last line can end with) takes one
    // after it once a line follows, and counts as CR LF for the file's ending.
    const auto ended = std::find_if(
        m_lines.begin(), m_lines.end(), [](const Line& l) { return !l.ending.empty(); });
    const std::string ending = ended == m_lines.end()  ? "\n"
                               : ended->ending == "\r" ? "\r\n"
                                                       : ended->ending;
    line.ending = ending;
    // Only the last line can lack a LF, so only an append has to mend the line before it.
    // Appending "y=2" to "[A]\nx=1" gives "[A]\nx=1\ny=2\n"; without this step both keys would run
    // together on one line.
    if (index == m_lines.size() && !m_lines.empty()) {
        std::string& last = m_lines.back().ending;
        last = last.empty() ? ending : last == "\r" ? "\r\n" : last;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

Outcome IniFile::Save() const {
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.ending;
    }
    return WriteWholeFile(m_path, text);
}

}  // namespace manager
