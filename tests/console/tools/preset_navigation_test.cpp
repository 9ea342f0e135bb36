// The preset navigation panel offscreen against the service's presets: selection and the
// transaction it keeps, the operations and their questions, notices and drops.

#include "console/tools/preset_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <filesystem>

#include "console/shell/console_registry.h"
#include "console/shell/controls/preset_mask.h"
#include "console/shell/data_folder.h"
#include "console/shell/drag_objects.h"
#include "console/shell/main_window.h"
#include "console/shell/site_manager.h"
#include "console/shell/user_interface.h"
#include "console/tools/register_views.h"
#include "platform/com/activation.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace tools {
namespace {

QString Text(const BSTR& value) {
    return QString::fromStdU16String(value);
}

class PresetNavigationTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_unit);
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
        m_panel.reset();
        m_viewContext = nullptr;
    }

    com::ComPtr<IQVXPreset> Preset(short number) {
        com::ComPtr<IQVXPreset> preset;
        EXPECT_EQ(m_unit->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return preset;
    }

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
        ASSERT_EQ(preset->BeginTrans(), S_OK);
        ASSERT_EQ(preset->put_Name(name), S_OK);
        ASSERT_EQ(preset->put_PinMask(3, PC_HIGH), S_OK);
        ASSERT_EQ(preset->Commit(), S_OK);
        ASSERT_TRUE(HasPreset(number));
    }

    // Makes the current preset dirty the way a view does.
    void EditCurrent(const char16_t* name) {
        IQVXPreset* preset = m_panel->Presenter().Preset();
        ASSERT_TRUE(preset);
        ASSERT_EQ(preset->put_Name(name), S_OK);
        ASSERT_EQ(preset->SetPresetDirty(), S_OK);
        ASSERT_TRUE(Dirty(*preset));
    }

    // The current preset is the only one of the unit in a transaction; every lock was undone.
    void ExpectOneTransaction() {
        const int current = m_panel->Presenter().Current();
        ASSERT_GT(current, 0);
        EXPECT_TRUE(InTransaction(*Preset(static_cast<short>(current))));
        const short other = current == 7 ? 8 : 7;
        EXPECT_NE(Preset(other)->BeginTrans(), S_OK) << "a second transaction was allowed";
        EXPECT_EQ(m_locks, 0);
        EXPECT_EQ(m_busy, 0);
    }

    QString ListText(int number) const {
        return m_panel->lvwPresetSelect->item(number - 1)->text();
    }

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
    com::ComPtr<IDispatch> m_viewContext;
    int m_locks = 0;
    int m_busy = 0;
    int m_exits = 0;
};

TEST_F(PresetNavigationTest, SetUnitOpensPresetOneAndListsStoredPresetsByName) {
    StorePreset(2, u"Lobby");
    m_panel->SetUnitObject(m_unit, QStringLiteral("Hall"));
    ASSERT_EQ(m_panel->Presenter().Current(), 1);
    EXPECT_TRUE(com::IsSameObject(m_viewContext.Get(), Preset(1).Get()));
    EXPECT_EQ(m_panel->lvwPresetSelect->count(), kPresetCount);
    EXPECT_EQ(ListText(2), QStringLiteral("*2 Lobby"));
    EXPECT_EQ(ListText(3), QStringLiteral("3"));
    EXPECT_EQ(m_panel->lvwPresetSelect->currentRow(), 0);
    EXPECT_EQ(m_panel->lblSite->text(), QStringLiteral("Hall"));
    EXPECT_EQ(m_panel->lblCurrentPreset->text(), QStringLiteral("1"));
    EXPECT_FALSE(m_panel->btnSave->isEnabled());
    ExpectOneTransaction();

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
    EditCurrent(u"Kept");
    m_panel->SelectPreset(1);
    EXPECT_TRUE(m_prompter.Prompts().empty());
    EXPECT_TRUE(Dirty(*Preset(1)));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, LeavingADirtyPresetSavesDiscardsOrStays) {
    struct Case {
        int answer;
        int current;
        bool stored;
    };

    const Case cases[] = {
        {shell::kIdYes, 3, true},
        {shell::kIdNo, 3, false},
        {shell::kIdCancel, 1, false},
    };
    short deviceId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, deviceId++);
        m_panel->SetUnitObject(m_unit, QString());
        EditCurrent(u"Edited");
        m_prompter.QueueAnswer(c.answer);
        m_panel->lvwPresetSelect->setCurrentRow(2);
        EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save Changes to Preset 1?"));
        EXPECT_EQ(m_panel->Presenter().Current(), c.current);
        EXPECT_EQ(m_panel->lvwPresetSelect->currentRow(), c.current - 1);
        EXPECT_EQ(HasPreset(1), c.stored);
        EXPECT_EQ(ListText(1).startsWith(QStringLiteral("*1 Edited")), c.stored);
        if (c.answer == shell::kIdCancel) {
            EXPECT_TRUE(Dirty(*Preset(1))) << "nothing committed or rolled back";
        }
        ExpectOneTransaction();
    }
}

