// Macro recording: the site manager's start and stop, the record panel and the builder taking
// over the recorded lines, against a site connected to the simulated unit site.

#include "console/tools/macro_record.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"
#include "console/tools/macro_builder.h"
#include "platform/com/activation.h"
#include "service/idl/channel_interfaces.h"
#include "tests/console/site_manager_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

using shell::mtConfig;
using shell::mtMacro;

using ::test::kJyr;
// Gain() and the writes in the recording test share this output, so the gain read back belongs to
// the output that was written.
constexpr short kOutput = 3;
constexpr platform::sync::Tick kWaitMs = 20'000;

// With these numbers the left edge is 100 + (800 - 200) / 2 = 400 and the top is 50 + (600 - 80 -
// 20) / 2 = 300, ten pixels above the exact middle at 310. The form lies away from the origin, so
// a result that left out its offset would not pass.
TEST(MacroRecordPanelTest, PanelSitsCentredAcrossTheMainFormALittleAboveItsMiddle) {
    EXPECT_EQ(MacroRecordPanelPosition(QRect(100, 50, 800, 600), QSize(200, 80)),
              QPoint(100 + 300, 50 + (600 - 80 - 20) / 2));
}

// SetUp() only registers the service library. A test that needs a unit calls Connect() first,
// because the helpers below dereference m_item and m_unit without a check. The test for a missing
// selection gets its state by leaving Connect() out.
class MacroRecordTest : public shell::SiteManagerFixture {
  protected:
    void SetUp() override { ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK); }

    // A site of one Jyr, connected to the simulator, the unit selected and current.
    void Connect() {
        // A failed ASSERT inside StartSim() returns from that function alone; the wrapper makes
        // Connect() stop as well.
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
        m_item = m_manager->Sites().NewSite();
        ASSERT_TRUE(m_item);
        PointSite(m_item->Site());
        m_item->Connect(shell::stDevice);
        // The connection completes through events, so they are pumped until the selected unit
        // reports current data. The item and its unit object are tested on each pass because
        // either may still be missing, and until then quality stays QUALITY_UNKNOWN.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            shell::TQVXUnitItem* unit = m_manager->SelectedUnit();
            eQuality quality = QUALITY_UNKNOWN;
            if (unit && unit->Unit()) {
                unit->Unit()->get_Quality(&quality);
            }
            return quality == QUALITY_CURRENT;
        }));
        m_unit = m_manager->SelectedUnit()->Unit();
    }

    com::ComPtr<IQVXMacro> Macro(short number) {
        com::ComPtr<IQVXMacro> macro;
        EXPECT_EQ(m_unit->get_QVXMacro(number, macro.ReleaseAndGetAddressOf()), S_OK);
        return macro;
    }

    // Counts the lines held by the service's macro, those of a running recording included. The
    // recording test relies on this to notice that its line has arrived.
    LONG CommandCount(short number) {
        LONG count = 0;
        EXPECT_EQ(Macro(number)->get_CommandCount(&count), S_OK);
        return count;
    }

    // The site reports the number of the macro being recorded and 0 when there is none. Starting
    // from -1 keeps a getter that wrote nothing from being taken for "not recording".
    int MacroRecord() {
        int record = -1;
        EXPECT_EQ(m_item->Site().get_MacroRecord(&record), S_OK);
        return record;
    }

    double Gain() {
        double gain = 0;
        EXPECT_EQ(test::ServiceSiteFixture::Output(*m_unit, kOutput)->get_Gain(&gain), S_OK);
        return gain;
    }

    // A stop and a refused start are both expected to end in mtConfig. That proves something only
    // if the mode was mtMacro before, hence the check here.
    void BeginMacroMode() {
        m_manager->SetMode(mtMacro);
        ASSERT_EQ(m_manager->Mode(), mtMacro);
    }

    shell::TQVXSiteItem* m_item = nullptr;
    com::ComPtr<IQVXUnitObj> m_unit;
    shell::TUserInterface m_ui;
};

TEST_F(MacroRecordTest, StopWithNothingRecordedRollsBackAndReturnsToConfiguration) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    BeginMacroMode();
    ASSERT_TRUE(m_manager->StartMacroRecording(7));
    EXPECT_EQ(MacroRecord(), 7);
    EXPECT_TRUE(m_manager->IsRecordingMacro());
    EXPECT_EQ(m_manager->MacroUnit(), m_manager->SelectedUnit());
    // No command was sent since the start, so the stop returns false and there is no target macro
    // to hand on.
    EXPECT_FALSE(m_manager->StopMacroRecording());
    EXPECT_EQ(m_manager->Mode(), mtConfig);
    EXPECT_EQ(MacroRecord(), 0);
    EXPECT_FALSE(m_manager->MacroTarget());
    // The service refuses BeginTrans() on a macro already in a transaction, so S_OK shows that the
    // recording closed its own. The RollBack() then ends this probe.
    EXPECT_EQ(Macro(7)->BeginTrans(), S_OK) << "no transaction left open";
    EXPECT_EQ(Macro(7)->RollBack(), S_OK);
}

