// A macro recorded the way an operator records one, through the real main window against a
// Jyr at the simulated site: F8, macro 7 chosen, output 3 lowered on its strip in the channel
// view, Stop; the builder shows the line; Save; Run Macro 7. Then the execute dialog from the
// main window's commands: a preset executed, a run refused while the unit's data are pending.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/site_navigator.h"
#include "console/shell/timed_notice.h"
#include "console/shell/unit_item.h"
#include "console/shell/user_interface.h"
#include "console/tools/execute_preset_macro.h"
#include "console/tools/macro_builder.h"
#include "console/tools/macro_record.h"
#include "console/tools/register_views.h"
#include "console/views/channel_view.h"
#include "console/views/output_channel.h"
#include "console/views/register_views.h"
#include "platform/com/activation.h"
#include "service/codec/command_numbers.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

using ::test::kJyr;
constexpr short kOutput = 3;
constexpr short kMacro = 7;
constexpr platform::sync::Tick kWaitMs = 20'000;
// Polls for a modal dialog before giving up (each poll is one pass of its event loop).
constexpr int kDialogPolls = 10'000;

class MacroRecordE2eTest : public test::SimSiteFixture {
  protected:
    MacroRecordE2eTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        views::RegisterViews(m_context);
        RegisterViews(m_context);
    }

    void SetUp() override { ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK); }

    void TearDown() override {
        m_poll.reset();
        m_host.Close();
    }

    // The shown window of type T, if any.
    template <typename T>
    static T* Shown() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<T*>(widget); window && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }

    static bool NoticeShown(const QString& text) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const auto* notice = dynamic_cast<shell::TimedNotice*>(widget);
            const QLabel* label = notice ? notice->findChild<QLabel*>() : nullptr;
            if (label && label->text() == text) {
                return true;
            }
        }
        return false;
    }

    // Runs `answer` on the dialog of type T once it is shown: a modal dialog's own event loop
    // runs the poll.
    template <typename T>
    void WhenShown(std::function<void(T&)> answer) {
        m_poll = std::make_unique<QTimer>();
        m_poll->setInterval(0);
        auto polls = std::make_shared<int>(0);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this, answer, polls] {
            if (T* dialog = Shown<T>()) {
                m_poll->stop();
                answer(*dialog);
                return;
            }
            if (++*polls == kDialogPolls) {
                m_poll->stop();
            }
        });
        m_poll->start();
    }

    // A site of the window pointed at the simulator, connected, its Jyr online.
    shell::TQVXUnitItem* Connect(shell::TfrmMain& window) {
        shell::TQVXSiteItem* site = window.SiteMan().Sites().AddForDocument();
        EXPECT_TRUE(site);
        if (!site) {
            return nullptr;
        }
        PointSite(site->Site());
        site->Connect(shell::stDevice);
        const bool online = ProcessEventsUntil([site] {
            return site->Units().Count() == 1 && site->GetQuality() == 6 &&
                   site->Units().GetItem(0)->State() == 2;
        });
        EXPECT_TRUE(online);
        return online ? site->Units().GetItem(0) : nullptr;
    }

    static LONG CommandCount(IQVXUnitObj& unit) {
        com::ComPtr<IQVXMacro> macro;
        EXPECT_EQ(unit.get_QVXMacro(kMacro, macro.ReleaseAndGetAddressOf()), S_OK);
        LONG count = 0;
        EXPECT_EQ(macro->get_CommandCount(&count), S_OK);
        return count;
    }

    static double Gain(IQVXUnitObj& unit) {
        double gain = 0;
        EXPECT_EQ(Output(unit, kOutput)->get_Gain(&gain), S_OK);
        return gain;
    }

    // Whether the simulator took a GAIN frame from sequence `from` on.
    bool GainSent(std::uint64_t from) const {
        for (const sim::Received& received : m_sim->ReceivedLog()) {
            if (received.sequence >= from && received.kind == sim::Received::Kind::Frame &&
                received.frame.command == sim::cmd::kGain) {
                return true;
            }
        }
        return false;
    }

    test::MainWindowHost m_host{m_context};
    std::unique_ptr<QTimer> m_poll;
    shell::TUserInterface m_ui;
};

