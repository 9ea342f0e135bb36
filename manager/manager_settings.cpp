/*
 * Maps the manager's settings to sections and keys of one settings file. The object holds only the
 * path: each call builds its own IniFile, so it sees what is on disk at that moment, and read
 * failures and refused writes come from there. Numbers pass through one strict integer reader that
 * falls back to a default.
 */
#include "manager/manager_settings.h"

#include <charconv>
#include <string>

#include "manager/ini_file.h"
#include "platform/paths/paths.h"

namespace manager {

namespace {

// Files already saved hold these names, so a changed one makes the stored value read as missing.
constexpr std::string_view kManagerSection = "Dovrance Manager";
constexpr std::string_view kActiveReleaseKey = "ActiveReleaseID";
constexpr std::string_view kCloseOnRunKey = "CloseOnRun";
constexpr std::string_view kMainFormSection = "MainForm";
constexpr std::string_view kTopKey = "Top";
constexpr std::string_view kLeftKey = "Left";
constexpr std::string_view kAvailableIdsKey = "AvailableIDs";
constexpr std::string_view kAvailableIds = "1, 2, 3, 4";

// A decimal integer with an optional sign, or `fallback` when the key is missing or holds
// anything else.
int ReadInteger(const IniFile& file, std::string_view section, std::string_view key, int fallback) {
    const std::optional<std::string> text = file.ReadString(section, key);
    if (!text) {
        return fallback;
    }
    std::string_view digits = *text;
    // from_chars takes a leading '-' but not a '+', so the plus is cut off here.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number that fits an int: "12px" stops before its end and
    // "99999999999" is out of range, so both give the fallback.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fallback;
    }
    return value;
}

}  // namespace

std::filesystem::path ManagerSettings::DefaultPath() {
    return platform::paths::ConfigDir() / "dovrance-manager" / "DM.ini";
}

ManagerSettings::ManagerSettings(std::filesystem::path file) : m_file(std::move(file)) {}

Outcome ManagerSettings::Readable() const {
    // The IniFile ends with this statement, so its Outcome has to be returned as a copy, not by
    // reference.
    return IniFile(m_file).Readable();
}

ReleaseNumber ManagerSettings::ReadActiveReleaseID() const {
    return ReleaseFromID(
        IniFile(m_file).ReadString(kManagerSection, kActiveReleaseKey).value_or(std::string()));
}

Outcome ManagerSettings::WriteActiveReleaseID(std::string_view id) const {
    return IniFile(m_file).WriteString(kManagerSection, kActiveReleaseKey, id);
}

bool ManagerSettings::ReadCloseOnRun() const {
    // Any integer but 0 counts as true, while a text such as "yes" falls back to 0 and so reads as
    // false.
    return ReadInteger(IniFile(m_file), kManagerSection, kCloseOnRunKey, 0) != 0;
}

Outcome ManagerSettings::WriteCloseOnRun(bool close) const {
    return IniFile(m_file).WriteString(kManagerSection, kCloseOnRunKey, close ? "1" : "0");
}

std::optional<WindowPosition> ManagerSettings::LoadWindowPosition() const {
    const IniFile file(m_file);
    // Both keys are looked up in one reading of the file. A key that is there but holds no integer
    // still yields a position, with -1 for that edge.
    if (!file.ValueExists(kMainFormSection, kTopKey) ||
        !file.ValueExists(kMainFormSection, kLeftKey)) {
        return std::nullopt;
    }
    return WindowPosition{.left = ReadInteger(file, kMainFormSection, kLeftKey, -1),
                          .top = ReadInteger(file, kMainFormSection, kTopKey, -1)};
}

Outcome ManagerSettings::SaveWindowPosition(const WindowPosition& position) const {
    // Both writes share one IniFile, so the second save carries the new "Top" along. Each write
    // saves by itself, hence "Top" is on disk before "Left" is tried.
    IniFile file(m_file);
    if (Outcome top = file.WriteString(kMainFormSection, kTopKey, std::to_string(position.top));
        !top) {
        return top;
    }
    return file.WriteString(kMainFormSection, kLeftKey, std::to_string(position.left));
}

Outcome ManagerSettings::WriteAvailableIDs() const {
    return IniFile(m_file).WriteString(kMainFormSection, kAvailableIdsKey, kAvailableIds);
}

}  // namespace manager
