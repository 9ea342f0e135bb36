#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform::paths {
namespace {

TEST(Paths_Override, ProgramVariablePointsShareAndDataAtOneFolder) {
    test::TempDir dir;
    test::ScopedEnv env("TESSARYN_DOVRANCE_CONSOLE_DIR", dir.Path().string());
    EXPECT_EQ(OverrideVariable("dovrance-console"), "TESSARYN_DOVRANCE_CONSOLE_DIR");
    EXPECT_EQ(ShareDir("dovrance-console"), dir.Path());
    EXPECT_EQ(DataDir("dovrance-console"), dir.Path());
    const auto current = DataSubdir("dovrance-console", "CurrentData");
    EXPECT_EQ(current, dir.Path() / "CurrentData");
    EXPECT_TRUE(std::filesystem::is_directory(current));
}

TEST(Paths_Xdg, FoldersFollowTheEnvironment) {
    test::IsolatedEnvironment env;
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
    test::ScopedEnv c("XDG_CONFIG_HOME", "relative/path");
    test::ScopedEnv d("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv r("TESSARYN_REGISTRY_DIR", std::nullopt);
    test::ScopedEnv o("TESSARYN_DORMANE_DIR", std::nullopt);
    EXPECT_EQ(ConfigDir(), home.Path() / ".config" / "tessaryn");
    EXPECT_EQ(RegistryDir(), home.Path() / ".config" / "tessaryn" / "registry");
    EXPECT_EQ(DataHome(), home.Path() / ".local/share");
    EXPECT_EQ(DataDir("dormane"), home.Path() / ".local/share" / "tessaryn" / "dormane");
}

TEST(Paths_Share, FoundRelativeToTheExecutable) {
    test::ScopedEnv o("TESSARYN_DORMANE_DIR", std::nullopt);
    const auto exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(ShareDir("dormane"),
              exe.parent_path().parent_path() / "share" / "tessaryn" / "dormane");
}

}  // namespace
}  // namespace platform::paths