TEST_F(MacroRecordE2eTest, RecordedOutputGainIsSavedThenRunAsMacroSeven) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    shell::TfrmMain& window = m_host.Open();
    window.resize(1100, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shell::TQVXUnitItem* jyr = Connect(window);
    ASSERT_TRUE(jyr);
    IQVXUnitObj& unit = *jyr->Unit();
    const double oldGain = Gain(unit);
    const LONG before = CommandCount(unit);

    // F8: the record dialog, macro 7, Start.
    int offered = 0;
    WhenShown<TfrmMacroRecordSelect>([&offered](TfrmMacroRecordSelect& select) {
        offered = select.cmbMacroSelect->count();
        select.cmbMacroSelect->setCurrentIndex(select.cmbMacroSelect->findData(kMacro));
        QTest::mouseClick(select.btnStart, Qt::LeftButton);
    });
    ASSERT_EQ(window.SiteMan().SelectedUnit(), jyr);
    QAction* record = window.Action(shell::MainAction::MacroMacroRecorder);
    ASSERT_TRUE(ProcessEventsUntil([record] { return record->isEnabled(); }));
    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_GT(offered, 0);
    ASSERT_EQ(window.SiteMan().Mode(), shell::mtMacro);
    auto* panel = Shown<TfrmMacroRecord>();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->lblRecording->text(), QStringLiteral("Recording Macro 7"));

    // Output 3 lowered on its strip: the set goes into the macro, not to the unit.
    window.SiteNavigation()->SelectChannelNode(jyr, grp_O, kOutput, false);
    window.ShowView(views::TfrmChannelView::kViewIndex);
    auto* channels = dynamic_cast<views::TfrmChannelView*>(window.CurrentView());
    ASSERT_TRUE(channels);
    auto* strip = dynamic_cast<views::TfrmOutputChannel*>(channels->Strip());
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->Channel(), kOutput);
    const std::uint64_t recordedFrom = m_sim->NextSequence();
    QTest::keyClick(&strip->Gain().slider, Qt::Key_Down);
    EXPECT_LT(strip->Gain().slider.Position(), oldGain);
    ASSERT_TRUE(ProcessEventsUntil([&] { return CommandCount(unit) > before; }));
    test::SaveScreenshot(window, QStringLiteral("macro-builder_recording"));

    // Stop: the builder on macro 7 with the line, unsaved.
    QTest::mouseClick(panel->btnStop, Qt::LeftButton);
    EXPECT_EQ(window.SiteMan().Mode(), shell::mtConfig);
    auto* builder = dynamic_cast<TfrmMacroBuilder*>(window.CurrentView());
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->CurrentMacroNo(), kMacro);
    ASSERT_EQ(builder->lvMacroDetail->topLevelItemCount(), 1);
    const QTreeWidgetItem* line = builder->lvMacroDetail->topLevelItem(0);
    EXPECT_EQ(line->text(3), QStringLiteral("GAIN"));
    EXPECT_EQ(line->text(4), QStringLiteral("3"));
    EXPECT_EQ(line->text(5), QStringLiteral("O"));
    EXPECT_TRUE(builder->btnSave->isEnabled());
    EXPECT_EQ(CommandCount(unit), before) << "the line lives in the working copy only";
    EXPECT_DOUBLE_EQ(Gain(unit), oldGain);
    test::SaveScreenshot(window, QStringLiteral("macro-builder_recorded"));

    // Save, then Run Macro 7 from the main window.
    const std::uint64_t savedFrom = m_sim->NextSequence();
    QTest::mouseClick(builder->btnSave, Qt::LeftButton);
    EXPECT_FALSE(builder->btnSave->isEnabled());
    const std::optional<sim::Received> put =
        m_sim->WaitForFrame(sim::cmd::kPutGet, kWaitMs, -1, savedFrom);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->frame.Group(), 14);
    EXPECT_EQ(put->frame.Channel(), kMacro);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return window.Action(shell::MainAction::RunMacro)->isEnabled(); }));
    int listed = 0;
    WhenShown<TfrmExecutePresetMacro>([&listed](TfrmExecutePresetMacro& run) {
        listed = run.cmbSelcton->findData(kMacro);
        run.cmbSelcton->setCurrentIndex(listed);
        QTest::mouseClick(run.btnRun, Qt::LeftButton);
    });
    window.Action(shell::MainAction::RunMacro)->trigger();
    EXPECT_GE(listed, 0);
    const std::optional<sim::Received> run =
        m_sim->WaitForFrame(cmd::kMacro, kWaitMs, -1, put->sequence);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->frame.Word(0) & 0xFFFF, static_cast<std::uint32_t>(kMacro));
    EXPECT_FALSE(GainSent(recordedFrom)) << "the recorded GAIN reached the unit";
}

