// The debug console against the simulated unit site: the unit's levels reach the meter view,
// gate reports light lamps, a run reaches the unit and its results end it, silence times it out.

#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "console/diagnostics/debug_console.h"
#include "console/diagnostics/gate_status.h"
#include "console/diagnostics/meter_control.h"
#include "console/diagnostics/metering.h"
#include "console/diagnostics/signal_generator.h"
#include "console/diagnostics/system_checks.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/site_events.h"
#include "console/shell/veto_tab_widget.h"
#include "service/codec/command_numbers.h"
#include "service/idl/input_interfaces.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

constexpr sim::UnitAddress kQar{1, 0};   // unit type 51, device id 0
constexpr sim::UnitAddress kPlux{2, 0};  // unit type 52
// Passed to the simulator's waits as their limit. Sweeps and check runs are stepped separately
// through m_timers.Advance, so a long limit here does not stretch those steps.
constexpr platform::sync::Tick kWaitMs = 20'000;
// The colours the lamps are compared with. In the system check rows a result of 1 shows lime, 0
// red and 2 yellow; on the gate page lime is an open microphone.
const QColor kLime(0, 0xFF, 0);
const QColor kRed(0xFF, 0, 0);
const QColor kYellow(0xFF, 0xFF, 0);

// Keeps each finish code in order of arrival, so that SetUp can wait for the first one and check
// which it was.
class FinishReceiver final : public shell::SiteEventHandler {
  public:
    void AsyncFinish(eAsyncFinish code) override { finishes.push_back(code); }

    std::vector<eAsyncFinish> finishes;
};

// A connected site with two simulated units and the debug console installed but not yet shown.
// Each test opens it through entryPoints.ShowDebugConsole with a page number: 1 meters, 2 gates, 3
// signal generator, 4 system checks.
class DiagnosticsE2eTest : public test::SimSiteFixture {
  protected:
    // Brings the site up in the order the tests depend on: simulator, site, units, event receiver,
    // connection. It returns with the Qar readable and communicating, so a test may read or write
    // it at once.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kQar}, {kPlux}}));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, kQar.deviceId);
        // The Plux is added but its pointer is not kept. It matters to tests that look at the site
        // as a whole, such as the gate rows and the safety mute.
        AddUnit(*m_site, ID_QVXPluxUnit, kPlux.deviceId);
        // Built before AsyncConnect, so that the finish code the wait below depends on has a
        // receiver when it arrives.
        m_events = std::make_unique<shell::SiteEvents>(*m_site, m_finishes, m_timers);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
        ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
        // An open site does not yet mean a usable unit, so this waits for both current quality and
        // unit communication. The locals are set to "not ready" on every pass, so a getter that
        // leaves its argument untouched cannot end the wait.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            eQuality quality = QUALITY_UNKNOWN;
            m_unit->get_Quality(&quality);
            VARIANT_BOOL unitComm = VARIANT_FALSE;
            m_unit->get_UnitComm(&unitComm);
            return quality == QUALITY_CURRENT && unitComm != VARIANT_FALSE;
        }));
        InstallDebugConsole(m_context, m_mainWindow);
    }

    // The console is a child of m_mainWindow, which as the first member declared here is destroyed
    // after m_site, m_unit and m_events. Deleting the console by hand makes it go while they still
    // exist. A test that never opened it deletes a null pointer, which does nothing.
    void TearDown() override {
        delete Console();
        m_events.reset();
    }

    // Looks the console up afresh on each call, so it answers null until one has been shown and
    // after it is deleted.
    TfrmDebugConsole* Console() const {
        return m_mainWindow.findChild<TfrmDebugConsole*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Opens the system checks with Start ready to be clicked. One test is switched on in the unit
    // first, because Start stays disabled while no test is selected. The answer is null if another
    // page came up, so callers check it. The checks in here are EXPECTs because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    TfrmSystemChecks* OpenChecks() {
        EXPECT_EQ(m_unit->put_SysConfigTestState(1, 1), S_OK);
        m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_unit.Get(), 4);
        auto* checks = dynamic_cast<TfrmSystemChecks*>(Console()->CurrentPage());
        EXPECT_NE(checks, nullptr);
        if (checks) {
            // Clicking a disabled button does nothing, so a test that clicked too early would wait
            // in vain for its frame.
            EXPECT_TRUE(ProcessEventsUntil([&] { return checks->StartButton().isEnabled(); }));
        }
        return checks;
    }

    // Starts a run and answers the sequence of the SYSCHECKS frame it sent.
    std::optional<sim::Received> Start(TfrmSystemChecks& checks) {
        // Taken before the click: the wait then passes over SYSCHECKS frames of earlier runs and
        // still finds one that arrives before the wait begins.
        const std::uint64_t from = m_sim->NextSequence();
        checks.StartButton().click();
        return m_sim->WaitForFrame(cmd::kSysChecks, kWaitMs, 0, from);
    }

    // The order of these members counts, as they are destroyed from the last to the first:
    // m_events goes before the m_finishes it was built on, and the window goes last.
    QWidget m_mainWindow;
    FinishReceiver m_finishes;
    com::ComPtr<IQVXSite> m_site;
    // The Qar, the unit the tests open the console for.
    com::ComPtr<IQVXUnitObj> m_unit;
    std::unique_ptr<shell::SiteEvents> m_events;
};

