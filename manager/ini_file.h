#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/outcome.h"

namespace manager {

// An initialisation file as the Windows profile functions keep it: "[section]" lines, each
// followed by "key=value" lines. Section and key names may hold blanks, compare without regard
// to the case of ASCII letters, and keep the spelling they were first written with; names and
// values are read, and names asked for and written, with the blanks around them cut off. Lines
// that are neither (comments, blank lines, anything else) are kept as they are, and every line
// keeps its ending (CR LF or LF, and the last line also a lone CR or none); new lines take the
// file's first ending, and a last line followed by a new one gets a LF after its CR, or the
// file's ending where it had none. Not thread-safe.
class IniFile {
  public:
    // Reads `path`; a missing file reads as empty. A file that is there but cannot be read
    // whole (no permission, a FIFO, a folder, a read error) reads as empty too, and is the
    // failure of Readable: it is never written over.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    // Whether the file was read whole, or is missing; else why it was not.
    const Outcome& Readable() const { return m_read; }

    // The first value of `key` in the first section named `section`; none when missing.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

    bool ValueExists(std::string_view section, std::string_view key) const {
        return ReadString(section, key).has_value();
    }

    // Sets `key` to `value` (appending the key to its section, or a new section to the file,
    // when missing) and saves the whole file at once, creating its folder when missing. Texts
    // that would not read back as written or would change other lines (a line break anywhere,
    // ']' in the section, '=' in the key, an empty key or one that begins with '[' or ';') are
    // refused and nothing is written, as is every write to a file that is not Readable. On
    // failure the file on disk is unchanged.
    Outcome WriteString(std::string_view section, std::string_view key, std::string_view value);

  private:
    struct Line {
        std::string text{};
        std::string ending{};   // "\r\n", "\n"; on the last line also "\r" or nothing
        std::string section{};  // a section line: its name
        std::string key{};      // a key line: its name and value
        std::string value{};
        bool isSection = false;
        bool isKey = false;
    };

    // The index of the key line, or of the last line that belongs to the section (for an
    // insertion after it); none when the section is missing.
    struct Place {
        std::optional<std::size_t> keyLine;
        std::optional<std::size_t> sectionEnd;
    };

    Place Find(std::string_view section, std::string_view key) const;
    // Puts `line` at `index`, with the file's line ending.
    void Insert(std::size_t index, Line line);
    Outcome Save() const;

    std::filesystem::path m_path;
    Outcome m_read = Outcome::Success();
    std::vector<Line> m_lines;
};

}  // namespace manager
