// The "Objects" page's editing offscreen against the in-process service: the scratch site, the
// seven strips bound to it, new, save (with its questions and the write-then-delete order),
// cancel, the name box, the save question before the selection, tab or view changes, and the
// export folder that cannot be made.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <typeinfo>

#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/diagnostics/import_file_rename.h"
#include "console/diagnostics/import_objects_prompt.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/system_settings.h"
#include "console/views/base_channel.h"
#include "tests/console/diagnostics/object_library_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"

namespace diagnostics {
namespace {

// Starts each test with the view shown and the "Objects" tab open. Tests change files or press the
// page's controls, queue prompt answers beforehand, and call FolderChanged whenever the list has
// to catch up with the disk.
class ObjectLibraryPageTest : public ObjectLibraryFixture {
  protected:
    void SetUp() override {
        // Must come first: Objects() clicks a tab of the view that this creates.
        MakeView();
        m_page = &Objects();
    }

    // Gives the page kept by SetUp. Calling Objects() instead would click the tab again each time,
    // which could raise the save question or undo a tab change under test.
    TfrmDatabaseBuilderChannelObjects& Page() { return *m_page; }

    QPushButton& Button(const char* name) { return Page().Button(QLatin1String(name)); }

    // The mute switch of the shown strip, as the user clicks it.
    void ClickMute() {
        // A failed assertion returns from this helper only; the test goes on with the failure
        // recorded.
        ASSERT_TRUE(Page().Strip());
        auto* mute = Page().Strip()->findChild<QAbstractButton*>(QStringLiteral("btnMute"));
        ASSERT_TRUE(mute);
        mute->click();
    }

    // A saved microphone "Lectern", selected and shown.
    void ShowLectern(bool muted = false) {
        // The file has to be on disk and the watcher has to fire before Select can find it in the
        // tree. Ending unmodified means that any later edit is the test's own.
        WriteObject(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M, muted);
        FolderChanged(Page());
        ASSERT_TRUE(Page().Select(ID_QVXMIC, "Lectern.QMC"));
        ASSERT_TRUE(Page().Strip());
        ASSERT_FALSE(Page().Modified());
    }

    // Looks at the disk and not at the tree, so it is right even before FolderChanged has run.
    QStringList FilesOf(const char* pattern) const {
        return QDir(ObjectsDir()).entryList({QLatin1String(pattern)}, QDir::Files);
    }