// The channels a LVLQUERY request asks for, as (group, channel) pairs: a count word, then
// entries of channel, group, meter kind and level.
std::vector<std::pair<int, int>> AskedChannels(const sim::Frame& frame) {
    std::vector<std::pair<int, int>> asked;
    // The count word is skipped, not read: the payload's size decides how many entries there are.
    // Twelve bytes give one entry, since 4 + 8 fits and 12 + 8 does not. A cut-off entry at the
    // end is ignored. The channel comes first in the frame but second in the pair.
    for (std::size_t at = 4; at + 8 <= frame.payload.size(); at += 8) {
        asked.emplace_back(frame.payload[at + 1], frame.payload[at]);
    }
    return asked;
}

TEST_F(DiagnosticsE2eTest, LevelsReachTheMeterViewUntilItsSheetIsLeft) {
    com::ComPtr<IDispatch> view;
    ASSERT_EQ(m_site->get_QVXMeterView(view.ReleaseAndGetAddressOf()), S_OK);
    // Binds meter 1 to the Qar's microphone 2 before the console opens, so that the page finds it
    // in the site's meter view and shows it active without anyone choosing it by hand.
    ASSERT_EQ(
        view.As<IQVXMeterView>()->SetQVXMeter(1, ID_QVXQarUnit, kQar.deviceId, grp_M, 2, MT_INPUT),
        S_OK);
    m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_unit.Get(), 1);
    auto* page = dynamic_cast<TfrmMetering*>(Console()->CurrentPage());
    ASSERT_NE(page, nullptr);
    const TfrmMeterControl& meter = page->Meter(1);
    ASSERT_TRUE(meter.Active());
    // A level inside the scale the microphone's coarse gain gives.
    const double level =
        std::round((meter.Bar().Model().LevelMax() + meter.Bar().Model().LevelMin()) / 2);
    // The unit reports hundredths, so a scale of 20 to -30 has its middle at -5, sent as -500. The
    // level was rounded to a whole number, which lets the displayed value be compared for exact
    // equality.
    ASSERT_TRUE(m_sim->SetLevel(kQar, grp_M, 2, MT_INPUT, static_cast<std::int32_t>(level * 100)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return meter.Display().Value() == level; }));
    EXPECT_EQ(meter.Bar().Model().Level(), level);

    // Once the sheet is left, a poll that asks for a meter switched on since asks for nothing
    // of the page's.
    ASSERT_TRUE(Console()->SelectSheet(Sheet::GateView));
    // Taken after the sheet has changed, so polls sent while the meter view was still shown are
    // passed over.
    const std::uint64_t from = m_sim->NextSequence();
    // Microphone 7 serves as a marker. Its meter is switched on only now, so a query that names it
    // was sent after the sheet was left, and whatever else that query names is still being asked
    // for.
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(m_unit->get_QVXMIC(7, mic.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXMeter> other;
    ASSERT_EQ(mic->get_GetMeter(MT_INPUT, other.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(other->put_Status(ON), S_OK);
    const std::pair<int, int> seventh{grp_M, 7};
    const std::optional<sim::Received> query = m_sim->WaitForReceived(
        [&](const sim::Received& r) {
            // Other kinds of log entry are turned away before the command and payload are looked
            // at.
            if (r.kind != sim::Received::Kind::Frame || r.frame.command != cmd::kLvlQuery) {
                return false;
            }
            const std::vector<std::pair<int, int>> asked = AskedChannels(r.frame);
            return std::find(asked.begin(), asked.end(), seventh) != asked.end();
        },
        kWaitMs,
        from);
    ASSERT_TRUE(query);
    // Compared as a whole list: if the page still held its meter, microphone 2 would appear as a
    // second pair.
    EXPECT_EQ(AskedChannels(query->frame), (std::vector<std::pair<int, int>>{seventh}));
    ASSERT_EQ(other->put_Status(OFF), S_OK);
}

TEST_F(DiagnosticsE2eTest, GateReportsLightTheirLamps) {
    m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_unit.Get(), 2);
    auto* gates = dynamic_cast<TfrmGateStatus*>(Console()->CurrentPage());
    ASSERT_NE(gates, nullptr);
    ASSERT_EQ(gates->Rows().size(), 1u);  // the Plux has no microphones
    const auto& lamps = gates->Rows()[0]->Lamps();
    // One lamp for each of the Qar's eight microphones.
    ASSERT_EQ(lamps.size(), 8u);
    // Bit n stands for microphone n + 1: 0x5 is binary 101, so bits 0 and 2 light lamps[0] and
    // lamps[2].
    ASSERT_EQ(m_sim->ReportGate(kQar, 0x5), 1);  // microphones 1 and 3 open
    // One report carries all the gates, so once the first lamp has changed the others can be read
    // without a further wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return lamps[0]->ShownColor() == kLime; }));
    // The dark green of a closed gate. Checking lamps[1] and lamps[3] shows that a report lights
    // the lamps of its own bits and not their neighbours.
    EXPECT_EQ(lamps[1]->ShownColor(), QColor(0, 85, 0));
    EXPECT_EQ(lamps[2]->ShownColor(), kLime);
    EXPECT_EQ(lamps[3]->ShownColor(), QColor(0, 85, 0));
}

// Plays the unit's part by hand, one result at a time, to see the page while a run is under way,
// at its last result and afterwards.
TEST_F(DiagnosticsE2eTest, ARunShowsEachResultAndEndsWithTheLast) {
    TfrmSystemChecks* checks = OpenChecks();
    ASSERT_NE(checks, nullptr);
    EXPECT_TRUE(checks->TelephoneRow().label->isHidden());
    const auto sent = Start(*checks);
    ASSERT_TRUE(sent);
    // The low half of the word is the mask of tests. 1021 is 1023 without bit 2, which fits the
    // hidden telephone row: the run waits for nine results, 1 and then 4 to 512.
    EXPECT_EQ(sent->frame.Word(0) & 0xFFFF, 1021u);
    EXPECT_FALSE(checks->IsIdle());
    EXPECT_FALSE(checks->StartButton().isEnabled());
    EXPECT_FALSE(checks->UnitList().isEnabled());
    // The console keeps the sheet and stays open meanwhile.
    EXPECT_FALSE(Console()->SelectSheet(Sheet::GateView));
    EXPECT_FALSE(Console()->close());
    EXPECT_EQ(Console()->ShownSheet(), Sheet::SystemChecks);

    // Each result names its test by mask bit, then the outcome and the text. Bit 1 is the network
    // row, bit 4 the first microphone and bit 8 the second.
    ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(1, 1, "Network good")), 1);
    ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(4, 0, "Mic 1 silent")), 1);
    ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(8, 2, "Mic 2 weak")), 1);
    // Waits for the last of the three reports; the rows of the two sent before it are then filled
    // as well.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !checks->MicRows()[1].report->text().isEmpty(); }));
    EXPECT_EQ(checks->NetworkRow().lamp->ShownColor(), kLime);
    EXPECT_EQ(checks->NetworkRow().report->text(), "Network good");
    EXPECT_EQ(checks->MicRows()[0].lamp->ShownColor(), kRed);
    EXPECT_EQ(checks->MicRows()[0].report->text(), "Mic 1 silent");
    EXPECT_EQ(checks->MicRows()[1].lamp->ShownColor(), kYellow);

    // The compact layout during a run keeps its results and its subscription.
    Console()->SetMinimized(true);
    EXPECT_EQ(checks->MicRows()[1].report->text(), "Mic 2 weak");
    // The six bits 16 to 512 add up to 1008, and with the 1 + 4 + 8 already sent that makes 1021.
    // The run must still be busy before each of them, so it is the last one, 512, that ends it.
    for (int bit = 16; bit <= 512; bit <<= 1) {
        EXPECT_FALSE(checks->IsIdle());
        ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(bit, 1, "ok")), 1);
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return checks->IsIdle(); }));
    // Bit 512 is the tenth bit. The network and telephone rows come before the microphones, which
    // leaves it index 7, the eighth microphone.
    EXPECT_EQ(checks->MicRows()[7].report->text(), "ok");
    EXPECT_TRUE(checks->StartButton().isEnabled());
    EXPECT_TRUE(checks->UnitList().isEnabled());
    // Twice the ten seconds of silence a run allows. No prompt may appear, which shows that a
    // finished run no longer times out.
    m_timers.Advance(20'000);
    EXPECT_TRUE(m_prompter.Prompts().empty());
    EXPECT_TRUE(Console()->SelectSheet(Sheet::GateView));
}