// Execute Preset from the main window: the dialog lists the stored preset and the unit gets
// the PRESET frame.
TEST_F(MacroRecordE2eTest, ExecutePresetSendsTheChosenPreset) {
    constexpr short kPreset = 5;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    shell::TfrmMain& window = m_host.Open();
    window.show();
    shell::TQVXUnitItem* jyr = Connect(window);
    ASSERT_TRUE(jyr);
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(jyr->Unit()->get_QVXPreset(kPreset, preset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_Name(u"Stage"), S_OK);
    ASSERT_EQ(preset->SetPresetDirty(), S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);
    QAction* execute = window.Action(shell::MainAction::ExecutePreset);
    ASSERT_TRUE(ProcessEventsUntil([execute] { return execute->isEnabled(); }));

    const std::uint64_t from = m_sim->NextSequence();
    QString caption;
    WhenShown<TfrmExecutePresetMacro>([&caption](TfrmExecutePresetMacro& dialog) {
        caption = dialog.windowTitle();
        dialog.cmbSelcton->setCurrentIndex(dialog.cmbSelcton->findData(kPreset));
        QTest::mouseClick(dialog.btnRun, Qt::LeftButton);
    });
    execute->trigger();
    EXPECT_EQ(caption, QStringLiteral("Execute Preset"));
    const std::optional<sim::Received> sent = m_sim->WaitForFrame(cmd::kPreset, kWaitMs, -1, from);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->frame.Group(), 13);
    EXPECT_EQ(sent->frame.Channel(), kPreset);
}

// Run Macro while a connected unit's data are fetched again: the notice, the dialog stays;
// once they are current, Run sends the macro.
TEST_F(MacroRecordE2eTest, RunWaitsUntilTheUnitsDataAreCurrent) {
    constexpr short kStored = 9;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    shell::TfrmMain& window = m_host.Open();
    window.show();
    shell::TQVXUnitItem* jyr = Connect(window);
    ASSERT_TRUE(jyr);
    IQVXUnitObj& unit = *jyr->Unit();
    com::ComPtr<IQVXMacro> macro;
    ASSERT_EQ(unit.get_QVXMacro(kStored, macro.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(macro->BeginTrans(), S_OK);
    ASSERT_EQ(macro->AddCommand(u"#.. GAIN 3 O -10", -1), S_OK);
    ASSERT_EQ(macro->Commit(), S_OK);
    const auto quality = [&unit] {
        eQuality value = QUALITY_UNKNOWN;
        unit.get_Quality(&value);
        return value;
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return quality() == QUALITY_CURRENT; }));

    auto* dialog = new TfrmExecutePresetMacro(m_context, m_ui, &window);
    QPointer<TfrmExecutePresetMacro> open = dialog;
    dialog->Bind(unit, TfrmExecutePresetMacro::kMacroMode);
    dialog->cmbSelcton->setCurrentIndex(dialog->cmbSelcton->findData(kStored));
    dialog->show();
    // The unit's answers come late: its data stay pending while the dialog is used.
    sim::Faults slow;
    slow.delayRepliesMs = 2000;
    m_sim->SetFaults(slow);
    ASSERT_EQ(jyr->SiteItem().Site().ReSync(), S_OK);
    ASSERT_LT(quality(), QUALITY_CURRENT_ERROR);
    const std::uint64_t from = m_sim->NextSequence();
    dialog->btnRun->click();
    EXPECT_TRUE(NoticeShown(QStringLiteral("Macro not synchronized!")));
    EXPECT_TRUE(open && open->isVisible()) << "the dialog stays";

    m_sim->SetFaults({});
    ASSERT_TRUE(ProcessEventsUntil([&] { return quality() == QUALITY_CURRENT; }));
    dialog->btnRun->click();
    const std::optional<sim::Received> run = m_sim->WaitForFrame(cmd::kMacro, kWaitMs, -1, from);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->frame.Word(0) & 0xFFFF, static_cast<std::uint32_t>(kStored));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open) << "closed and freed";
    // The notice runs out on the manual timers.
    for (int ms = 0; ms < 3000; ms += 100) {
        m_timers.Advance(100);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tools