TEST_F(PresetNavigationTest, DISABLED_SaveCommitsAndGoesOnInANewTransaction) {
    m_panel->SetUnitObject(m_unit, QString());
    EditCurrent(u"Saved");
    EXPECT_TRUE(m_panel->btnSave->isEnabled()) << "follows the preset's dirty flag";
    m_panel->btnSave->click();
    EXPECT_TRUE(HasPreset(1));
    EXPECT_FALSE(Dirty(*Preset(1)));
    EXPECT_FALSE(m_panel->btnSave->isEnabled());
    EXPECT_EQ(ListText(1), QStringLiteral("*1 Saved"));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, ClearPresetRestoresItsDefaultsAndCommits) {
    StorePreset(1, u"Old");
    m_panel->SetUnitObject(m_unit, QString());
    m_prompter.QueueAnswer(shell::kIdNo);
    m_panel->actClearPreset->trigger();
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Old"));
    m_prompter.QueueAnswer(shell::kIdYes);
    m_panel->actClearPreset->trigger();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Clear preset?"));
    BSTR name;
    ASSERT_EQ(Preset(1)->get_Name(&name), S_OK);
    EXPECT_EQ(m_panel->edtPreset->text(), Text(name));
    EXPECT_EQ(m_panel->PresetMask->MaskState(3), controls::TBitMask::kNotSet);
    EXPECT_FALSE(Dirty(*Preset(1))) << "committed at once";
    EXPECT_FALSE(m_panel->btnSave->isEnabled());
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, DISABLED_DirtyOrEmptyPresetsAreNeitherCopiedNorExported) {
    int exports = 0;
    m_context.entryPoints.ShowExportChannel = [&](IDispatch&, int) { ++exports; };
    m_panel =
        std::make_unique<TfrmPresetNavigation>(m_context, m_ui, PresetNavigationHost{}, [] {});
    m_panel->SetUnitObject(m_unit, QString());
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->actExportPreset->trigger();
    EditCurrent(u"Dirty");
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->actCopyPreset->trigger();
    m_prompter.QueueAnswer(shell::kIdOk);
    m_panel->actExportPreset->trigger();
    EXPECT_EQ(Boxes(),
              QStringList({"Warning: Preset doesn't contain any data.",
                           "Warning: Preset must be saved before copying!",
                           "Warning: Preset must be saved before exporting!"}));
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(Dirty(*Preset(1)));
    EXPECT_FALSE(HasPreset(1));

    m_panel->btnSave->click();
    m_panel->actExportPreset->trigger();
    EXPECT_EQ(exports, 1) << "a saved preset is exported";
}