    // Not owned: the page belongs to the view held by the base fixture.
    TfrmDatabaseBuilderChannelObjects* m_page = nullptr;
};

TEST_F(ObjectLibraryPageTest, ScratchSiteHasTheTwoUnitsAndTheSpeaker) {
    IQVXSite* site = Page().ScratchSite();
    ASSERT_TRUE(site);
    for (const int type : {ID_QVXTykUnit, ID_QVXQarUnit}) {
        com::ComPtr<IDispatch> unit;
        EXPECT_EQ(
            site->get_GetItemUnit(static_cast<eObjectType>(type), 0, unit.ReleaseAndGetAddressOf()),
            S_OK)
            << type;
        ASSERT_TRUE(unit);
        // Converted to the same interface first, since pointers to different interfaces of one COM
        // object need not be equal.
        EXPECT_EQ(unit.As<IQVXUnitObj>().Get(), Page().ScratchUnit(type));
    }
    IQVXUnitObj& qar = *Page().ScratchUnit(ID_QVXQarUnit);
    short first = 0;
    ASSERT_EQ(qar.get_FirstChannel(grp_O, &first), S_OK);
    com::ComPtr<IDispatch> object;
    // Channel numbers within a group run on from the first, so first + 8 is the ninth output, the
    // one named "Output 9/Speaker" below. The sum is an int and needs the cast back to short.
    ASSERT_EQ(qar.get_GetChannelObject(
                  static_cast<short>(first + 8), grp_O, object.ReleaseAndGetAddressOf()),
              S_OK);
    BSTR name;
    ASSERT_EQ(object.As<IQVXChannel>()->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Output 9/Speaker");
}

TEST_F(ObjectLibraryPageTest, EachKindShowsOnItsStripBoundToTheScratchUnit) {
    struct Case {
        // The kind as the tree and the resource file know it; `unitType` and `group` below say
        // which unit's channel the file is made from and which scratch unit should show it.
        int objectType;
        const char* file;
        int unitType;
        eGroup group;
        const char* className;
        const char* screenshot;
    };

    const Case cases[] = {
        {ID_QVXMIC, "Lectern.QMC", ID_QVXQarUnit, grp_M, "TfrmMicChannel", "microphone"},
        {ID_QVXInput, "Desk.QLC", ID_QVXTykUnit, grp_L, "TfrmLineChannel", "line"},
        {ID_QVXTelcoRX, "Hybrid.QRC", ID_QVXTykUnit, grp_TELCORX, "TfrmTelcoRxChannel", "telco-rx"},
        {ID_QVXOutput, "Main.QOC", ID_QVXTykUnit, grp_O, "TfrmOutputChannel", "output"},
        {ID_QVXTelcoTX, "Hybrid.QTC", ID_QVXTykUnit, grp_TELCOTX, "TfrmTelcoTxChannel", "telco-tx"},
        {ID_QVXProcBlock, "Room.QPC", ID_QVXTykUnit, grp_P, "TfrmProcessChannel", "processing"},
        {ID_QVXFader, "Level.QFC", ID_QVXTykUnit, grp_F, "TfrmFaderChannel", "fader"},
    };
    // All seven files are written before a single FolderChanged, so one refresh lists them
    // together.
    for (const Case& c : cases) {
        const QString extension = QFileInfo(QLatin1String(c.file)).suffix();
        // The kind's extension comes from the resource file. A mismatch stops the test here with
        // the file's name, before Select fails for a less obvious reason.
        ASSERT_EQ(shell::ObjectTypeExtension(m_res, c.objectType), extension) << c.file;
        WriteObject(ObjectFile(c.file), c.unitType, c.group);
    }
    FolderChanged(Page());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Page().Select(c.objectType, QLatin1String(c.file)));
        views::TfrmBaseChannel* strip = Page().Strip();
        ASSERT_TRUE(strip);
        // typeid on a reference to a polymorphic class gives the type of the actual object, which
        // is the derived strip wanted here.
        const views::TfrmBaseChannel& shown = *strip;
        // The text of type_info::name() depends on the compiler and may be mangled, so the class
        // name is only searched for within it.
        EXPECT_TRUE(QString::fromLatin1(typeid(shown).name()).contains(c.className));
        // The strip works on the page's own scratch unit, not on the unit from which WriteObject
        // saved the file.
        EXPECT_EQ(strip->Unit(), Page().ScratchUnit(c.unitType));
        EXPECT_EQ(strip->Group(), c.group);
        EXPECT_TRUE(strip->IsLibraryObject());
        EXPECT_TRUE(strip->IsActive());
        // The strip's own name controls stay hidden because a library object is named in the
        // page's box, checked below.
        EXPECT_FALSE(strip->NameLabel().isVisible());
        EXPECT_FALSE(strip->NameEdit().isVisible());
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(Page().NameEdit().text(), QFileInfo(QLatin1String(c.file)).completeBaseName());
        EXPECT_TRUE(Page().NameEdit().isEnabled());
        // Loading a file into the scratch unit must not count as an edit, so Save stays off while
        // Delete and Export are on.
        EXPECT_FALSE(Page().Modified());
        EXPECT_TRUE(Button("actDelete").isEnabled());
        EXPECT_TRUE(Button("actExportObjects").isEnabled());
        EXPECT_FALSE(Button("actSave").isEnabled());
        test::SaveScreenshot(*m_view,
                             QStringLiteral("objects-page-%1").arg(QLatin1String(c.screenshot)));
    }
}

TEST_F(ObjectLibraryPageTest, ARootShowsNoStripAndOffersNew) {
    ShowLectern();
    // Select without a file name picks the root of the kind.
    ASSERT_TRUE(Page().Select(ID_QVXMIC));
    EXPECT_FALSE(Page().Strip());
    EXPECT_EQ(Page().NameEdit().text(), "");
    EXPECT_FALSE(Page().NameEdit().isEnabled());
    EXPECT_TRUE(Button("actAdd").isEnabled());
    for (const char* off : {"actSave", "actCancel", "actDelete", "actExportObjects"}) {
        EXPECT_FALSE(Button(off).isEnabled()) << off;
    }
    EXPECT_EQ(Page().CurrentKind(), ID_QVXMIC);
    // The tree's menu offers the same actions.
    ASSERT_EQ(Page().PopupMenu().actions().size(), 8);
    // Pairs each button with the menu action of the same object name and compares their state, so
    // a button added without its menu action fails here.
    for (QPushButton* button : Page().findChildren<QPushButton*>()) {
        const QAction* item = Page().MenuAction(button->objectName());
        ASSERT_TRUE(item) << button->objectName().toStdString();
        EXPECT_EQ(item->isEnabled(), button->isEnabled()) << button->objectName().toStdString();
    }
    EXPECT_EQ(Page().MenuAction("actExportObjects")->text(), "Export Objects");
    EXPECT_EQ(Page().MenuAction("actAdd")->toolTip(), "Create a new object");
}

TEST_F(ObjectLibraryPageTest, NewMicrophoneSavedIsListedAndSelected) {
    ASSERT_TRUE(Page().Select(ID_QVXMIC));
    Button("actAdd").click();
    ASSERT_TRUE(Page().Strip());
    EXPECT_TRUE(Page().Presenter().IsNew());
    EXPECT_EQ(Page().EditMarker(), " New");
    // A new object can be saved at once, before a name has been typed.
    EXPECT_TRUE(Button("actSave").isEnabled());
    EXPECT_FALSE(Button("actUpload").isEnabled()) << "not while an object is edited";
    QTest::keyClicks(&Page().NameEdit(), "Lectern");
    Button("actSave").click();
    EXPECT_TRUE(QFile::exists(ObjectFile("Lectern.QMC")));
    EXPECT_FALSE(Page().Modified());
    EXPECT_EQ(Page().EditMarker(), "");
    // Saving writes the file, and the tree is checked only after the watcher has fired. The
    // refresh also has to move the selection from the root to the new file.
    FolderChanged(Page());
    EXPECT_EQ(Children(Page(), 0), QStringList{"Lectern"});
    EXPECT_EQ(Page().SelectedFile(), "Lectern.QMC");
    EXPECT_TRUE(Page().Strip());
}

// No answer is queued, because "Podium.QMC" does not exist yet and nothing has to be replaced. The
// old file goes once the new one is written.
TEST_F(ObjectLibraryPageTest, ExistingObjectSavedUnderANewNameLeavesOnlyTheNewFile) {
    ShowLectern();
    ClickMute();
    EXPECT_TRUE(Page().Modified());
    EXPECT_EQ(Page().EditMarker(), " Edit");
    // Makes the typing replace "Lectern"; without it the new letters would be added to the old
    // name.
    Page().NameEdit().selectAll();
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    Button("actSave").click();
    EXPECT_EQ(FilesOf("*.QMC"), QStringList{"Podium.QMC"});
    // Read back from disk, which proves that the edit went into the new file and not just the old
    // content under another name.
    EXPECT_TRUE(FileMuted(ObjectFile("Podium.QMC"), ID_QVXQarUnit, grp_M));
    FolderChanged(Page());
    EXPECT_EQ(Page().SelectedFile(), "Podium.QMC");
}

TEST_F(ObjectLibraryPageTest, SavingUnderItsOwnNameAsksThenRewrites) {
    ShowLectern();
    ClickMute();
    // The prompt comes up during the click, so its answer has to be queued before it.
    m_prompter.QueueAnswer(shell::kIdYes);
    Button("actSave").click();
    EXPECT_EQ(m_prompter.Prompts().back().text,
              ObjectFile("Lectern.QMC") + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(FilesOf("*.QMC"), QStringList{"Lectern.QMC"});
    EXPECT_TRUE(FileMuted(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M));
    EXPECT_FALSE(Page().Modified());
}

TEST_F(ObjectLibraryPageTest, ReplacingDeclinedWritesNothing) {
    WriteObject(ObjectFile("Podium.QMC"), ID_QVXQarUnit, grp_M);
    const QByteArray podium = ReadAll(ObjectFile("Podium.QMC"));
    ASSERT_TRUE(Page().Select(ID_QVXMIC));
    Button("actAdd").click();
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    m_prompter.QueueAnswer(shell::kIdNo);
    Button("actSave").click();
    EXPECT_EQ(m_prompter.Prompts().back().caption, "Warning");
    // Compares the bytes, as a rewritten file would still be there under the same name.
    EXPECT_EQ(ReadAll(ObjectFile("Podium.QMC")), podium);
    // After No the object is still new and unsaved, so the user can pick another name.
    EXPECT_TRUE(Page().Modified());
    EXPECT_TRUE(Page().Presenter().IsNew());
}

// Saving under another name means writing "Podium" and deleting "Lectern". With the write failing,
// the delete must not happen, or both the old file and the edit would be lost.
TEST_F(ObjectLibraryPageTest, FailedSaveKeepsTheOldFileAndTheEdit) {
    ShowLectern();
    const QByteArray before = ReadAll(ObjectFile("Lectern.QMC"));
    ClickMute();
    Page().NameEdit().selectAll();
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    m_prompter.QueueAnswer(shell::kIdOk);
    {
        // Sixteen bytes are too few for an object file, so the write breaks off. The limit ends
        // with the block, before the files are checked.
        test::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Limits());
        Button("actSave").click();
    }
    EXPECT_EQ(ReadAll(ObjectFile("Lectern.QMC")), before);
    // The attempt must not leave a cut-off "Podium.QMC" behind either.
    EXPECT_FALSE(QFile::exists(ObjectFile("Podium.QMC")));
    EXPECT_TRUE(Page().Modified());
    EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
    EXPECT_FALSE(m_prompter.Prompts().back().text.isEmpty()) << "the service's text";
}

TEST_F(ObjectLibraryPageTest, AFileThatCannotBeDeletedIsSaidAndStays) {
    ShowLectern();
    // Two answers in the order of the prompts: Yes to the delete question, then OK to the error
    // that follows.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    {
        test::BlockedFolder blocked(ObjectsDir().toStdString());
        // Where blocking has no effect the delete would succeed and the checks below would mean
        // nothing, so the test is skipped.
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        Button("actDelete").click();
    }
    EXPECT_EQ(m_prompter.Prompts().front().text, "Delete \"Lectern\"?");
    EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
    EXPECT_EQ(m_prompter.Prompts().back().text,
              "Cannot delete " + ObjectFile("Lectern.QMC") + ": Permission denied");
    EXPECT_EQ(FilesOf("*.QMC"), QStringList{"Lectern.QMC"});
}

