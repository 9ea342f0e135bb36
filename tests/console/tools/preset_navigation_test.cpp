// The preset navigation panel offscreen against the service's presets: selection and the
// transaction it keeps, the operations and their questions, notices and drops.

#include "console/tools/preset_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "console/shell/console_registry.h"
#include "console/shell/controls/preset_mask.h"
#include "console/shell/data_folder.h"
#include "console/shell/drag_objects.h"
#include "console/shell/main_window.h"
#include "console/shell/site_manager.h"
#include "console/shell/user_interface.h"
#include "console/tools/control_builder.h"
#include "console/tools/register_views.h"
#include "console/views/matrix_view.h"
#include "console/views/register_views.h"
#include "platform/com/activation.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/wire_frame.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace tools {
namespace {

QString Text(const BSTR& value) {
    return QString::fromStdU16String(value);
}

// Puts a panel over a site of one unit and records what the panel asks of its host. The lock and
// busy callbacks add 1 for true and subtract 1 for false, so 0 after an operation means that each
// request was taken back. Tests that need another host or an entry point build their own panel in
// place of this one.
class PresetNavigationTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        // The data folder comes first; the tests that load or drop files later write them into its
        // objects folder.
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_unit);
        // The callbacks capture the fixture, so the panel must not outlive the members they write
        // to.
        m_panel = std::make_unique<TfrmPresetNavigation>(
            m_context,
            m_ui,
            PresetNavigationHost{[this](bool lock) { m_locks += lock ? 1 : -1; },
                                 [this](IDispatch* object) { m_viewContext = object; },
                                 [this](bool busy) { m_busy += busy ? 1 : -1; }},
            [this] { ++m_exits; });
        m_panel->resize(TfrmPresetNavigation::kWidth, 560);
    }

    void TearDown() override {
        // Left to the implicit order, m_viewContext and the counters, declared after m_panel,
        // would be gone before the panel. Resetting it here lets its destructor still reach them
        // through the callbacks.
        m_panel.reset();
        m_viewContext = nullptr;
    }

    // Asks the unit for the preset by number, so a check reads the service's state and not what
    // the panel shows.
    com::ComPtr<IQVXPreset> Preset(short number) {
        com::ComPtr<IQVXPreset> preset;
        EXPECT_EQ(m_unit->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return preset;
    }

    // Any mode other than 0 counts as being in a transaction.
    static bool InTransaction(IQVXPreset& preset) {
        short mode = 0;
        EXPECT_EQ(preset.get_PresetMode(&mode), S_OK);
        return mode != 0;
    }

    static bool Dirty(IQVXPreset& preset) {
        short dirty = 0;
        EXPECT_EQ(preset.get_PresetDirty(&dirty), S_OK);
        return dirty != 0;
    }

    bool HasPreset(short number) {
        VARIANT_BOOL has = VARIANT_FALSE;
        EXPECT_EQ(m_unit->get_HasPreset(number, &has), S_OK);
        return has != VARIANT_FALSE;
    }

    // Stores preset `number` under `name` with a mask position set, outside the panel.
    void StorePreset(short number, const char16_t* name) {
        const com::ComPtr<IQVXPreset> preset = Preset(number);
        // The unit allows one preset transaction at a time, so this has to run before the panel
        // opens a preset of the same unit. Otherwise BeginTrans() is refused.
        ASSERT_EQ(preset->BeginTrans(), S_OK);
        ASSERT_EQ(preset->put_Name(name), S_OK);
        // Pin 3 set high is the mark that later checks look for as kHigh in the panel's mask, to
        // show that the mask travelled along with the name.
        ASSERT_EQ(preset->put_PinMask(3, PC_HIGH), S_OK);
        ASSERT_EQ(preset->Commit(), S_OK);
        ASSERT_TRUE(HasPreset(number));
    }

    // Renames the current preset as the name edit does: written, then announced.
    void EditCurrent(const char16_t* name) {
        IQVXPreset* preset = m_panel->Presenter().Preset();
        ASSERT_TRUE(preset);
        ASSERT_EQ(preset->put_Name(name), S_OK);
        ASSERT_EQ(preset->FireDataChanged(PRP_NAME), S_OK);
        // The flag is read from the service, so this holds even before the panel has handled the
        // notice.
        ASSERT_TRUE(Dirty(*preset));
    }

    // The current preset is the only one of the unit in a transaction; every lock was undone.
    void ExpectOneTransaction() {
        const int current = m_panel->Presenter().Current();
        ASSERT_GT(current, 0);
        EXPECT_TRUE(InTransaction(*Preset(static_cast<short>(current))));
        // The probe has to be some other preset than the current one: 7 as a rule, 8 when 7 is
        // current.
        const short other = current == 7 ? 8 : 7;
        // The refused BeginTrans() is the proof that the unit is busy with the current preset. As
        // it fails, the probe leaves nothing to roll back.
        EXPECT_NE(Preset(other)->BeginTrans(), S_OK) << "a second transaction was allowed";
        EXPECT_EQ(m_locks, 0);
        EXPECT_EQ(m_busy, 0);
    }

    // Presets count from 1 and list rows from 0, so preset 2 is row 1. A stored preset reads "*2
    // Lobby", an empty one just "3".
    QString ListText(int number) const {
        return m_panel->lvwPresetSelect->item(number - 1)->text();
    }

    // Joins caption and text of each box in the order shown. The prompter's list is not cleared in
    // these tests, so the result covers the test from its start.
    QStringList Boxes() const {
        QStringList boxes;
        for (const auto& shown : m_prompter.Prompts()) {
            boxes << shown.caption + QStringLiteral(": ") + shown.text;
        }
        return boxes;
    }

    shell::TUserInterface m_ui;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::unique_ptr<TfrmPresetNavigation> m_panel;
    // Holds what the panel last gave the views as their context: the current preset, or null once
    // the edit has ended.
    com::ComPtr<IDispatch> m_viewContext;
    int m_locks = 0;
    int m_busy = 0;
    int m_exits = 0;
};

