// The Database view and its "Objects" page offscreen against the in-process service: pages made
// on first showing, the save question before a tab change, and the object library's list
// following the folder, delete, export, import, upload and download.

#include "console/diagnostics/database_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cerrno>
#include <system_error>

#include "console/diagnostics/database_builder_av_objects.h"
#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/diagnostics/import_file_rename.h"
#include "console/diagnostics/import_objects_prompt.h"
#include "console/shell/controls/directory_watch.h"
#include "console/shell/dll_res.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/shell/veto_tab_widget.h"
#include "platform/log/logger.h"
#include "tests/console/diagnostics/object_library_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

// The tests drive the Database view through its tabs, fields and page actions, and check the
// result in the tree, in the files on disk and in the prompts recorded. Anything that asks the
// user takes its answer from the prompter, so answers and file names are queued, in the order they
// are asked for, before the action that needs them. After files change on disk, FolderChanged has
// to run before the object list is read, unless the action itself rebuilds the tree.
class DatabaseBuilderTest : public ObjectLibraryFixture {};

TEST_F(DatabaseBuilderTest, ShowingMakesTheAVPageAndObjectsOnlyOnItsTab) {
    const std::filesystem::path bootLog = DataDir() / "bootlog.txt";
    shell::StartupSplash splash(bootLog, nullptr);
    splash.ShowSplash();
    // The splash is a local object, so the context points to it only while the view is made; the
    // pointer is cleared before the splash goes out of scope.
    m_context.splash = &splash;
    MakeView();
    m_context.splash = nullptr;
    EXPECT_TRUE(ReadAll(QString::fromStdString(bootLog.string()))
                    .contains("Creating Database Builder form"));
    ASSERT_TRUE(m_view->AVObjects());
    EXPECT_EQ(m_view->Tabs().tabText(0), "AV Devices");
    EXPECT_EQ(m_view->Tabs().tabText(1), "Objects");
    // The Objects page stays null until its tab is first clicked, so no folder is watched before
    // then.
    EXPECT_FALSE(m_view->ChannelObjects());
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmDatabaseBuilder::kAVDevicesHelp);

    ClickTab(1);
    ASSERT_TRUE(m_view->ChannelObjects());
    EXPECT_TRUE(m_view->ChannelObjects()->Watch().Active());
    // Clicking the tab sets the general tab-change help topic. The topic of the Objects page
    // itself is set only when the view is shown again with that tab current, hence the hide and
    // show.
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmDatabaseBuilder::kTabChangeHelp);
    m_view->hide();
    m_view->show();
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmDatabaseBuilder::kObjectsHelp);
    test::SaveScreenshot(*m_view, QStringLiteral("database-view-objects"));
    ClickTab(0);
    test::SaveScreenshot(*m_view, QStringLiteral("database-view-av-devices"));
}

