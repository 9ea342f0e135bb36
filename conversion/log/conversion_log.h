#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

// The conversion log: an 8-bit text file with LF line ends, named by the caller of a
// conversion. Each write opens the file, appends one piece of text and closes it again, so other
// programs may read the log while a conversion runs. Errors and warnings are numbered; the
// numbers run on across logs for the life of the object. Nothing but kind texts, numbers and
// messages is ever written: no value of any object.
namespace conversion {

class ConversionLog {
  public:
    // Stores path, even an empty one (no logging from then on). A path that is not empty is
    // created or truncated and gets "Conversion started", an empty line and
    // "Library Version: <versionText>".
    void Open(const std::filesystem::path& path, std::string_view versionText);

    // Appends text unchanged; the caller supplies any line end.
    void Append(std::string_view text);

    // "ERROR #<n>: Unit: <type><id>, Object: <name>, Index: <index> <message>": the unit part
    // only for a unit object type the service knows (50 to 55, -2, -1), the index part only
    // when index is not 0. Texts are written in the service's 8-bit code page, control
    // characters as '?', so a name cannot start a line of its own.
    void Error(std::int32_t unitType,
               std::uint32_t unitId,
               std::u16string_view objectName,
               std::uint32_t index,
               std::u16string_view message);

    // "WARNING <n>: <unit label>: <text>", the label empty for any but the six unit object
    // types 50 to 55.
    void Warning(std::int32_t unitType, std::u16string_view text);

    // "Conversion completed."
    void Completed();

    // The numbers of the last error and warning lines written.
    std::uint32_t ErrorCount() const;
    std::uint32_t WarningCount() const;

  private:
    // Writes text to the log file (truncating it first when asked); false when no path is set
    // or the file could not be written. The caller holds m_mutex, so lines from several
    // threads stay whole.
    bool Write(std::string_view text, bool truncate);

    mutable std::mutex m_mutex;
    std::filesystem::path m_path;
    std::uint32_t m_errors = 0;
    std::uint32_t m_warnings = 0;
};

// The characters of the unit part of an error line: 0 to 9 as digits, 10 to 31 as 'A' to 'V',
// 254 as '.', 255 as '*', anything else as '?'; a unit type of 0 is '?' too.
char UnitIdChar(std::uint32_t id);
char UnitTypeChar(std::uint32_t deviceType);

// The label of a warning's unit ("Unit_Jyr" for 51); empty for other codes.
std::string_view UnitFileLabel(std::int32_t unitType);

}  // namespace conversion
