// View 4 offscreen over an offline unit of the real service with the built Cantorel behind its
// editor and list parser, and the small dialogs of the macro tools.

#include "console/tools/macro_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "console/shell/drag_objects.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"
#include "console/tools/execute_preset_macro.h"
#include "console/tools/macro_dialogs.h"
#include "console/tools/macro_entry_points.h"
#include "console/tools/preset_macro_select.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/tools/macro_builder_fixture.h"
#include "tests/support/screenshot.h"

namespace tools {
namespace {

// Helpers for the view tests. Macro, Store, Stored and HasMacro talk to the service directly, so a
// test can prepare and check the stored state without relying on the view it tests. Questions and
// messages go to a recording prompter: a test queues the answer before the action that asks, and
// reads what was shown afterwards through Shown.
class MacroBuilderTest : public MacroBuilderFixture {
  protected:
    com::ComPtr<IQVXMacro> Macro(short number) {
        com::ComPtr<IQVXMacro> macro;
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(m_unit->get_QVXMacro(number, macro.ReleaseAndGetAddressOf()), S_OK);
        return macro;
    }

    // Stores `lines` as macro `number`, the way a document or a unit would hold it.
    void Store(short number, const QStringList& lines, const QString& name = {}) {
        // Replaces the content of the macro in one transaction. Clear comes first, so an empty
        // list of lines empties the macro; the object tests use this to get a free macro again
        // after saving it to a file.
        com::ComPtr<IQVXMacro> macro = Macro(number);
        ASSERT_EQ(macro->BeginTrans(), S_OK);
        ASSERT_EQ(macro->Clear(), S_OK);
        if (!name.isEmpty()) {
            ASSERT_EQ(macro->put_Name(name.toStdU16String()), S_OK);
        }
        for (const QString& line : lines) {
            // The position -1 appends, which keeps the lines in the order of the list.
            ASSERT_EQ(macro->AddCommand(line.toStdU16String(), -1), S_OK) << line.toStdString();
        }
        ASSERT_EQ(macro->Commit(), S_OK);
    }

    // Reads the lines back from the service and not from the view's copy, so edits that were not
    // saved do not show up here.
    QStringList Stored(short number) {
        com::ComPtr<IQVXMacro> macro = Macro(number);
        LONG count = 0;
        EXPECT_EQ(macro->get_CommandCount(&count), S_OK);
        QStringList lines;
        // Commands are numbered from 1 up to and including the count.
        for (short i = 1; i <= count; ++i) {
            com::Bstr line;
            macro->get_Command(i, &line);
            lines << QString::fromStdU16String(line);
        }
        return lines;
    }

    bool HasMacro(short number) {
        VARIANT_BOOL present = VARIANT_FALSE;
        EXPECT_EQ(m_unit->get_HasMacro(number, &present), S_OK);
        // Compared with VARIANT_FALSE because VARIANT_TRUE is -1 and not 1.
        return present != VARIANT_FALSE;
    }

    // Fills the editor with GAIN, channel 3, group O and the value. This alone changes no line;
    // the test has to follow it with add or insert.
    static void ChooseGain(TfrmMacroBuilder& view, const char* value = "-10") {
        view.MacroCmdEditor->SetCurrentCmd(QStringLiteral("GAIN"));
        view.MacroCmdEditor->SetCurrentChannel(QStringLiteral("3"));
        view.MacroCmdEditor->SetCurrentGroup(QStringLiteral("O"));
        view.MacroCmdEditor->SetArg0(QString::fromLatin1(value));
    }

