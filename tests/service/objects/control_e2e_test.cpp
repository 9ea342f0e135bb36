// The control pins and timed events of a real unit object under a site connected through the
// connection engine to a simulated unit over loopback: their tables at connect, a pin put on its
// way to the unit, and the unit's reports on their way to a listener.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace {

using ::test::kJyr;
// The mask bit in SetUp is written by hand for this number, so the two have to change together.
constexpr std::uint8_t kMacro = 7;
using sitetest::kE2eWaitMs;

class ControlE2eTest : public sitetest::LoopbackSiteTest {
  protected:
    void SetUp() override {
        // A fatal failure inside StartSite would leave only that function; the wrapper ends SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(StartSite({{kJyr}}));
        // Macro 7 is set at the unit: its mask says so (word 8, bit 6) and its block is there.
        std::vector<std::uint32_t> mask(9, 0);
        // Macros count from 1 and bits from 0, hence bit 6 for macro 7. Bit 7 stays clear, which
        // is why HasMacro is expected to be false for macro 8.
        mask[8] = 1u << 6;
        // The mask and the block have to be in the simulated unit before AsyncConnect, because the
        // macro is pulled while connecting.
        ASSERT_TRUE(m_sim->SetWords(kJyr, sim::StoreKey{cmd::kMmask}, mask));
        ASSERT_TRUE(m_sim->SetRecord(kJyr, grp_C, kMacro, MacroBlock()));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        // Connecting goes on after AsyncConnect returns, so the unit is looked up only once the
        // site has reported a find.
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(ID_QVXQarUnit, kJyr.deviceId, unit.ReleaseAndGetAddressOf());
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(object, nullptr);
        object->get_QVXGPIO(m_gpio.ReleaseAndGetAddressOf());
        object->get_QVXTimedEvents(m_events.ReleaseAndGetAddressOf());
        object->get_QVXMacro(kMacro, m_macro.ReleaseAndGetAddressOf());
        m_unit = object;
        // The three getters above are not checked one by one; a null from one of them stops the
        // test here, before it is used.
        ASSERT_TRUE(m_gpio && m_events && m_macro);
    }

    // Macro 7 as the unit keeps it: its record in network order and two MUTE commands.
    static std::vector<std::uint8_t> MacroBlock() {
        std::vector<std::uint8_t> block(40, 0);
        // Network order puts the low byte of the first word at index 3. The size is that of the
        // 40-byte record alone, without the commands.
        block[3] = 40;  // size
        // This count covers the two frames appended below, so adding a command means raising it.
        block[39] = 8;  // words
        // The top byte is the channel, the next the group and the low half the value: 0x02020001
        // is channel 2, group 2, value 1, which is read back as "MUTE 2 O 1".
        for (const std::uint32_t word : {0xFF030001u, 0x02020001u}) {
            sim::Frame frame;
            frame.deviceType = sim::kDeviceThis;
            frame.deviceId = sim::kDeviceThis;
            frame.command = cmd::kMute;
            frame.SetWord(0, word);
            const std::vector<std::uint8_t> wire = sim::EncodeFrame(frame);
            block.insert(block.end(), wire.begin(), wire.end());
        }
        return block;
    }

    template <typename Object>
    static eQuality QualityOf(Object* object) {
        // A getter that fails without writing leaves the quality unknown, so a wait for
        // QUALITY_CURRENT goes on.
        eQuality quality = QUALITY_UNKNOWN;
        object->get_Quality(&quality);
        return quality;
    }

    // Connects a new sink to a listener that m_listener keeps alive after the return. The sink
    // hears changes from this moment on, so the point at which a test calls this decides what can
    // count as heard.
    com::ComPtr<sitetest::ChangeSink> ListenToAll() {
        m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf());
        EXPECT_EQ(m_listener->AddDataFilterS(
                      static_cast<eObjectType>(-1), 255, grp_ALL, 255, 0, PRP_ALL, u"all"),
                  S_OK);
        auto sink = com::Make<sitetest::ChangeSink>();
        com::ComPtr<IConnectionPoint> point;
        com::QueryAs<IConnectionPointContainer>(m_listener.Get())
            ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        point->Advise(static_cast<_IQVXListenEvents*>(sink.Get()), &cookie);
        return sink;
    }

    // Compares the property alone, whichever object reported it. The list is not emptied here, so
    // a match stays found on later polls.
    static bool Heard(sitetest::ChangeSink& sink, ePropertyOrd propertyOrd) {
        for (const auto& change : sink.Changes()) {
            if (change.second == propertyOrd) {
                return true;
            }
        }
        return false;
    }

    com::ComPtr<IQVXListener> m_listener;
    com::ComPtr<IQVXGPIO> m_gpio;
    com::ComPtr<IQVXTimedEvents> m_events;
    com::ComPtr<IQVXMacro> m_macro;
    // Not counted: the reference that found it is released at the end of SetUp, and the site has
    // to keep the unit alive.
    CCOMQVXUnitObj* m_unit = nullptr;
};

