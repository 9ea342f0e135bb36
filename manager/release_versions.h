#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "manager/release_folders.h"

namespace manager {

// The firmware version shown when there is none to show.
inline constexpr std::string_view kUnknownFirmware = "Unknown";

// "major.minor.release (Build n)" of the file version the program carries, so that two builds
// of one release number tell themselves apart; empty when it carries none.
std::string ProgramVersionText(const std::filesystem::path& program);

// The version in the second line of a firmware description file: its third field less that
// field's last character. kUnknownFirmware when the file is missing or cannot be read, or its
// second line is empty or has fewer than three fields.
std::string FirmwareVersionText(const std::filesystem::path& descriptionFile);

// The firmware version of a release's firmware folder: that of `preferred` (the release's own
// description file) when it exists, else of the newest "*.mdo" file in `folder` (by the date on
// its first line) that gives one. kUnknownFirmware when none does.
std::string FirmwareFolderVersion(const std::filesystem::path& folder,
                                  const std::filesystem::path& preferred);

// The "Software Version" of a release: ProgramVersionText of its console when that exists, else
// empty.
std::string ReleaseSoftwareVersion(const ReleaseFolders& folders, ReleaseNumber number);

// FirmwareFolderVersion of the release's firmware folder and description file.
std::string ReleaseFirmwareVersion(const ReleaseFolders& folders, ReleaseNumber number);

// The first installed release, in the order of their numbers, whose software version equals
// `text` exactly; kNoRelease when none does. Two releases with one version give the lower.
ReleaseNumber ReleaseFromVersionText(const ReleaseFolders& folders, std::string_view text);

// One installed release as the main window lists it.
struct InstalledRelease {
    ReleaseNumber number = kNoRelease;
    std::string softwareVersion;
    std::string firmwareVersion;

    friend bool operator==(const InstalledRelease&, const InstalledRelease&) = default;
};

// The installed releases in the order of their numbers.
std::vector<InstalledRelease> InstalledReleases(const ReleaseFolders& folders);

}  // namespace manager