    // Gives the texts shown under one caption, oldest first. The record runs over the whole test,
    // so a later check also sees the earlier prompts; hence the tests take value(0), last() or a
    // running count.
    QStringList Shown(const QString& caption) const {
        QStringList texts;
        for (const auto& shown : m_prompter.Prompts()) {
            if (shown.caption == caption) {
                texts << shown.text;
            }
        }
        return texts;
    }
};

TEST_F(MacroBuilderTest, BindingShowsEveryMacroWithStoredNamesAndMacroOneCurrent) {
    // Stored before the view is made, so the name has to come from the reading done while binding.
    Store(3, {QStringLiteral("#.. MACRO 9")}, QStringLiteral("Room"));
    auto view = MakeView();
    ASSERT_EQ(view->lvMacroList->count(), TfrmMacroBuilder::kMacroCount);
    ASSERT_EQ(view->cmbMacroID->count(), TfrmMacroBuilder::kMacroCount);
    // Rows count from 0 and macros from 1, so row 2 is macro 3. List and combo box show the same
    // caption, with the asterisk of a present macro.
    EXPECT_EQ(view->lvMacroList->item(2)->text(), QStringLiteral("*3 Room"));
    EXPECT_EQ(view->cmbMacroID->itemText(2), QStringLiteral("*3 Room"));
    // Row 1 is macro 2, which was not stored and so has no asterisk.
    EXPECT_FALSE(view->lvMacroList->item(1)->text().startsWith(u'*'));
    EXPECT_EQ(view->CurrentMacroNo(), 1);
    EXPECT_EQ(view->lvMacroList->currentRow(), 0);
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmMacroBuilder::kHelpContext);
    EXPECT_FALSE(view->btnSave->isEnabled());
    constexpr int kCommandField = 3;
    EXPECT_TRUE(view->MacroCmdEditor->isEnabled());
    EXPECT_TRUE(view->MacroCmdEditor->FieldEnabled(kCommandField)) << "a command can be chosen";
    // More than one entry means that the command list was really filled and the field is not just
    // enabled.
    EXPECT_GT(view->MacroCmdEditor->Model().Combo(kCommandField).count(), 1);
}

TEST_F(MacroBuilderTest, StoredLinesFillColumnsAndSaveBackUnchanged) {
    Store(1, {QStringLiteral("#.. GAIN 3 O -10"), QStringLiteral("#.. MACRO 9")});
    // The expected lines are read back from the service and not taken from the literals, so the
    // test does not depend on how the service writes a line.
    const QStringList before = Stored(1);
    ASSERT_EQ(before.size(), 2);
    auto view = MakeView();
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 2);
    const QTreeWidgetItem* gain = view->lvMacroDetail->topLevelItem(0);
    // Column 0 shows the line number, which shifts the presenter's fields by one: field 2, the
    // command, is in column 3, and the channel and group follow in 4 and 5.
    EXPECT_EQ(gain->text(0), QStringLiteral("1"));
    EXPECT_EQ(gain->text(3), QStringLiteral("GAIN"));
    EXPECT_EQ(gain->text(4), QStringLiteral("3"));
    EXPECT_EQ(gain->text(5), QStringLiteral("O"));
    EXPECT_EQ(view->lvMacroDetail->topLevelItem(1)->text(3), QStringLiteral("MACRO"));
    // Binding makes the first line current, unlike a change notice, which selects the last one.
    EXPECT_EQ(view->Presenter().CurrentLine(), 1);
    // The new name gives the save something to write while the lines stay untouched, so a
    // difference in them could only come from splitting them into columns and joining them again.
    view->ChangeMacroName(QStringLiteral("Same"));
    ASSERT_TRUE(view->SaveMacro());
    EXPECT_EQ(Stored(1), before);
}

// The service takes LVLREPORT in a macro; the builder's set does not offer it. Such a line is
// shown and kept as it stands, stays out of the editor, and never blocks a new line.
TEST_F(MacroBuilderTest, ALineTheBuildersSetLacksIsShownKeptAndSavedBack) {
    Store(1, {QStringLiteral("#.. GAIN 3 O -10"), QStringLiteral("#.. LVLREPORT 1 M A")});
    const QStringList before = Stored(1);
    ASSERT_EQ(before.size(), 2);
    auto view = MakeView();
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 2);
    QTreeWidgetItem* kept = view->lvMacroDetail->topLevelItem(1);
    EXPECT_EQ(kept->text(3), QStringLiteral("LVLREPORT"));
    EXPECT_EQ(kept->text(4), QStringLiteral("1"));
    EXPECT_EQ(kept->text(5), QStringLiteral("M"));

    // The editor gets a known GAIN first. Finding it still there after the load shows that the
    // kept line did not replace it.
    ChooseGain(*view, "-20");
    view->lvMacroDetail->setCurrentItem(kept);
    view->actLoadMacroCommandExecute();
    // The kept line does become the current one; only the loading into the editor is left out.
    EXPECT_EQ(view->Presenter().CurrentLine(), 2);
    EXPECT_EQ(view->MacroCmdEditor->CurrentCmd(), QStringLiteral("GAIN")) << "not loaded";

    view->actAddExecute();
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 3);
    ASSERT_TRUE(view->SaveMacro());
    EXPECT_TRUE(Shown(QStringLiteral("Error")).isEmpty())
        << Shown(QStringLiteral("Error")).join(u'\n').toStdString();
    const QStringList stored = Stored(1);
    ASSERT_EQ(stored.size(), 3);
    // The first two lines must match what the service held before, the kept one included, and only
    // the third is new.
    EXPECT_EQ(stored.mid(0, 2), before);
    EXPECT_TRUE(stored[2].contains(QStringLiteral("GAIN"))) << stored[2].toStdString();
}

