#include "manager/manager_settings.h"

#include <gtest/gtest.h>

#include "tests/manager/file_text.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;

class ManagerSettingsTest : public ::testing::Test {
  protected:
    void WriteRaw(const std::string& text) { testing::WriteText(m_settings.File(), text); }

    std::string ReadRaw() const { return testing::ReadText(m_settings.File()); }

    ::test::IsolatedEnvironment m_env;
    ManagerSettings m_settings;
};

TEST_F(ManagerSettingsTest, LiesInTheManagersConfigFolder) {
    EXPECT_EQ(m_settings.File(),
              m_env.Root() / "config" / "tessaryn" / "dovrance-manager" / "DM.ini");
}

TEST_F(ManagerSettingsTest, MissingFile_GivesTheDefaults) {
    EXPECT_EQ(m_settings.ReadActiveReleaseID(), kNoRelease);
    EXPECT_FALSE(m_settings.ReadCloseOnRun());
    EXPECT_FALSE(m_settings.LoadWindowPosition());
    EXPECT_FALSE(fs::exists(m_settings.File()));
}

TEST_F(ManagerSettingsTest, ActiveReleaseID_NamesAReleaseExactly) {
    const std::pair<std::string_view, ReleaseNumber> cases[] = {
        {"2", 2},
        {"3", 3},
        {"02", kNoRelease},
        {"", kNoRelease},
        {"4", kNoRelease},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(m_settings.WriteActiveReleaseID(text));
        EXPECT_EQ(m_settings.ReadActiveReleaseID(), expected) << '"' << text << '"';
    }
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nActiveReleaseID=4\n");
}

TEST_F(ManagerSettingsTest, CloseOnRun_WrittenAsOneAndZero) {
    ASSERT_TRUE(m_settings.WriteCloseOnRun(true));
    EXPECT_TRUE(m_settings.ReadCloseOnRun());
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nCloseOnRun=1\n");
    ASSERT_TRUE(m_settings.WriteCloseOnRun(false));
    EXPECT_FALSE(m_settings.ReadCloseOnRun());
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nCloseOnRun=0\n");
}

TEST_F(ManagerSettingsTest, CloseOnRun_ReadAsAnInteger) {
    const std::pair<std::string_view, bool> cases[] = {
        {"1", true},
        {"0", false},
        {"2", true},
        {"-1", true},
        {"true", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        WriteRaw("[Dovrance Manager]\nCloseOnRun=" + std::string(text) + "\n");
        EXPECT_EQ(m_settings.ReadCloseOnRun(), expected) << '"' << text << '"';
    }
}

TEST_F(ManagerSettingsTest, WindowPosition_RoundTripsTopFirst) {
    ASSERT_TRUE(m_settings.SaveWindowPosition({.left = -20, .top = 300}));
    EXPECT_EQ(m_settings.LoadWindowPosition(), (WindowPosition{.left = -20, .top = 300}));
    EXPECT_EQ(ReadRaw(), "[MainForm]\nTop=300\nLeft=-20\n");
}

TEST_F(ManagerSettingsTest, WindowPosition_OnlyWithBothKeys) {
    const std::pair<std::string_view, std::optional<WindowPosition>> cases[] = {
        {"[MainForm]\nTop=10\n", std::nullopt},
        {"[MainForm]\nLeft=10\n", std::nullopt},
        {"[MainForm]\nLeft=4\nTop=9\n", WindowPosition{.left = 4, .top = 9}},
        {"[MainForm]\nLeft=x\nTop=+9\n", WindowPosition{.left = -1, .top = 9}},
        {"[MainForm]\nLeft=\nTop=99999999999\n", WindowPosition{.left = -1, .top = -1}},
        {"[Other]\nLeft=4\nTop=9\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        WriteRaw(std::string(text));
        EXPECT_EQ(m_settings.LoadWindowPosition(), expected) << text;
    }
}

TEST_F(ManagerSettingsTest, AvailableIDs_AndOtherKeysKept) {
    ASSERT_TRUE(m_settings.WriteActiveReleaseID("1"));
    ASSERT_TRUE(m_settings.SaveWindowPosition({.left = 1, .top = 2}));
    ASSERT_TRUE(m_settings.WriteAvailableIDs());
    ASSERT_TRUE(m_settings.WriteCloseOnRun(true));
    EXPECT_EQ(ReadRaw(),
              "[Dovrance Manager]\nActiveReleaseID=1\nCloseOnRun=1\n"
              "[MainForm]\nTop=2\nLeft=1\nAvailableIDs=1, 2, 3, 4\n");
    EXPECT_EQ(m_settings.ReadActiveReleaseID(), 1u);
}

}  // namespace
}  // namespace manager