TEST_F(PresetNavigationTest, SetUnitOpensPresetOneAndListsStoredPresetsByName) {
    StorePreset(2, u"Lobby");
    m_panel->SetUnitObject(m_unit, QStringLiteral("Hall"));
    ASSERT_EQ(m_panel->Presenter().Current(), 1);
    // The views get the preset object itself as their context, so they work on the one that is in
    // the transaction.
    EXPECT_TRUE(com::IsSameObject(m_viewContext.Get(), Preset(1).Get()));
    EXPECT_EQ(m_panel->lvwPresetSelect->count(), kPresetCount);
    EXPECT_EQ(ListText(2), QStringLiteral("*2 Lobby"));
    EXPECT_EQ(ListText(3), QStringLiteral("3"));
    EXPECT_EQ(m_panel->lvwPresetSelect->currentRow(), 0);
    EXPECT_EQ(m_panel->lblSite->text(), QStringLiteral("Hall"));
    EXPECT_EQ(m_panel->lblCurrentPreset->text(), QStringLiteral("1"));
    EXPECT_FALSE(m_panel->btnSave->isEnabled());
    ExpectOneTransaction();

    // Preset 1 is clean, so moving on asks nothing. Its transaction ends and preset 2 gets one,
    // which the second ExpectOneTransaction() confirms.
    m_panel->SelectPreset(2);
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Lobby"));
    EXPECT_EQ(m_panel->PresetMask->MaskState(3), controls::TBitMask::kHigh);
    EXPECT_EQ(m_panel->PresetMask->MaskState(4), controls::TBitMask::kNotSet);
    ExpectOneTransaction();
    m_panel->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*m_panel, QStringLiteral("preset-control_panel"));
}

TEST_F(PresetNavigationTest, SelectingTheCurrentPresetAsksAndCallsNothing) {
    m_panel->SetUnitObject(m_unit, QString());
    // The edit makes the preset dirty, so if selecting it again were handled as leaving it, a
    // question would appear.
    EditCurrent(u"Kept");
    m_panel->SelectPreset(1);
    EXPECT_TRUE(m_prompter.Prompts().empty());
    EXPECT_TRUE(Dirty(*Preset(1)));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, LeavingADirtyPresetSavesDiscardsOrStays) {
    // The answer given, the preset that is current afterwards, and whether preset 1 ended up
    // stored.
    struct Case {
        int answer;
        int current;
        bool stored;
    };

    // Yes commits preset 1 and moves to preset 3; No rolls it back and moves as well; Cancel stays
    // on 1 with the edit untouched. Cancel comes last because it leaves an open, dirty edit
    // behind, which a following case would run into.
    const Case cases[] = {
        {shell::kIdYes, 3, true},
        {shell::kIdNo, 3, false},
        {shell::kIdCancel, 1, false},
    };
    short deviceId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case gets a unit of its own. On a shared one, the preset stored by the Yes case
        // would still be there when the No case expects none. Device ids start at 1 because
        // SetUp() used 0.
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, deviceId++);
        m_panel->SetUnitObject(m_unit, QString());
        EditCurrent(u"Edited");
        m_prompter.QueueAnswer(c.answer);
        // Row 2 is preset 3. The list is moved directly, as a user would do it, so the question is
        // raised by the row change.
        m_panel->lvwPresetSelect->setCurrentRow(2);
        EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save Changes to Preset 1?"));
        EXPECT_EQ(m_panel->Presenter().Current(), c.current);
        // On Cancel the list has already moved to row 2 and has to be put back to row 0, or it
        // would point at a preset that is not being edited.
        EXPECT_EQ(m_panel->lvwPresetSelect->currentRow(), c.current - 1);
        EXPECT_EQ(HasPreset(1), c.stored);
        EXPECT_EQ(ListText(1).startsWith(QStringLiteral("*1 Edited")), c.stored);
        if (c.answer == shell::kIdCancel) {
            EXPECT_TRUE(Dirty(*Preset(1))) << "nothing committed or rolled back";
        }
        ExpectOneTransaction();
    }
}