TEST_F(MacroBuilderTest, AddThenSaveWritesOneTransactionAndAnnouncesItWithoutReloading) {
    auto view = MakeView();
    ChooseGain(*view);
    // click() does nothing on a disabled button, so this check keeps a disabled Add from showing
    // up later as a missing line.
    ASSERT_TRUE(view->btnAdd->isEnabled());
    view->btnAdd->click();
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 1);
    EXPECT_TRUE(view->btnSave->isEnabled());
    view->ChangeMacroName(QStringLiteral("Stage"));
    view->txtMacroDescription->setPlainText(QStringLiteral("Lowers output 3"));
    // The listener starts only now, so it records the changes of the save and not those of binding
    // and editing.
    test::RecordingListener listener(*m_site);
    view->btnSave->click();

    EXPECT_TRUE(Shown(QStringLiteral("Error")).isEmpty())
        << Shown(QStringLiteral("Error")).join(u'\n').toStdString();
    EXPECT_TRUE(HasMacro(1));
    const QStringList stored = Stored(1);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].contains(QStringLiteral("GAIN"))) << stored[0].toStdString();
    com::Bstr name;
    com::Bstr description;
    Macro(1)->get_Name(&name);
    Macro(1)->get_Description(&description);
    EXPECT_EQ(QString::fromStdU16String(name), QStringLiteral("Stage"));
    EXPECT_EQ(QString::fromStdU16String(description), QStringLiteral("Lowers output 3"));
    int announced = 0;
    for (const auto& change : listener.Changes()) {
        announced += change.propertyOrd == PRP_QVXMACRO ? 1 : 0;
    }
    // The save writes a line, a name and a description, yet the macro is announced once, because
    // the three changes belong to one transaction.
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(view->btnSave->isEnabled());
    // The caption gains the asterisk and the new name, since macro 1 now exists in the unit.
    EXPECT_EQ(view->lvMacroList->item(0)->text(), QStringLiteral("*1 Stage"));
}

TEST_F(MacroBuilderTest, AFullMacroRefusesAddAndAFailedSaveKeepsTheEdits) {
    // 3,052 bytes of storage: the macro is full.
    QStringList lines;
    for (int k = 0; k < 187; ++k) {
        lines << QStringLiteral("#.. MUTE 3 O 1");
    }
    // These three lines bring the count to 190. The exact mix matters: the macro has to be filled
    // so far that one more GAIN no longer fits, while Store still succeeds.
    for (int k = 0; k < 3; ++k) {
        lines << QStringLiteral("#.. MINMAX 2 O -10.00 10.00");
    }
    Store(1, lines);
    auto view = MakeView();
    const int count = view->lvMacroDetail->topLevelItemCount();
    ASSERT_EQ(count, lines.size());

    // The answer must be queued before the action, because the message is shown while the action
    // is still running.
    m_prompter.QueueAnswer(shell::kIdOk);
    ChooseGain(*view);
    view->actAddExecute();
    // Add tests the space first and refuses, so the list stays at 190 rows.
    ASSERT_EQ(Shown(QStringLiteral("Error")).value(0),
              QStringLiteral("The current macro is out of space for this command."));
    const int filled = view->lvMacroDetail->topLevelItemCount();
    EXPECT_EQ(filled, count) << "unchanged";

    // Insert does not test the space; the save refuses the overfull copy.
    view->lvMacroDetail->setCurrentItem(view->lvMacroDetail->topLevelItem(0));
    // setCurrentItem does not send itemClicked, so the signal is sent by hand to let the view
    // treat the row as clicked.
    view->lvMacroDetail->itemClicked(view->lvMacroDetail->topLevelItem(0), 0);
    ChooseGain(*view, "-20");
    view->actInsertExecute();
    view->actInsertExecute();
    // Both inserts go through, which gives 192 rows in the copy, more than the macro can hold.
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), filled + 2);
    const QStringList before = Stored(1);
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(view->SaveMacro());
    const QStringList errors = Shown(QStringLiteral("Error"));
    // Only the start is compared. What follows the bracket depends on the line at which the
    // storage ran out.
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Out of Macro Storage Space, Line: [")))
        << errors.last().toStdString();
    EXPECT_EQ(view->lvMacroDetail->topLevelItemCount(), filled + 2) << "the copy stays";
    // The edits must survive the failed save. The copy still counts as modified and Save stays
    // enabled, so the operator can shorten the macro and try again.
    EXPECT_TRUE(view->Presenter().Modified());
    EXPECT_TRUE(view->btnSave->isEnabled());
    // Lines that did fit before the failure must not remain in the unit: the stored macro equals
    // the reading taken just before the save.
    EXPECT_EQ(Stored(1), before) << "the macro as it was";
}

TEST_F(MacroBuilderTest, ANoticeForAnotherMacroShowsItUnlessTheCopyIsModified) {
    Store(9, {QStringLiteral("#.. MACRO 3"), QStringLiteral("#.. MACRO 4")});
    auto view = MakeView();
    // This view holds an unsaved line, which is what makes it ignore the notice below.
    ChooseGain(*view);
    view->actAddExecute();
    ASSERT_TRUE(view->Presenter().Modified());
    ASSERT_EQ(Macro(9)->FireDataChanged(PRP_ALL), S_OK);
    // The notice may arrive through the event loop. Without this the checks below could pass
    // simply because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->CurrentMacroNo(), 1) << "unsaved edits stay";
    EXPECT_EQ(view->lvMacroDetail->topLevelItemCount(), 1);

    // A second view on the same unit without edits. It gets the same kind of notice and is
    // expected to follow it.
    auto clean = MakeView();
    ASSERT_EQ(Macro(9)->FireDataChanged(PRP_ALL), S_OK);
    // Waits for the switch itself, since the number of event rounds it takes is not fixed.
    ASSERT_TRUE(ProcessEventsUntil([&] { return clean->CurrentMacroNo() == 9; }));
    EXPECT_EQ(clean->lvMacroDetail->topLevelItemCount(), 2);
    EXPECT_EQ(clean->Presenter().CurrentLine(), 2) << "the last line";
    // Row 8 is macro 9, so the list selection has followed the switch as well.
    EXPECT_EQ(clean->lvMacroList->currentRow(), 8);
}