// Here the simulator answers the SYSCHECKS frame from a script and the test sends no results
// itself. Only bits 4 and 8 are scripted; the remaining tests of the mask give the simulator's
// default answer, a pass with the text "OK".
TEST_F(DiagnosticsE2eTest, AUnitThatAnswersByItselfEndsTheRun) {
    ASSERT_TRUE(m_sim->SetSysCheckScript(
        kQar,
        sim::SysCheckScript{{4, {0, "Mic 1 silent", 0, true}}, {8, {2, "Mic 2 weak", 0, true}}}));
    TfrmSystemChecks* checks = OpenChecks();
    ASSERT_NE(checks, nullptr);
    ASSERT_TRUE(Start(*checks));
    ASSERT_TRUE(ProcessEventsUntil([&] { return checks->IsIdle(); }));
    EXPECT_EQ(checks->NetworkRow().lamp->ShownColor(), kLime);
    EXPECT_EQ(checks->NetworkRow().report->text(), "OK");
    EXPECT_EQ(checks->MicRows()[0].lamp->ShownColor(), kRed);
    EXPECT_EQ(checks->MicRows()[0].report->text(), "Mic 1 silent");
    EXPECT_EQ(checks->MicRows()[1].lamp->ShownColor(), kYellow);
    // The eighth microphone has no entry in the script and passes by default.
    EXPECT_EQ(checks->MicRows()[7].lamp->ShownColor(), kLime);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// Leaves a run with one result out of nine and moves the timers past the limit. The run must end
// with a single prompt, and what arrives afterwards must not reach the rows.
TEST_F(DiagnosticsE2eTest, SilenceEndsTheRunWithATimeOut) {
    TfrmSystemChecks* checks = OpenChecks();
    ASSERT_NE(checks, nullptr);
    ASSERT_TRUE(Start(*checks));
    ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(1, 1, "Network good")), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !checks->NetworkRow().report->text().isEmpty(); }));
    // Exactly ten seconds after the last result is still in time, as only more than that counts as
    // silence. The further second below crosses the limit.
    m_timers.Advance(10'000);
    EXPECT_FALSE(checks->IsIdle());
    // Queued before the timers move, because the prompt comes up inside Advance and needs its
    // answer there.
    m_prompter.QueueAnswer(shell::kIdOk);
    m_timers.Advance(1'000);
    EXPECT_TRUE(checks->IsIdle());
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "System checks timed-out.");
    EXPECT_EQ(m_prompter.Prompts()[0].caption, "Error");
    // A late result is not shown.
    ASSERT_EQ(m_sim->SendReport(kQar, sim::SysResultFrame(4, 1, "late")), 1);
    ASSERT_EQ(m_unit->put_SysConfigTestState(2, 1), S_OK);  // a round trip behind the report
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kSysConfig, kWaitMs, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(checks->MicRows()[0].report->text().isEmpty());
}

