/*
 * Builds throwaway release installations for the manager's tests by copying stub programs and
 * libraries into numbered folders under a temporary root. The constructor creates that root and
 * stores it as "RootDir"; tests then add files per release and ask for a ReleaseFolders that reads
 * the same registry. The stubs report their runs through a log file that is read back here.
 */
#include "tests/manager/release_root.h"

#include <fstream>
#include <stdexcept>

#include "tests/manager/file_text.h"

namespace manager::testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

constexpr std::string_view kConsoleKey = "Software\\Tessaryn\\Dovrance Console";

}  // namespace

// m_env has to stay declared before the other two members, since both are initialised from its
// root.
ReleaseRoot::ReleaseRoot()
    : m_root(m_env.Root() / "releases"),
      m_stubLog("MANAGER_STUB_LOG", (m_env.Root() / "stub-calls.log").string()) {
    fs::create_directories(m_root);
    SetRootDir(m_root.string());
}

fs::path ReleaseRoot::Prefix(ReleaseNumber number) const {
    return m_root / ReleaseData(number).ID;
}

// `file` points to a member of the release record: for release 2 and DormaneExe the result is
// <root>/2/bin/dormane.
fs::path ReleaseRoot::File(ReleaseNumber number, ReleaseFile file) const {
    return Prefix(number) / (ReleaseData(number).*file);
}

// Writes no firmware description; a test that needs one calls WriteFirmware as well.
void ReleaseRoot::Install(ReleaseNumber number) {
    PutConsole(number, MANAGER_STUB_CONSOLE);
    for (const ReleaseServer server :
         {ReleaseServer::Cantorel, ReleaseServer::Locator, ReleaseServer::Pellitor}) {
        PutServerLibrary(number, server, MANAGER_STUB_SERVER);
    }
    Put(MANAGER_STUB_DORMANE, File(number, &TReleaseDataRec::DormaneExe));
}

void ReleaseRoot::PutConsole(ReleaseNumber number, const fs::path& stub) {
    Put(stub, File(number, &TReleaseDataRec::ConsoleExe));
}

void ReleaseRoot::PutServerLibrary(ReleaseNumber number,
                                   ReleaseServer server,
                                   const fs::path& stub) {
    Put(stub, File(number, Identity(server).file));
}

void ReleaseRoot::SetDormaneMode(ReleaseNumber number, std::string_view mode) {
    // The stub looks for this file beside itself, as in bin/dormane.mode. The stream does not
    // create folders, so the release's bin must exist already. The mode stays in force for later
    // runs until it is overwritten.
    std::ofstream(File(number, &TReleaseDataRec::DormaneExe).string() + ".mode") << mode << '\n';
}

void ReleaseRoot::WriteFirmware(ReleaseNumber number, std::string_view text) {
    WriteText(File(number, &TReleaseDataRec::FirmwareFile), text);
}

// std::nullopt removes the value, while an empty string is stored as such; the two lead to
// different root folders.
void ReleaseRoot::SetRootDir(const std::optional<std::string>& value) {
    const reg::Result<reg::Key> key =
        reg::Registry().CreateKey(reg::Hive::CurrentUser, kConsoleKey);
    if (!key) {
        throw std::runtime_error(key.GetStatus().Message());
    }
    if (value) {
        key.Value().SetString("RootDir", *value);
    } else {
        key.Value().DeleteValue("RootDir");
    }
}

std::vector<std::string> ReleaseRoot::StubCalls() const {
    // Before the first stub call there is no log; the stream then fails to open and the list stays
    // empty.
    std::ifstream in(m_env.Root() / "stub-calls.log");
    std::vector<std::string> runs;
    for (std::string line; std::getline(in, line);) {
        runs.push_back(line);
    }
    return runs;
}

ReleaseFolders ReleaseRoot::Folders() const {
    return ReleaseFolders(reg::Registry(), m_root / "bin" / "dovrance-manager");
}

void ReleaseRoot::Put(const fs::path& stub, const fs::path& to) {
    fs::create_directories(to.parent_path());
    // Overwriting lets a test swap a stub after Install; without the option copy_file fails when
    // the target exists.
    fs::copy_file(stub, to, fs::copy_options::overwrite_existing);
}

}  // namespace manager::testing