TEST_F(ControlE2eTest, TablesArriveAtConnect_AndAPinPutReachesTheUnit) {
    // Both tables come in after the connect, so reading a pin earlier could find it without its
    // command.
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(m_gpio.Get()) == QUALITY_CURRENT &&
               QualityOf(m_events.Get()) == QUALITY_CURRENT;
    }));
    BSTR text;
    ASSERT_EQ(m_gpio->get_GPIO(4, VARIANT_TRUE, &text), S_OK);
    EXPECT_EQ(text, u"#.. MUTE * M 1");

    // Taken before the put, so that the wait below cannot be satisfied by a frame from the
    // connect.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_gpio->put_GPIO(6, VARIANT_TRUE, u"#.. MUTE 2 O 1"), S_OK);
    const std::optional<sim::Received> pin = m_sim->WaitForFrame(cmd::kPgpio, kE2eWaitMs, 0, from);
    ASSERT_TRUE(pin);
    // Read from the second byte on: pin 6, port 1, active 1.
    EXPECT_EQ(pin->frame.Word(0), 0x00060101u);
    EXPECT_EQ(pin->frame.WordCount(), 5u);
    // Byte 4 is the first one after word 0. The unit gets '@' there, although the text that was
    // put begins with '#'.
    EXPECT_EQ(pin->frame.payload[4], '@');
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ControlE2eTest, PinAndEventReports_ReachAListener) {
    // The event table has to be in before the sink is attached; otherwise its arrival could pass
    // for the event report sent below.
    ASSERT_TRUE(WaitFor([&] { return QualityOf(m_events.Get()) == QUALITY_CURRENT; }));
    com::ComPtr<sitetest::ChangeSink> sink = ListenToAll();

    sim::Frame pin;
    pin.command = cmd::kPgpio;
    pin.SetWord(0, 0x00080100);  // pin 8, port 1, inactive
    // Word 4 is the last of five, the same length as the frame the site sends for a pin.
    pin.SetWord(4, 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, pin), 1);
    ASSERT_TRUE(WaitFor([&] { return Heard(*sink, PRP_CMD); }));

    sim::Frame event;
    event.command = cmd::kTep;
    // Events count from 0 on the wire and from 1 in get_TimedEvent, so this 4 is read back as 5.
    event.SetWord(0, 4);  // event 5
    event.SetWord(1, 100);
    event.SetWord(2, 200);
    event.SetWord(8, 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, event), 1);
    // The report is handled on its way in from the connection, so the event is read only after its
    // change has been heard.
    ASSERT_TRUE(WaitFor([&] { return Heard(*sink, PRP_TIMEDEVENT); }));
    sTimedEv read;
    ASSERT_EQ(m_events->get_TimedEvent(5, &read), S_OK);
    EXPECT_EQ(read.StartTime, 100);
    EXPECT_EQ(read.EndTime, 200);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ControlE2eTest, MacroSetAtTheUnit_PulledAtConnectAndExecutedThere) {
    LONG count = 0;
    // Waits for the count and the quality together, so the commands are read only when both are
    // present and the object calls itself current.
    ASSERT_TRUE(WaitFor([&] {
        m_macro->get_CommandCount(&count);
        return count == 2 && QualityOf(m_macro.Get()) == QUALITY_CURRENT;
    })) <<
        [&] {
            // Runs only if the wait fails, since the assertion evaluates its message on the
            // failing branch alone. It lists the frames the simulated unit received, to show how
            // far the connect got.
            std::string out;
            for (const auto& e : m_sim->ReceivedLog()) {
                if (e.kind == sim::Received::Kind::Frame) {
                    // A longer line would be cut at 99 characters by snprintf, not written past
                    // the end.
                    char line[100];
                    std::snprintf(line,
                                  sizeof line,
                                  "cmd %d q %d w0 %08X words %zu\n",
                                  e.frame.command,
                                  e.frame.IsQuery(),
                                  e.frame.Word(0),
                                  e.frame.WordCount());
                    out += line;
                }
            }
            return out;
        }();
    BSTR text;
    EXPECT_EQ(m_macro->get_Command(2, &text), S_OK);
    EXPECT_EQ(text, u"#.. MUTE 2 O 1");
    VARIANT_BOOL has = VARIANT_FALSE;
    m_unit->get_HasMacro(kMacro, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    m_unit->get_HasMacro(kMacro + 1, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
    // The macro being current says nothing about the rest of the tree, so the site is waited for
    // separately before the macro is executed.
    ASSERT_TRUE(WaitFor([&] {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }));

    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_macro->Execute(), S_OK);
    const std::optional<sim::Received> run = m_sim->WaitForFrame(cmd::kMacro, kE2eWaitMs, 0, from);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->frame.Word(0), kMacro);
    // No polling is needed here: Execute is expected to have moved LastMacro by the time its frame
    // has arrived. The unit's own report further down does need it.
    short last = 0;
    m_unit->get_LastMacro(&last);
    EXPECT_EQ(last, kMacro);

    // The unit runs another macro on its own: its report moves LastMacro.
    sim::Frame report;
    report.command = cmd::kMacro;
    // Differs from kMacro, so the value left by Execute cannot end the wait.
    report.SetWord(0, 3);
    ASSERT_EQ(m_sim->SendReport(kJyr, report), 1);
    ASSERT_TRUE(WaitFor([&] {
        m_unit->get_LastMacro(&last);
        return last == 3;
    }));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

// Counts the DataChanged events of one object.
class DataCount : public com::Object<com::DispatchImpl<_IQVXBaseObjEvents>> {
  public:
    HRESULT QualityChanged(eQuality) override { return S_OK; }

    // Counts every property alike, so two properties changed on one object would give 2.
    HRESULT DataChanged(ePropertyOrd) override {
        ++m_count;
        return S_OK;
    }

    HRESULT DirtyChanged(short) override { return S_OK; }

    int Count() const { return m_count.load(); }

    void Reset() { m_count = 0; }

  private:
    // Atomic because an event can be raised on another thread than the one reading the count.
    std::atomic<int> m_count{0};
};

// A macro transaction over three gains on output 3 and a mute on the first line input, ended by a
// roll-back or a commit: the objects read their old values again, each changed object says so once,
// and the units never hear the recorded changes (a commit downloads the macro, nothing else).
class MacroRestoreE2eTest : public ControlE2eTest {
  protected:
    // Must be a macro the simulated unit does not hold, because the roll-back test expects no
    // commands in it afterwards. Macro 7, filled by the base class, would not do.
    static constexpr short kRecorded = 2;
    // The Jyr's first line input: its channels 1 to 8 are microphones.
    static constexpr short kFirstLine = 9;

    void SetUp() override {
        ControlE2eTest::SetUp();
        // The old values are read below, so the site has to be current first; a value still on its
        // way in would make them wrong.
        ASSERT_TRUE(WaitFor([&] {
            eQuality quality = QUALITY_UNKNOWN;
            m_site->get_Quality(&quality);
            return quality == QUALITY_CURRENT;
        }));
        ASSERT_EQ(m_unit->get_QVXOutput(3, m_output.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_unit->get_QVXInput(kFirstLine, m_input.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_unit->get_QVXMacro(kRecorded, m_recorded.ReleaseAndGetAddressOf()), S_OK);
        Count(m_output.Get(), m_outputChanges);
        Count(m_input.Get(), m_inputChanges);
        m_output->get_Gain(&m_gainBefore);
        m_input->get_Mute(&m_muteBefore);
        // Type and unit say whose macro is meant, and the record number follows last. Setting that
        // number to 0 turns recording off again.
        ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXQarUnit), S_OK);
        ASSERT_EQ(m_site->put_MacroUnit(kJyr.deviceId), S_OK);
        ASSERT_EQ(m_site->put_MacroRecord(kRecorded), S_OK);
    }

    // Connects the sink to the object's own events and not to a listener, so each counter follows
    // a single object.
    static void Count(IQVXBaseObj* object, const com::ComPtr<DataCount>& sink) {
        com::ComPtr<IConnectionPoint> point;
        ASSERT_EQ(com::QueryAs<IConnectionPointContainer>(object)->FindConnectionPoint(
                      _IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);
    }

    // Uses fatal assertions, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop along with it.
    void Record() {
        ASSERT_EQ(m_recorded->BeginTrans(), S_OK);
        // Each step differs from the value before it: from a gain of 0 the puts are -1, -2 and -3.
        // All three address the same control, so a commit keeps only the last.
        for (const double gain : {m_gainBefore - 1, m_gainBefore - 2, m_gainBefore - 3}) {
            ASSERT_EQ(m_output->put_Gain(gain), S_OK);
        }
        // Takes the opposite of the current state, so that the mute really changes.
        ASSERT_EQ(m_input->put_Mute(m_muteBefore == ON ? OFF : ON), S_OK);
        // Drops the events caused by recording, so the counts checked later come from the restore
        // alone.
        m_outputChanges->Reset();
        m_inputChanges->Reset();
    }

    // What reached the units from `from` on, up to a gain put on output 4 with recording off,
    // which closes the record.
    std::vector<sim::Frame> FramesUpToAProbe(std::uint64_t from) {
        // Recording has to be off first, or the probe's gain would go into the macro and not to
        // the unit.
        EXPECT_EQ(m_site->put_MacroRecord(0), S_OK);
        com::ComPtr<IQVXOutput> probe;
        m_unit->get_QVXOutput(4, probe.ReleaseAndGetAddressOf());
        EXPECT_EQ(probe->put_Gain(-7), S_OK);
        // Silence cannot be waited for, so a known frame marks the end: once the gain for output 4
        // is in, what was sent ahead of it is in the log. The recorded gains are on output 3 and
        // cannot be taken for it.
        const std::optional<sim::Received> probed = m_sim->WaitForReceived(
            [](const sim::Received& r) {
                return r.kind == sim::Received::Kind::Frame && r.frame.command == cmd::kGain &&
                       !r.frame.IsQuery() && r.frame.Channel() == 4;
            },
            kE2eWaitMs,
            from);
        EXPECT_TRUE(probed);
        std::vector<sim::Frame> frames;
        for (const sim::Received& r : m_sim->ReceivedLog()) {
            // Keeps the start and leaves out the probe: with from at 10 and the probe at 14,
            // entries 10 to 13 remain. Without a probe the list is empty, and the expectation
            // above has already failed.
            if (r.sequence >= from && probed && r.sequence < probed->sequence) {
                frames.push_back(r.frame);
            }
        }
        return frames;
    }

    void ExpectTheOldValues() {
        double gain = 0;
        m_output->get_Gain(&gain);
        EXPECT_DOUBLE_EQ(gain, m_gainBefore);
        // TOGGLE is neither ON nor OFF, so a getter that writes nothing cannot pass.
        eOnOffToggle mute = TOGGLE;
        m_input->get_Mute(&mute);
        EXPECT_EQ(mute, m_muteBefore);
        // Events are delivered once the tree lock is left, before the call returns.
        EXPECT_EQ(m_outputChanges->Count(), 1);
        EXPECT_EQ(m_inputChanges->Count(), 1);
    }

    com::ComPtr<IQVXOutput> m_output;
    com::ComPtr<IQVXInput> m_input;
    com::ComPtr<IQVXMacro> m_recorded;
    // Created with the fixture, so that SetUp can connect it and Record can reset it.
    com::ComPtr<DataCount> m_outputChanges = com::Make<DataCount>();
    com::ComPtr<DataCount> m_inputChanges = com::Make<DataCount>();
    double m_gainBefore = 0;
    eOnOffToggle m_muteBefore = OFF;
};

TEST_F(MacroRestoreE2eTest, RollBack_OldValuesAndNothingReachesTheUnits) {
    // Taken before recording starts, so a recorded put that leaked to the units would be caught as
    // well.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_NO_FATAL_FAILURE(Record());
    ASSERT_EQ(m_recorded->RollBack(), S_OK);
    ExpectTheOldValues();
    // Starts at -1, so the expected 0 has to come from the getter.
    LONG count = -1;
    m_recorded->get_CommandCount(&count);
    EXPECT_EQ(count, 0);
    for (const sim::Frame& frame : FramesUpToAProbe(from)) {
        ADD_FAILURE() << "the units heard command " << frame.command;
    }
}

TEST_F(MacroRestoreE2eTest, Commit_OldValuesAndOnlyTheMacroReachesTheUnits) {
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_NO_FATAL_FAILURE(Record());
    ASSERT_EQ(m_recorded->Commit(), S_OK);
    ExpectTheOldValues();
    LONG count = 0;
    m_recorded->get_CommandCount(&count);
    EXPECT_EQ(count, 2);  // the last gain and the mute
    std::size_t downloads = 0;
    for (const sim::Frame& frame : FramesUpToAProbe(from)) {
        // A block sent for group C is the macro download; every other frame counts as a leak.
        if (frame.command == cmd::kPutGet && frame.Group() == grp_C) {
            ++downloads;
        } else {
            ADD_FAILURE() << "the units heard command " << frame.command;
        }
    }
    // Without this the loop would also pass if nothing had been sent. The number of frames is left
    // open.
    EXPECT_GE(downloads, 1u);
}

}  // namespace
