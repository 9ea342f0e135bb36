#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "manager/outcome.h"
#include "manager/release_table.h"

namespace manager {

// The left and top edges of the main window as last saved.
struct WindowPosition {
    int left = -1;
    int top = -1;

    friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// The manager's settings file "DM.ini". Each call reads the file afresh (or writes it at once);
// nothing is kept between calls. A missing file, section or key reads as its default. A file
// that is there but cannot be read whole reads as the defaults too, and every write fails with
// the reason, leaving the file as it is (IniFile).
class ManagerSettings {
  public:
    // The file of the current environment: platform::paths::ConfigDir()/dovrance-manager/DM.ini.
    static std::filesystem::path DefaultPath();

    explicit ManagerSettings(std::filesystem::path file = DefaultPath());

    const std::filesystem::path& File() const { return m_file; }

    // Whether the file can be read whole, or is missing; else why not, for the user.
    Outcome Readable() const;

    // The release "ActiveReleaseID" names; kNoRelease when it is missing, empty or unknown.
    ReleaseNumber ReadActiveReleaseID() const;

    // An activation writes the release's ID, a failed one the empty text.
    Outcome WriteActiveReleaseID(std::string_view id) const;

    // "CloseOnRun": false when missing; written as "1" or "0".
    bool ReadCloseOnRun() const;
    Outcome WriteCloseOnRun(bool close) const;

    // The stored position, only when both "Top" and "Left" exist.
    std::optional<WindowPosition> LoadWindowPosition() const;

    // Writes "Top", then "Left".
    Outcome SaveWindowPosition(const WindowPosition& position) const;

    // Writes "AvailableIDs" = "1, 2, 3, 4" (nothing reads it).
    Outcome WriteAvailableIDs() const;

  private:
    std::filesystem::path m_file;
};

}  // namespace manager
