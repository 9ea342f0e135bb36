#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths/paths.h"
#include "tests/manager/window_fixture.h"
#include "tests/support/screenshot.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using testing::ManagerWindowFixture;

const QString kVersionText = QStringLiteral(TESSARYN_PROJECT_RELEASE_TEXT);

class ManagerForm : public ManagerWindowFixture {
  protected:
    QTreeWidget& List() { return *Form().lvwAvailableVersions(); }

    bool RowBold(int row) { return List().topLevelItem(row)->font(0).bold(); }
};

TEST_F(ManagerForm, NothingInstalled_EmptyListNotSetEverythingDisabled) {
    ASSERT_TRUE(Form().FormCreate({}));
    test::SaveScreenshot(Form(), QStringLiteral("manager-no-release"));

    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Form().size(), QSize(259, 321));
    EXPECT_EQ(List().topLevelItemCount(), 0);
    EXPECT_EQ(Form().gbxActiveVersion()->title(), QStringLiteral("Active Version: Not Set"));
    EXPECT_FALSE(Form().btnRunConsole()->isEnabled());
    EXPECT_FALSE(Form().btnRunController()->isEnabled());
    EXPECT_FALSE(Form().btnActivate()->isEnabled());
    EXPECT_TRUE(m_boxes.shown.empty());
    // Over the empty list: where releases are looked for, and how one gets there.
    ASSERT_TRUE(Form().lblNoRelease()->isVisible());
    const QString hint = Form().lblNoRelease()->text();
    EXPECT_TRUE(hint.contains(QString::fromStdString((m_root.Root() / "1").string())))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("cmake --install "))) << hint.toStdString();

    m_root.Install(1);
    Presenter().FillReleaseList();
    EXPECT_FALSE(Form().lblNoRelease()->isVisible()) << "gone once a release is there";
    // The run buttons show the programs' symbols over their captions.
    for (const QToolButton* run : {Form().btnRunConsole(), Form().btnRunController()}) {
        EXPECT_FALSE(run->icon().isNull()) << run->text().toStdString();
    }
}

// Runs again with fonts a quarter larger. The hint lies over the list's viewport, which gets its
// size only when the window is laid out and shown: it must cover the viewport then and show
// every line of its text, scrolling where the text is longer than the list.
using ManagerHintLook = ManagerWindowFixture;

TEST_F(ManagerHintLook, EmptyListShowsTheWholeHint) {
    ASSERT_TRUE(Form().FormCreate({}));
    QCoreApplication::processEvents();
    const QLabel& hint = *Form().lblNoRelease();
    ASSERT_TRUE(hint.isVisible());
    const QWidget& viewport = *Form().lvwAvailableVersions()->viewport();
    auto* area = qobject_cast<const QAbstractScrollArea*>(hint.parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->geometry(), viewport.rect());
    // The label holds all of its text; what the area does not show, its scroll bars reach.
    const QRect room = hint.contentsRect();
    const QRect needed = hint.fontMetrics().boundingRect(
        room, static_cast<int>(hint.alignment()) | Qt::TextWordWrap, hint.text());
    EXPECT_LE(needed.width(), room.width()) << hint.text().toStdString();
    EXPECT_LE(needed.height(), room.height()) << hint.text().toStdString();
    EXPECT_GE(area->verticalScrollBar()->maximum(), hint.height() - area->viewport()->height());
    EXPECT_GE(area->horizontalScrollBar()->maximum(), hint.width() - area->viewport()->width());
}

// The user's settings hive cannot be read as one: the registry keeps it aside and the manager
// warns of it once, in a box and the log, naming the file kept; the root folder then is the
// manager's own installation prefix, as without the value.
TEST_F(ManagerForm, DamagedSettingsHive_ToldOnceInABoxAndTheLog) {
    const std::filesystem::path folder = platform::paths::RegistryDir();
    std::ofstream(folder / "HKCU.reg", std::ios::trunc) << "tessaryn-registry 1\n[Software\n";
    EXPECT_EQ(Program().Folders().GetRootDir(), m_root.Root()) << "the root folder's prefix";
    EXPECT_FALSE(Program().Folders().GetRootDir().empty());
    std::vector<std::string> warnings;
    for (const auto& [kind, text] : m_boxes.shown) {
        if (kind == BoxKind::Warning) {
            warnings.push_back(text);
        }
    }
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_THAT(
        warnings[0],
        ::testing::StartsWith("The manager's stored settings could not be read and start anew.\n"));
    EXPECT_THAT(warnings[0],
                ::testing::HasSubstr("it was kept as " + (folder / "HKCU.reg.damaged-").string()));
    EXPECT_TRUE(Logged("HKCU.reg cannot be read as a hive"));
}

