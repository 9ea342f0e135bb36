/*
 * Builds the paths of releases and their files in layers: the root folder, then the release's ID,
 * then a field of the release table. An empty path from one layer is passed on by the next, so
 * callers need to test only the final result.
 */
#include "manager/release_folders.h"

#include <string_view>
#include <system_error>

#include "platform/paths/paths.h"

namespace manager {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

constexpr std::string_view kConsoleKey = "Software\\Tessaryn\\Dovrance Console";
constexpr std::string_view kRootDirValue = "RootDir";

}  // namespace

ReleaseFolders::ReleaseFolders(reg::Registry registry, fs::path managerProgram)
    : m_registry(std::move(registry)), m_managerProgram(std::move(managerProgram)) {}

fs::path ReleaseFolders::DefaultManagerProgram() {
    return platform::paths::ExecutablePath();
}

fs::path ReleaseFolders::GetRootDir() const {
    const reg::Result<reg::Key> key = m_registry.CreateKey(reg::Hive::CurrentUser, kConsoleKey);
    if (!key) {
        return {};
    }
    if (const reg::Result<std::string> root = key.Value().QueryString(kRootDirValue); root) {
        return root.Value();
    }
    // "/opt/suite/bin/manager" gives "/opt/suite".
    return m_managerProgram.parent_path().parent_path();
}

fs::path ReleaseFolders::ReleaseFolder(ReleaseNumber number) const {
    if (!IsReleaseNumber(number)) {
        return {};
    }
    const fs::path root = GetRootDir();
    // Joining the ID to an empty root would give a relative path such as "2", looked up in the
    // working directory.
    if (root.empty()) {
        return {};
    }
    return root / ReleaseData(number).ID;
}

fs::path ReleaseFolders::ReleaseFilePath(ReleaseNumber number, ReleaseFile file) const {
    const fs::path folder = ReleaseFolder(number);
    if (folder.empty()) {
        return {};
    }
    // With root "/opt/suite", release 2 and the DormaneExe field this is
    // "/opt/suite/2/bin/dormane".
    return folder / (ReleaseData(number).*file);
}

bool ReleaseFolders::IsInstalled(ReleaseNumber number) const {
    const fs::path console = ReleaseFilePath(number, &TReleaseDataRec::ConsoleExe);
    std::error_code ec;
    return !console.empty() && fs::is_regular_file(console, ec);
}

}  // namespace manager
