/*
 * Reads the software version from each release's console program and the firmware version from its
 * description files, and lists the installed releases with both. Failures to find or read a
 * version become an empty text for software and kUnknownFirmware for firmware. The release
 * functions at the end get their paths from ReleaseFolders and leave the reading to the path-based
 * functions above them. No result is kept between calls.
 */
#include "manager/release_versions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

#include "manager/field_split.h"
#include "platform/version/file_version.h"

namespace manager {

namespace fs = std::filesystem;

namespace {

// The first two lines; the second empty when the file has one line. None when the file cannot
// be opened or read.
std::optional<std::pair<std::string, std::string>> FirstTwoLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string lines[2];
    for (std::string& line : lines) {
        std::getline(in, line);
        // Only a real read error counts. Reaching the end of a one-line file merely sets the fail
        // state and leaves the second string empty.
        if (in.bad()) {
            return std::nullopt;
        }
        // Binary mode keeps the carriage return of a CRLF line, which would otherwise become part
        // of the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return std::pair{std::move(lines[0]), std::move(lines[1])};
}

// The version of a description file's second line; none as FirmwareVersionText gives
// kUnknownFirmware.
std::optional<std::string> VersionOfLine(const std::string& line) {
    if (line.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 3) {
        return std::nullopt;
    }
    const std::string& third = fields[2];
    // A third field "2.10;" gives "2.10". An empty third field counts as a version found, with
    // empty text.
    return third.empty() ? third : third.substr(0, third.size() - 1);
}

bool IsFirmwareFile(const fs::directory_entry& entry) {
    std::error_code ec;
    std::string extension = entry.path().extension().string();
    // The parameter is unsigned char because tolower is undefined for negative char values other
    // than EOF. "A.MDO" is accepted like "a.mdo".
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return extension == ".mdo" && entry.is_regular_file(ec);
}

}  // namespace

std::string ProgramVersionText(const fs::path& program) {
    const std::optional<platform::version::FileVersion> version =
        platform::version::ReadFileVersion(program);
    if (!version) {
        return {};
    }
    // Parts 4, 2, 1 and 350 give "4.2.1 (Build 350)".
    return std::to_string(version->parts[0]) + "." + std::to_string(version->parts[1]) + "." +
           std::to_string(version->parts[2]) + " (Build " + std::to_string(version->parts[3]) + ")";
}

std::string FirmwareVersionText(const fs::path& descriptionFile) {
    std::error_code ec;
    if (!fs::is_regular_file(descriptionFile, ec)) {
        return std::string(kUnknownFirmware);
    }
    const auto lines = FirstTwoLines(descriptionFile);
    const std::optional<std::string> version = lines ? VersionOfLine(lines->second) : std::nullopt;
    return version.value_or(std::string(kUnknownFirmware));
}

std::string FirmwareFolderVersion(const fs::path& folder, const fs::path& preferred) {
    std::error_code ec;
    if (fs::is_regular_file(preferred, ec)) {
        return FirmwareVersionText(preferred);
    }
    // The newest file by the date on its first line; of one date, the last by name.
    std::optional<std::pair<std::string, fs::path>> newest;
    std::string version(kUnknownFirmware);
    // A folder that cannot be opened sets ec and yields no entries, so the result stays
    // kUnknownFirmware.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (!IsFirmwareFile(entry)) {
            continue;
        }
        const auto lines = FirstTwoLines(entry.path());
        const std::optional<std::string> found =
            lines ? VersionOfLine(lines->second) : std::nullopt;
        // The pair compares the first line as text and then the file name, so the choice does not
        // depend on the order in which the directory is read. "2021-11-02" beats "2021-03-05".
        const std::pair<std::string, fs::path> key{lines ? lines->first : std::string(),
                                                   entry.path().filename()};
        // A file without a version is passed over even if its date is the latest.
        if (found && (!newest || *newest < key)) {
            newest = key;
            version = *found;
        }
    }
    return version;
}

std::string ReleaseSoftwareVersion(const ReleaseFolders& folders, ReleaseNumber number) {
    if (!folders.IsInstalled(number)) {
        return {};
    }
    return ProgramVersionText(folders.ReleaseFilePath(number, &TReleaseDataRec::ConsoleExe));
}

std::string ReleaseFirmwareVersion(const ReleaseFolders& folders, ReleaseNumber number) {
    const fs::path file = folders.ReleaseFilePath(number, &TReleaseDataRec::FirmwareFile);
    // When the release's own description file is missing, its folder is still searched for others.
    return file.empty() ? std::string(kUnknownFirmware)
                        : FirmwareFolderVersion(file.parent_path(), file);
}

ReleaseNumber ReleaseFromVersionText(const ReleaseFolders& folders, std::string_view text) {
    for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
        // The installed test is needed because ReleaseSoftwareVersion is empty for a release that
        // is not there, which an empty text would match.
        if (folders.IsInstalled(number) && ReleaseSoftwareVersion(folders, number) == text) {
            return number;
        }
    }
    return kNoRelease;
}

std::vector<InstalledRelease> InstalledReleases(const ReleaseFolders& folders) {
    std::vector<InstalledRelease> releases;
    for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
        if (folders.IsInstalled(number)) {
            // The index in the list is not the release number: with releases 1 and 3 installed,
            // index 1 holds release 3.
            releases.push_back({number,
                                ReleaseSoftwareVersion(folders, number),
                                ReleaseFirmwareVersion(folders, number)});
        }
    }
    return releases;
}

}  // namespace manager