TEST_F(DiagnosticsE2eTest, SafetyMuteStopsAStart) {
    TfrmSystemChecks* checks = OpenChecks();
    ASSERT_NE(checks, nullptr);
    // Both units report the mute, and the test then waits on the site's own flag rather than on
    // that of either unit.
    for (sim::UnitAddress unit : {kQar, kPlux}) {
        sim::Frame report;
        report.command = cmd::kSftyMute;
        report.SetWord(0, 1);
        ASSERT_EQ(m_sim->SendReport(unit, report), 1);
    }
    ASSERT_TRUE(ProcessEventsUntil([&] {
        VARIANT_BOOL on = VARIANT_FALSE;
        m_site->get_SafetyMute(&on);
        return on != VARIANT_FALSE;
    }));
    const std::uint64_t from = m_sim->NextSequence();
    // The click brings the warning up before it returns, so the answer has to be waiting already.
    m_prompter.QueueAnswer(shell::kIdOk);
    checks->StartButton().click();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              "System checks cannot be ran while saftey mute is active.");
    EXPECT_EQ(m_prompter.Prompts()[0].caption, "Warning");
    EXPECT_TRUE(checks->IsIdle());
    // This wait is expected to run out, so it gets half a second rather than kWaitMs, which a
    // passing test would otherwise spend in full.
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kSysChecks, 500, 0, from));
}