TEST_F(MacroBuilderTest, SaveAsClearAndRun) {
    auto view = MakeView();
    ChooseGain(*view);
    view->actAddExecute();
    // Takes the macro number, not the row: 12 becomes current and the combo box goes to index 11.
    view->SaveMacroAs(12);
    EXPECT_EQ(view->CurrentMacroNo(), 12);
    EXPECT_EQ(view->cmbMacroID->currentIndex(), 11);
    EXPECT_EQ(Stored(12).size(), 1);
    // The line was added while macro 1 was current, but it is written only to the target. Macro 1
    // stays empty in the unit.
    EXPECT_TRUE(Stored(1).isEmpty());

    m_prompter.QueueAnswer(shell::kIdYes);
    view->actDeleteMacroExecute();
    const QStringList warnings = Shown(QStringLiteral("Warning"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0],
              QStringLiteral("All data including the name and discription will be lost.\r"
                             "Delete the contents of this macro?"));
    EXPECT_TRUE(Stored(12).isEmpty());
    // Deleting does more than empty the lines: the unit no longer reports the macro as present.
    EXPECT_FALSE(HasMacro(12));

    // This action takes a row from 0, so 2 selects macro 3. The copy is unmodified after the
    // delete, so no question comes up and no answer is queued for one.
    view->actSelectMacroExecute(2);
    m_prompter.QueueAnswer(shell::kIdOk);
    // An empty macro is refused with a message and not started.
    view->actRunMacroExecute();
    EXPECT_EQ(Shown(QStringLiteral("Error")).value(0),
              QStringLiteral("No commands to execute in Macro 3."));
}

TEST_F(MacroBuilderTest, SwitchingWhileModifiedSavesOrDiscardsAsAnswered) {
    auto view = MakeView();
    ChooseGain(*view);
    view->actAddExecute();
    m_prompter.QueueAnswer(shell::kIdYes);
    // Yes first saves the line to macro 1 and then switches. Row 4 is macro 5.
    view->actSelectMacroExecute(4);
    EXPECT_EQ(Shown(QStringLiteral("Confirm")).value(0),
              QStringLiteral("Save changes to Macro 1?"));
    EXPECT_EQ(view->CurrentMacroNo(), 5);
    EXPECT_EQ(Stored(1).size(), 1);

    ChooseGain(*view);
    view->actAddExecute();
    m_prompter.QueueAnswer(shell::kIdNo);
    // No drops the new line: the view moves on to macro 6 and macro 5 stays empty in the unit.
    view->actSelectMacroExecute(5);
    EXPECT_EQ(view->CurrentMacroNo(), 6);
    EXPECT_TRUE(Stored(5).isEmpty());

    ChooseGain(*view);
    view->actAddExecute();
    m_prompter.QueueAnswer(shell::kIdCancel);
    // Cancel stays on macro 6 and has to put the list back to row 5. Setting the row counts as a
    // selection change too, and the restore flag keeps it from asking a second time.
    view->actSelectMacroExecute(6);
    EXPECT_EQ(view->CurrentMacroNo(), 6);
    EXPECT_EQ(view->lvMacroList->currentRow(), 5) << "reselected";
    // A flag left armed here would silently swallow the operator's next real switch, which the
    // click below tries out.
    EXPECT_FALSE(view->Presenter().SelectionRestore()) << "the restore used the flag up";

    // The operator's next click on another macro asks again and switches.
    view->show();
    QListWidget& list = *view->lvMacroList;
    // Row 7 may lie below the visible part, and a click outside the viewport would not reach it.
    list.scrollToItem(list.item(7));
    m_prompter.QueueAnswer(shell::kIdNo);
    // An item view takes its mouse events on the viewport, and visualItemRect is given in viewport
    // coordinates.
    QTest::mouseClick(
        list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(7)).center());
    EXPECT_EQ(view->CurrentMacroNo(), 8);
    EXPECT_EQ(list.currentRow(), 7);
    // The four questions are Yes, No, Cancel and the No for the click. The cancelled copy was
    // still modified, so the click had to ask again, and the restore of the row added no question
    // of its own.
    EXPECT_EQ(Shown(QStringLiteral("Confirm")).size(), 4);
}

