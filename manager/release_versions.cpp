#include "manager/release_versions.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "manager/field_split.h"
#include "platform/version/file_version.h"

namespace manager {

namespace fs = std::filesystem;

namespace {

// The line after the first; empty when the file has one line. None when the file cannot be
// opened or read.
std::optional<std::string> SecondLine(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    for (int i = 0; i < 2; ++i) {
        line.clear();
        std::getline(in, line);
        if (in.bad()) {
            return std::nullopt;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::string ProgramVersionText(const fs::path& program) {
    const std::optional<platform::version::FileVersion> version =
        platform::version::ReadFileVersion(program);
    if (!version) {
        return {};
    }
    return std::to_string(version->parts[0]) + "." + std::to_string(version->parts[1]) + "." +
           std::to_string(version->parts[2]);
}

std::string FirmwareVersionText(const fs::path& descriptionFile) {
    std::error_code ec;
    if (!fs::is_regular_file(descriptionFile, ec)) {
        return std::string(kUnknownFirmware);
    }
    const std::optional<std::string> line = SecondLine(descriptionFile);
    if (!line || line->empty()) {
        return std::string(kUnknownFirmware);
    }
    const std::vector<std::string> fields = SplitFields(*line);
    if (fields.size() < 3) {
        return std::string(kUnknownFirmware);
    }
    const std::string& third = fields[2];
    return third.empty() ? third : third.substr(0, third.size() - 1);
}

std::string ReleaseSoftwareVersion(const ReleaseFolders& folders, ReleaseNumber number) {
    if (!folders.IsInstalled(number)) {
        return {};
    }
    return ProgramVersionText(folders.ReleaseFilePath(number, &TReleaseDataRec::ConsoleExe));
}

std::string ReleaseFirmwareVersion(const ReleaseFolders& folders, ReleaseNumber number) {
    const fs::path file = folders.ReleaseFilePath(number, &TReleaseDataRec::FirmwareFile);
    return file.empty() ? std::string(kUnknownFirmware) : FirmwareVersionText(file);
}

ReleaseNumber ReleaseFromVersionText(const ReleaseFolders& folders, std::string_view text) {
    for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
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
            releases.push_back({number,
                                ReleaseSoftwareVersion(folders, number),
                                ReleaseFirmwareVersion(folders, number)});
        }
    }
    return releases;
}

}  // namespace manager