// Walks through the sheets in the normal and then the compact layout and saves a picture of each.
// The meters are given levels first, so that the pictures show bars of differing heights.
TEST_F(DiagnosticsE2eTest, EverySheetHasItsPageInBothLayouts) {
    // Each meter on a microphone of its own, whose level the unit reports.
    com::ComPtr<IDispatch> view;
    ASSERT_EQ(m_site->get_QVXMeterView(view.ReleaseAndGetAddressOf()), S_OK);
    for (short channel = 1; channel <= TfrmMetering::kMeterCount; ++channel) {
        ASSERT_EQ(view.As<IQVXMeterView>()->SetQVXMeter(
                      channel, ID_QVXQarUnit, kQar.deviceId, grp_M, channel, MT_INPUT),
                  S_OK);
    }
    m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_unit.Get(), 1);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    auto* meters = dynamic_cast<TfrmMetering*>(console->CurrentPage());
    ASSERT_NE(meters, nullptr);
    for (int index = 1; index <= TfrmMetering::kMeterCount; ++index) {
        const TfrmMeterControl& meter = meters->Meter(index);
        const double bottom = meter.Bar().Model().LevelMin();
        // Spreads the levels over the scale in ninths, so that neighbouring meters differ. On a
        // scale of -30 to 20 the first meter gets -30 + 50 / 9, rounded to -24 and sent as -2400.
        const double level =
            std::round(bottom + (meter.Bar().Model().LevelMax() - bottom) * index / 9);
        ASSERT_TRUE(m_sim->SetLevel(kQar,
                                    grp_M,
                                    static_cast<std::uint8_t>(index),
                                    MT_INPUT,
                                    static_cast<std::int32_t>(level * 100)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return meter.Display().Value() == level; })) << index;
    }
    // Indexed by the number of the sheet, so the names must stand in the order of the Sheet
    // values, with one for each of the kSheetCount sheets.
    const char* names[] = {
        "meter-view", "gate-view", "signal-generator", "system-checks", "system-check-config"};
    for (const bool minimized : {false, true}) {
        console->SetMinimized(minimized);
        for (int i = 0; i < kSheetCount; ++i) {
            const auto sheet = static_cast<Sheet>(i);
            if (minimized && sheet == Sheet::SystemCheckConfig) {
                continue;  // hidden in the compact layout
            }
            ASSERT_TRUE(console->SelectSheet(sheet));
            ASSERT_NE(console->CurrentPage(), nullptr) << i;
            // Lets pending layout and paint events run, so that the picture shows the page in its
            // final place.
            QCoreApplication::processEvents();
            test::SaveScreenshot(
                *console,
                QStringLiteral("debug-console-%1%2")
                    .arg(QString::fromLatin1(names[i]), minimized ? "-compact" : ""));
        }
    }
}