TEST_F(ManagerForm, Releases1And3With3Active_ItsRowBoldAndSelected) {
    m_root.Install(1);
    m_root.Install(3);
    m_root.WriteFirmware(3, "Dovrance\nmodel x 4.2.1b\n");
    SetActive("3");
    ASSERT_TRUE(Form().FormCreate({}));
    test::SaveScreenshot(Form(), QStringLiteral("manager-two-releases"));

    ASSERT_EQ(List().topLevelItemCount(), 2);
    EXPECT_EQ(List().topLevelItem(1)->text(0), kVersionText);
    EXPECT_EQ(List().topLevelItem(1)->text(1), QStringLiteral("4.2.1"));
    EXPECT_EQ(List().topLevelItem(0)->text(1), QStringLiteral("Unknown"));
    EXPECT_FALSE(RowBold(0));
    EXPECT_TRUE(RowBold(1));
    ASSERT_EQ(List().selectedItems().size(), 1);
    EXPECT_EQ(List().selectedItems().front(), List().topLevelItem(1));
    EXPECT_EQ(Form().gbxActiveVersion()->title(),
              QStringLiteral("Active Version: ") + kVersionText);
    EXPECT_FALSE(Form().btnActivate()->isEnabled());
    EXPECT_TRUE(Form().btnRunConsole()->isEnabled());
    EXPECT_TRUE(Form().btnRunController()->isEnabled());

    // The user picks the other row and activates it.
    List().setCurrentItem(List().topLevelItem(0));
    EXPECT_TRUE(Form().btnActivate()->isEnabled());
    Form().btnActivate()->click();
    EXPECT_TRUE(RowBold(0));
    EXPECT_FALSE(RowBold(1));
    EXPECT_FALSE(Form().btnActivate()->isEnabled());
    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "1");
}

TEST_F(ManagerForm, DoubleClickOnTheList_GoesToThePresenter) {
    m_root.Install(1);
    SetActive("1");
    ASSERT_TRUE(Form().FormCreate({}));
    const QRect row = List().visualItemRect(List().topLevelItem(0));
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].first, BoxKind::Information);
}

TEST_F(ManagerForm, RunConsoleWithCloseOnRun_ClosesOrStays) {
    m_root.Install(1);
    SetActive("1");
    ASSERT_TRUE(Form().FormCreate({}));

    Form().btnRunConsole()->click();
    EXPECT_TRUE(WaitForRun(1, &TReleaseDataRec::ConsoleExe));
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Form().btnRunConsole()->isEnabled());

    Form().ckbCloseOnRun()->click();
    Form().btnRunController()->click();
    EXPECT_TRUE(WaitForRun(1, &TReleaseDataRec::PannoraExe));
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ManagerForm, CloseOnRunClickedTwice_WrittenOneThenZero) {
    ASSERT_TRUE(Form().FormCreate({}));
    EXPECT_FALSE(Form().ckbCloseOnRun()->isChecked());
    Form().ckbCloseOnRun()->click();
    EXPECT_EQ(IniValue("Dovrance Manager", "CloseOnRun"), "1");
    Form().ckbCloseOnRun()->click();
    EXPECT_EQ(IniValue("Dovrance Manager", "CloseOnRun"), "0");
}

TEST_F(ManagerForm, StoredCloseOnRun_CheckedAtStart) {
    ASSERT_TRUE(ManagerSettings().WriteCloseOnRun(true));
    ASSERT_TRUE(Form().FormCreate({}));
    EXPECT_TRUE(Form().ckbCloseOnRun()->isChecked());
}

TEST_F(ManagerForm, ClickOnTheBareSurface_WritesAvailableIDs) {
    ASSERT_TRUE(Form().FormCreate({}));
    QTest::mouseClick(Form().btnActivate(), Qt::LeftButton);
    EXPECT_EQ(IniValue("MainForm", "AvailableIDs"), "");
    QTest::mouseClick(&Form(), Qt::LeftButton, {}, QPoint(3, 318));
    EXPECT_EQ(IniValue("MainForm", "AvailableIDs"), "1, 2, 3, 4");
}