// Typing and pasting take different ways: typed ":" and "?" are dropped as they come, while pasted
// text is kept whole and refused only on saving.
TEST_F(ObjectLibraryPageTest, NameBoxRefusesTypedAndPastedSeparators) {
    ASSERT_TRUE(Page().Select(ID_QVXMIC));
    Button("actAdd").click();
    QTest::keyClicks(&Page().NameEdit(), "a:b?c");
    EXPECT_EQ(Page().NameEdit().text(), "abc");

    for (const char* pasted : {"a/b", "../x"}) {
        SCOPED_TRACE(pasted);
        // The refused edit of the round before is still open with its text, so the box is emptied
        // first.
        Page().NameEdit().clear();
        QGuiApplication::clipboard()->setText(QLatin1String(pasted));
        Page().NameEdit().paste();
        ASSERT_EQ(Page().NameEdit().text(), pasted);
        m_prompter.QueueAnswer(shell::kIdOk);
        Button("actSave").click();
        EXPECT_EQ(m_prompter.Prompts().back().text, "Invalid object name.");
        EXPECT_TRUE(FilesOf("*").isEmpty());
        // "../x" joined to the folder's path would put "x.QMC" one level up, so the parent folder
        // is searched as well.
        EXPECT_TRUE(QDir(ObjectsDir() + "/..").entryList({"*.QMC"}, QDir::Files).isEmpty());
        EXPECT_TRUE(Page().Modified());
    }
}