// Every view announces its writes; Save follows the preset's dirty flag from those notices,
// since the service tells no one when an edit marks the preset dirty.
TEST_F(PresetNavigationTest, SaveFollowsEachEditAndCommitsIntoANewTransaction) {
    struct Case {
        const char* edit;
        std::function<void(IQVXPreset&)> make;
    };

    const com::ComPtr<IQVXOutput> output = Output(*m_unit, 1);
    const Case cases[] = {
        {"a strip's gain",
         [&](IQVXPreset&) {
             // This write goes to the output and not to the preset. It still makes the preset
             // dirty, because the open transaction captures it.
             ASSERT_EQ(output->put_Gain(-12.0), S_OK);
             ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
         }},
        {"a matrix row",
         [](IQVXPreset& preset) { ASSERT_EQ(preset.put_PresetInclude(0, VARIANT_TRUE), S_OK); }},
        {"a pin command",
         [](IQVXPreset& preset) {
             ASSERT_EQ(preset.put_HasGPIO(4, 1, 1, 1), S_OK);
             ASSERT_EQ(preset.put_GPIO(4, 1, 1, u"#.. MUTE 3 O 1"), S_OK);
             ASSERT_EQ(preset.FireDataChanged(PRP_CMD), S_OK);
         }},
        {"a mask cell clicked",
         [this](IQVXPreset&) { QTest::mouseClick(m_panel->PresetMask->Cell(5), Qt::LeftButton); }},
        {"the name", [this](IQVXPreset&) { EditCurrent(u"Saved"); }},
    };
    m_panel->SetUnitObject(m_unit, QString());
    // The cases run on the same preset one after another. Each save has to leave a clean preset in
    // a new transaction, or the next edit would not be captured and the next pass would not start
    // with Save disabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        EXPECT_FALSE(m_panel->btnSave->isEnabled());
        // The edits assert inside lambdas, which ends only the lambda. The wrapper carries a
        // failure on to the test.
        ASSERT_NO_FATAL_FAILURE(c.make(*m_panel->Presenter().Preset()));
        // The service's flag is set at once, while the button follows when the notice has been
        // delivered through events. That is why only the button is waited for.
        ASSERT_TRUE(Dirty(*Preset(1)));
        EXPECT_TRUE(ProcessEventsUntil([&] { return m_panel->btnSave->isEnabled(); }));
        m_panel->btnSave->click();
        EXPECT_FALSE(Dirty(*Preset(1)));
        EXPECT_FALSE(m_panel->btnSave->isEnabled());
        ExpectOneTransaction();
    }
    EXPECT_TRUE(HasPreset(1));
    // The name is the last case's edit, so the list text shows that the final save refreshed its
    // row.
    EXPECT_EQ(ListText(1), QStringLiteral("*1 Saved"));
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(PresetNavigationTest, ClearPresetRestoresItsDefaultsAndCommits) {
    StorePreset(1, u"Old");
    m_panel->SetUnitObject(m_unit, QString());
    m_prompter.QueueAnswer(shell::kIdNo);
    // The first run is answered No and has to leave name and data as they were.
    m_panel->actClearPreset->trigger();
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Old"));
    m_prompter.QueueAnswer(shell::kIdYes);
    m_panel->actClearPreset->trigger();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Clear preset?"));
    BSTR name;
    ASSERT_EQ(Preset(1)->get_Name(&name), S_OK);
    // The default name is read from the service and compared with the edit field, so the test does
    // not depend on its wording.
    EXPECT_EQ(m_panel->edtPreset->text(), Text(name));
    // StorePreset() had set pin 3 high, so kNotSet shows that the clearing reached the mask too.
    EXPECT_EQ(m_panel->PresetMask->MaskState(3), controls::TBitMask::kNotSet);
    EXPECT_FALSE(Dirty(*Preset(1))) << "committed at once";
    EXPECT_FALSE(m_panel->btnSave->isEnabled());
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, DirtyOrEmptyPresetsAreNeitherCopiedNorExported) {
    int exports = 0;
    m_context.entryPoints.ShowExportChannel = [&](IDispatch&, int) { ++exports; };
    // The panel is built again now that the context has its export entry point, and before any
    // unit is set, so the first panel holds no transaction on this one.
    m_panel =
        std::make_unique<TfrmPresetNavigation>(m_context, m_ui, PresetNavigationHost{}, [] {});
    m_panel->SetUnitObject(m_unit, QString());
    // Each refused action shows one notice, so one OK is queued before each of the three.
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->actExportPreset->trigger();
    EditCurrent(u"Dirty");
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->actCopyPreset->trigger();
    m_prompter.QueueAnswer(shell::kIdOk);
    // Preset 1 is now dirty and still holds no stored data, so both reasons to refuse apply. The
    // expected text shows that the unsaved edit is reported first.
    m_panel->actExportPreset->trigger();
    EXPECT_EQ(Boxes(),
              QStringList({"Warning: Preset doesn't contain any data.",
                           "Warning: Preset must be saved before copying!",
                           "Warning: Preset must be saved before exporting!"}));
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(Dirty(*Preset(1)));
    EXPECT_FALSE(HasPreset(1));

    // Saving removes both obstacles at once: the preset is clean and has data, so the same action
    // now reaches the entry point.
    m_panel->btnSave->click();
    m_panel->actExportPreset->trigger();
    EXPECT_EQ(exports, 1) << "a saved preset is exported";
}

