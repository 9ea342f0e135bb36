#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/release_folders.h"
#include "manager/server_identity.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace manager::testing {

// An isolated environment with a root folder of release prefixes, laid out from the stubs the
// tests build, and "RootDir" naming it. Every file is a copy, so each test loads its own.
class ReleaseRoot {
  public:
    ReleaseRoot();

    const std::filesystem::path& Root() const { return m_root; }

    std::filesystem::path Prefix(ReleaseNumber number) const;
    std::filesystem::path File(ReleaseNumber number, ReleaseFile file) const;

    // The stub console (project version), the three server libraries and the stub dormane.
    void Install(ReleaseNumber number);

    void PutConsole(ReleaseNumber number, const std::filesystem::path& stub);
    void PutServerLibrary(ReleaseNumber number,
                          ReleaseServer server,
                          const std::filesystem::path& stub);
    // What the release's stub dormane does: "fail", "hang", "silent" (see stub_dormane.cpp).
    void SetDormaneMode(ReleaseNumber number, std::string_view mode);
    void WriteFirmware(ReleaseNumber number, std::string_view text);

    // "RootDir" set to `value`, or removed.
    void SetRootDir(const std::optional<std::string>& value);

    // What the stubs were asked so far, in order: "<program> /RegServer" (or "/UnRegServer")
    // for each run of a stub dormane, "<library> DllRegisterServer" for each registration of a
    // stub server library; the paths as the stubs see themselves.
    std::vector<std::string> StubCalls() const;

    // Folders over this root, with a manager program in the root's bin/.
    ReleaseFolders Folders() const;

    platform::registry::Registry Registry() const { return {}; }

  private:
    static void Put(const std::filesystem::path& stub, const std::filesystem::path& to);

    ::test::IsolatedEnvironment m_env;
    std::filesystem::path m_root;
    ::test::ScopedEnv m_stubLog;
};

}  // namespace manager::testing
