/*
 * Tests how the program's folders are derived from the environment and from the place of the
 * executable. A program's own override variable comes first, then the XDG variables, then defaults
 * under HOME. The scoped helpers set or unset variables for one test, so each case starts from
 * known values whatever the caller's environment holds.
 */
#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform::paths {
namespace {

TEST(Paths_Override, ProgramVariablePointsShareAndDataAtOneFolder) {
    test::TempDir dir;
    test::ScopedEnv env("TESSARYN_DOVRANCE_CONSOLE_DIR", dir.Path().string());
    // The name is built from the program's: upper case, with '-' turned into '_', between
    // "TESSARYN_" and "_DIR".
    EXPECT_EQ(OverrideVariable("dovrance-console"), "TESSARYN_DOVRANCE_CONSOLE_DIR");
    EXPECT_EQ(ShareDir("dovrance-console"), dir.Path());
    EXPECT_EQ(DataDir("dovrance-console"), dir.Path());
    const auto current = DataSubdir("dovrance-console", "CurrentData");
    EXPECT_EQ(current, dir.Path() / "CurrentData");
    // DataSubdir creates the folder as well as naming it.
    EXPECT_TRUE(std::filesystem::is_directory(current));
}

TEST(Paths_Xdg, FoldersFollowTheEnvironment) {
    test::IsolatedEnvironment env;
    // Unset because an override would replace the XDG-based data folder checked below.
    test::ScopedEnv noOverride("TESSARYN_PANNORA_DIR", std::nullopt);
    EXPECT_EQ(DataHome(), env.Root() / "data");
    EXPECT_EQ(DataDir("pannora"), env.Root() / "data" / "tessaryn" / "pannora");
    EXPECT_EQ(ConfigDir(), env.Root() / "config" / "tessaryn");
    EXPECT_EQ(RegistryDir(), env.RegistryDir());
    EXPECT_EQ(RuntimeDir(), env.Root() / "run");
}

TEST(Paths_Xdg, RelativeOrMissingValuesFallBackToHome) {
    test::TempDir home;
    test::ScopedEnv h("HOME", home.Path().string());
    // A relative value counts as missing, so the result is the same as for the unset
    // XDG_DATA_HOME.
    test::ScopedEnv c("XDG_CONFIG_HOME", "relative/path");
    test::ScopedEnv d("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv r("TESSARYN_REGISTRY_DIR", std::nullopt);
    test::ScopedEnv o("TESSARYN_DORMANE_DIR", std::nullopt);
    EXPECT_EQ(ConfigDir(), home.Path() / ".config" / "tessaryn");
    EXPECT_EQ(RegistryDir(), home.Path() / ".config" / "tessaryn" / "registry");
    EXPECT_EQ(DataHome(), home.Path() / ".local/share");
    EXPECT_EQ(DataDir("dormane"), home.Path() / ".local/share" / "tessaryn" / "dormane");
}

// Lock files and sockets lie in a folder of the user's own, never in the shared temporary
// folder, where another user could take a name first.
TEST(Paths_Xdg, RuntimeFolderIsTheUsersOwn) {
    test::TempDir home;
    test::ScopedEnv h("HOME", home.Path().string());
    // The rows follow the order of preference: an absolute runtime folder, then the cache folder
    // with "tessaryn/run" added, then ".cache" under HOME. Relative values are passed over like
    // missing ones.
    const struct {
        const char* name;
        std::optional<std::string> runtime;
        std::optional<std::string> cache;
        std::filesystem::path expected;
    } cases[] = {
        {"runtime folder", "/run/user/1000", "/c", "/run/user/1000"},
        {"cache folder", std::nullopt, "/c", "/c/tessaryn/run"},
        {"relative values", "run", "cache", home.Path() / ".cache/tessaryn/run"},
        {"home", std::nullopt, std::nullopt, home.Path() / ".cache/tessaryn/run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv r("XDG_RUNTIME_DIR", c.runtime);
        test::ScopedEnv k("XDG_CACHE_HOME", c.cache);
        EXPECT_EQ(RuntimeDir(), c.expected);
    }
}

TEST(Paths_Share, FoundRelativeToTheExecutable) {
    test::ScopedEnv o("TESSARYN_DORMANE_DIR", std::nullopt);
    const auto exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    // The share folder sits beside the executable's folder: /x/bin/app leads to
    // /x/share/tessaryn/dormane.
    EXPECT_EQ(ShareDir("dormane"),
              exe.parent_path().parent_path() / "share" / "tessaryn" / "dormane");
}

}  // namespace
}  // namespace platform::paths
