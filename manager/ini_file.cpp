#include "manager/ini_file.h"

#include <fstream>
#include <sstream>

#include "manager/whole_file.h"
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
    const std::string_view name = TrimBlanks(key);
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) &&
           section.find(']') == std::string_view::npos && !name.empty() && name.front() != '[' &&
           name.front() != ';' && key.find('=') == std::string_view::npos;
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

}  // namespace

IniFile::IniFile(fs::path path) : m_path(std::move(path)) {
    const std::string text = ReadWholeFile(m_path);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        Line line{.text = std::string(raw)};
        const std::string_view trimmed = TrimBlanks(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            line.isSection = true;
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
    Place place;
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.isSection) {
            if (place.sectionEnd) {
                break;
            }
            inSection = EqualsIgnoringAsciiCase(line.section, section);
            if (inSection) {
                place.sectionEnd = i;
            }
        } else if (inSection && line.isKey) {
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
    if (!CanWrite(section, key, value)) {
        return Outcome::Failure("the key \"" + std::string(key) + "\" of [" + std::string(section) +
                                "] cannot be written to " + m_path.string());
    }
    const Place place = Find(section, key);
    const auto keyLine = [&](std::string_view name) {
        return Line{.text = std::string(name) + "=" + std::string(value),
                    .key = std::string(name),
                    .value = std::string(TrimBlanks(value)),
                    .isKey = true};
    };
    if (place.keyLine) {
        Line& line = m_lines[*place.keyLine];
        line = keyLine(line.key);
    } else if (place.sectionEnd) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*place.sectionEnd + 1),
                       keyLine(key));
    } else {
        m_lines.push_back(Line{.text = "[" + std::string(section) + "]",
                               .section = std::string(section),
                               .isSection = true});
        m_lines.push_back(keyLine(key));
    }
    return Save();
}

Outcome IniFile::Save() const {
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += '\n';
    }
    return WriteWholeFile(m_path, text);
}

}  // namespace manager
