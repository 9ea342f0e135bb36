// The control pins and timed events of a real unit object under a site connected through the
// connection engine to a simulated unit over loopback: their tables at connect, a pin put on its
// way to the unit, and the unit's reports on their way to a listener.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"

namespace {

constexpr sim::UnitAddress kJyr{1, 0};  // object type 51
constexpr std::uint8_t kMacro = 7;
constexpr platform::sync::Tick kWaitMs = 40000;

class ControlE2eTest : public ::testing::Test {
  protected:
    ~ControlE2eTest() override {
        m_listener = nullptr;
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    void SetUp() override {
        RegisterServerObjectKinds();
        ASSERT_NO_FATAL_FAILURE(
            sitetest::StartLoopbackSite({{kJyr}}, m_clock, SiteOptions{}, m_sim, m_site, m_sink));
        // Macro 7 is set at the unit: its mask says so (word 8, bit 6) and its block is there.
        std::vector<std::uint32_t> mask(9, 0);
        mask[8] = 1u << 6;
        ASSERT_TRUE(m_sim->SetWords(kJyr, sim::StoreKey{cmd::kMmask}, mask));
        ASSERT_TRUE(m_sim->SetRecord(kJyr, grp_C, kMacro, MacroBlock()));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(ID_QVXQarUnit, kJyr.deviceId, unit.ReleaseAndGetAddressOf());
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(object, nullptr);
        object->get_QVXGPIO(m_gpio.ReleaseAndGetAddressOf());
        object->get_QVXTimedEvents(m_events.ReleaseAndGetAddressOf());
        object->get_QVXMacro(kMacro, m_macro.ReleaseAndGetAddressOf());
        m_unit = object;
        ASSERT_TRUE(m_gpio && m_events && m_macro);
    }

    // Macro 7 as the unit keeps it: its record in network order and two MUTE commands.
    static std::vector<std::uint8_t> MacroBlock() {
        std::vector<std::uint8_t> block(40, 0);
        block[3] = 40;  // size
        block[39] = 8;  // words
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

    bool WaitFor(const std::function<bool()>& done) {
        const platform::sync::Tick deadline = m_clock.Now() + kWaitMs;
        while (!done()) {
            if (m_clock.Now() >= deadline) {
                return false;
            }
            m_clock.SleepFor(20);
        }
        return true;
    }

    template <typename Object>
    static eQuality QualityOf(Object* object) {
        eQuality quality = QUALITY_UNKNOWN;
        object->get_Quality(&quality);
        return quality;
    }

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

    static bool Heard(sitetest::ChangeSink& sink, ePropertyOrd propertyOrd) {
        for (const auto& change : sink.Changes()) {
            if (change.second == propertyOrd) {
                return true;
            }
        }
        return false;
    }

    platform::sync::ScaledClock m_clock{2};
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
    com::ComPtr<IQVXListener> m_listener;
    com::ComPtr<IQVXGPIO> m_gpio;
    com::ComPtr<IQVXTimedEvents> m_events;
    com::ComPtr<IQVXMacro> m_macro;
    CCOMQVXUnitObj* m_unit = nullptr;
};

TEST_F(ControlE2eTest, TablesArriveAtConnect_AndAPinPutReachesTheUnit) {
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(m_gpio.Get()) == QUALITY_CURRENT &&
               QualityOf(m_events.Get()) == QUALITY_CURRENT;
    }));
    BSTR text;
    ASSERT_EQ(m_gpio->get_GPIO(4, VARIANT_TRUE, &text), S_OK);
    EXPECT_EQ(text, u"#.. MUTE * M 1");

    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_gpio->put_GPIO(6, VARIANT_TRUE, u"#.. MUTE 2 O 1"), S_OK);
    const std::optional<sim::Received> pin = m_sim->WaitForFrame(cmd::kPgpio, kWaitMs, 0, from);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->frame.Word(0), 0x00060101u);
    EXPECT_EQ(pin->frame.WordCount(), 5u);
    EXPECT_EQ(pin->frame.payload[4], '@');
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ControlE2eTest, PinAndEventReports_ReachAListener) {
    ASSERT_TRUE(WaitFor([&] { return QualityOf(m_events.Get()) == QUALITY_CURRENT; }));
    com::ComPtr<sitetest::ChangeSink> sink = ListenToAll();

    sim::Frame pin;
    pin.command = cmd::kPgpio;
    pin.SetWord(0, 0x00080100);  // pin 8, port 1, inactive
    pin.SetWord(4, 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, pin), 1);
    ASSERT_TRUE(WaitFor([&] { return Heard(*sink, PRP_CMD); }));

    sim::Frame event;
    event.command = cmd::kTep;
    event.SetWord(0, 4);  // event 5
    event.SetWord(1, 100);
    event.SetWord(2, 200);
    event.SetWord(8, 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, event), 1);
    ASSERT_TRUE(WaitFor([&] { return Heard(*sink, PRP_TIMEDEVENT); }));
    sTimedEv read;
    ASSERT_EQ(m_events->get_TimedEvent(5, &read), S_OK);
    EXPECT_EQ(read.StartTime, 100);
    EXPECT_EQ(read.EndTime, 200);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ControlE2eTest, MacroSetAtTheUnit_PulledAtConnectAndExecutedThere) {
    LONG count = 0;
    ASSERT_TRUE(WaitFor([&] {
        m_macro->get_CommandCount(&count);
        return count == 2 && QualityOf(m_macro.Get()) == QUALITY_CURRENT;
    })) <<
        [&] {
            std::string out;
            for (const auto& e : m_sim->ReceivedLog()) {
                if (e.kind == sim::Received::Kind::Frame) {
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
    ASSERT_TRUE(WaitFor([&] {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }));

    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_macro->Execute(), S_OK);
    const std::optional<sim::Received> run = m_sim->WaitForFrame(cmd::kMacro, kWaitMs, 0, from);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->frame.Word(0), kMacro);
    short last = 0;
    m_unit->get_LastMacro(&last);
    EXPECT_EQ(last, kMacro);

    // The unit runs another macro on its own: its report moves LastMacro.
    sim::Frame report;
    report.command = cmd::kMacro;
    report.SetWord(0, 3);
    ASSERT_EQ(m_sim->SendReport(kJyr, report), 1);
    ASSERT_TRUE(WaitFor([&] {
        m_unit->get_LastMacro(&last);
        return last == 3;
    }));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

}  // namespace