TEST_F(MacroBuilderTest, SelfCallIsRefusedAndNamesShowForMacroLines) {
    Store(7, {QStringLiteral("#.. MACRO 3")}, QStringLiteral("Evening"));
    auto view = MakeView();
    view->MacroCmdEditor->SetCurrentCmd(QStringLiteral("MACRO"));
    view->MacroCmdEditor->SetArg0(QStringLiteral("7"));
    // Macro 1 is current here, so 7 is a valid target, and the argument after the number shows the
    // stored name of macro 7.
    EXPECT_EQ(view->MacroCmdEditor->Model().Argument(1).Text(), QStringLiteral("Evening"));
    // Row 6 is macro 7 itself, so the same command now becomes a self-call.
    view->actSelectMacroExecute(6);
    m_prompter.QueueAnswer(shell::kIdOk);
    // The command is entered again, so the test does not depend on what the switch left in the
    // editor.
    view->MacroCmdEditor->SetCurrentCmd(QStringLiteral("MACRO"));
    view->MacroCmdEditor->SetArg0(QStringLiteral("7"));
    view->actAddExecute();
    EXPECT_EQ(Shown(QStringLiteral("Error")).value(0),
              QStringLiteral("Attempting to have macro 7 call itself."));
    // Only the stored line remains; the refused one did not get into the copy.
    EXPECT_EQ(view->lvMacroDetail->topLevelItemCount(), 1);
}

// Adds the folder of macro object files to the view tests. The files are written straight to disk
// or by the service, and the view finds them there by their extension.
class MacroObjectsTest : public MacroBuilderTest {
  protected:
    void SetUp() override {
        MacroBuilderTest::SetUp();
        // The tests put files into the folder before a view exists, so it has to be there first.
        // mkpath also succeeds if it already exists.
        QDir().mkpath(Folder());
    }

    QString Folder() const {
        return QString::fromStdString(m_context.directories.ObjectsDir().string());
    }

    // Only joins the path and does not look at the disk, so it serves for files to be created as
    // well as for checks that one exists or is gone.
    QString File(const QString& name) const { return QDir(Folder()).filePath(name); }

    QStringList TreeNames(const TfrmMacroBuilder& view) const {
        QStringList names;
        const QTreeWidgetItem* root = view.tvwObjects->topLevelItem(0);
        // Without a root node the loop does not run and the list of names is empty, so the
        // comparison fails instead of the test crashing.
        for (int k = 0; root && k < root->childCount(); ++k) {
            names << root->child(k)->text(0);
        }
        return names;
    }
};

TEST_F(MacroObjectsTest, TreeListsThisModelsFilesAndRenamesOnlyToSafeNames) {
    // The resource library has to be loaded for this test; stopping here separates that cause from
    // a fault in the tree.
    ASSERT_FALSE(m_resources->LoadStr(152).isEmpty());
    // The extension alone decides what is listed, so empty files will do. This unit's extension is
    // QCM1, so Room is shown and Hall is not.
    for (const char* name : {"Room.QCM1", "Hall.QCM2"}) {
        QFile file(File(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto view = MakeView();
    EXPECT_EQ(view->ObjectExtension(), QStringLiteral("QCM1"));
    EXPECT_EQ(view->tvwObjects->topLevelItem(0)->text(0), QStringLiteral("Macro Objects"));
    EXPECT_EQ(TreeNames(*view), QStringList{QStringLiteral("Room")});

    EXPECT_FALSE(view->RenameObject(QStringLiteral("Room"), QStringLiteral("../Stage")));
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("Room.QCM1"))));
    // Both sides are checked: the old file is still there, and none has appeared in the folder
    // above.
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("../Stage.QCM1"))));
    QTreeWidgetItem* node = view->tvwObjects->topLevelItem(0)->child(0);
    // Setting the text changes the node as an edit in the tree would, so this takes the path
    // through the item change and not a direct call of RenameObject.
    node->setText(0, QStringLiteral("../Stage"));
    // The child is fetched again and not reached through the old pointer, so the check also holds
    // if the refusal rebuilds the nodes.
    EXPECT_EQ(view->tvwObjects->topLevelItem(0)->child(0)->text(0), QStringLiteral("Room"))
        << "the node keeps its text";

    EXPECT_TRUE(view->RenameObject(QStringLiteral("Room"), QStringLiteral("Stage")));
    // An allowed name renames the file, and the tree shows the new name without a new view.
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("Stage.QCM1"))));
    EXPECT_EQ(TreeNames(*view), QStringList{QStringLiteral("Stage")});
}

