/*
 * Checks how a stored root folder and a release number become paths, an installed flag and the
 * software and firmware versions of a release. A test lays out stub files through the fixture's
 * root, takes a ReleaseFolders from it and compares what the queries return. Version texts are
 * also mapped back to release numbers, and the last test joins number and versions in the list of
 * installed releases.
 */
#include "manager/release_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "manager/release_versions.h"
#include "tests/manager/release_root.h"

namespace manager {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so files and "RootDir" from one test do not reach
// the next. The leading colons matter: inside namespace manager, plain testing means
// manager::testing.
class ReleaseFoldersTest : public ::testing::Test {
  protected:
    testing::ReleaseRoot m_root;
};

TEST_F(ReleaseFoldersTest, RootDir_AsStored_OrTheManagersPrefix) {
    const ReleaseFolders folders = m_root.Folders();
    EXPECT_EQ(folders.GetRootDir(), m_root.Root());
    EXPECT_EQ(folders.ReleaseFolder(2), m_root.Root() / "2");
    EXPECT_EQ(folders.ReleaseFilePath(2, &TReleaseDataRec::DormaneExe),
              m_root.Root() / "2" / "bin" / "dormane");
    // With the value removed, the root comes from the manager's own path:
    // /opt/tessaryn/bin/dovrance-manager less its last two parts is /opt/tessaryn.
    m_root.SetRootDir(std::nullopt);
    const ReleaseFolders installed({}, "/opt/tessaryn/bin/dovrance-manager");
    EXPECT_EQ(installed.GetRootDir(), "/opt/tessaryn");
    EXPECT_EQ(installed.ReleaseFolder(3), "/opt/tessaryn/3");
}

TEST_F(ReleaseFoldersTest, RootDir_WithOrWithoutTrailingSlash_FindsTheSameFolders) {
    m_root.Install(2);
    for (const std::string& root : {m_root.Root().string(), m_root.Root().string() + "/"}) {
        m_root.SetRootDir(root);
        const ReleaseFolders folders = m_root.Folders();
        // Compares the release folder and not the root itself: as paths, "releases/" and
        // "releases" are unequal, but appending "2" to either gives "releases/2".
        EXPECT_EQ(folders.ReleaseFolder(2), m_root.Root() / "2") << root;
        EXPECT_TRUE(folders.IsInstalled(2)) << root;
    }
}

TEST_F(ReleaseFoldersTest, NoRootDir_ReleasesAreFoundUnderTheInstallationPrefix) {
    m_root.Install(1);
    // Folders() names a manager at bin/dovrance-manager under the same root, so the fallback must
    // arrive at the folder that was stored before. No such program file is created; its path is
    // enough.
    m_root.SetRootDir(std::nullopt);
    const ReleaseFolders folders = m_root.Folders();
    EXPECT_EQ(folders.GetRootDir(), m_root.Root());
    EXPECT_TRUE(folders.IsInstalled(1));
}

TEST_F(ReleaseFoldersTest, EmptyRootDirOrNumber_GiveNoFolder) {
    // An empty value is not the same as a removed one: it gives no folder and does not fall back
    // to the manager's prefix.
    m_root.SetRootDir("");
    EXPECT_EQ(m_root.Folders().ReleaseFolder(1), fs::path());
    m_root.SetRootDir(m_root.Root().string());
    // Releases are numbered from 1 to kReleaseCount, so neither of these names one. The file path
    // must be empty too, not a relative "bin/dovrance-console".
    for (const ReleaseNumber number : {kNoRelease, kReleaseCount + 1}) {
        EXPECT_EQ(m_root.Folders().ReleaseFolder(number), fs::path());
        EXPECT_EQ(m_root.Folders().ReleaseFilePath(number, &TReleaseDataRec::ConsoleExe),
                  fs::path());
        EXPECT_FALSE(m_root.Folders().IsInstalled(number));
    }
}

TEST_F(ReleaseFoldersTest, InstalledExactlyWhenTheConsoleExists) {
    // Release 1: everything but the console; release 2: only the console; release 3: the
    // console's place is a folder.
    m_root.Install(1);
    fs::remove(m_root.File(1, &TReleaseDataRec::ConsoleExe));
    m_root.PutConsole(2, MANAGER_STUB_CONSOLE);
    // Something exists at the console's path here, but a folder there does not count as an
    // installed console.
    fs::create_directories(m_root.File(3, &TReleaseDataRec::ConsoleExe));
    const ReleaseFolders folders = m_root.Folders();
    EXPECT_FALSE(folders.IsInstalled(1));
    EXPECT_TRUE(folders.IsInstalled(2));
    EXPECT_FALSE(folders.IsInstalled(3));
}

TEST_F(ReleaseFoldersTest, SoftwareVersion_FromTheConsolesVersionNote) {
    m_root.PutConsole(1, MANAGER_STUB_CONSOLE);
    m_root.PutConsole(2, MANAGER_STUB_CONSOLE_OTHER);
    // An ofstream creates the file but not its folder, so bin has to exist first.
    fs::create_directories(m_root.Prefix(3) / "bin");
    std::ofstream(m_root.File(3, &TReleaseDataRec::ConsoleExe)) << "#!/bin/sh\n";
    const ReleaseFolders folders = m_root.Folders();
    EXPECT_EQ(ReleaseSoftwareVersion(folders, 1), TESSARYN_PROJECT_RELEASE_TEXT);
    EXPECT_EQ(ReleaseSoftwareVersion(folders, 2), "2.1.7 (Build 3)");
    // A console without a version note and a program that does not exist both give an empty text,
    // not an error.
    EXPECT_EQ(ReleaseSoftwareVersion(folders, 3), "");
    EXPECT_EQ(ProgramVersionText(m_root.Root() / "missing"), "");
}

// Two builds of one release number: each row shows its own, and each maps back to its release.
TEST_F(ReleaseFoldersTest, TwoBuildsOfOneReleaseNumberShowDifferentVersions) {
    m_root.PutConsole(2, MANAGER_STUB_CONSOLE_OTHER);
    m_root.PutConsole(3, MANAGER_STUB_CONSOLE_LATER);
    const ReleaseFolders folders = m_root.Folders();
    EXPECT_EQ(ReleaseSoftwareVersion(folders, 2), "2.1.7 (Build 3)");
    EXPECT_EQ(ReleaseSoftwareVersion(folders, 3), "2.1.7 (Build 4)");
    // The build number takes part in the comparison: "2.1.7" alone would fit both releases,
    // "(Build 4)" leaves only release 3.
    EXPECT_EQ(ReleaseFromVersionText(folders, "2.1.7 (Build 4)"), 3u);
}

TEST_F(ReleaseFoldersTest, ReleaseFromVersionText_FirstInstalledReleaseWithThatVersion) {
    m_root.PutConsole(2, MANAGER_STUB_CONSOLE_OTHER);
    m_root.PutConsole(3, MANAGER_STUB_CONSOLE_OTHER);
    const ReleaseFolders folders = m_root.Folders();
    // Releases 2 and 3 carry the same version, and the lower number wins.
    EXPECT_EQ(ReleaseFromVersionText(folders, "2.1.7 (Build 3)"), 2u);
    EXPECT_EQ(ReleaseFromVersionText(folders, TESSARYN_PROJECT_RELEASE_TEXT), kNoRelease);
    // Release 1 is not installed: its empty version names no row.
    EXPECT_EQ(ReleaseFromVersionText(folders, ""), kNoRelease);
    // The same ReleaseFolders object is asked again after this copy and now answers 1, so
    // installed consoles are looked up at the call and not when the object is made.
    m_root.PutConsole(1, MANAGER_STUB_CONSOLE_OTHER);
    EXPECT_EQ(ReleaseFromVersionText(folders, "2.1.7 (Build 3)"), 1u);
}

TEST_F(ReleaseFoldersTest, FirmwareVersion_TheThirdFieldOfTheSecondLineLessItsLastCharacter) {
    // In the first row the second line splits into "1", "2" and "V3.40a", and dropping the last
    // character leaves "V3.40". Blanks separate fields as well, a run of them counting once, so "
    // a  b   c9" has "c9" third. Two commas in a row enclose an empty field, which still counts:
    // "1,2,," has an empty third field and gives "", while "1,2" has none and gives "Unknown". An
    // empty second line is not skipped in favour of the next.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"20240131\n1,2,V3.40a\n", "V3.40"},
        {"20240131\r\n1, 2 , V3.40a, more\r\n", "V3.40"},
        {"x\n a  b   c9\n", "c"},
        {"x\n1,,V2b\n", "V2"},
        {"x\n1,2,,\n", ""},
        {"x\n,,\n", ""},
        {"x\n1,2\n", "Unknown"},
        {"x\n1\n", "Unknown"},
        {"x\n\n1,2,3x\n", "Unknown"},
        {"20240131,1,2,3x", "Unknown"},
        {"", "Unknown"},
    };
    m_root.Install(1);
    const ReleaseFolders folders = m_root.Folders();
    for (const auto& [text, expected] : cases) {
        // The file is rewritten under one ReleaseFolders object, so each row also needs the text
        // to be read afresh.
        m_root.WriteFirmware(1, text);
        EXPECT_EQ(ReleaseFirmwareVersion(folders, 1), expected) << text;
    }
    EXPECT_EQ(ReleaseFirmwareVersion(folders, 2), "Unknown");
    fs::remove(m_root.File(1, &TReleaseDataRec::FirmwareFile));
    // A folder in the place of the description file is treated like a missing file.
    fs::create_directories(m_root.File(1, &TReleaseDataRec::FirmwareFile));
    EXPECT_EQ(ReleaseFirmwareVersion(folders, 1), "Unknown");
}