// Adds to the connected site what the signal generator tests share: opening the page, reading back
// the frequencies sent, and a barrier for showing that nothing more was sent.
class SignalGeneratorE2eTest : public DiagnosticsE2eTest {
  protected:
    // Answers null when page 3 did not bring up the signal generator, so callers check it before
    // use.
    TfrmSignalGenerator* Open() {
        m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_unit.Get(), 3);
        return dynamic_cast<TfrmSignalGenerator*>(Console()->CurrentPage());
    }

    // The frequencies of the SIGGEN sets from `from` on, in Hz.
    std::vector<double> FrequenciesSent(std::uint64_t from) const {
        // The simulator's log covers the whole test, so the sequence number cuts off what came
        // earlier. Queries share the command number and are left out. The third word holds
        // hundredths of a hertz: 250000 is 2500 Hz.
        std::vector<double> sent;
        for (const sim::Received& received : m_sim->ReceivedLog()) {
            if (received.sequence >= from && received.kind == sim::Received::Kind::Frame &&
                received.frame.command == cmd::kSigGen && !received.frame.IsQuery()) {
                sent.push_back(received.frame.Word(2) / 100.0);
            }
        }
        return sent;
    }

    // Waits for the unit to have taken everything sent so far: a later write's frame.
    void Settle() {
        const std::uint64_t from = m_sim->NextSequence();
        short timeout = 0;
        ASSERT_EQ(m_unit->get_SignalGeneratorTimeout(&timeout), S_OK);
        // The new value always differs from the one just read, 8 if that was 9 and otherwise 9, so
        // that the write is a real change and has a frame to wait for.
        ASSERT_EQ(m_unit->put_SignalGeneratorTimeout(static_cast<short>(timeout == 9 ? 8 : 9)),
                  S_OK);
        ASSERT_TRUE(m_sim->WaitForFrame(cmd::kSigTout, kWaitMs, 0, from));
    }

    // May answer a null pointer if the call fails, as the EXPECT records the failure without
    // stopping the test.
    com::ComPtr<IQVXSignalGenerator> Generator() const {
        com::ComPtr<IQVXSignalGenerator> generator;
        EXPECT_EQ(m_unit->get_QVXSignalGenerator(generator.ReleaseAndGetAddressOf()), S_OK);
        return generator;
    }
};