TEST_F(MacroObjectsTest, ImportAsksOverAPresentMacroAndOverUnsavedLines) {
    Store(1, {QStringLiteral("#.. MACRO 9")}, QStringLiteral("Stage"));
    const QString path = File(QStringLiteral("Stage.QCM1"));
    // The service writes the object file from macro 1. Emptying the macro afterwards makes sure
    // that a later MACRO line can only have come from the file.
    ASSERT_EQ(Macro(1)->SaveDocument(path.toStdU16String(), VARIANT_FALSE, VARIANT_TRUE), S_OK);
    Store(1, {});
    auto view = MakeView();
    ChooseGain(*view);
    // The macro is empty in the unit, so the first question can only be due to this unsaved line.
    view->actAddExecute();
    m_prompter.QueueAnswer(shell::kIdNo);
    view->ImportMacroObject(QStringLiteral("Stage"));
    EXPECT_EQ(Shown(QStringLiteral("Warning")).value(0),
              QStringLiteral("Overwrite current macro?"));
    // After No the unsaved GAIN line is still in the copy.
    EXPECT_EQ(view->lvMacroDetail->topLevelItem(0)->text(3), QStringLiteral("GAIN"));

    m_prompter.QueueAnswer(shell::kIdYes);
    view->ImportMacroObject(QStringLiteral("Stage"));
    ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 1);
    EXPECT_EQ(view->lvMacroDetail->topLevelItem(0)->text(3), QStringLiteral("MACRO"));
    // The import replaces the copy and leaves nothing to save, so a switch to another macro would
    // not ask.
    EXPECT_FALSE(view->Presenter().Modified());
    EXPECT_EQ(view->MacroName(), QStringLiteral("Stage"));

    m_prompter.QueueAnswer(shell::kIdYes);
    view->ImportMacroObject(QStringLiteral("Stage"));
    // The copy is unmodified now, so this question comes from the macro being present. The three
    // warnings are the No, the first Yes and this one.
    EXPECT_EQ(Shown(QStringLiteral("Warning")).size(), 3) << "asked over the present macro";
}