TEST_F(MacroRecordTest, AStartTheServiceRefusesUndoesItselfAndLeavesNoPanel) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The test occupies macro 7's transaction itself, which makes the service refuse the one the
    // panel's start needs.
    ASSERT_EQ(Macro(7)->BeginTrans(), S_OK);
    BeginMacroMode();
    TfrmMacroRecord* panel = new TfrmMacroRecord(m_context, m_ui, *m_manager, {});
    QPointer<TfrmMacroRecord> alive = panel;
    // The message box appears inside Start(), so its answer has to be queued beforehand.
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(panel->Start(7));
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("Already in transaction on this macro."));
    EXPECT_EQ(m_manager->Mode(), mtConfig);
    EXPECT_EQ(MacroRecord(), 0);
    QCoreApplication::processEvents();
    // A plain processEvents() outside a running event loop does not carry out deferred deletions.
    // They are sent explicitly, and the QPointer turns null once the panel is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << "the panel closed";
    // The transaction opened by the test is still there to roll back, so the failed start did not
    // end one it had not begun.
    EXPECT_EQ(Macro(7)->RollBack(), S_OK);
}

// Connect() is left out, so no unit is selected. The failed start also has to take back the macro
// mode set just before.
TEST_F(MacroRecordTest, WithoutASelectedUnitTheStartFailsInConfiguration) {
    m_manager->SetMode(mtMacro);
    EXPECT_FALSE(m_manager->StartMacroRecording(7));
    EXPECT_EQ(m_manager->Mode(), mtConfig);
}

TEST_F(MacroRecordTest, RecordedGainReachesTheBuilderNotTheUnitAndItsSaveStoresIt) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const double oldGain = Gain();
    const LONG before = CommandCount(7);
    BeginMacroMode();
    TfrmMacroBuilder builder(m_context, m_ui);
    builder.Activate(m_unit.Get(), nullptr);
    int tookOver = 0;
    // The panel passes the macro number to this callback when it stops, and the builder selects
    // that macro there to take over the recorded lines.
    auto* panel = new TfrmMacroRecord(m_context, m_ui, *m_manager, [&](int macro) {
        tookOver = macro;
        builder.SelectMacro(macro);
    });
    QPointer<TfrmMacroRecord> alive = panel;
    int result = -1;
    QObject::connect(panel, &QDialog::finished, [&result](int r) { result = r; });
    ASSERT_TRUE(panel->Start(7));
    EXPECT_EQ(panel->lblRecording->text(), QStringLiteral("Recording Macro 7"));
    EXPECT_EQ(MacroRecord(), 7);

    // Marks the simulator's log before the write, so the search further down covers what arrived
    // from here on and skips the traffic of connecting.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(test::ServiceSiteFixture::Output(*m_unit, kOutput)->put_Gain(-10), S_OK);
    // The recorded line reaches the macro through events. Stopping before the count has grown
    // could end an empty recording.
    ASSERT_TRUE(ProcessEventsUntil([&] { return CommandCount(7) > before; }));
    panel->btnStop->click();

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(tookOver, 7);
    EXPECT_EQ(m_manager->Mode(), mtConfig);
    EXPECT_EQ(MacroRecord(), 0);
    EXPECT_EQ(builder.CurrentMacroNo(), 7);
    ASSERT_GE(builder.lvMacroDetail->topLevelItemCount(), 1);
    EXPECT_EQ(builder.lvMacroDetail->topLevelItem(0)->text(3), QStringLiteral("GAIN"));
    EXPECT_TRUE(builder.btnSave->isEnabled());
    EXPECT_EQ(CommandCount(7), before) << "the lines live in the working copy only";
    EXPECT_DOUBLE_EQ(Gain(), oldGain);

    // A later set reaches the unit; the recorded one never did.
    ASSERT_EQ(test::ServiceSiteFixture::Output(*m_unit, kOutput)->put_Mute(ON), S_OK);
    // The absence of a frame cannot be waited for. The mute, set after the gain, gives the test a
    // point at which to look through the log.
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kMute, kWaitMs, 0, from));
    for (const sim::Received& received : m_sim->ReceivedLog()) {
        if (received.sequence >= from && received.kind == sim::Received::Kind::Frame) {
            EXPECT_NE(received.frame.command, sim::cmd::kGain) << "a recorded GAIN was sent";
        }
    }

    // A new mark keeps an earlier put from being mistaken for the one the save sends.
    const std::uint64_t beforeSave = m_sim->NextSequence();
    ASSERT_TRUE(builder.SaveMacro());
    const std::optional<sim::Received> put =
        m_sim->WaitForFrame(sim::cmd::kPutGet, kWaitMs, -1, beforeSave);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->frame.Group(), 14);
    EXPECT_EQ(put->frame.Channel(), 7);
    VARIANT_BOOL present = VARIANT_FALSE;
    ASSERT_EQ(m_unit->get_HasMacro(7, &present), S_OK);
    EXPECT_NE(present, VARIANT_FALSE);
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

TEST_F(MacroRecordTest, RecordDialogAndPanelAsShown) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    TfrmMacroRecordSelect select(m_ui);
    select.Fill(*m_unit.Get(), 7);
    EXPECT_EQ(select.Selected(), 7);
    EXPECT_EQ(select.cmbMacroSelect->count(), 255);
    select.show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(select, QStringLiteral("macro-builder_record-select"));
    // With 0 no macro is asked for, so the dialog picks the first free number, which is 1 on this
    // unit.
    select.Fill(*m_unit.Get(), 0);
    EXPECT_EQ(select.Selected(), 1) << "the first without a macro shown";

    BeginMacroMode();
    auto* panel = new TfrmMacroRecord(m_context, m_ui, *m_manager, {});
    ASSERT_TRUE(panel->Start(7));
    panel->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*panel, QStringLiteral("macro-builder_record-panel"));
    // Nothing was recorded here either, so the click only has to end the recording and bring the
    // mode back.
    panel->btnStop->click();
    EXPECT_EQ(m_manager->Mode(), mtConfig);
}

}  // namespace
}  // namespace tools