// The Objects tab shown when the process has no descriptor left for a watch (nor for reading
// the folder): the folder error and an empty list; the first object added starts the watch,
// and the list follows the folder again.
TEST_F(DatabaseBuilderTest, ObjectsTabWithoutAWatchSaysSoAndWatchesOnceAnObjectIsAdded) {
    // The file is there before the tab opens, so the empty list checked later comes from the
    // failed read and not from an empty folder.
    WriteObject(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M);
    // What the tab runs is run once before the limit (see NoFileDescriptorsLeft): the tab, a
    // box and a caught system error.
    MakeView();
    ClickTab(1);
    m_prompter.QueueAnswer(shell::kIdOk);
    static_cast<shell::Prompter&>(m_prompter)
        .MessageForm(QStringLiteral("first"), QStringLiteral("Error"), shell::kMbIconError, true);
    try {
        throw std::system_error(EMFILE, std::generic_category(), "first");
    } catch (const std::system_error& error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith("first"));
    }
    // A second view is made because its Objects page does not exist yet, so the click under the
    // limit has to create the page and start its watch.
    MakeView();
    m_prompter.QueueAnswer(shell::kIdOk);
    {
        // The limit holds until this object leaves the block, so only the tab click runs without
        // descriptors and the checks below can open files again.
        const test::NoFileDescriptorsLeft exhausted;
        if (!exhausted.Limits()) {
            GTEST_SKIP() << "the descriptor limit cannot be lowered";
        }
        ClickTab(1);
    }
    TfrmDatabaseBuilderChannelObjects* page = m_view->ChannelObjects();
    ASSERT_TRUE(page);
    // Two prompts in all: index 0 is the box shown before the limit, index 1 the folder error.
    ASSERT_EQ(m_prompter.Prompts().size(), 2u);
    EXPECT_TRUE(m_prompter.Prompts()[1].text.startsWith("Cannot watch " + ObjectsDir() + "/: "))
        << m_prompter.Prompts()[1].text.toStdString();
    EXPECT_TRUE(Children(*page, 0).isEmpty());
    EXPECT_FALSE(page->Watch().Watching());

    ASSERT_TRUE(page->Select(ID_QVXMIC));
    page->Button(QStringLiteral("actAdd")).click();
    QTest::keyClicks(&page->NameEdit(), "Podium");
    // Saving writes Podium.QMC and also starts the watch that failed earlier.
    page->Button(QStringLiteral("actSave")).click();
    EXPECT_TRUE(page->Watch().Watching());
    FolderChanged(*page);
    // Lectern appears only now, so the whole folder is read again and not just the new file added.
    EXPECT_EQ(Children(*page, 0), QStringList({"Lectern", "Podium"}));
    EXPECT_EQ(page->SelectedFile(), "Podium.QMC");
    QFile::remove(ObjectFile("Lectern.QMC"));
    FolderChanged(*page);
    EXPECT_EQ(Children(*page, 0), QStringList{"Podium"});
    // The count is still 2: once the watch runs, neither adding nor removing a file brings up
    // another box.
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);
}

TEST_F(DatabaseBuilderTest, UnsavedDeviceWithBlankNameKeepsTheAVDevicesTab) {
    MakeView();
    TfrmDatabaseBuilderAVObjects& av = *m_view->AVObjects();
    av.SelectNode(av.FindNode({NodeRef::Kind::Device, m_sm58}));
    av.NameEdit().selectAll();
    // Deleting the selected text leaves a blank name and puts the page into editing, the state
    // that makes a tab change ask about saving.
    QTest::keyClick(&av.NameEdit(), Qt::Key_Delete);
    ASSERT_TRUE(av.Presenter().Editing());
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdOk);   // the name is blank
    ClickTab(1);
    EXPECT_EQ(m_view->Tabs().currentIndex(), 0);
    // The refusal comes before the Objects page is made, so a vetoed change leaves no page behind.
    EXPECT_FALSE(m_view->ChannelObjects());
    // The failed save left the edit pending, so CanLeave asks the same two questions again and
    // needs its own answers.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(m_view->CanLeave());
}

TEST_F(DatabaseBuilderTest, UnsavedDeviceWithADuplicateNameLetsTheTabChangeAndWaits) {
    MakeView();
    TfrmDatabaseBuilderAVObjects& av = *m_view->AVObjects();
    av.SelectNode(av.FindNode({NodeRef::Kind::Device, m_sm58}));
    av.NameEdit().selectAll();
    // "Beta 87" already belongs to another device. Unlike a blank name, a duplicate does not hold
    // the user on the tab, though the save fails all the same.
    QTest::keyClicks(&av.NameEdit(), "Beta 87");
    ASSERT_TRUE(av.Presenter().Editing());
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdOk);   // the name is taken
    ClickTab(1);
    EXPECT_EQ(m_view->Tabs().currentIndex(), 1);
    ASSERT_TRUE(m_view->ChannelObjects());
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);
    EXPECT_TRUE(av.Presenter().Editing()) << "the edit waits for the return";
    // No answers are queued for the way back, because returning to the page only resumes the edit.
    ClickTab(0);
    EXPECT_EQ(m_view->Tabs().currentIndex(), 0);
    EXPECT_TRUE(av.Presenter().Editing());
    EXPECT_EQ(av.NameEdit().text(), "sm58") << "the stored name put back for another try";
}