TEST_F(PresetNavigationTest, CopyOfOnePresetPastesIntoAnother) {
    StorePreset(3, u"Source");
    m_panel->SetUnitObject(m_unit, QString());
    m_panel->SelectPreset(3);
    m_panel->actCopyPreset->trigger();
    m_panel->SelectPreset(5);
    ASSERT_TRUE(m_panel->Presenter().CanPaste());
    m_panel->actPastePreset->trigger();
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Source"));
    EXPECT_EQ(m_panel->PresetMask->MaskState(3), controls::TBitMask::kHigh);
    ePinCondition condition = PC_DONTCARE;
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

    m_panel->LoadPresetFile(path + QStringLiteral(".missing"));
    EXPECT_TRUE(m_prompter.Prompts().empty());

    m_panel->LoadPresetFile(path);
    EXPECT_TRUE(m_prompter.Prompts().empty()) << "an empty clean preset is loaded unasked";
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Stored"));
    ExpectOneTransaction();

    m_panel->SelectPreset(4);
    ASSERT_EQ(Preset(4)->put_Name(u"Other"), S_OK);
    ASSERT_EQ(Preset(4)->Commit(), S_OK);
    ASSERT_EQ(Preset(4)->BeginTrans(), S_OK);
    m_prompter.QueueAnswer(shell::kIdNo);
    m_panel->LoadPresetFile(path);
    EXPECT_EQ(Boxes(), QStringList({"Comfirm: Overwrite current preset?"}));
    BSTR name;
    ASSERT_EQ(Preset(4)->get_Name(&name), S_OK);
    EXPECT_EQ(Text(name), QStringLiteral("Other"));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, ADroppedPresetNodeLoadsAndOtherNodesAreRefused) {
    StorePreset(6, u"Dropped");
    const std::filesystem::path file = m_context.directories.ObjectsDir() / "Dropped.QSS";
    ASSERT_EQ(Preset(6)->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    m_panel->SetUnitObject(m_unit, QString());

    const auto matrix = shell::ChannelObjectDragData({3, false, QStringLiteral("Dropped.QSS"), 51});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, matrix.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    const auto preset =
        shell::ChannelObjectDragData({11, false, QStringLiteral("Dropped.QSS"), 51});
    QDragEnterEvent entered(QPoint(5, 5), Qt::CopyAction, preset.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &entered);
    EXPECT_TRUE(entered.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, preset.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_panel.get(), &drop);
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Dropped"));
    ExpectOneTransaction();
}

TEST_F(PresetNavigationTest, NoticesRebuildOnWholePresetChangesOnly) {
    m_panel->SetUnitObject(m_unit, QString());
    IQVXPreset& preset = *m_panel->Presenter().Preset();
    ASSERT_EQ(preset.put_PinMask(5, PC_LOW), S_OK);
    ASSERT_EQ(preset.FireDataChanged(PRP_QVXPRESET), S_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_panel->PresetMask->MaskState(5), controls::TBitMask::kNotSet);
    ASSERT_EQ(preset.FireDataChanged(PRP_ALL), S_OK);
    EXPECT_TRUE(test::ServiceSiteFixture::ProcessEventsUntil(
        [&] { return m_panel->PresetMask->MaskState(5) == controls::TBitMask::kLow; }));

    m_panel->edtPreset->setText(QStringLiteral("Ren:amed"));
    emit m_panel->edtPreset->editingFinished();
    BSTR name;
    ASSERT_EQ(preset.get_Name(&name), S_OK);
    EXPECT_EQ(Text(name), QStringLiteral("Renamed")) << "refused characters dropped";
    EXPECT_EQ(m_panel->edtPreset->text(), QStringLiteral("Renamed"));
}

TEST_F(PresetNavigationTest, EndPresetEditRollsBackACleanPresetAndClearsTheContext) {
    m_panel->SetUnitObject(m_unit, QString());
    ASSERT_TRUE(m_panel->EndPresetEdit());
    EXPECT_FALSE(InTransaction(*Preset(1)));
    EXPECT_FALSE(m_viewContext);
    EXPECT_EQ(m_locks, 0);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(PresetNavigationTest, MacroSelectionFollowsItsEntryPoint) {
    m_panel->SetUnitObject(m_unit, QString());
    EXPECT_FALSE(m_panel->btnMacroSelection->isEnabled());
    ASSERT_TRUE(m_panel->EndPresetEdit());
    int asked = 0;
    m_context.entryPoints.SetPresetMacros = [&](IQVXUnitObj&, int preset) { asked = preset; };
    m_panel =
        std::make_unique<TfrmPresetNavigation>(m_context, m_ui, PresetNavigationHost{}, [] {});
    m_panel->SetUnitObject(m_unit, QString());
    m_panel->SelectPreset(4);
    ASSERT_TRUE(m_panel->btnMacroSelection->isEnabled());
    m_panel->btnMacroSelection->click();
    EXPECT_EQ(asked, 4);
}

// The panel in the main window: shown in preset mode, asked to end the edit on leaving it.
class PresetModeTest : public test::ServiceSiteFixture {
  protected:
    PresetModeTest() { RegisterViews(m_context); }

    void SetUp() override { ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK); }

    shell::TfrmMain& Window(const QString& document) { return m_host.Open({document}); }

    QString MakeDocument() {
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, ID_QVXQarUnit, 0);
        const std::filesystem::path file = m_env.Root() / "preset.dvn";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        return QString::fromStdU16String(file.u16string());
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(PresetModeTest, DISABLED_ExitWithADirtyPresetStaysOnAClosedQuestionAndSavesOnYes) {
    shell::TfrmMain& window = Window(MakeDocument());
    window.show();
    auto* panel = window.findChild<TfrmPresetNavigation*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isHidden());
    window.SiteMan().SetMode(shell::mtPreset);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    EXPECT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->Presenter().Current(), 1);
    const com::ComPtr<IQVXPreset> preset(panel->Presenter().Preset());
    ASSERT_EQ(preset->put_Name(u"Exit"), S_OK);
    ASSERT_EQ(preset->SetPresetDirty(), S_OK);
    test::SaveScreenshot(window, QStringLiteral("preset-control_main-window"));

    m_prompter.QueueAnswer(shell::kIdCancel);
    panel->btnExit->click();
    EXPECT_EQ(window.SiteMan().Mode(), shell::mtPreset);
    short mode = 0;
    ASSERT_EQ(preset->get_PresetMode(&mode), S_OK);
    EXPECT_NE(mode, 0) << "still in its transaction";
    EXPECT_FALSE(panel->isHidden());

    m_prompter.QueueAnswer(shell::kIdYes);
    panel->btnExit->click();
    EXPECT_EQ(window.SiteMan().Mode(), shell::mtConfig);
    ASSERT_EQ(preset->get_PresetMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    short dirty = 0;
    ASSERT_EQ(preset->get_PresetDirty(&dirty), S_OK);
    EXPECT_EQ(dirty, 0) << "committed";
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(m_prompter.Prompts().size(), 2u);
}

}  // namespace
}  // namespace tools