// Follows both directions: a click on the page becomes a frame to the unit, and a report from the
// unit moves the controls without being sent back as if the user had made the change.
TEST_F(SignalGeneratorE2eTest, SignalOnReachesTheUnitAndItsReportsMoveThePage) {
    TfrmSignalGenerator* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->InputChannelList().count(), 12);  // eight microphones, four line inputs
    std::uint64_t from = m_sim->NextSequence();
    page->btnSignalOn.click();
    const auto enable = m_sim->WaitForFrame(cmd::kSigGenEn, kWaitMs, 0, from);
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->frame.Word(0), 1u);

    from = m_sim->NextSequence();
    sim::Frame report;
    report.command = cmd::kSigGen;
    // Input 2, a tone. The report names no group: the service offers a report with a group
    // only to that group's channels.
    report.SetWord(0, 2u << 24 | 3u);
    // The gain is in hundredths, so -1000 shows as -10. The cast keeps the negative number in the
    // low 16 bits, as 64536, and leaves the high half of the word zero.
    report.SetWord(1, static_cast<std::uint16_t>(-1000));
    // Hundredths of a hertz, shown as 2500.
    report.SetWord(2, 250000);
    ASSERT_EQ(m_sim->SendReport(kQar, report), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->edtFreq.Value() == 2500; }));
    // Input 2 is the second entry of a list that counts from 0. In the same way signal kind 3
    // stands at position 2 of the switch.
    EXPECT_EQ(page->InputChannelList().currentIndex(), 1);
    EXPECT_EQ(page->nedtGain.Value(), -10);
    EXPECT_EQ(page->swsSelection.Position(), 2);
    EXPECT_TRUE(page->btnSignalOn.isChecked());
    EXPECT_TRUE(page->btnAuto.isEnabled());
    EXPECT_TRUE(page->GroupBox().title().endsWith("Channel 2 "));
    // Once this later write has reached the unit, anything the page had sent in answer to the
    // report would be in the log too, so the empty list below is proof and not just an early look.
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(FrequenciesSent(from).empty());
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kSigGenEn, 100, 0, from));

    // Settle left the timeout at 8 or 9, so 7 is a change in either case.
    page->vnSpinEditTimeout.SetValue(7);
    short timeout = 0;
    ASSERT_EQ(m_unit->get_SignalGeneratorTimeout(&timeout), S_OK);
    EXPECT_EQ(timeout, 7);
}

// Steps a sweep without repeat by hand, 1000 to 1030 Hz in steps of 10, and checks the page as
// well as the frequencies the unit received.
TEST_F(SignalGeneratorE2eTest, ASweepStepsToItsEndAndStops) {
    TfrmSignalGenerator* page = Open();
    ASSERT_NE(page, nullptr);
    // Position 2 is the tone. The sweep button becomes available with a tone selected and the
    // signal on, so both come first.
    page->swsSelection.SetPosition(2);
    page->btnSignalOn.click();
    ASSERT_TRUE(page->btnAuto.isEnabled());
    // The end is set before the beginning because a beginning above the end is cut down to it;
    // with a lower end still in place, 1000 might not be kept.
    page->edtEnd.SetValue(1030);
    page->edtBegin.SetValue(1000);
    page->edtIncrement.SetValue(10);
    // Outside the range on purpose: a sweep starts from the current frequency if that lies inside
    // its range and otherwise from the beginning, so the click must move 500 to 1000.
    page->edtFreq.SetValue(500);
    const std::uint64_t from = m_sim->NextSequence();
    page->btnAuto.click();
    EXPECT_EQ(page->edtFreq.Value(), 1000);
    EXPECT_TRUE(page->Sweeping());
    // Each frequency once the unit has taken the one before: the service sends the newest.
    ASSERT_TRUE(m_sim->WaitForReceived(
        [](const sim::Received& r) {
            return r.frame.command == cmd::kSigGen && r.frame.Word(2) == 100000;
        },
        kWaitMs,
        from));
    // One step for every 100 ms of timer time: 1010, 1020 and 1030 Hz in hundredths. Advancing
    // before the unit has the previous value could let a newer frequency replace it unsent, and
    // the counts below would fail.
    for (const std::uint32_t hundredths : {101000u, 102000u, 103000u}) {
        m_timers.Advance(100);
        ASSERT_TRUE(m_sim->WaitForReceived(
            [&](const sim::Received& r) {
                return r.frame.command == cmd::kSigGen && r.frame.Word(2) == hundredths;
            },
            kWaitMs,
            from));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(page->Sweeping());
    EXPECT_FALSE(page->btnAuto.isChecked());
    EXPECT_EQ(page->edtFreq.Value(), 1030);
    // Time enough for ten more steps, so a sweep that had not really stopped would leave another
    // frequency at the end of the list.
    m_timers.Advance(1000);
    ASSERT_NO_FATAL_FAILURE(Settle());
    const std::vector<double> sent = FrequenciesSent(from);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), 1030);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 1010.0), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 1020.0), 1);
}