TEST_F(DatabaseBuilderTest, ListFollowsTheFolderAndKeepsTheSelection) {
    MakeView();
    TfrmDatabaseBuilderChannelObjects& page = Objects();
    ASSERT_EQ(page.Tree().topLevelItemCount(), 7);
    EXPECT_EQ(page.Tree().topLevelItem(0)->text(0), "Mic");
    EXPECT_EQ(page.CurrentKind(), 0);
    // A kind's own node is current here and no file is selected, so there is nothing to delete.
    EXPECT_FALSE(page.Button("actDelete").isEnabled());

    WriteObject(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M);
    // Files are placed by extension alone, whatever their case or contents: this plain text in
    // .qmc is listed under node 0 with Lectern, while .QOC goes to node 3 and .QXM nowhere.
    WriteAll(ObjectFile("podium.qmc"), "mic, written elsewhere");
    WriteAll(ObjectFile("Main.QOC"), "output");
    WriteAll(ObjectFile("Matrix.QXM"), "not listed");
    FolderChanged(page);
    EXPECT_EQ(Children(page, 0), (QStringList{"Lectern", "podium"}));
    EXPECT_EQ(Children(page, 3), QStringList{"Main"});

    ASSERT_TRUE(page.Select(16, "Lectern.QMC"));
    EXPECT_TRUE(page.Button("actDelete").isEnabled());
    // "Another" sorts ahead of "Lectern" and moves it down a row, so the selection has to be kept
    // by file name and not by position.
    WriteAll(ObjectFile("Another.QMC"), "mic");
    FolderChanged(page);
    EXPECT_EQ(page.SelectedFile(), "Lectern.QMC");

    m_prompter.QueueAnswer(shell::kIdYes);
    page.actDeleteExecute();
    EXPECT_EQ(m_prompter.Prompts().back().text, "Delete \"Lectern\"?");
    EXPECT_FALSE(QFile::exists(ObjectFile("Lectern.QMC")));
    // The selection falls back to the kind's node during the delete itself, before the folder
    // change is handled.
    EXPECT_EQ(page.Tree().currentItem(), page.Tree().topLevelItem(0));
    FolderChanged(page);
    EXPECT_EQ(Children(page, 0), (QStringList{"Another", "podium"}));
}

TEST_F(DatabaseBuilderTest, ExportCopiesIntoTheKindsFolder) {
    MakeView();
    TfrmDatabaseBuilderChannelObjects& page = Objects();
    WriteObject(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M);
    FolderChanged(page);
    ASSERT_TRUE(page.Select(16, "Lectern.QMC"));
    // The path runs through the kind's own subfolder of the export directory. The test does not
    // create "Microphones" itself.
    const QString target = QString::fromStdString(
        (m_context.directories.ExportObjectsDir() / "Microphones" / "Lectern.QMC").string());
    m_prompter.QueueFileName(target);
    // This answers the success box that follows the copy.
    m_prompter.QueueAnswer(shell::kIdOk);
    page.actExportObjectsExecute();
    EXPECT_EQ(ReadAll(target), ReadAll(ObjectFile("Lectern.QMC")));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Export Successful!");
}

TEST_F(DatabaseBuilderTest, ImportOntoAnExistingName) {
    MakeView();
    TfrmDatabaseBuilderChannelObjects& page = Objects();
    // The source lies outside the library but has the same file name as an object in it, which is
    // what brings up the import prompt.
    test::TempDir outside;
    const QString source = QString::fromStdString((outside.Path() / "B1.QMC").string());
    WriteAll(source, "imported");

    struct Case {
        const char* what;
        int action;
        const char* file;      // written by the import, or none
        const char* contents;  // of B1.QMC afterwards
    };

    // Each case gives the action pressed in the prompt, the file that should then hold the
    // imported text and what B1.QMC should hold. For rename, B.QMC gets "imported" while B1.QMC
    // keeps "old".
    for (const Case& c : {Case{"overwrite", 1, "B1.QMC", "imported"},
                          Case{"rename", 2, "B.QMC", "old"},
                          Case{"cancel", 4, nullptr, "old"}}) {
        SCOPED_TRACE(c.what);
        // Both files are reset on every pass: overwrite leaves B1.QMC changed and rename leaves
        // B.QMC behind, which would spoil the cancel check.
        QFile::remove(ObjectFile("B.QMC"));
        WriteAll(ObjectFile("B1.QMC"), "old");
        ASSERT_TRUE(page.Select(16));
        m_prompter.QueueFileName(source);
        // The handler is set up before the import starts, because the import does not return until
        // its prompt has been answered.
        WhenModal<TfrmImportObjects>([action = c.action](TfrmImportObjects& prompt) {
            // A single file is imported, so the choice to apply the answer to all is hidden.
            EXPECT_FALSE(prompt.ApplyToAll().isVisibleTo(&prompt));
            prompt.Press(action);
            if (action == 2) {
                // The rename dialog follows from pressing action 2, so its handler is set up only
                // in that case. The name typed has no extension, yet the file written is B.QMC.
                WhenModal<TfrmImportFileRename>([](TfrmImportFileRename& rename) {
                    rename.NameEdit().setText("B");
                    rename.Ok();
                });
            }
        });
        // Only a finished import shows a success box. Cancel shows none, so no answer is queued
        // for it.
        if (c.file) {
            m_prompter.QueueAnswer(shell::kIdOk);
        }
        const std::size_t before = m_prompter.Prompts().size();
        page.actImportObjectsExecute();
        EXPECT_EQ(ReadAll(ObjectFile("B1.QMC")), c.contents);
        if (c.file) {
            EXPECT_EQ(ReadAll(ObjectFile(c.file)), "imported");
            EXPECT_EQ(m_prompter.Prompts().back().text, "Import Successful!");
        } else {
            EXPECT_FALSE(QFile::exists(ObjectFile("B.QMC")));
            EXPECT_EQ(m_prompter.Prompts().size(), before + 1) << "only the file dialog";
        }
    }
}