TEST_F(PresetNavigationTest, CopyOfOnePresetPastesIntoAnother) {
    StorePreset(3, u"Source");
    m_panel->SetUnitObject(m_unit, QString());
    m_panel->SelectPreset(3);
    // Preset 3 is stored and unedited, so the copy goes through without a notice.
    m_panel->actCopyPreset->trigger();
    m_panel->SelectPreset(5);
    ASSERT_TRUE(m_panel->Presenter().CanPaste());
    m_panel->actPastePreset->trigger();
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Source"));
    EXPECT_EQ(m_panel->PresetMask->MaskState(3), controls::TBitMask::kHigh);
    // Starts with a value other than the expected one, so a getter that wrote nothing would not
    // pass.
    ePinCondition condition = PC_DONTCARE;
    // Reads the pin from the service as well, to show that the paste changed preset 5 itself and
    // not just the panel's mask.
    ASSERT_EQ(Preset(5)->get_PinMask(3, &condition), S_OK);
    EXPECT_EQ(condition, PC_HIGH);
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, LoadingAFileAsksOnlyOverAPresetWithData) {
    StorePreset(4, u"Stored");
    const std::filesystem::path file = m_context.directories.ObjectsDir() / "Stored.QSS";
    ASSERT_EQ(Preset(4)->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    const QString path = QString::fromStdU16String(file.u16string());
    m_panel->SetUnitObject(m_unit, QString());

    // A path that does not exist is passed over without a question or an error box.
    m_panel->LoadPresetFile(path + QStringLiteral(".missing"));
    EXPECT_TRUE(m_prompter.Prompts().empty());

    m_panel->LoadPresetFile(path);
    EXPECT_TRUE(m_prompter.Prompts().empty()) << "an empty clean preset is loaded unasked";
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Stored"));
    ExpectOneTransaction();

    // The load left preset 1 clean, since the single box listed below shows that leaving it raised
    // no question.
    m_panel->SelectPreset(4);
    // Gives preset 4 a name that differs from the file's, so an unwanted load would show. The
    // commit ends the panel's transaction, and BeginTrans() puts the preset back into the state
    // the panel keeps it in.
    ASSERT_EQ(Preset(4)->put_Name(u"Other"), S_OK);
    ASSERT_EQ(Preset(4)->Commit(), S_OK);
    ASSERT_EQ(Preset(4)->BeginTrans(), S_OK);
    m_prompter.QueueAnswer(shell::kIdNo);
    m_panel->LoadPresetFile(path);
    EXPECT_EQ(Boxes(), QStringList({"Comfirm: Overwrite current preset?"}));
    BSTR name;
    // The file would have brought back "Stored", so "Other" proves that No stopped the load before
    // it touched the preset.
    ASSERT_EQ(Preset(4)->get_Name(&name), S_OK);
    EXPECT_EQ(Text(name), QStringLiteral("Other"));
    ExpectOneTransaction();
}

// A damaged file fails between the roll-back and the new transaction: the preset, rolled back,
// goes on in a transaction, so the views' edits are still captured and Save and Exit work.
TEST_F(PresetNavigationTest, ADamagedFileLeavesThePresetInItsEdit) {
    StorePreset(1, u"Stored");
    const std::filesystem::path file = m_context.directories.ObjectsDir() / "Broken.QSS";
    test::WriteBytes(file, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'});
    m_panel->SetUnitObject(m_unit, QString());
    EditCurrent(u"Edited");
    // Two boxes follow each other within the one call, the question and then the error, so both
    // answers are queued in that order.
    m_prompter.QueueAnswer(shell::kIdYes);
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->LoadPresetFile(QString::fromStdU16String(file.u16string()));
    EXPECT_EQ(Boxes(),
              QStringList({"Comfirm: Overwrite current preset?",
                           "Error: Failed to copy data from file stream"}));
    ExpectOneTransaction();
    EXPECT_EQ(m_panel->Presenter().Current(), 1);
    // The views must still have this preset as their context, or their later edits would miss it.
    EXPECT_TRUE(com::IsSameObject(m_viewContext.Get(), Preset(1).Get()));
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Stored")) << "shown as rolled back";
    EXPECT_FALSE(m_panel->btnSave->isEnabled());

    // Goes through a whole edit and save after the failure, to show that the new transaction
    // really captures and commits.
    EditCurrent(u"Later");
    EXPECT_TRUE(ProcessEventsUntil([&] { return m_panel->btnSave->isEnabled(); }));
    m_panel->btnSave->click();
    EXPECT_EQ(ListText(1), QStringLiteral("*1 Later"));
    ExpectOneTransaction();
    // The failed load must not make the panel ask to be closed.
    EXPECT_EQ(m_exits, 0);
}

TEST_F(PresetNavigationTest, ADroppedPresetNodeLoadsAndOtherNodesAreRefused) {
    StorePreset(6, u"Dropped");
    const std::filesystem::path file = m_context.directories.ObjectsDir() / "Dropped.QSS";
    ASSERT_EQ(Preset(6)->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    m_panel->SetUnitObject(m_unit, QString());

    // The two drag objects differ only in their first number, 3 here and 11 below. The refusal
    // therefore comes from the kind of node and not from the file name.
    const auto matrix = shell::ChannelObjectDragData({3, false, QStringLiteral("Dropped.QSS"), 51});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, matrix.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // The events store just a pointer to the mime data, so this object has to live until the drop
    // has been handled.
    const auto preset =
        shell::ChannelObjectDragData({11, false, QStringLiteral("Dropped.QSS"), 51});
    QDragEnterEvent entered(QPoint(5, 5), Qt::CopyAction, preset.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &entered);
    EXPECT_TRUE(entered.isAccepted());
    // The events are sent by hand, the enter before the drop as in a real drag. The drop then
    // loads the file over an empty, clean preset and asks nothing.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, preset.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &drop);
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Dropped"));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, NoticesRebuildOnWholePresetChangesOnly) {
    m_panel->SetUnitObject(m_unit, QString());
    IQVXPreset& preset = *m_panel->Presenter().Preset();
    ASSERT_EQ(preset.put_PinMask(5, PC_LOW), S_OK);
    // This notice must not rebuild the mask. Pin 5 is already low in the service while the panel
    // still shows it as not set.
    ASSERT_EQ(preset.FireDataChanged(PRP_QVXPRESET), S_OK);
    // Gives the notice the chance to arrive; without this the next check could pass merely because
    // nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_panel->PresetMask->MaskState(5), controls::TBitMask::kNotSet);
    // The notice for everything does rebuild the panel, and the pin written earlier now appears
    // without another write.
    ASSERT_EQ(preset.FireDataChanged(PRP_ALL), S_OK);
    EXPECT_TRUE(test::ServiceSiteFixture::ProcessEventsUntil(
        [&] { return m_panel->PresetMask->MaskState(5) == controls::TBitMask::kLow; }));

    m_panel->edtPreset->setText(QStringLiteral("Ren:amed"));
    // setText() does not raise editingFinished, so the signal is emitted by hand to make the panel
    // take the text over.
    emit m_panel->edtPreset->editingFinished();
    BSTR name;
    ASSERT_EQ(preset.get_Name(&name), S_OK);
    // The colon is dropped on the way, so "Ren:amed" becomes "Renamed" both in the preset and in
    // the edit field.
    EXPECT_EQ(Text(name), QStringLiteral("Renamed")) << "refused characters dropped";
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Renamed"));
}

TEST_F(PresetNavigationTest, EndPresetEditRollsBackACleanPresetAndClearsTheContext) {
    m_panel->SetUnitObject(m_unit, QString());
    // A clean preset has nothing to save, so ending the edit rolls back without a question and
    // returns true. The host then gets null as the views' context.
    ASSERT_TRUE(m_panel->EndPresetEdit());
    EXPECT_FALSE(InTransaction(*Preset(1)));
    EXPECT_FALSE(m_viewContext);
    EXPECT_EQ(m_locks, 0);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(PresetNavigationTest, MacroSelectionFollowsItsEntryPoint) {
    m_panel->SetUnitObject(m_unit, QString());
    // Without an entry point for it, the macro button stays disabled.
    EXPECT_FALSE(m_panel->btnMacroSelection->isEnabled());
    // The first panel has to give up its transaction, because the second opens a preset on the
    // same unit and the unit allows one at a time.
    ASSERT_TRUE(m_panel->EndPresetEdit());
    int asked = 0;
    m_context.entryPoints.SetPresetMacros = [&](IQVXUnitObj&, int preset) { asked = preset; };
    m_panel =
        std::make_unique<TfrmPresetNavigation>(m_context, m_ui, PresetNavigationHost{}, [] {});
    m_panel->SetUnitObject(m_unit, QString());
    // Preset 1 is opened by default, so moving to 4 shows that the button passes the current
    // preset and not the first.
    m_panel->SelectPreset(4);
    ASSERT_TRUE(m_panel->btnMacroSelection->isEnabled());
    m_panel->btnMacroSelection->click();
    EXPECT_EQ(asked, 4);
}

// Where a click ticks the box: its indicator and text, not the whole of its cell.
QPoint ClickPoint(const QCheckBox& box) {
    QStyleOptionButton option;
    // Takes the box's rectangle, state and font into the option, from which the style works out
    // the clickable area.
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, &box).center();
}

// The panel in the main window: shown in preset mode, asked to end the edit on leaving it.
class PresetModeTest : public test::ServiceSiteFixture {
  protected:
    // The views have to be registered in the context before a test opens the window. This body
    // runs after m_host has been constructed, but Window() is not called until the test itself.
    PresetModeTest() {
        views::RegisterViews(m_context);
        RegisterViews(m_context);
    }

    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
    }

    shell::TfrmMain& Window(const QString& document) { return m_host.Open({document}); }

    // The panel is no QObject type of its own: found by its name.
    static TfrmPresetNavigation* Panel(shell::TfrmMain& window) {
        return dynamic_cast<TfrmPresetNavigation*>(
            window.findChild<QWidget*>(QStringLiteral("PresetNavigation")));
    }

    // Builds the site through the service and saves it, so that the window can open it as a
    // document. Units get the device ids 0, 1 and so on in the order given. The file name is
    // fixed, which suits one document per test.
    QString MakeDocument(std::initializer_list<eObjectType> units = {ID_QVXQarUnit}) {
        com::ComPtr<IQVXSite> site = CreateSite();
        short deviceId = 0;
        for (const eObjectType type : units) {
            AddUnit(*site, type, deviceId++);
        }
        EXPECT_EQ(site->put_Name(u"Hall"), S_OK);
        const std::filesystem::path file = m_env.Root() / "preset.dvn";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        return QString::fromStdU16String(file.u16string());
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(PresetModeTest, ExitWithADirtyPresetStaysOnAClosedQuestionAndSavesOnYes) {
    shell::TfrmMain& window = Window(MakeDocument());
    window.show();
    auto* panel = Panel(window);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isHidden());
    window.SiteMan().SetMode(shell::mtPreset);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    EXPECT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->Presenter().Current(), 1);
    // Holds a reference of its own, because the preset's state is still read after the panel has
    // ended its edit.
    const com::ComPtr<IQVXPreset> preset(panel->Presenter().Preset());
    ASSERT_EQ(preset->put_Name(u"Exit"), S_OK);
    ASSERT_EQ(preset->FireDataChanged(PRP_NAME), S_OK);
    EXPECT_TRUE(ProcessEventsUntil([&] { return panel->btnSave->isEnabled(); }));
    test::SaveScreenshot(window, QStringLiteral("preset-control_main-window"));

    // Cancel has to stop the whole exit: mode, transaction and panel stay as they are.
    m_prompter.QueueAnswer(shell::kIdCancel);
    panel->btnExit->click();
    EXPECT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    short mode = 0;
    ASSERT_EQ(preset->get_PresetMode(&mode), S_OK);
    EXPECT_NE(mode, 0) << "still in its transaction";
    EXPECT_FALSE(panel->isHidden());

    // Yes commits first and then lets the mode change, so the preset ends outside a transaction
    // and no longer dirty.
    m_prompter.QueueAnswer(shell::kIdYes);
    panel->btnExit->click();
    EXPECT_EQ(window.SiteMan().Mode(), shell::mtConfig);
    ASSERT_EQ(preset->get_PresetMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    short dirty = 0;
    ASSERT_EQ(preset->get_PresetDirty(&dirty), S_OK);
    EXPECT_EQ(dirty, 0) << "committed";
    EXPECT_TRUE(panel->isHidden());
    // One question for each click on Exit, and none from the change of mode that follows.
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);
}

// The road a new user takes: a two-unit document, F6, preset 2 picked, a matrix row included,
// a pin command programmed in view 6, Save, F5; back in preset mode preset 2 shows both.
TEST_F(PresetModeTest, APresetsMatrixRowAndPinCommandAreSavedAndShownAgain) {
    shell::TfrmMain& window = Window(MakeDocument({ID_QVXQarUnit, ID_QVXTykUnit}));
    window.resize(1180, 760);
    window.show();
    window.activateWindow();
    // Qt delivers shortcuts such as F6 and F5 to the active window, so the keys would have no
    // effect before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* panel = Panel(window);
    ASSERT_TRUE(panel);
    QListWidget& list = *panel->lvwPresetSelect;
    // Clicks row 1, which is preset 2, at the centre of its item in the viewport's coordinates.
    const auto pickPreset2 = [&] {
        QTest::mouseClick(
            list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        ASSERT_EQ(panel->Presenter().Current(), 2);
    };
    const auto matrixView = [&]() -> views::TfrmMatrixView& {
        auto* matrix = dynamic_cast<views::TfrmMatrixView*>(window.CurrentView());
        // ASSERT_TRUE needs a function that returns void. This lambda returns a reference, so it
        // has to use EXPECT_TRUE.
        EXPECT_TRUE(matrix) << "preset mode shows the matrix view";
        return *matrix;
    };
    // Switches the window to the control builder through its menu action and returns the view that
    // is current afterwards.
    const auto controlView = [&]() -> TfrmControlBuilder& {
        window.Action(shell::MainAction::ControlBuilder)->trigger();
        auto* control = dynamic_cast<TfrmControlBuilder*>(window.CurrentView());
        EXPECT_TRUE(control);
        return *control;
    };

    QTest::keyClick(&window, Qt::Key_F6);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    ASSERT_FALSE(panel->isHidden());
    ASSERT_NO_FATAL_FAILURE(pickPreset2());

    views::TfrmMatrixView& matrix = matrixView();
    views::TScrollMatrix& grid = matrix.Grid();
    // Clicks the include field of row 1, and the adapter then confirms that the preset took the
    // row in.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.Geometry().IncludeRect(1).center());
    ASSERT_TRUE(matrix.Adapter().RowIncluded(1));
    // The include click alone has to enable Save; the pin command comes later and is saved
    // together with it.
    EXPECT_TRUE(ProcessEventsUntil([&] { return panel->btnSave->isEnabled(); }));

    TfrmControlBuilder& control = controlView();
    QTest::mouseClick(control.PinButton(4), Qt::LeftButton);
    ASSERT_FALSE(control.chkIncludePreset->isHidden());
    // The click is aimed at the indicator and text, since the middle of a wide box can lie outside
    // the part that reacts.
    QTest::mouseClick(
        control.chkIncludePreset, Qt::LeftButton, {}, ClickPoint(*control.chkIncludePreset));
    ASSERT_TRUE(control.chkIncludePreset->isChecked());
    constexpr int kCommandField = 3;
    ASSERT_TRUE(control.GPIOCmdEditor->FieldEnabled(kCommandField)) << "the operator can compose";
    // Composes the command from its name and its first argument, so the applied text has to
    // contain "MACRO 7".
    control.GPIOCmdEditor->SetCurrentCmd(QStringLiteral("MACRO"));
    control.GPIOCmdEditor->SetArg0(QStringLiteral("7"));
    QTest::mouseClick(control.cmdApply, Qt::LeftButton);
    // Kept whole, so that after the round trip the complete command is compared and not only its
    // macro part.
    const QString programmed = control.txtActiveCommand->text();
    EXPECT_TRUE(programmed.contains(QStringLiteral("MACRO 7"))) << programmed.toStdString();
    test::SaveScreenshot(window, QStringLiteral("preset-control_main-window-view-6"));

    ASSERT_TRUE(panel->btnSave->isEnabled());
    // A single save has to store both the matrix row and the pin command under preset 2.
    QTest::mouseClick(panel->btnSave, Qt::LeftButton);
    EXPECT_FALSE(panel->btnSave->isEnabled());
    // Leaving the mode ends the edit of a clean preset. A question here would mean that the save
    // had left it dirty.
    QTest::keyClick(&window, Qt::Key_F5);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtConfig);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(m_prompter.Prompts().empty()) << "a saved preset is left unasked";

    QTest::keyClick(&window, Qt::Key_F6);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    EXPECT_TRUE(list.item(1)->text().startsWith(QStringLiteral("*2"))) << "stored";
    // Preset 2 is picked again, so what the views show next comes from the stored preset and not
    // from the earlier edit.
    ASSERT_NO_FATAL_FAILURE(pickPreset2());
    EXPECT_TRUE(matrixView().Adapter().RowIncluded(1));
    TfrmControlBuilder& again = controlView();
    // The pin is selected anew so that the view loads its command and check box for this preset.
    QTest::mouseClick(again.PinButton(4), Qt::LeftButton);
    EXPECT_TRUE(again.chkIncludePreset->isChecked());
    EXPECT_EQ(again.txtActiveCommand->text(), programmed);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

using ::test::kJyr;
// 77 is not a multiple of four. The content starts right after these bytes without a gap, and
// padding comes only at the end of the whole record.
constexpr std::size_t kPresetRecordSize = 77;

// The panel over a unit connected to the simulated site.
class PresetNavigationE2eTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        // Connect() asserts inside itself, so the wrapper keeps a failed connection from going on
        // to the wait below.
        ASSERT_NO_FATAL_FAILURE(Connect(kJyr, ID_QVXQarUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
    }
};

TEST_F(PresetNavigationE2eTest, SaveOfAPresetWithAMatrixRowReachesTheUnitAsItsRecord) {
    TfrmPresetNavigation panel(m_context, m_ui, PresetNavigationHost{}, [] {});
    panel.SetUnitObject(m_unit, QStringLiteral("Hall"));
    panel.SelectPreset(2);
    IQVXPreset& preset = *panel.Presenter().Preset();
    ASSERT_EQ(preset.put_PresetInclude(0, VARIANT_TRUE), S_OK);
    // Waiting for the button also makes sure that the click below is not lost on a disabled one.
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel.btnSave->isEnabled(); }));

    // Taken before the click, so a put sent while connecting cannot satisfy the wait.
    const std::uint64_t from = m_sim->NextSequence();
    panel.btnSave->click();
    const auto sent = m_sim->WaitForFrame(sim::cmd::kPutGet, test::kEventWaitMs, 0, from);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->frame.Group(), grp_S);
    // The channel of the frame carries the preset's number, 2 as selected above.
    EXPECT_EQ(sent->frame.Channel(), 2);

    // The unit's store holds the record (77 bytes, network order) and its content, whose first
    // packet is the included row's MTRX2.
    std::vector<std::uint8_t> record;
    // The store may still be empty or hold only part of the data, and a missing record reads as
    // empty. Waiting for more than the record and one frame header makes the fixed offsets below
    // readable.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        record = m_sim->Record(kJyr, grp_S, 2).value_or(std::vector<std::uint8_t>{});
        return record.size() > kPresetRecordSize + sim::kFrameHeaderSize;
    }));
    EXPECT_EQ(record[3], kPresetRecordSize);
    // The number of content words stands at bytes 38 and 39, high byte first: 0x01 and 0x02 would
    // give 258.
    const std::size_t words = (record[38] << 8) | record[39];
    // Adding 3 and dividing by 4 rounds up to whole words. With 9 content words, 77 + 36 = 113
    // bytes become 116.
    EXPECT_EQ(record.size(), (kPresetRecordSize + words * 4 + 3) / 4 * 4) << "whole words";
    const std::uint8_t* content = record.data() + kPresetRecordSize;
    // The packet's own word count is at bytes 8 and 9 of its header. It gives the length to
    // decode, header plus four bytes for each word, so packets that follow are left out.
    const std::size_t firstWords = (content[8] << 8) | content[9];
    const sim::Frame first = sim::DecodeFrame(content, sim::kFrameHeaderSize + 4 * firstWords);
    EXPECT_EQ(first.command, sim::cmd::kMtrx2);
    EXPECT_EQ(first.WordCount(), 7u) << "the row's address and its three masks";
    EXPECT_FALSE(panel.btnSave->isEnabled());
}

}  // namespace
}  // namespace tools
