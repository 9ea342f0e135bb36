/*
 * Drives the manager's presenter directly, without creating the form in these tests, and checks
 * the start with and without a program token, the release rows and activation. Releases are
 * installed under m_root and the active one is set before StartUp, which fills the rows and
 * returns true when the window is to be shown. Results are read from the presenter, the settings
 * file, the recorded program calls and the boxes in m_boxes. m_pump runs while an activation is
 * under way, which lets a test step into the middle of one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/manager/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using testing::ManagerWindowFixture;

// The releases installed here share this version, so a box text alone cannot tell which of them
// was activated; the tests check the stored ID or the bold row for that.
const std::string kVersion = TESSARYN_PROJECT_RELEASE_TEXT;

// The difference of the two sizes is halved, not each size: (800 - 259) / 2 gives 270, where 400 -
// 129 would give 271. For the larger window (200 - 259) / 2 is -29.5 and becomes -29; rounding
// down would give -30.
TEST(CentredPosition, TheScreensCentreTheHalvesRoundedTowardZero) {
    EXPECT_EQ(CentredPosition(QSize(800, 600), QSize(259, 321)), (WindowPosition{270, 139}));
    EXPECT_EQ(CentredPosition(QSize(800, 600), QSize(259, 320)), (WindowPosition{270, 140}));
    // A window larger than its screen: the halves rounded toward zero as well.
    EXPECT_EQ(CentredPosition(QSize(200, 200), QSize(259, 321)), (WindowPosition{-29, -60}));
}

// A root that is a build folder is the folder to install from; any other root names none.
TEST(NoReleaseText, NamesTheFoldersAndTheInstallCommand) {
    // The presence of CMakeCache.txt marks a build folder, so its content does not matter here.
    test::TempDir build;
    std::ofstream(build.Path() / "CMakeCache.txt") << "\n";
    const std::string first = (build.Path() / "1").string();
    EXPECT_EQ(NoReleaseText(build.Path()),
              "No release is installed. Releases are looked for in " + first +
                  ", 2 and 3 (\"RootDir\" in the registry names another root).\n\nBuild and "
                  "install one with\ncmake --build " +
                  build.Path().string() + " && cmake --install " + build.Path().string() +
                  " --prefix " + first);
    // This root has no CMakeCache.txt, so the command keeps placeholders for the build folder but
    // still names the real prefix.
    EXPECT_NE(NoReleaseText("/opt/tessaryn")
                  .find("cmake --build <build folder> && cmake --install <build folder> --prefix "
                        "/opt/tessaryn/1"),
              std::string::npos);
}

// The whole token has to match: "DCX" is not cut to its first two letters, and the slash of "/DC"
// is not removed.
TEST(ProgramOfToken, AsciiLettersComparedInUpperCase) {
    const std::pair<std::string_view, StartProgram> cases[] = {
        {"DC", StartProgram::Console},
        {"dc", StartProgram::Console},
        {"Dc", StartProgram::Console},
        {"PN", StartProgram::Pannora},
        {"pn", StartProgram::Pannora},
        {"xx", StartProgram::None},
        {"DCX", StartProgram::None},
        {"", StartProgram::None},
        {"/DC", StartProgram::None},
    };
    for (const auto& [token, expected] : cases) {
        EXPECT_EQ(ProgramOfToken(token), expected) << token;
    }
}

using ManagerStart = ManagerWindowFixture;

// A release without its console is left out of the rows but stays the active one. The caption
// therefore has no version to show, while the run buttons remain enabled.
TEST_F(ManagerStart, ActiveReleaseWithoutConsole_RunRegistersAndFailsWithoutABox) {
    m_root.Install(2);
    fs::remove(m_root.File(2, &TReleaseDataRec::ConsoleExe));
    SetActive("2");
    ASSERT_TRUE(Presenter().StartUp({}));

    EXPECT_TRUE(Presenter().Rows().empty());
    EXPECT_FALSE(Presenter().SelectedRow());
    EXPECT_EQ(Presenter().GroupCaption(), "Active Version: ");
    EXPECT_TRUE(Presenter().RunButtonsEnabled());
    EXPECT_FALSE(Presenter().ActivateEnabled());

    EXPECT_FALSE(Program().Launcher().RunConsole());
    // Registration comes before the start of the program, so it has happened once even though the
    // console is missing.
    EXPECT_EQ(CountCalls(2, &TReleaseDataRec::DormaneExe, "/RegServer"), 1);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(Logged("Cannot start"));
}

TEST_F(ManagerStart, TokenStartsTheActiveReleasesProgramAfterItsServers_NoWindow) {
    m_root.Install(1);
    m_root.Install(3);
    SetActive("3");

    struct Case {
        const char* token;
        ReleaseFile program;
        ReleaseServer server;
    };

    // Both starts share one fixture, so the recorded calls add up over the loop. The count after
    // it covers the console and Pannora together.
    for (const Case& c : {Case{"dc", &TReleaseDataRec::ConsoleExe, ReleaseServer::Locator},
                          Case{"PN", &TReleaseDataRec::PannoraExe, ReleaseServer::Pellitor}}) {
        // False means that the program was started and no window is needed.
        EXPECT_FALSE(Presenter().StartUp({c.token})) << c.token;
        EXPECT_TRUE(WaitForRun(3, c.program)) << c.token;
        EXPECT_EQ(CountCalls(1, c.program, "run"), 0) << c.token;
        // Both sides are made canonical so that two spellings of one file, or a link to it,
        // compare equal.
        EXPECT_EQ(fs::canonical(Program().Activation().RegisteredTypeLibPath(c.server)),
                  fs::canonical(m_root.File(3, Identity(c.server).file)))
            << c.token;
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    // The console needs the service, Pannora does not.
    EXPECT_EQ(CountCalls(3, &TReleaseDataRec::DormaneExe, "/RegServer"), 1);
}

TEST_F(ManagerStart, TokenWithoutActiveRelease_WarnsAndShowsTheWindow) {
    m_root.Install(1);
    // With nothing to start, the token falls back to the normal start: the user is warned, then
    // gets the window with its rows filled.
    EXPECT_TRUE(Presenter().StartUp({"dc"}));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0],
              std::make_pair(BoxKind::Warning, std::string("Active version not found.")));
    EXPECT_EQ(CountCalls(1, &TReleaseDataRec::ConsoleExe, "run"), 0);
    EXPECT_EQ(Presenter().Rows().size(), 1u);
}

TEST_F(ManagerStart, OtherTokenOrFailedStart_ShowsTheWindowWithoutABox) {
    m_root.Install(1);
    SetActive("1");
    EXPECT_TRUE(Presenter().StartUp({"xx"}));
    // The file stays in place, so the release is still listed and only its start fails. The bit is
    // removed for owner, group and others, as root could still run a file that has one of them
    // left.
    fs::permissions(m_root.File(1, &TReleaseDataRec::ConsoleExe),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    EXPECT_TRUE(Presenter().StartUp({"dc"}));
    EXPECT_TRUE(m_boxes.shown.empty());
    // StartUp ran twice on this presenter; a single row shows that the list is filled anew and not
    // added to.
    EXPECT_EQ(Presenter().Rows().size(), 1u);
    EXPECT_EQ(Presenter().SelectedRow(), 0u);
}

using ManagerActivation = ManagerWindowFixture;

TEST_F(ManagerActivation, SelectedRowActivated_ConfirmedBoldAndActivateDisabled) {
    m_root.Install(1);
    m_root.Install(3);
    SetActive("3");
    ASSERT_TRUE(Presenter().StartUp({}));
    // Rows follow the release numbers: release 1 is row 0 and release 3 is row 1. The active
    // release's row starts out selected.
    ASSERT_EQ(Presenter().SelectedRow(), 1u);
    EXPECT_TRUE(Presenter().IsBold(1));
    EXPECT_FALSE(Presenter().ActivateEnabled());

    Presenter().SelectRow(0);
    EXPECT_TRUE(Presenter().ActivateEnabled());
    Presenter().ActivateSelected();

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0],
              std::make_pair(BoxKind::Confirmation,
                             "Software Version: " + kVersion + " activated successfully"));
    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "1");
    EXPECT_TRUE(Presenter().IsBold(0));
    EXPECT_FALSE(Presenter().IsBold(1));
    EXPECT_EQ(Presenter().SelectedRow(), 0u);
    EXPECT_FALSE(Presenter().ActivateEnabled());
    // The busy cursor was begun once and ended again; a depth above 0 would leave it on after the
    // activation.
    EXPECT_EQ(m_cursor.begins, 1);
    EXPECT_EQ(m_cursor.depth, 0);
    EXPECT_FALSE(Presenter().Busy());
}

TEST_F(ManagerActivation, DormaneFails_CoreMessageThenFailureBox_StateRestored) {
    m_root.Install(1);
    m_root.SetDormaneMode(1, "fail");
    ASSERT_TRUE(Presenter().StartUp({}));
    Presenter().SelectRow(0);
    Presenter().ActivateSelected();

    // Two boxes in a fixed order: the error with its details first, then the presenter's own
    // summary, which is of the Confirmation kind even for a failure.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[0].first, BoxKind::Error);
    EXPECT_NE(m_boxes.shown[0].second.find("failed to register."), std::string::npos);
    EXPECT_EQ(m_boxes.shown[1],
              std::make_pair(BoxKind::Confirmation,
                             "Software Version: " + kVersion +
                                 " failed to register. Make sure Dormane is not running."));
    EXPECT_FALSE(Presenter().Busy());
    EXPECT_EQ(m_cursor.depth, 0);
    // No release is active: nothing is selected, so Activate waits for the user's pick.
    EXPECT_EQ(Presenter().ActiveRelease(), kNoRelease);
    EXPECT_FALSE(Presenter().SelectedRow());
    EXPECT_FALSE(Presenter().ActivateEnabled());
}

TEST_F(ManagerActivation, ActivateOrDoubleClickDuringAnActivation_DoNothing) {
    m_root.Install(1);
    ASSERT_TRUE(Presenter().StartUp({}));
    Presenter().SelectRow(0);
    int pumped = 0;
    m_pump = [&] {
        // Only the first pump calls back in. Were the calls let through, the inner activation
        // would pump as well and nest without end.
        if (++pumped == 1) {
            EXPECT_TRUE(Presenter().Busy());
            Presenter().ActivateSelected();
            Presenter().DoubleClick();
        }
    };
    Presenter().ActivateSelected();

    // Without a pump the calls above would never have been made, and the checks below would pass
    // without testing anything.
    EXPECT_GT(pumped, 0);
    EXPECT_EQ(m_cursor.begins, 1);
    EXPECT_EQ(CountCalls(1, &TReleaseDataRec::DormaneExe, "/RegServer"), 1);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].first, BoxKind::Confirmation);
}

TEST_F(ManagerActivation, DoubleClick_ActiveRowTellsOtherRowActivates) {
    m_root.Install(1);
    m_root.Install(2);
    SetActive("2");
    ASSERT_TRUE(Presenter().StartUp({}));
    // No row is picked first: StartUp has selected release 2, the active one, so the double click
    // only tells so.
    Presenter().DoubleClick();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0],
              std::make_pair(BoxKind::Information, "Version: " + kVersion + " already active."));

    Presenter().SelectRow(0);
    Presenter().DoubleClick();
    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "1");
    EXPECT_EQ(m_boxes.shown.back().first, BoxKind::Confirmation);
}

TEST_F(ManagerActivation, DoubleClickWithoutRowsOrActiveRelease_DoesNothing) {
    ASSERT_TRUE(Presenter().StartUp({}));
    Presenter().DoubleClick();
    m_root.Install(1);
    // The release arrived after StartUp, so the list is filled again. The row is then there but
    // not selected, as no release is active, and a double click still has nothing to act on.
    Presenter().FillReleaseList();
    Presenter().DoubleClick();
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ManagerActivation, TwoReleasesOfOneVersion_TheSecondCanBeActivated) {
    m_root.Install(1);
    m_root.Install(2);
    SetActive("1");
    ASSERT_TRUE(Presenter().StartUp({}));
    ASSERT_EQ(Presenter().Rows().size(), 2u);
    // The premise of this test: with equal versions, a comparison by version would take row 1 for
    // the active one and keep Activate disabled. Rows have to be told apart by release number.
    ASSERT_EQ(Presenter().Rows()[0].softwareVersion, Presenter().Rows()[1].softwareVersion);

    Presenter().SelectRow(1);
    EXPECT_TRUE(Presenter().ActivateEnabled());
    Presenter().ActivateSelected();

    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "2");
    EXPECT_FALSE(Presenter().IsBold(0));
    EXPECT_TRUE(Presenter().IsBold(1));
    EXPECT_EQ(Presenter().SelectedRow(), 1u);
}

TEST_F(ManagerActivation, PlatformErrorDuringActivation_ShownAndStateRestored) {
    m_root.Install(1);
    ASSERT_TRUE(Presenter().StartUp({}));
    Presenter().SelectRow(0);
    // Thrown from inside the activation. ActivateSelected has to catch it and show its text, as an
    // exception passing through would end the test here.
    m_pump = [] { throw std::runtime_error("disk on fire"); };
    Presenter().ActivateSelected();

    // Stops the test on an empty list, where back() would be undefined behaviour.
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown.back(), std::make_pair(BoxKind::Error, std::string("disk on fire")));
    EXPECT_FALSE(Presenter().Busy());
    EXPECT_EQ(m_cursor.depth, 0);
    EXPECT_FALSE(Presenter().SelectedRow());
    // The next pick activates again.
    m_pump = [] {};
    // The failure dropped the selection, so the row is picked again. Had the busy state been left
    // set, the activation below would do nothing and the ID would not be written.
    Presenter().SelectRow(0);
    Presenter().ActivateSelected();
    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "1");
}

}  // namespace
}  // namespace manager
