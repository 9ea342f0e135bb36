/*
 * Builds the lines of the conversion log and appends them to its file. The writing methods put
 * their text together, take the mutex and call Write, which does one open, write and close. Open
 * has to come first: until a path is set, Write returns false and no error or warning is counted.
 */
#include "conversion/log/conversion_log.h"

#include <array>
#include <fstream>
#include <string>
#include <utility>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"

namespace conversion {

namespace {

constexpr std::uint32_t kDigits = 10;
constexpr std::uint32_t kLetters = 22;  // 'A' to 'V'
constexpr std::uint32_t kThisUnit = 254;
constexpr std::uint32_t kAllUnits = 255;
constexpr char kUnknown = '?';
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

constexpr std::array<std::pair<std::int32_t, std::string_view>, 6> kUnitLabels{{
    {50, "Unit_Merq"},
    {51, "Unit_Jyr"},
    {52, "Unit_Plux"},
    {53, "Unit_Qz"},
    {54, "Unit_Sarn"},
    {55, "Unit_Kasdre"},
}};

// A text in the 8-bit code page, with control characters as '?'.
std::string LogText(std::u16string_view text) {
    std::string bytes = WideToAnsi(text);
    for (char& c : bytes) {
        // Where char is signed, a code page byte such as 0xE9 would be -23 and pass for a control
        // character; the cast keeps it as a letter.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < kFirstPrintable || byte == kDelete) {
            c = kUnknown;
        }
    }
    return bytes;
}

}  // namespace

char UnitIdChar(std::uint32_t id) {
    if (id < kDigits) {
        return static_cast<char>('0' + id);
    }
    // An id of 12 gives 'A' + 2, so 'C'. 31 is the last one here, and 32 falls through to '?'.
    if (id < kDigits + kLetters) {
        return static_cast<char>('A' + (id - kDigits));
    }
    if (id == kThisUnit) {
        return '.';
    }
    return id == kAllUnits ? '*' : kUnknown;
}

char UnitTypeChar(std::uint32_t deviceType) {
    // Zero has to be caught here, since UnitIdChar would show it as the digit '0'.
    return deviceType == 0 ? kUnknown : UnitIdChar(deviceType);
}

std::string_view UnitFileLabel(std::int32_t unitType) {
    for (const auto& [code, label] : kUnitLabels) {
        if (code == unitType) {
            return label;
        }
    }
    return {};
}

void ConversionLog::Open(const std::filesystem::path& path, std::string_view versionText) {
    std::string header = "Conversion started\n\nLibrary Version: ";
    header += versionText;
    header += '\n';
    const std::lock_guard lock(m_mutex);
    m_path = path;
    // The path stays set even when this write fails, so each later line tries the file again.
    Write(header, true);
}

void ConversionLog::Append(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    Write(text, false);
}

void ConversionLog::Error(std::int32_t unitType,
                          std::uint32_t unitId,
                          std::u16string_view objectName,
                          std::uint32_t index,
                          std::u16string_view message) {
    std::string tail;
    if (const std::uint8_t deviceType = ObjectTypeToDeviceType(unitType); deviceType != 0) {
        tail += "Unit: ";
        tail += UnitTypeChar(deviceType);
        tail += UnitIdChar(unitId);
        tail += ", ";
    }
    tail += "Object: " + LogText(objectName);
    if (index != 0) {
        tail += ", Index: " + std::to_string(index);
    }
    tail += ' ' + LogText(message) + '\n';

    const std::lock_guard lock(m_mutex);
    // The number is picked under the same lock as the write, so two threads cannot use it twice.
    // If the write of error 5 fails, the count stays at 4 and the next error is 5 again.
    const std::uint32_t number = m_errors + 1;
    // The counter moves only once its line is written.
    if (Write("ERROR #" + std::to_string(number) + ": " + tail, false)) {
        m_errors = number;
    }
}

void ConversionLog::Warning(std::int32_t unitType, std::u16string_view text) {
    std::string tail = ": ";
    // A first warning for type 51 starts "WARNING 1: Unit_Jyr: "; with an empty label both colons
    // remain.
    tail += UnitFileLabel(unitType);
    tail += ": " + LogText(text) + '\n';

    const std::lock_guard lock(m_mutex);
    const std::uint32_t number = m_warnings + 1;
    if (Write("WARNING " + std::to_string(number) + tail, false)) {
        m_warnings = number;
    }
}

void ConversionLog::Completed() {
    // Append takes the mutex itself, and a std::mutex cannot be locked twice by one thread, so it
    // must not be held here.
    Append("Conversion completed.\n");
}

std::uint32_t ConversionLog::ErrorCount() const {
    const std::lock_guard lock(m_mutex);
    return m_errors;
}

std::uint32_t ConversionLog::WarningCount() const {
    const std::lock_guard lock(m_mutex);
    return m_warnings;
}

bool ConversionLog::Write(std::string_view text, bool truncate) {
    if (m_path.empty()) {
        return false;
    }
    // Binary mode keeps each LF as it is, with no translation to CR LF.
    std::ofstream file(m_path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    if (!file) {
        return false;
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only now; fail() has to be
    // read after it.
    file.close();
    return !file.fail();
}

}  // namespace conversion