TEST_F(ObjectLibraryPageTest, CancelReopensTheFileOrDropsTheNewObject) {
    ShowLectern();
    ClickMute();
    Page().NameEdit().selectAll();
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    Button("actCancel").click();
    EXPECT_EQ(Page().NameEdit().text(), "Lectern");
    EXPECT_FALSE(Page().Modified());
    // Starts as ON so that OFF below can only have come from the channel itself.
    eOnOffToggle mute = ON;
    ASSERT_EQ(Page().Strip()->ChannelObject()->get_Mute(&mute), S_OK);
    EXPECT_EQ(mute, OFF);

    Button("actAdd").click();
    EXPECT_TRUE(Page().Presenter().IsNew());
    // A new object has no file to point at, so the tree goes back to the root of its kind, here
    // the first one.
    EXPECT_EQ(Page().Tree().currentItem(), Page().Tree().topLevelItem(0));
    // With no file to reopen, cancelling removes the strip altogether.
    Button("actCancel").click();
    EXPECT_FALSE(Page().Strip());
    EXPECT_FALSE(Page().Presenter().IsNew());
    EXPECT_TRUE(Button("actAdd").isEnabled());
}

TEST_F(ObjectLibraryPageTest, LeavingAnEditAsksToSave) {
    ShowLectern();
    WriteObject(ObjectFile("Podium.QMC"), ID_QVXQarUnit, grp_M);
    FolderChanged(Page());

    // No: the edit is dropped and the selection moves on.
    ClickMute();
    // Answering No lets the selection move, and the mute clicked just before must not reach
    // "Lectern.QMC".
    m_prompter.QueueAnswer(shell::kIdNo);
    ASSERT_TRUE(Page().Select(ID_QVXMIC, "Podium.QMC"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Save Changes?");
    EXPECT_FALSE(FileMuted(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M));

    // Yes with a blank name: the selection, the tab and the view stay.
    ClickMute();
    Page().NameEdit().clear();
    // Yes starts the save and OK closes the message about the blank name. The save has failed, so
    // Select returns false and "Podium" stays selected.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(Page().Select(ID_QVXMIC, "Lectern.QMC"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Name cannot be blank.");
    EXPECT_EQ(Page().SelectedFile(), "Podium.QMC");
    // Each further attempt to leave asks again, so the tab click and CanLeave need their own pair
    // of answers.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    ClickTab(0);
    EXPECT_EQ(m_view->Tabs().currentIndex(), 1);
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(m_view->CanLeave());
    EXPECT_TRUE(Page().Modified());

    // Yes with a name: saved, then the tab changes.
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    // "Podium" is the shown object's own name, so saving it asks twice: whether to save, then
    // whether to replace the file.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdYes);  // replace Podium
    ClickTab(0);
    EXPECT_EQ(m_view->Tabs().currentIndex(), 0);
    EXPECT_TRUE(FileMuted(ObjectFile("Podium.QMC"), ID_QVXQarUnit, grp_M));
}

// The save question comes up while the selection is already on its way to "Podium". The save has
// to go by the object on the strip, or "Lectern"'s edit would land in the wrong file.
TEST_F(ObjectLibraryPageTest, SaveAskedWhileTheSelectionMovesWritesTheShownObject) {
    ShowLectern();
    WriteObject(ObjectFile("Podium.QMC"), ID_QVXQarUnit, grp_M);
    const QByteArray podium = ReadAll(ObjectFile("Podium.QMC"));
    FolderChanged(Page());
    ClickMute();
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdYes);  // replace Lectern
    ASSERT_TRUE(Page().Select(ID_QVXMIC, "Podium.QMC"));
    EXPECT_TRUE(FileMuted(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M));
    EXPECT_EQ(ReadAll(ObjectFile("Podium.QMC")), podium) << "the newly selected file untouched";
    EXPECT_EQ(Page().NameEdit().text(), "Podium");
    // Saving "Lectern" changed the folder, so a refresh follows. After an ordinary save the saved
    // file ends up selected; here the user's new choice has to win.
    FolderChanged(Page());
    EXPECT_EQ(Page().SelectedFile(), "Podium.QMC") << "the selection stays where the user went";
}

TEST_F(ObjectLibraryPageTest, ExportFolderThatCannotBeMadeIsNamed) {
    ShowLectern();
    const QString exportDir = QString::fromStdString(m_context.directories.ExportDir().string());
    QDir(exportDir).removeRecursively();
    // A plain file with the folder's name keeps the folder from being made.
    WriteAll(exportDir, "a file where the folder belongs");
    m_prompter.QueueAnswer(shell::kIdOk);
    Button("actExportObjects").click();
    EXPECT_TRUE(m_prompter.Prompts().back().text.startsWith("Cannot create " + exportDir))
        << m_prompter.Prompts().back().text.toStdString();
    QFile::remove(exportDir);
}

// The folder removed while the page follows it: the folder error, once, and an empty list; the
// listing never makes the folder again, a new object saved does, and the list follows it again.
TEST_F(ObjectLibraryPageTest, RemovedFolderIsSaidAndListedEmptyUntilAnObjectIsAdded) {
    ShowLectern();
    // Taken before the removal and used from here on: ObjectFile goes through ObjectsDir(), the
    // call MakeView uses to have the folder made, and could bring it back too early.
    const QString folder = QString::fromStdString(m_context.directories.ObjectsPath().string());
    m_prompter.QueueAnswer(shell::kIdOk);
    QDir(folder).removeRecursively();
    FolderChanged(Page());
    // Exactly one prompt for the removal, and the count at the end of the test is still 1.
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "Invalid Directory: " + folder + "/");
    EXPECT_EQ(m_prompter.Prompts()[0].caption, "Error");
    for (int root = 0; root < Page().Tree().topLevelItemCount(); ++root) {
        EXPECT_TRUE(Children(Page(), root).isEmpty()) << root;
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(Page().Watch().Watching());

    // Saving a new object is what makes the folder again, and from then on the page watches it.
    Button("actAdd").click();
    QTest::keyClicks(&Page().NameEdit(), "Podium");
    Button("actSave").click();
    EXPECT_TRUE(QFile::exists(folder + "/Podium.QMC"));
    FolderChanged(Page());
    EXPECT_EQ(Children(Page(), 0), QStringList{"Podium"});
    EXPECT_EQ(Page().SelectedFile(), "Podium.QMC");
    // A file written from outside the page shows that the watcher really works again and that the
    // list did not just refresh after the save.
    WriteObject(folder + "/Lectern.QMC", ID_QVXQarUnit, grp_M);
    FolderChanged(Page());
    EXPECT_EQ(Children(Page(), 0), QStringList({"Lectern", "Podium"}));
    EXPECT_EQ(m_prompter.Prompts().size(), 1u);
}

// The folder removed and made again by another program: the page follows it again as soon as
// it is back, without an object added from the page; a second removal is said again.
TEST_F(ObjectLibraryPageTest, RemovedFolderMadeAgainElsewhereIsFollowedAgain) {
    ShowLectern();
    const QString folder = QString::fromStdString(m_context.directories.ObjectsPath().string());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        m_prompter.QueueAnswer(shell::kIdOk);
        QDir(folder).removeRecursively();
        FolderChanged(Page());
        // One message for each removal, so the total equals the round: 1 after the first and 2
        // after the second.
        ASSERT_EQ(m_prompter.Prompts().size(), static_cast<std::size_t>(round));
        EXPECT_EQ(m_prompter.Prompts().back().text, "Invalid Directory: " + folder + "/");
        EXPECT_FALSE(Page().Watch().Watching());
        EXPECT_TRUE(Children(Page(), 0).isEmpty());

        // Made by the test and not by the page, just as another program would do it.
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteObject(folder + "/Podium.QMC", ID_QVXQarUnit, grp_M);
        FolderChanged(Page());
        EXPECT_TRUE(Page().Watch().Watching());
        EXPECT_EQ(Children(Page(), 0), QStringList{"Podium"});
        // The first file could have been picked up by a single refresh; a second one proves
        // lasting observation.
        WriteObject(folder + "/Lectern.QMC", ID_QVXQarUnit, grp_M);
        FolderChanged(Page());
        EXPECT_EQ(Children(Page(), 0), QStringList({"Lectern", "Podium"}));
    }
}