TEST_F(DatabaseBuilderTest, UploadThenDownloadIntoAnEmptyLibrary) {
    MakeView();
    TfrmDatabaseBuilderChannelObjects& page = Objects();
    // One file for each extension, holding its own name as contents, so a restored file can be
    // checked against its name. The .QXM file is bundled although the tree never lists it.
    for (const char* name : {"a.QMC", "b.QLC", "c.QOC", "d.QPC", "e.QFC", "m.QXM"}) {
        WriteAll(ObjectFile(name), name);
    }
    FolderChanged(page);
    test::TempDir outside;
    const QString bundle = QString::fromStdString((outside.Path() / "all.zip").string());
    m_prompter.QueueFileName(bundle);
    m_prompter.QueueAnswer(shell::kIdOk);
    page.actUploadExecute();
    EXPECT_EQ(m_prompter.Prompts().back().text, "Upload Successful!");
    EXPECT_FALSE(page.ProgressBar().isVisible());
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(bundle).constData(), ZIP_RDONLY, &error);
    ASSERT_TRUE(archive);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 6);
    // The archive was opened only to count its entries, and discarding closes it without writing
    // anything.
    zip_discard(archive);

    QDir(ObjectsDir()).removeRecursively();
    QDir().mkpath(ObjectsDir());
    // The watched folder was deleted and made again, so the watch is pointed away from it and back
    // to take up the new one.
    page.Watch().SetDirectory({});
    page.Watch().SetDirectory(ObjectsDir());
    page.Watch().SetActive(true);
    m_prompter.QueueFileName(bundle);
    m_prompter.QueueAnswer(shell::kIdOk);
    page.actDownloadExecute();
    EXPECT_EQ(m_prompter.Prompts().back().text, "Download Successful!");
    EXPECT_EQ(ReadAll(ObjectFile("m.QXM")), "m.QXM");
    EXPECT_EQ(Children(page, 0), QStringList{"a"}) << "the tree is rebuilt at once";
    // The watch is still active after the download, so later changes to the folder are followed.
    EXPECT_TRUE(page.Watch().Active());
    EXPECT_FALSE(page.ProgressBar().isVisible());
    // The bar is hidden again but keeps its final value, which shows that the progress ran to its
    // end.
    EXPECT_EQ(page.ProgressBar().value(), 100);
}

TEST(ImportFileRename, NameStaysInTheFolderAndKeepsTheExtension) {
    const QString old = "/data/Objects/B1.QMC";
    // Spaces around the name are trimmed, then the old folder and extension are put round it: "
    // Podium " for B1.QMC becomes Podium.QMC in the same folder.
    EXPECT_EQ(RenamedImportPath(old, "  Podium "), "/data/Objects/Podium.QMC");
    // An empty name, a path separator, a character such as a colon or question mark, and the dot
    // names all give no path, so a rename cannot lead out of the folder.
    for (const char* refused : {"", "../x", "a/b", "a:b", "a?b", "..", "."}) {
        EXPECT_EQ(RenamedImportPath(old, refused), std::nullopt) << refused;
    }
}

}  // namespace
}  // namespace diagnostics
