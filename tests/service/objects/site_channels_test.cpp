/*
 * Runs a real site, with its units, outputs, meters and meter view, behind an engine that records
 * packets instead of sending them. Calls on the objects come out in the engine's sent list, and
 * packets passed to Deliver() come in as if a unit had sent them; the tests compare the two sides.
 * Time stands still until a test moves the fake clock, and polling and ticking happen when a test
 * calls OnTimer() or Tick(). The last test adds client threads that use meters while the unit
 * owning them is removed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/error_info.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/meter_view.h"
#include "service/objects/object_kinds.h"
#include "service/objects/output.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/support/test_device.h"

namespace {

using level_query::LevelEntry;
using sitetest::CapturingEngine;

// Packets carry this device type, while the site's own methods take the object kind ID_QVXTykUnit
// for the same unit. The two numbers must not be mixed up.
constexpr std::uint8_t kTykDeviceType = 3;
constexpr short kTykDeviceId = 1;

using ListenSink = sitetest::ChangeSink;

// A site with the service's unit objects and their outputs, behind a capturing engine, and one
// Merq at device id 1 that has reported itself.
class SiteChannelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The kinds are registered before a unit is added, because no unitFactory is set here and
        // the site has to make its real unit objects.
        RegisterServerObjectKinds();
        SiteOptions options;
        options.clock = &m_clock;
        // Without a tick of its own the site sends nothing behind the test's back, so the exact
        // packet counts below are repeatable.
        options.startTick = false;
        options.engineFactory = [this](platform::sync::Clock&) {
            auto engine = std::make_unique<CapturingEngine>();
            // The site owns the engine. This borrowed pointer is set when the site calls the
            // factory and must not be used after the site is gone.
            m_engine = engine.get();
            return engine;
        };
        m_site = CCOMQVXSite::Create(std::move(options));
        com::ComPtr<IDispatch> unit;
        ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, kTykDeviceId, unit.ReleaseAndGetAddressOf()),
                  S_OK);
        // Turns the client's interface pointer into the object behind it. The cast is unchecked
        // and holds because the pointer has just come from adding a unit. m_unit carries no
        // reference, so it is good only while the site keeps the unit.
        m_unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(m_unit, nullptr);
        Deliver(FromUnit(cmd::kUid, 0x00010301));
        ASSERT_EQ(m_unit->get_QVXOutput(3, m_output.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_output);
        // Drops what the set-up itself made the site send, so that each test counts from an empty
        // list.
        m_engine->TakeSent();
    }

    // Builds a packet as it would arrive from the fixture's unit. Group and channel stay unset, so
    // a report about one channel needs SetAddress() as well.
    static CQVXBinPacket FromUnit(std::uint16_t command, std::uint32_t arg0) {
        CQVXBinPacket packet;
        packet.SetCommand(command);
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(kTykDeviceType);
        packet.SetDeviceId(kTykDeviceId);
        packet.SetArg(0, arg0);
        return packet;
    }

    // Goes in through the engine's own view of the site, the way received packets come.
    void Deliver(CQVXBinPacket packet) { m_engine->Site().ReceivePacket(packet); }

    CQVXMeterCollection& Poller() { return *m_site->GetMeterPoller(); }

    com::ComPtr<IQVXMeterView> MeterView() {
        com::ComPtr<IDispatch> dispatch;
        m_site->get_QVXMeterView(dispatch.ReleaseAndGetAddressOf());
        return com::QueryAs<IQVXMeterView>(dispatch.Get());
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlives the site that
    // holds a pointer to it.
    platform::sync::FakeClock m_clock;
    CapturingEngine* m_engine = nullptr;
    com::ComPtr<CCOMQVXSite> m_site;
    CCOMQVXUnitObj* m_unit = nullptr;
    com::ComPtr<IQVXOutput> m_output;
};

TEST_F(SiteChannelsTest, UnitMakesItsOutputs) {
    short channel = 0;
    m_output->get_Channel(&channel);
    EXPECT_EQ(channel, 3);
    com::ComPtr<IQVXOutput> speaker;
    // Channel 9 has a name of its own, while channel 3 below gets its name from its number.
    ASSERT_EQ(m_unit->get_QVXOutput(9, speaker.ReleaseAndGetAddressOf()), S_OK);
    BSTR name;
    speaker->get_Name(&name);
    EXPECT_EQ(name, u"Speaker");
    BSTR childName;
    ASSERT_EQ(m_unit->get_ChildLookup(grp_O, 3, &childName), S_OK);
    EXPECT_EQ(childName, u"Output 3");
}

TEST_F(SiteChannelsTest, GainPut_ReachesTheEngineAddressed) {
    ASSERT_EQ(m_output->put_Gain(-10), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kGain);
    EXPECT_EQ(sent[0].deviceType, kTykDeviceType);
    EXPECT_EQ(sent[0].deviceId, kTykDeviceId);
    EXPECT_EQ(sent[0].group, grp_O);
    EXPECT_EQ(sent[0].channel, 3);
    // Gain travels as signed hundredths in the low 16 bits: -10 becomes -1000, which is 0xFC18
    // there. The cast brings the sign back.
    EXPECT_EQ(static_cast<std::int16_t>(sent[0].args[0] & 0xFFFF), -1000);
    EXPECT_EQ(sent[0].priority, 2);
}

TEST_F(SiteChannelsTest, GainReport_ReachesAFilteredListener) {
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    // The filter names one property of one channel: the gain of output 3 on this unit.
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXTykUnit, kTykDeviceId, grp_O, 3, 0, PRP_GAIN, u"gain"),
              S_OK);
    auto sink = com::Make<ListenSink>();
    com::ComPtr<IConnectionPoint> point;
    com::QueryAs<IConnectionPointContainer>(listener.Get())
        ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(static_cast<_IQVXListenEvents*>(sink.Get()), &cookie);

    CQVXBinPacket report = FromUnit(cmd::kGain, 0);
    // SetAddress() takes the channel before the group. The value -1500 is in hundredths and is
    // read back below as -15.0.
    report.SetAddress(3, grp_O, -1500);
    Deliver(report);
    // The same report for output 4, which the filter must hold back. The single change expected
    // below proves it.
    CQVXBinPacket other = FromUnit(cmd::kGain, 0);
    other.SetAddress(4, grp_O, -1500);
    Deliver(other);
    EXPECT_EQ(sink->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{3, PRP_GAIN}}));
    double gain = 0;
    m_output->get_Gain(&gain);
    EXPECT_DOUBLE_EQ(gain, -15.0);
}

TEST_F(SiteChannelsTest, Meters_PolledThroughTheEngineAndFedByReplies) {
    com::ComPtr<IQVXMeter> meter;
    ASSERT_EQ(m_output->get_GetMeter(MT_POSTGAIN, meter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(meter->put_Status(ON), S_OK);
    // One poll by hand. A single meter is on, so a single level query is expected.
    Poller().OnTimer();
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kLvlQuery);
    EXPECT_EQ(sent[0].priority, 0);
    EXPECT_EQ(sent[0].deviceType, kTykDeviceType);

    CQVXBinPacket reply = FromUnit(cmd::kLvlQuery, 0);
    // The entry gives channel, group, meter type and level. It has to match the meter that was
    // switched on for its level to arrive, and -2000 hundredths read as -20.0.
    const auto data = level_query::Encode(std::vector<LevelEntry>{{3, grp_O, 2, -2000}});
    reply.SetData(data->data(), data->size());
    Deliver(reply);
    double level = 0;
    meter->get_Level(&level);
    EXPECT_DOUBLE_EQ(level, -20.0);

    // Off through the site: nothing asked, replies ignored.
    ASSERT_EQ(m_site->put_MetersEnabled(VARIANT_FALSE), S_OK);
    Poller().OnTimer();
    EXPECT_TRUE(m_engine->TakeSent().empty());
    VARIANT_BOOL enabled = VARIANT_TRUE;
    m_site->get_MetersEnabled(&enabled);
    EXPECT_EQ(enabled, VARIANT_FALSE);
}

TEST_F(SiteChannelsTest, Meters_NotRecordedIntoAMacro) {
    com::ComPtr<IQVXMeter> meter;
    m_output->get_GetMeter(MT_INPUT, meter.ReleaseAndGetAddressOf());
    meter->put_Status(ON);
    ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXTykUnit), S_OK);
    ASSERT_EQ(m_site->put_MacroUnit(kTykDeviceId), S_OK);
    // Recording is now on for the very unit whose meter is polled. The query must still go to the
    // engine, and starting the recording must add no packet of its own.
    ASSERT_EQ(m_site->put_MacroRecord(1), S_OK);
    Poller().OnTimer();
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kLvlQuery);
}

// GetQuality() is called with the object's guard held, unlike get_Quality(), which clients call
// without one.
eQuality QualityOf(CQVXBaseObj& object) {
    CQVXBaseObj::Guard guard(object);
    return object.GetQuality();
}

// A unit with children that stays silent, or that the engine gave up, is marked current-error
// on the tick after the quiet period, children included; the site follows it down.
TEST_F(SiteChannelsTest, SilentOrGivenUpUnitWithChildren_CurrentErrorOnTheNextTick) {
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, 5, dispatch.ReleaseAndGetAddressOf()), S_OK);
    auto* silent = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    ASSERT_NE(silent, nullptr);
    com::ComPtr<IQVXOutput> silentOutput;
    ASSERT_EQ(silent->get_QVXOutput(3, silentOutput.ReleaseAndGetAddressOf()), S_OK);
    // Set by hand, as this test does not go online through the engine.
    m_engine->connected = true;
    Deliver(FromUnit(cmd::kUid, 0x00010301));
    // One millisecond past the quiet period of 3,000 ms, which must be exceeded and not just
    // reached.
    m_clock.Advance(3001);
    m_site->Tick();
    EXPECT_EQ(QualityOf(*silent), QUALITY_CURRENT_ERROR);
    eQuality quality = QUALITY_UNKNOWN;
    silentOutput->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
    // The unit that answered is still pulling its values here: the site follows the lowest.
    EXPECT_LE(QualityOf(*m_site), QUALITY_CURRENT_ERROR);

    // The unit that answered is given up after its retries: it too.
    EXPECT_NE(QualityOf(*m_unit), QUALITY_CURRENT_ERROR);
    // Both flags are cleared, as for a unit that no longer answers. The tick at 3,001 ms had left
    // this unit alone, so the change of quality below comes from the flags.
    m_engine->Site().SetUnitComm({ID_QVXTykUnit, kTykDeviceId}, false);
    m_engine->Site().SetUnitConnectedFlag({ID_QVXTykUnit, kTykDeviceId}, false);
    m_clock.Advance(1000);
    m_site->Tick();
    EXPECT_EQ(QualityOf(*m_unit), QUALITY_CURRENT_ERROR);
}

TEST_F(SiteChannelsTest, MeterView_FindsMetersAndForgetsARemovedUnit) {
    com::ComPtr<IQVXMeterView> view = MeterView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->SetQVXMeter(1, ID_QVXTykUnit, kTykDeviceId, grp_O, 3, MT_POSTGAIN), S_OK);
    com::ClearErrorInfo();
    // The unit has no output 30, so the view refuses the entry instead of keeping an empty one.
    EXPECT_EQ(view->SetQVXMeter(2, ID_QVXTykUnit, kTykDeviceId, grp_O, 30, MT_POSTGAIN),
              kErrNotFound);
    com::ComPtr<IQVXMeter> meter;
    ASSERT_EQ(view->get_QVXMeterIndex(1, meter.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXMeter> expected;
    m_output->get_GetMeter(MT_POSTGAIN, expected.ReleaseAndGetAddressOf());
    // The view hands out the output's own meter and not a second one, so switching either pointer
    // on acts on the same object.
    EXPECT_TRUE(com::IsSameObject(meter.Get(), expected.Get()));

    // A unit removed while its meter is on: the view forgets it and the poller lets it go.
    expected->put_Status(ON);
    EXPECT_EQ(Poller().GetMeterCount(), 1u);
    // Lets go of the output before the removal, so that the test holds nothing of the unit except
    // its meter.
    m_output = nullptr;
    ASSERT_EQ(m_site->RemoveUnit(ID_QVXTykUnit, kTykDeviceId), S_OK);
    VARIANT_BOOL used = VARIANT_TRUE;
    view->get_HasQVXMeterIndex(1, &used);
    EXPECT_EQ(used, VARIANT_FALSE);
    EXPECT_EQ(Poller().GetMeterCount(), 0u);
    // The client's reference keeps the meter object alive, but it has left its channel and says so
    // instead of reaching a destroyed one.
    EXPECT_EQ(expected->put_Status(ON), kMeterDetached);
}

// Clients switch meters on and off, ask their quality, advise and release them while their unit
// is removed and added again: a channel going while a client's call reaches it through its meter
// is no race (the meters leave the channel before any part of it is destroyed).
TEST_F(SiteChannelsTest, Meters_ClientsWhileTheirUnitIsRemovedAndAdded) {
    // Another kind and id than the fixture's unit, which stays in place throughout.
    constexpr short kDeviceId = 2;
    constexpr int kRounds = 30;
    constexpr int kClients = 3;

    // What the main thread hands to the clients. The mutex guards the list and the round number;
    // the two atomics may also be read without it.
    struct Published {
        std::mutex mutex;
        std::vector<com::ComPtr<IQVXMeter>> meters;
        int round = -1;
        std::atomic<int> taken{0};  // clients that hold the meters of the round
        std::atomic<bool> done{false};
    } published;

    auto client = [&published] {
        com::ComPtr<testdev::EventSink> sink = com::Make<testdev::EventSink>();
        // Starts equal to the published round, so a client does not report before the first meters
        // are there.
        int round = -1;
        while (!published.done.load()) {
            std::vector<com::ComPtr<IQVXMeter>> meters;
            {
                std::lock_guard lock(published.mutex);
                // Copies the references under the lock and calls the meters after releasing it.
                // The calls can then overlap the removal, and the copies keep the meter objects
                // alive.
                meters = published.meters;
                // Counts each client once a round, however often it loops. It happens under the
                // lock that also resets the count, so a late client cannot add an old round to the
                // new one.
                if (published.round != round) {
                    round = published.round;
                    published.taken.fetch_add(1);
                }
            }
            for (const com::ComPtr<IQVXMeter>& meter : meters) {
                // Results are ignored, since a meter may lose its channel between any two of these
                // calls.
                meter->put_Status(ON);
                eQuality quality = QUALITY_UNKNOWN;
                meter->get_Quality(&quality);
                const DWORD cookie = testdev::Advise(meter.Get(), sink.Get());
                meter->put_Status(TOGGLE);
                com::ComPtr<IConnectionPoint> point;
                com::QueryAs<IConnectionPointContainer>(meter.Get())
                    ->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf());
                point->Unadvise(cookie);
            }
        }
    };

    // Joined however the test ends.
    struct Clients {
        Published& published;
        std::vector<std::thread> threads;

        // Runs a second time from the destructor after a normal end; the cleared list makes that
        // harmless. A failed ASSERT returns early from the test, and destroying a thread that is
        // still joinable would end the process.
        void Join() {
            published.done = true;
            for (std::thread& thread : threads) {
                thread.join();
            }
            threads.clear();
        }

        ~Clients() { Join(); }
    } clients{published, {}};

    for (int i = 0; i < kClients; ++i) {
        clients.threads.emplace_back(client);
    }

    for (int round = 0; round < kRounds; ++round) {
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(m_site->get_AddUnit(ID_QVXPluxUnit, kDeviceId, dispatch.ReleaseAndGetAddressOf()),
                  S_OK);
        auto* unit =
            static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
        ASSERT_NE(unit, nullptr);
        // The meters of one channel side by side, so that the clients meet at one channel often.
        std::vector<com::ComPtr<IQVXMeter>> meters;
        for (const eGroup group : {grp_O, grp_L, grp_TELCORX, grp_TELCOTX}) {
            for (std::int32_t channel = 1; channel <= 2; ++channel) {
                for (std::int32_t type = MT_INPUT; type <= MT_ERL_ERLE; ++type) {
                    // A channel does not have every type in the range, and null skips those it
                    // lacks.
                    if (com::ComPtr<IDispatch> meter = unit->GetChildMeter(group, channel, type)) {
                        meters.push_back(com::QueryAs<IQVXMeter>(meter.Get()));
                    }
                }
            }
        }
        ASSERT_GT(meters.size(), 10u);
        {
            std::lock_guard lock(published.mutex);
            published.meters = std::move(meters);
            published.round = round;
            published.taken = 0;
        }
        // Every client has the new meters before their unit goes.
        for (int spin = 0; spin < 1000000 && published.taken.load() < kClients; ++spin) {
            std::this_thread::yield();
        }
        // Gives up the test's own reference, which would otherwise keep the unit alive past its
        // removal.
        unit = nullptr;
        dispatch = nullptr;
        ASSERT_EQ(m_site->RemoveUnit(ID_QVXPluxUnit, kDeviceId), S_OK);
    }
    // After the join no client can touch the list, so it is read below without the lock. The
    // poller must be empty even though the clients left meters in whatever state their last toggle
    // gave.
    clients.Join();
    for (const com::ComPtr<IQVXMeter>& meter : published.meters) {
        EXPECT_EQ(meter->put_Status(ON), kMeterDetached);
    }
    EXPECT_EQ(Poller().GetMeterCount(), 0u);
}

}  // namespace