// Without the release's own description file, the newest description in its firmware folder.
TEST_F(ReleaseFoldersTest, FirmwareVersion_FromTheFirmwareFolderWhenItsOwnFileIsMissing) {
    const ReleaseFolders folders = m_root.Folders();
    const fs::path folder = m_root.File(1, &TReleaseDataRec::FirmwareFile).parent_path();
    fs::create_directories(folder);
    EXPECT_EQ(ReleaseFirmwareVersion(folders, 1), "Unknown") << "an empty folder";
    std::ofstream(folder / "older.MDO") << "20230101\n1,2,V3.10a\n";
    std::ofstream(folder / "newer.mdo") << "20240301\n1,2,V3.50a\n";
    // By their first lines this is the newest description, but it has no third field, so newer.mdo
    // is used instead. The still later notes.txt does not count because of its extension.
    std::ofstream(folder / "broken.mdo") << "20250101\n1\n";
    std::ofstream(folder / "notes.txt") << "20260101\n1,2,V9.99a\n";
    EXPECT_EQ(ReleaseFirmwareVersion(folders, 1), "V3.50");
    // Its first line is the oldest of all, which shows that the release's own file wins by its
    // name and not by its date.
    m_root.WriteFirmware(1, "20220101\n1,2,V2.00a\n");
    EXPECT_EQ(ReleaseFirmwareVersion(folders, 1), "V2.00") << "its own file comes first";
}

TEST_F(ReleaseFoldersTest, InstalledReleases_ListNumberAndBothVersions) {
    m_root.Install(1);
    m_root.WriteFirmware(1, "20240131\n1,2,V3.40a\n");
    m_root.PutConsole(3, MANAGER_STUB_CONSOLE_OTHER);
    // Release 2 has no console and is left out. Release 3 has nothing but a console and is still
    // listed, with "Unknown" for its firmware.
    const std::vector<InstalledRelease> expected = {
        {1, TESSARYN_PROJECT_RELEASE_TEXT, "V3.40"},
        {3, "2.1.7 (Build 3)", "Unknown"},
    };
    EXPECT_EQ(InstalledReleases(m_root.Folders()), expected);
    // This folder is never created; a root that does not exist gives an empty list.
    m_root.SetRootDir((m_root.Root() / "elsewhere").string());
    EXPECT_TRUE(InstalledReleases(m_root.Folders()).empty());
}

}  // namespace
}  // namespace manager