TEST_F(ObjectLibraryPageTest, TreePicturesComeFromTheResourceFile) {
    WriteObject(ObjectFile("Lectern.QMC"), ID_QVXQarUnit, grp_M);
    WriteObject(ObjectFile("Level.QFC"), ID_QVXTykUnit, grp_F);
    FolderChanged(Page());
    const auto same = [this](const QIcon& icon, int bitmap) {
        // A bitmap that failed to load is null and must not count as equal, hence the check before
        // comparing. Both images are brought to one format because QImage treats different formats
        // as unequal.
        const QPixmap expected = m_res.LoadBitmap(bitmap);
        return !expected.isNull() &&
               icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
                   expected.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QTreeWidgetItem& mic = *Page().Tree().topLevelItem(0);
    const QTreeWidgetItem& fader = *Page().Tree().topLevelItem(6);
    // Guards the fixed index 6 used above, so a changed order of the roots is reported by name and
    // not as a wrong picture.
    ASSERT_EQ(fader.text(0), "Fader");
    EXPECT_TRUE(same(mic.icon(0), 262)) << "the microphones' root";
    EXPECT_TRUE(same(mic.child(0)->icon(0), 166)) << "a microphone";
    EXPECT_TRUE(same(fader.icon(0), 257)) << "the faders' root";
    EXPECT_TRUE(same(fader.child(0)->icon(0), 162)) << "a fader";
    // Shows that the comparison can tell two pictures apart; otherwise the checks above would
    // prove little.
    EXPECT_FALSE(same(mic.icon(0), 166));
}

TEST_F(ObjectLibraryPageTest, CancelledDownloadChangesNothingAndTheListStillFollows) {
    // The contents are only the names and not real objects, which is enough because files are
    // listed and bundled here without being opened on a strip.
    for (const char* name : {"a.QMC", "b.QMC", "c.QMC"}) {
        WriteAll(ObjectFile(name), name);
    }
    test::TempDir outside;
    const QString bundle = QString::fromStdString((outside.Path() / "all.zip").string());
    m_prompter.QueueFileName(bundle);
    m_prompter.QueueAnswer(shell::kIdOk);
    Page().actUploadExecute();
    // Sets up both situations for the download: "a" and "b" now differ from the bundle and raise
    // questions, while "c" is missing and could be extracted without one.
    WriteAll(ObjectFile("a.QMC"), "local a");
    WriteAll(ObjectFile("b.QMC"), "local b");
    QFile::remove(ObjectFile("c.QMC"));
    FolderChanged(Page());

    m_prompter.QueueFileName(bundle);
    // Has to be scheduled before the download starts, as the prompt is modal and holds up the
    // call. The second search begins only after the first answer, so it meets the next prompt and
    // cancels it with 4.
    WhenModal<TfrmImportObjects>([this](TfrmImportObjects& first) {
        first.Press(1);  // Overwrite
        WhenModal<TfrmImportObjects>([](TfrmImportObjects& second) { second.Press(4); });
    });
    const std::size_t before = m_prompter.Prompts().size();
    Page().actDownloadExecute();
    EXPECT_EQ(m_prompter.Prompts().size(), before + 1) << "only the file dialog";
    // "a" was answered with Overwrite and still has its local content: nothing is written until
    // every question has its answer, so a late cancel leaves no half-done import.
    EXPECT_EQ(ReadAll(ObjectFile("a.QMC")), "local a");
    EXPECT_EQ(ReadAll(ObjectFile("b.QMC")), "local b");
    EXPECT_FALSE(QFile::exists(ObjectFile("c.QMC")));
    // The watcher must be running again after a cancelled download too, or "d.QMC" below would
    // never be listed.
    EXPECT_TRUE(Page().Watch().Active());
    EXPECT_FALSE(Page().ProgressBar().isVisible());

    WriteAll(ObjectFile("d.QMC"), "d");
    FolderChanged(Page());
    EXPECT_EQ(Children(Page(), 0), (QStringList{"a", "b", "d"}));
}

TEST_F(ObjectLibraryPageTest, DuplicatePromptAndRenameDialogPictures) {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    for (const bool offer : {true, false}) {
        TfrmImportObjects prompt(ui,
                                 QStringLiteral("Duplicate File Resolution"),
                                 QStringLiteral("File \"Lectern\" Exists"),
                                 offer);
        prompt.show();
        // isVisible() is true only for a widget inside a shown window, so the prompt is shown
        // first.
        EXPECT_EQ(prompt.ApplyToAll().isVisible(), offer);
        // The prompt is 370 by 140 with the apply-to-all choice and shrinks to 289 by 119 without
        // it.
        EXPECT_EQ(prompt.size(), offer ? QSize(370, 140) : QSize(289, 119));
        test::SaveScreenshot(prompt,
                             offer ? QStringLiteral("objects-duplicate-prompt-apply-to-all")
                                   : QStringLiteral("objects-duplicate-prompt"));
    }
    // Given the full path, the dialog offers just "Lectern", without folder or extension.
    TfrmImportFileRename rename(ui, m_prompter, ObjectFile("Lectern.QMC"));
    rename.show();
    EXPECT_EQ(rename.windowTitle(), "Rename Import File");
    EXPECT_EQ(rename.NameEdit().text(), "Lectern");
    test::SaveScreenshot(rename, QStringLiteral("objects-rename-dialog"));
}

}  // namespace
}  // namespace diagnostics