// A DM.ini that cannot be read whole is told at the start, and neither a click on the bare
// surface, the "Close on run" box nor a move writes over it; each reason is told once a run.
TEST_F(ManagerForm, UnreadableSettings_ToldOnceAndNeverWrittenOverByAClickOrAMove) {
    const fs::path file = ManagerSettings().File();
    fs::create_directories(file.parent_path());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const auto told = [&file](const char* reason) {
        return std::make_pair(BoxKind::Error,
                              file.string() + " cannot be read (" + reason +
                                  "), so the manager's settings are not saved to it.");
    };
    const auto clickMoveAndRest = [this] {
        QTest::mouseClick(&Form(), Qt::LeftButton, {}, QPoint(3, 318));
        Form().ckbCloseOnRun()->click();
        Form().move(Form().pos() + QPoint(7, 9));
        QCoreApplication::processEvents();
        m_timers.Advance(kMoveSettleMs);
    };

    ASSERT_TRUE(Form().FormCreate({}));
    QCoreApplication::processEvents();
    m_timers.Advance(kMoveSettleMs);
    EXPECT_EQ(m_boxes.shown, (std::vector{told("it is not a regular file")}));
    clickMoveAndRest();
    EXPECT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(fs::is_fifo(file));

    // Another reason, met only by a write, is told in its turn.
    fs::remove(file);
    fs::create_directory(file);
    clickMoveAndRest();
    clickMoveAndRest();
    EXPECT_EQ(m_boxes.shown,
              (std::vector{told("it is not a regular file"), told("it is a folder")}));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_empty(file));
}

TEST_F(ManagerForm, StoredPlaceBeyondTheScreen_PulledBack) {
    ASSERT_TRUE(ManagerSettings().SaveWindowPosition({.left = 5000, .top = -40}));
    ASSERT_TRUE(Form().FormCreate({}));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Its whole frame, not only its client area, comes back onto the screen.
    EXPECT_EQ(Form().frameGeometry().topRight(), QPoint(screen.width() - 1, 0));
}

TEST_F(ManagerForm, ThreeMovesThenTheirRest_PlaceSavedOnceWithTheLast) {
    ASSERT_TRUE(Form().FormCreate({}));
    QCoreApplication::processEvents();
    m_timers.Advance(kMoveSettleMs);
    const std::string before = IniValue("MainForm", "Left");

    for (const QPoint place : {QPoint(10, 20), QPoint(30, 40), QPoint(50, 60)}) {
        Form().move(place);
        QCoreApplication::processEvents();
        m_timers.Advance(kMoveSettleMs - 1);
    }
    EXPECT_EQ(IniValue("MainForm", "Left"), before);
    m_timers.Advance(1);
    EXPECT_EQ(IniValue("MainForm", "Left"), "50");
    EXPECT_EQ(IniValue("MainForm", "Top"), "60");

    ASSERT_TRUE(ManagerSettings().SaveWindowPosition({.left = 1, .top = 2}));
    m_timers.Advance(10 * kMoveSettleMs);
    EXPECT_EQ(IniValue("MainForm", "Left"), "1");
}

// The boxes as the program shows them, for the screenshots.
TEST(ManagerBoxes, EachKindWithItsText) {
    const std::pair<BoxKind, std::string> boxes[] = {
        {BoxKind::Warning, "Active version not found."},
        {BoxKind::Confirmation, "Software Version: 1.0.0 activated successfully"},
        {BoxKind::Confirmation,
         "Software Version: 1.0.0 failed to register. Make sure Dormane is not running."},
        {BoxKind::Information, "Version: 1.0.0 already active."},
        {BoxKind::Error, "/opt/tessaryn/2/bin/dovrance-console not found."},
    };
    int number = 0;
    for (const auto& [kind, text] : boxes) {
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(kind, text);
        EXPECT_EQ(box->text(), QString::fromStdString(text));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Dovrance Manager"));
        box->show();
        test::SaveScreenshot(*box, QStringLiteral("manager-box-%1").arg(++number));
    }
}

}  // namespace
}  // namespace manager