// Runs one sweep for each control that must break it off, and checks whether the signal itself
// survives.
TEST_F(SignalGeneratorE2eTest, SwitchesStopASweep) {
    TfrmSignalGenerator* page = Open();
    ASSERT_NE(page, nullptr);
    page->swsSelection.SetPosition(2);

    // signalOn is the state expected after the action. Signal On toggles itself off and a new
    // input channel switches the signal off too, while moving the switch to Pink ends the sweep
    // but leaves the signal running.
    const struct {
        const char* name;
        std::function<void()> act;
        bool signalOn;
    } cases[] = {
        {"Signal On", [&] { page->btnSignalOn.click(); }, false},
        {"input channel", [&] { page->InputChannelList().setCurrentIndex(3); }, false},
        {"Pink", [&] { page->swsSelection.SetPosition(0); }, true},
    };

    for (const auto& c : cases) {
        page->swsSelection.SetPosition(2);
        // A click toggles, so it is made only when the case before left the signal off. The switch
        // goes back to the tone first, as the Pink case moves it away.
        if (!page->btnSignalOn.isChecked()) {
            page->btnSignalOn.click();
        }
        page->btnAuto.click();
        ASSERT_TRUE(page->Sweeping()) << c.name;
        c.act();
        EXPECT_FALSE(page->Sweeping()) << c.name;
        EXPECT_FALSE(page->btnAuto.isChecked()) << c.name;
        EXPECT_EQ(page->btnSignalOn.isChecked(), c.signalOn) << c.name;
    }
}

// A sweep must not leave a tone sounding once its page is out of sight: changing the sheet has to
// send the unit an off, and the service's own state has to agree in the end.
TEST_F(SignalGeneratorE2eTest, LeavingTheSheetDuringASweepSwitchesTheSignalOff) {
    TfrmSignalGenerator* page = Open();
    ASSERT_NE(page, nullptr);
    page->swsSelection.SetPosition(2);
    const std::uint64_t on = m_sim->NextSequence();
    page->btnSignalOn.click();
    // Waits until the unit has the switch-on, so that the sequence taken further down lies after
    // it.
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kSigGenEn, kWaitMs, 0, on));
    page->btnAuto.click();
    ASSERT_TRUE(page->Sweeping());
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_TRUE(Console()->SelectSheet(Sheet::MeterView));
    EXPECT_TRUE(m_sim->WaitForReceived(
        [](const sim::Received& r) {
            // A query carries the same command number, and a write of 1 would be a switch-on, so
            // only a write whose first word is 0 counts.
            return r.kind == sim::Received::Kind::Frame && r.frame.command == cmd::kSigGenEn &&
                   !r.frame.IsQuery() && r.frame.Word(0) == 0;
        },
        kWaitMs,
        from));
    com::ComPtr<IQVXSignalGenerator> generator = Generator();
    // The unit's echoes settle on off.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        // Starts as ON and the result of the call is checked as well, so a failed read cannot pass
        // for the expected OFF.
        eOnOffToggle enable = ON;
        return SUCCEEDED(generator->get_Enable(&enable)) && enable == OFF;
    }));
}

}  // namespace
}  // namespace diagnostics