TEST_F(MacroObjectsTest, ATreeNodeDragsItsFileAndDropsOnThePanelsAndTheListImportIt) {
    Store(1, {QStringLiteral("#.. MACRO 9")}, QStringLiteral("Stage"));
    ASSERT_EQ(Macro(1)->SaveDocument(
                  File(QStringLiteral("Stage.QCM1")).toStdU16String(), VARIANT_FALSE, VARIANT_TRUE),
              S_OK);
    Store(1, {});
    // A file of the other model. It must not appear in the tree, and a drag that names it is
    // refused further down.
    QFile other(File(QStringLiteral("Hall.QCM2")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    auto view = MakeView();
    QAbstractItemModel& tree = *view->tvwObjects->model();
    const QModelIndex root = tree.index(0, 0);
    ASSERT_EQ(tree.rowCount(root), 1);
    // Asks the model for the data just as a real drag would. The caller owns the returned object,
    // hence the unique_ptr.
    const std::unique_ptr<QMimeData> stage(tree.mimeData({tree.index(0, 0, root)}));
    ASSERT_TRUE(stage);
    EXPECT_EQ(shell::ImportObjectFromMime(stage.get()), QStringLiteral("Stage"));
    // The root stands for no file, so it gives no data and cannot be dragged.
    EXPECT_EQ(std::unique_ptr<QMimeData>(tree.mimeData({root})), nullptr) << "the root stays";

    // Sends only the entering part of a drag and reports whether the target took it. A drop is
    // offered only to a target that accepted this.
    const auto enters = [](QWidget& target, const QMimeData& data) {
        QDragEnterEvent enter(target.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &enter);
        return enter.isAccepted();
    };
    // Each drop goes into an empty macro of its own: no question.
    const std::pair<QWidget*, int> targets[] = {
        {view->pnlMacro, 2}, {view->pnlCommandList, 3}, {view->lvMacroDetail->viewport(), 4}};
    for (const auto& [target, macro] : targets) {
        view->actSelectMacroExecute(macro - 1);
        ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 0);
        EXPECT_TRUE(enters(*target, *stage)) << macro;
        QDropEvent drop(
            QPointF(target->rect().center()), Qt::CopyAction, stage.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The import may run after the drop event has returned, so pending events are handled
        // before the rows are counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(view->lvMacroDetail->topLevelItemCount(), 1) << macro;
        EXPECT_EQ(view->lvMacroDetail->topLevelItem(0)->text(3), QStringLiteral("MACRO"));
        EXPECT_EQ(view->CurrentMacroNo(), macro);
        EXPECT_EQ(view->MacroName(), QStringLiteral("Stage"));
    }
    // The three target macros were absent and unmodified, so neither reason for a question
    // applied.
    EXPECT_TRUE(m_prompter.Prompts().empty());

    // Names that are no file of this model, or leave the folder, and other drags are refused.
    for (const char* name : {"Gone", "Hall", "../Stage"}) {
        const auto drag = shell::ImportObjectDragData(QString::fromLatin1(name));
        EXPECT_FALSE(enters(*view->pnlMacro, *drag)) << name;
        EXPECT_FALSE(enters(*view->lvMacroDetail->viewport(), *drag)) << name;
    }
    // This drag carries the name of an existing object file but is of another kind. The kind
    // decides, so it is refused all the same.
    const auto channel =
        shell::ChannelObjectDragData({12, false, QStringLiteral("Stage.QCM1"), -1});
    EXPECT_FALSE(enters(*view->pnlCommandList, *channel));
}

TEST_F(MacroBuilderTest, ExecuteDialogListsPresentEntriesAndRunsTheChosenNumber) {
    Store(2, {QStringLiteral("#.. GAIN 3 O -10")});
    Store(9, {QStringLiteral("#.. GAIN 3 O -20")});
    // Macro 9 is in the list and is preselected at index 1. Macro 4 is not stored, so the dialog
    // falls back to the first entry, which is macro 2.
    for (short last : {9, 4}) {
        ASSERT_EQ(m_unit->put_LastMacro(last), S_OK);
        auto* dialog = new TfrmExecutePresetMacro(m_context, m_ui);
        dialog->Bind(*m_unit.Get(), TfrmExecutePresetMacro::kMacroMode);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Run Macro"));
        EXPECT_EQ(dialog->btnRun->text(), QStringLiteral("Run"));
        ASSERT_EQ(dialog->cmbSelcton->count(), 2);
        // The entry's data holds the real macro number, since the index counts only the present
        // ones: index 1 is macro 9.
        EXPECT_EQ(dialog->cmbSelcton->itemData(1).toInt(), 9);
        EXPECT_EQ(dialog->cmbSelcton->currentIndex(), last == 9 ? 1 : 0);
        delete dialog;
    }
    auto* dialog = new TfrmExecutePresetMacro(m_context, m_ui);
    dialog->Bind(*m_unit.Get(), TfrmExecutePresetMacro::kMacroMode);
    // The loop left 4 as the last macro, so reading 9 below shows that the run went by the chosen
    // entry.
    dialog->cmbSelcton->setCurrentIndex(1);
    dialog->btnRunClick();
    short last = 0;
    ASSERT_EQ(m_unit->get_LastMacro(&last), S_OK);
    EXPECT_EQ(last, 9) << "an offline unit runs at once";
}

TEST_F(MacroBuilderTest, PresetMacroDialogWritesAllSelectionsOnOkOrAConfirmedCancel) {
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_unit->get_QVXPreset(1, preset.ReleaseAndGetAddressOf()), S_OK);
    // The test opens the transaction itself. The selections written below stay inside it and are
    // undone by the RollBack near the end.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_MacroSelect(4, VARIANT_TRUE), S_OK);
    // Reads all 255 selections from the preset, so a selection written to a wrong number would
    // show as well.
    const auto selections = [&] {
        QList<int> on;
        for (short i = 1; i <= 255; ++i) {
            short value = 0;
            preset->get_MacroSelect(i, &value);
            if (value != 0) {
                on << i;
            }
        }
        return on;
    };
    {
        auto* dialog = new TfrmPresetMacroSelect(m_context, m_ui);
        dialog->SetPresetMacros(m_unit.Get(), preset.Get());
        ASSERT_EQ(dialog->clbMacros->count(), 255);
        // Item 3 is macro 4, the one selected above; items count from 0 and macros from 1.
        EXPECT_EQ(dialog->clbMacros->item(3)->checkState(), Qt::Checked);
        dialog->clbMacros->item(3)->setCheckState(Qt::Unchecked);
        dialog->clbMacros->item(6)->setCheckState(Qt::Checked);
        dialog->clbMacros->item(8)->setCheckState(Qt::Checked);
        dialog->btnOKClick();
        delete dialog;
    }
    // Macro 4 is gone from the result, so OK writes the cleared boxes as well as the set ones.
    // Items 6 and 8 have become 7 and 9.
    EXPECT_EQ(selections(), (QList<int>{7, 9}));

    auto* unclicked = new TfrmPresetMacroSelect(m_context, m_ui);
    unclicked->SetPresetMacros(m_unit.Get(), preset.Get());
    // Nothing was changed, so Cancel closes without a question and no answer needs to be queued.
    unclicked->btnCancelClick();
    delete unclicked;
    EXPECT_TRUE(Shown(QStringLiteral("Confirm")).isEmpty()) << "no question";

    auto* discarded = new TfrmPresetMacroSelect(m_context, m_ui);
    discarded->SetPresetMacros(m_unit.Get(), preset.Get());
    discarded->clbMacros->item(0)->setCheckState(Qt::Checked);
    // No to keeping the changes discards the check on macro 1, so the selections stay at 7 and 9.
    m_prompter.QueueAnswer(shell::kIdNo);
    discarded->btnCancelClick();
    delete discarded;
    EXPECT_EQ(Shown(QStringLiteral("Confirm")).value(0), QStringLiteral("Keep changes?"));
    EXPECT_EQ(selections(), (QList<int>{7, 9})) << "nothing written";
    ASSERT_EQ(preset->RollBack(), S_OK);

    // This dialog is given no unit or preset. Running it has to raise an error, which Guarded
    // turns into a message and a false result.
    auto* alone = new TfrmPresetMacroSelect(m_context, m_ui);
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(shell::Guarded(m_prompter, [&] { alone->exec(); }));
    EXPECT_EQ(Shown(QStringLiteral("Error")).value(0),
              QStringLiteral("PresetMacroSelect UnitIntf not found"));
    delete alone;
}

TEST(MacroDialogsTest, ObjectNameDropsForbiddenKeysAndRefusesPastedNames) {
    shell::TUserInterface ui;
    TObjectNameFrm form(ui);
    form.show();
    // The colon is dropped as it is typed and the other keys go through, so the field reads Room.
    QTest::keyClicks(form.edtObjectName, QStringLiteral("Ro:om"));
    EXPECT_EQ(form.ObjectName(), QStringLiteral("Room"));
    // Room and 20 more characters would make 24; the field stops at the limit.
    QTest::keyClicks(form.edtObjectName, QString(20, u'x'));
    EXPECT_EQ(form.ObjectName().size(), TObjectNameFrm::kMaxLength);
    // Setting the text does not pass through the key filter, just as with a paste, so the OK
    // button has to test the name once more.
    form.SetObjectName(QStringLiteral("a:b"));
    form.btnOK->click();
    // A refused name leaves the form open for correction.
    EXPECT_TRUE(form.isVisible()) << "refused";
    form.SetObjectName(QStringLiteral("ab"));
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(MacroDialogsTest, SaveAsAnswersEnterAndEscape) {
    shell::TUserInterface ui;
    const QStringList captions{QStringLiteral("1 "), QStringLiteral("2 "), QStringLiteral("3 ")};
    TMacroSelectForm form(ui, captions);
    // The number is chosen before the form is shown, and Return takes it as it is.
    form.SetMacroNumber(2);
    form.show();
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.MacroNumber(), 2);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    // The form still held Accepted from the first round, so Rejected can only come from Escape.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

// Produces the pictures of the forms. The assertions only guard the preparation; what the forms
// look like is not tested here.
TEST_F(MacroBuilderTest, FormsAsShown) {
    Store(2,
          {QStringLiteral("#.. GAIN 3 O -10"), QStringLiteral("#.. MACRO 9")},
          QStringLiteral("Evening"));
    const QDir objects(QString::fromStdString(m_context.directories.ObjectsDir().string()));
    // This test uses the plain view fixture, which does not create the objects folder, so it does
    // so itself before the service writes into it.
    ASSERT_TRUE(objects.mkpath(QStringLiteral(".")));
    for (const char* name : {"Evening.QCM1", "Lobby.QCM1"}) {
        ASSERT_EQ(
            Macro(2)->SaveDocument(objects.filePath(QString::fromLatin1(name)).toStdU16String(),
                                   VARIANT_FALSE,
                                   VARIANT_TRUE),
            S_OK);
    }
    auto view = MakeView();
    // Row 1 is macro 2, the one with lines and a name, so the picture shows a filled list.
    view->actSelectMacroExecute(1);
    view->show();
    // Showing a widget only queues its layout and painting. Handling the events first gives the
    // picture its final state; the same holds for the forms below.
    QCoreApplication::processEvents();
    test::SaveScreenshot(*view, QStringLiteral("macro-builder_view-4"));
    view->pcMacros->setCurrentIndex(1);
    // Selecting and focusing the first object makes the picture show the highlighted node.
    view->tvwObjects->setCurrentItem(view->tvwObjects->topLevelItem(0)->child(0));
    view->tvwObjects->setFocus();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*view, QStringLiteral("macro-builder_view-4-objects"));

    for (int mode : {TfrmExecutePresetMacro::kPresetMode, TfrmExecutePresetMacro::kMacroMode}) {
        auto* dialog = new TfrmExecutePresetMacro(m_context, m_ui);
        dialog->Bind(*m_unit.Get(), mode);
        dialog->show();
        QCoreApplication::processEvents();
        test::SaveScreenshot(*dialog,
                             mode == TfrmExecutePresetMacro::kMacroMode
                                 ? QStringLiteral("macro-builder_run-macro")
                                 : QStringLiteral("macro-builder_execute-preset"));
        delete dialog;
    }
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_unit->get_QVXPreset(1, preset.ReleaseAndGetAddressOf()), S_OK);
    auto* macros = new TfrmPresetMacroSelect(m_context, m_ui);
    macros->SetPresetMacros(m_unit.Get(), preset.Get());
    macros->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*macros, QStringLiteral("macro-builder_preset-macros"));
    delete macros;
    TObjectNameFrm name(m_ui);
    name.SetObjectName(QStringLiteral("Evening"));
    name.show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(name, QStringLiteral("macro-builder_object-name"));
    // The captions follow the form used by the macro list: a bare number with its blank for an
    // absent macro, an asterisk and the name for a present one.
    TMacroSelectForm saveAs(m_ui, {QStringLiteral("1 "), QStringLiteral("*2 Evening")});
    saveAs.show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(saveAs, QStringLiteral("macro-builder_save-as"));
}

}  // namespace
}  // namespace tools
