// Outputs and meters of real unit objects, under a site connected through the connection engine
// to the simulated units over loopback: the gain road from a client's put to a listener, and the
// meter road from the poller to the meters.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/expansion_audio.h"
#include "service/objects/expansion_ref.h"
#include "service/objects/fader.h"
#include "service/objects/gating_group.h"
#include "service/objects/input.h"
#include "service/objects/matrix.h"
#include "service/objects/mic.h"
#include "service/objects/object_kinds.h"
#include "service/objects/output.h"
#include "service/objects/proc_block.h"
#include "service/objects/signal_generator.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "service/objects/virtual_ref.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"
#include "tests/support/test_device.h"

namespace {

using Heard = sitetest::SiteSink::Heard;

using ::test::kJyr;
using ::test::kMerq;
constexpr short kOutput = 3;
using sitetest::kE2eWaitMs;

using ListenSink = sitetest::ChangeSink;

// Holds a simulated unit site, the COM site connected to it over loopback, and the sink that
// gathers the site's own events. A test calls Connect first, then works on two sides: it drives
// the objects through their COM interfaces, and it reads the frames and stored records at the
// simulated units. Since engine threads run in between, results are waited for and not read
// straight after a call.
class ChannelE2eTest : public ::testing::Test {
  protected:
    // The site ends its engine, whose threads call into it, before the units go away.
    ~ChannelE2eTest() override {
        // Members are destroyed after this body has run, so a listener left to them would still be
        // held during the wait below.
        m_listener = nullptr;
        m_site.Reset();
        // Measured on a real clock, so the speed of m_clock does not shorten the ten seconds.
        // EXPECT rather than ASSERT lets the units be released even when the wait fails.
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    void Connect(std::vector<sim::UnitSpec> units) {
        RegisterServerObjectKinds();
        // Taken before the vector is moved into the call below, after which its size can no longer
        // be relied on.
        const std::size_t count = units.size();
        ASSERT_NO_FATAL_FAILURE(sitetest::StartLoopbackSite(
            std::move(units), m_clock, SiteOptions{}, m_sim, m_site, m_sink));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        // S_OK from AsyncConnect says nothing yet about the units. They are reported one by one to
        // the sink, so the test goes on once as many have been found as were asked for.
        ASSERT_TRUE(WaitFor([&] { return m_sink->Get().found.size() >= count; }));
    }

    // Waits on the site's clock for a condition, in steps; false when the time ran out.
    bool WaitFor(const std::function<bool()>& done) {
        // The deadline counts in the scaled time of m_clock, as the sleeps below do. The condition
        // is tested before the deadline, so one that already holds succeeds without sleeping.
        const platform::sync::Tick deadline = m_clock.Now() + kE2eWaitMs;
        while (!done()) {
            if (m_clock.Now() >= deadline) {
                return false;
            }
            m_clock.SleepFor(20);
        }
        return true;
    }

    // Goes from the site to the unit's IDispatch, from there to the live object behind it, and
    // asks that object for the output. The result is null when no unit object is found, which
    // callers check or rule out beforehand. The static_cast has no check of its own and relies on
    // the site handing out unit objects here.
    com::ComPtr<IQVXOutput> Output(eObjectType unitType, short deviceId, short number) {
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(unitType, deviceId, unit.ReleaseAndGetAddressOf());
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        com::ComPtr<IQVXOutput> output;
        if (object) {
            object->get_QVXOutput(number, output.ReleaseAndGetAddressOf());
        }
        return output;
    }

    // The reference in the local ComPtr ends with the call, so the returned pointer is borrowed.
    // It stays usable just as long as something else holds the unit object, and callers must not
    // release it.
    CCOMQVXUnitObj* UnitOf(eObjectType unitType, short deviceId) {
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(unitType, deviceId, unit.ReleaseAndGetAddressOf());
        return static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
    }

    static eQuality QualityOf(IQVXBaseObj* object) {
        // Starting from QUALITY_UNKNOWN means a getter that writes nothing cannot be taken for a
        // current record by the waits.
        eQuality quality = QUALITY_UNKNOWN;
        object->get_Quality(&quality);
        return quality;
    }

    static double LevelOf(IQVXMeter* meter) {
        double level = 0;
        meter->get_Level(&level);
        return level;
    }

    // A listener of the site filtered on one output's gain.
    com::ComPtr<ListenSink> ListenToGain(eObjectType unitType, short deviceId, short channel) {
        // Stored in the fixture because the listener must live on after this call for its events
        // to reach the returned sink. A second call would drop the earlier listener.
        m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf());
        EXPECT_EQ(
            m_listener->AddDataFilterS(unitType, deviceId, grp_O, channel, 0, PRP_GAIN, u"gain"),
            S_OK);
        auto sink = com::Make<ListenSink>();
        com::ComPtr<IConnectionPoint> point;
        com::QueryAs<IConnectionPointContainer>(m_listener.Get())
            ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
        // The cookie is not kept, so nothing here unadvises the sink; the test ends the connection
        // by letting go of the listener.
        DWORD cookie = 0;
        point->Advise(static_cast<_IQVXListenEvents*>(sink.Get()), &cookie);
        return sink;
    }

    // Declared first and so destroyed last, as the site and the simulated units are both started
    // with this clock.
    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
    com::ComPtr<IQVXListener> m_listener;
};

TEST_F(ChannelE2eTest, GainRoad_PutReachesTheUnitAndOneEventTheListener) {
    Connect({{kMerq}});
    com::ComPtr<IQVXOutput> output = Output(ID_QVXTykUnit, kMerq.deviceId, kOutput);
    ASSERT_TRUE(output);
    // The output's record comes from the unit when the site connects.
    ASSERT_TRUE(WaitFor([&] { return QualityOf(output.Get()) == QUALITY_CURRENT; }));
    com::ComPtr<ListenSink> sink = ListenToGain(ID_QVXTykUnit, kMerq.deviceId, kOutput);

    // Marks a place in the simulated units' log. Searching from it leaves out the frames that were
    // exchanged while the site connected, so the gain found below must come from the put.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(output->put_Gain(-10), S_OK);
    // As a channel strip does after its own put.
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    const std::optional<sim::Received> gain = m_sim->WaitForFrame(cmd::kGain, kE2eWaitMs, 0, from);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->frame.deviceType, kMerq.deviceType);
    EXPECT_EQ(gain->frame.deviceId, kMerq.deviceId);
    EXPECT_EQ(gain->frame.Group(), grp_O);
    EXPECT_EQ(gain->frame.Channel(), kOutput);
    // Gains travel as hundredths: -10 times 100 is -1000.
    EXPECT_EQ(gain->frame.Value(), -1000);

    // The next set is written only once the unit's echo of the gain has been taken as its
    // answer; the echo itself is no change.
    ASSERT_EQ(output->put_Mute(ON), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kMute, kE2eWaitMs, 0, gain->sequence));
    const auto stored =
        m_sim->Words(kMerq, sim::StoreKey{cmd::kGain, grp_O, static_cast<std::uint8_t>(kOutput)});
    ASSERT_TRUE(stored);
    // The gain sits in the low 16 bits of the stored word as a signed number. -1000 is stored as
    // 0xFC18, which without the cast would read as 64536.
    EXPECT_EQ(static_cast<std::int16_t>((*stored)[0] & 0xFFFF), -1000);
    // Comparing the whole list proves the count too: FireDataChanged accounts for the one entry,
    // and an event raised by the echo would add a second.
    EXPECT_EQ(sink->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{kOutput, PRP_GAIN}}));

    // A change at the unit reaches the same listener.
    sink->Reset();
    ASSERT_EQ(m_sim->ReportGain(kMerq, grp_O, kOutput, -1500), 1);
    ASSERT_TRUE(WaitFor([&] { return !sink->Changes().empty(); }));
    EXPECT_EQ(sink->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{kOutput, PRP_GAIN}}));
    double value = 0;
    output->get_Gain(&value);
    // The object has taken the reported value over: -1500 hundredths is -15.0.
    EXPECT_DOUBLE_EQ(value, -15.0);
    // Errors of asynchronous work do not show up in the return values checked above; they go to
    // the site's sink, which must have stayed empty.
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ChannelE2eTest, MeterRoad_TwoUnitsReportTheirLevelsAboutTenTimesASecond) {
    Connect({{kMerq}, {kJyr}});
    // Levels are hundredths as well, so -2000 has to show as -20.0 and -750 as -7.5. Both differ
    // from the 0 that LevelOf starts from, so a meter that was never filled cannot pass.
    ASSERT_TRUE(m_sim->SetLevel(kMerq, grp_O, kOutput, MT_INPUT, -2000));
    ASSERT_TRUE(m_sim->SetLevel(kJyr, grp_O, 1, MT_POSTGAIN, -750));
    com::ComPtr<IQVXMeter> merq;
    com::ComPtr<IQVXMeter> jyr;
    Output(ID_QVXTykUnit, kMerq.deviceId, kOutput)
        ->get_GetMeter(MT_INPUT, merq.ReleaseAndGetAddressOf());
    Output(ID_QVXQarUnit, kJyr.deviceId, 1)
        ->get_GetMeter(MT_POSTGAIN, jyr.ReleaseAndGetAddressOf());
    ASSERT_TRUE(merq && jyr);

    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(merq->put_Status(ON), S_OK);
    ASSERT_EQ(jyr->put_Status(ON), S_OK);
    ASSERT_TRUE(
        WaitFor([&] { return LevelOf(merq.Get()) == -20.0 && LevelOf(jyr.Get()) == -7.5; }));

    // Twenty requests to each unit, then the pace they came at on the site's clock.
    constexpr int kRequests = 20;
    // Picks from the log the times of the level queries that one unit has received since the mark.
    // Type and id are both compared, because the two units share one log. It reads the log anew on
    // each call, so a wait can watch the number grow.
    const auto requests = [&](sim::UnitAddress unit) {
        std::vector<platform::sync::Tick> times;
        for (const sim::Received& entry : m_sim->ReceivedLog()) {
            if (entry.sequence >= from && entry.kind == sim::Received::Kind::Frame &&
                entry.frame.command == cmd::kLvlQuery &&
                entry.frame.deviceType == unit.deviceType &&
                entry.frame.deviceId == unit.deviceId) {
                times.push_back(entry.time);
            }
        }
        return times;
    };
    ASSERT_TRUE(WaitFor(
        [&] { return requests(kMerq).size() >= kRequests && requests(kJyr).size() >= kRequests; }));
    for (const sim::UnitAddress unit : {kMerq, kJyr}) {
        const std::vector<platform::sync::Tick> times = requests(unit);
        // A list of n times has n - 1 gaps: 20 requests spread over 1900 ms give 1900 / 19 = 100
        // ms. The mean is tested within 70 to 200 ms, so a single late poll on a busy machine does
        // not fail the test.
        const double meanMs = static_cast<double>(times.back() - times.front()) /
                              static_cast<double>(times.size() - 1);
        EXPECT_GE(meanMs, 70.0) << int{unit.deviceType};
        EXPECT_LE(meanMs, 200.0) << int{unit.deviceType};
    }

    // A new level at the unit reaches the meter; a meter switched off stops its requests.
    ASSERT_TRUE(m_sim->SetLevel(kMerq, grp_O, kOutput, MT_INPUT, -1234));
    // The meter is still on here, so the new level must arrive by ordinary polling; switching it
    // off first would leave the old -20.0 in place.
    ASSERT_TRUE(WaitFor([&] { return LevelOf(merq.Get()) == -12.34; }));
    ASSERT_EQ(merq->put_Status(OFF), S_OK);
    // A poll that had begun before may still ask the Merq once.
    std::size_t seen = requests(kJyr).size();
    ASSERT_TRUE(WaitFor([&] { return requests(kJyr).size() >= seen + 2; }));
    // From here on the log must hold no level query for the Merq. Waiting for five more Jyr
    // requests makes the check mean something, since an empty stretch of log would pass as well.
    const std::uint64_t settled = m_sim->NextSequence();
    seen = requests(kJyr).size();
    ASSERT_TRUE(WaitFor([&] { return requests(kJyr).size() >= seen + 5; }));
    for (const sim::Received& entry : m_sim->ReceivedLog()) {
        if (entry.sequence >= settled && entry.kind == sim::Received::Kind::Frame &&
            entry.frame.command == cmd::kLvlQuery) {
            EXPECT_EQ(entry.frame.deviceType, kJyr.deviceType);
        }
    }
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ChannelE2eTest, Inputs_RecordsAndBandsArriveAndTheAgcRoadWorks) {
    Connect({{kJyr}});
    CCOMQVXUnitObj* unit = UnitOf(ID_QVXQarUnit, kJyr.deviceId);
    ASSERT_NE(unit, nullptr);
    std::vector<com::ComPtr<IQVXMIC>> mics;
    std::vector<com::ComPtr<IQVXInput>> lines;
    // Numbers 1 to 8 are asked for as microphones and 9 to 12 as plain inputs. The vectors count
    // from 0, so mics[1] is microphone 2, lines[0] is input 9 and lines[2] is input 11.
    for (short n = 1; n <= 8; ++n) {
        // emplace_back returns a reference to the new empty pointer, which the getter fills in
        // place. The reference is used within this statement alone, so later growth of the vector
        // does no harm.
        unit->get_QVXMIC(n, mics.emplace_back().ReleaseAndGetAddressOf());
    }
    for (short n = 9; n <= 12; ++n) {
        unit->get_QVXInput(n, lines.emplace_back().ReleaseAndGetAddressOf());
    }
    const auto allCurrent = [&] {
        for (const auto& mic : mics) {
            if (QualityOf(mic.Get()) != QUALITY_CURRENT) {
                return false;
            }
        }
        for (const auto& line : lines) {
            if (QualityOf(line.Get()) != QUALITY_CURRENT) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(WaitFor(allCurrent));
    BSTR name;
    lines[2]->get_Name(&name);
    EXPECT_EQ(name, u"Input 11");
    com::ComPtr<IQVXFilter> filter;
    // Band 4 of microphone 2, the same band that the report further down is addressed to.
    ASSERT_EQ(mics[1]->get_GetFilter(4, filter.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(QualityOf(filter.Get()), QUALITY_CURRENT);
    // Starts at OFF, the opposite of the expected value, so the check fails if the getter writes
    // nothing.
    eOnOffToggle filtsel = OFF;
    filter->get_Filtsel(&filtsel);
    EXPECT_EQ(filtsel, ON);

    // A put reaches the unit as AGCSET; the next set goes once its echo has been taken, and the
    // echo changes nothing.
    auto events = com::Make<testdev::EventSink>();
    com::ComPtr<IConnectionPoint> point;
    com::QueryAs<IConnectionPointContainer>(lines[0].Get())
        ->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    // Advised before the put, so that an event caused by the echo could not be missed.
    point->Advise(static_cast<IDispatch*>(events.Get()), &cookie);
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(lines[0]->put_AGCTarget(-5), S_OK);
    const std::optional<sim::Received> agc = m_sim->WaitForFrame(cmd::kAgcSet, kE2eWaitMs, 0, from);
    ASSERT_TRUE(agc);
    EXPECT_EQ(agc->frame.Word(0), 0x0907E7FBu);
    EXPECT_EQ(agc->frame.Word(1), 0x00C80258u);
    ASSERT_EQ(lines[0]->put_Mute(ON), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kMute, kE2eWaitMs, 0, agc->sequence));
    // The mute frame shows that the AGC echo has been dealt with, so an event from it would be in
    // the list by now. The two puts must not have raised one either.
    EXPECT_TRUE(events->Get().data.empty());

    // A band report from the unit reaches its filter.
    auto filterEvents = com::Make<testdev::EventSink>();
    // Reusing the variable releases the connection point of input 9 first. That sink stays
    // advised, and the filter gets a sink of its own so that the two lists do not mix.
    com::QueryAs<IConnectionPointContainer>(filter.Get())
        ->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf());
    point->Advise(static_cast<IDispatch*>(filterEvents.Get()), &cookie);
    sim::Frame report;
    report.command = cmd::kFilter;
    // Addresses microphone 2; the lower half holds the band number 4 in its high byte and the
    // filter type in its low byte.
    report.SetWord(0, sim::AddressWord(2, grp_M, (4 << 8) | FT_HIGHPASS));
    // Frequencies are in hundredths too: 8000 is read back below as 80.0.
    report.SetWord(1, 8000);
    report.SetWord(2, 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, report), 1);
    ASSERT_TRUE(WaitFor([&] { return !filterEvents->Get().data.empty(); }));
    // A band report is announced as one PRP_ALL event, not as one event for each property it
    // carries.
    EXPECT_EQ(filterEvents->Get().data, std::vector<ePropertyOrd>{PRP_ALL});
    double frequency = 0;
    filter->get_Frequency(&frequency);
    EXPECT_DOUBLE_EQ(frequency, 80.0);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ChannelE2eTest, MixerKinds_SarnRecordsArriveAndTheCompressorRoadWorks) {
    using ::test::kSarn;
    Connect({{kSarn}});
    CCOMQVXUnitObj* unit = UnitOf(ID_DovranceSarnUnit, kSarn.deviceId);
    ASSERT_NE(unit, nullptr);
    // Keeps the different kinds under their shared base interface, so one loop can check the
    // quality of all 25: four faders, four virtual references, eight processing blocks, eight
    // gating groups and the generator.
    std::vector<com::ComPtr<IQVXBaseObj>> objects;
    for (short n = 1; n <= 4; ++n) {
        com::ComPtr<IQVXFader> fader;
        com::ComPtr<IQVXVirtualRef> ref;
        unit->get_QVXFader(n, fader.ReleaseAndGetAddressOf());
        unit->get_QVXVirtualRef(n, ref.ReleaseAndGetAddressOf());
        objects.push_back(com::QueryAs<IQVXBaseObj>(fader.Get()));
        objects.push_back(com::QueryAs<IQVXBaseObj>(ref.Get()));
    }
    for (short n = 1; n <= 8; ++n) {
        com::ComPtr<IQVXProcBlock> block;
        com::ComPtr<IQVXGatingGroup> group;
        unit->get_QVXProcBlock(n, block.ReleaseAndGetAddressOf());
        unit->get_QVXGatingGroup(n, group.ReleaseAndGetAddressOf());
        objects.push_back(com::QueryAs<IQVXBaseObj>(block.Get()));
        objects.push_back(com::QueryAs<IQVXBaseObj>(group.Get()));
    }
    com::ComPtr<IQVXSignalGenerator> generator;
    unit->get_QVXSignalGenerator(generator.ReleaseAndGetAddressOf());
    objects.push_back(com::QueryAs<IQVXBaseObj>(generator.Get()));
    // QualityOf calls through the pointer without a test, so a missing object has to stop the test
    // before the wait below uses it.
    for (const auto& object : objects) {
        ASSERT_TRUE(object);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& object : objects) {
            if (QualityOf(object.Get()) != QUALITY_CURRENT) {
                return false;
            }
        }
        return true;
    }));
    // Both locals start with values other than the expected ones, so grp_M and -20.0 must really
    // have come through the getters.
    eGroup group = grp_UNKNOWN;
    generator->get_Group(&group);
    EXPECT_EQ(group, grp_M);
    double amplitude = 0;
    generator->get_Amplitude(&amplitude);
    EXPECT_DOUBLE_EQ(amplitude, -20.0);

    // A delay put reaches the unit and its echo changes nothing.
    com::ComPtr<IQVXProcBlock> block;
    unit->get_QVXProcBlock(2, block.ReleaseAndGetAddressOf());
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(block->put_Delay(12.5), S_OK);
    const std::optional<sim::Received> delay =
        m_sim->WaitForFrame(cmd::kDelay, kE2eWaitMs, 0, from);
    ASSERT_TRUE(delay);
    // The delay is sent in hundredths: 12.5 becomes 1250 in the lower half of the address word,
    // next to block 2 and its group.
    EXPECT_EQ(delay->frame.Word(0), sim::AddressWord(2, grp_P, 1250));

    // A compressor report reaches a listener filtered on the block's ratio.
    m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf());
    ASSERT_EQ(m_listener->AddDataFilterS(
                  ID_DovranceSarnUnit, kSarn.deviceId, grp_P, 2, 0, PRP_RATIO, u"ratio"),
              S_OK);
    auto sink = com::Make<ListenSink>();
    com::ComPtr<IConnectionPoint> point;
    com::QueryAs<IConnectionPointContainer>(m_listener.Get())
        ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(static_cast<_IQVXListenEvents*>(sink.Get()), &cookie);
    sim::Frame report;
    report.command = cmd::kCompress;
    report.SetWord(0, sim::AddressWord(2, grp_P, 0x0004));
    report.SetWord(1, (1000u << 16) | 500u);
    report.SetWord(2, 0);
    ASSERT_EQ(m_sim->SendReport(kSarn, report), 1);
    ASSERT_TRUE(WaitFor([&] { return !sink->Changes().empty(); }));
    // The listener is filtered on the ratio of block 2, so the list must hold that one property
    // and nothing else the report may have changed.
    EXPECT_EQ(sink->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{2, PRP_RATIO}}));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ChannelE2eTest, ExpansionBus_ChannelsArriveAndTheSiteMovesAReferenceBetweenUnits) {
    constexpr sim::UnitAddress kSarn0{13, 0};
    constexpr sim::UnitAddress kSarn1{13, 1};
    Connect({{kSarn0}, {kSarn1}});
    std::vector<com::ComPtr<IQVXBaseObj>> objects;
    // Unit ids start at 0 while channel numbers start at 1. Twelve audio and four reference
    // channels on each of two units make 32 objects.
    for (short id = 0; id <= 1; ++id) {
        CCOMQVXUnitObj* unit = UnitOf(ID_DovranceSarnUnit, id);
        ASSERT_NE(unit, nullptr);
        for (short n = 1; n <= 12; ++n) {
            com::ComPtr<IQVXEAudioChannel> audio;
            unit->get_QVXEAudioChannel(n, audio.ReleaseAndGetAddressOf());
            objects.push_back(com::QueryAs<IQVXBaseObj>(audio.Get()));
        }
        for (short n = 1; n <= 4; ++n) {
            com::ComPtr<IQVXERefChannel> ref;
            unit->get_QVXERefChannel(n, ref.ReleaseAndGetAddressOf());
            objects.push_back(com::QueryAs<IQVXBaseObj>(ref.Get()));
        }
    }
    for (const auto& object : objects) {
        ASSERT_TRUE(object);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& object : objects) {
            if (QualityOf(object.Get()) != QUALITY_CURRENT) {
                return false;
            }
        }
        return true;
    }));

    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_site->get_QVXSiteRefSel(dispatch.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXSiteRefSel> selection = com::QueryAs<IQVXSiteRefSel>(dispatch.Get());
    ASSERT_TRUE(selection);
    std::uint64_t from = m_sim->NextSequence();
    // The choice is made in three steps: unit type, unit id and output. The first EREF frame after
    // the mark must already carry output 13, so the first two puts may not send one for the
    // half-made choice.
    ASSERT_EQ(selection->put_DeviceType(1, ID_DovranceSarnUnit), S_OK);
    ASSERT_EQ(selection->put_DeviceID(1, 1), S_OK);
    ASSERT_EQ(selection->put_OutputRef(1, 13), S_OK);
    const std::optional<sim::Received> eref = m_sim->WaitForFrame(cmd::kEref, kE2eWaitMs, 0, from);
    ASSERT_TRUE(eref);
    EXPECT_EQ(eref->frame.deviceId, kSarn1.deviceId);
    // The source is packed with the output number in the high byte and its group in the low byte.
    EXPECT_EQ(eref->frame.Word(0), sim::AddressWord(1, grp_A, (13 << 8) | grp_O));
    // A wait of 0 looks at what has already been received; searching one past the found frame's
    // sequence keeps that frame from matching again.
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kEref, 0, 0, eref->sequence + 1));

    // The unit's own report of the source ends the send.
    com::ComPtr<IQVXERefChannel> ref1;
    UnitOf(ID_DovranceSarnUnit, 1)->get_QVXERefChannel(1, ref1.ReleaseAndGetAddressOf());
    sim::Frame report;
    report.command = cmd::kEref;
    report.SetWord(0, sim::AddressWord(1, grp_A, (13 << 8) | grp_O));
    ASSERT_EQ(m_sim->SendReport(kSarn1, report), 1);
    // The report is taken in on another thread, so its effect is polled for. The reference channel
    // has to leave its sending state before the site's selection is asked whether it was updated.
    ASSERT_TRUE(WaitFor([&] {
        short marker = -1;
        ref1->get_SendFromConsole(&marker);
        return marker == CCOMQVXERefChannel::kNotSending;
    }));
    VARIANT_BOOL updated = VARIANT_FALSE;
    selection->get_UpdatedRef(1, &updated);
    EXPECT_EQ(updated, VARIANT_TRUE);

    // Moving the reference to unit 0 gives it the source and takes it from unit 1.
    from = m_sim->NextSequence();
    ASSERT_EQ(selection->put_DeviceID(1, 0), S_OK);
    std::optional<sim::Received> toUnit0;
    std::optional<sim::Received> toUnit1;
    ASSERT_TRUE(WaitFor([&] {
        // The two frames may come in either order, so each is sorted by the unit it was sent to.
        // The mark then moves just past it, otherwise the next poll would find the same frame
        // again.
        const std::optional<sim::Received> next = m_sim->WaitForFrame(cmd::kEref, 0, 0, from);
        if (next) {
            (next->frame.deviceId == 0 ? toUnit0 : toUnit1) = next;
            from = next->sequence + 1;
        }
        return toUnit0 && toUnit1;
    }));
    EXPECT_EQ(toUnit0->frame.Word(0), sim::AddressWord(1, grp_A, (13 << 8) | grp_O));
    // An empty source, with 0 for output and group, is what takes the reference away from unit 1.
    EXPECT_EQ(toUnit1->frame.Word(0), sim::AddressWord(1, grp_A, 0));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(ChannelE2eTest, Matrix_SarnTableArrivesAndTheCrosspointRoadWorks) {
    using ::test::kSarn;
    Connect({{kSarn}});
    CCOMQVXUnitObj* unit = UnitOf(ID_DovranceSarnUnit, kSarn.deviceId);
    ASSERT_NE(unit, nullptr);
    com::ComPtr<IQVXMatrix> matrix;
    ASSERT_EQ(unit->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(matrix.Get()) == QUALITY_CURRENT; }));
    // The starting value differs from the expected MTRX_NONGATED, so that state must come from the
    // table the unit sent.
    eMatrixStatus state = MTRX_DISABLED;
    ASSERT_EQ(matrix->get_Status(1, grp_M, 1, grp_O, &state), S_OK);
    EXPECT_EQ(state, MTRX_NONGATED);

    // A put reaches the unit; its echo changes nothing further, and a later read agrees.
    std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(matrix->put_Status(1, grp_M, 2, grp_O, MTRX_GATED), S_OK);
    const std::optional<sim::Received> mtrx = m_sim->WaitForFrame(cmd::kMtrx, kE2eWaitMs, 0, from);
    ASSERT_TRUE(mtrx);
    // Read byte by byte, the word names the crosspoint: source channel 1, source group 3 (grp_M),
    // destination channel 2, destination group 2 (grp_O).
    EXPECT_EQ(mtrx->frame.Word(0), 0x01030202u);
    EXPECT_EQ(mtrx->frame.Word(1), static_cast<std::uint32_t>(MTRX_GATED));
    const std::optional<std::vector<std::uint8_t>> table = m_sim->Record(kSarn, grp_X, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 4662u);
    // A cell takes three bytes and the first holds its state. Microphone 1 is row 0 and output 2
    // is column 1, so the cell starts at (0 + 1) * 3 = 3. The table's 4662 bytes make 1554 such
    // cells.
    EXPECT_EQ((*table)[3], MTRX_GATED);

    // A row report reaches a listener as a change of the row.
    m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf());
    ASSERT_EQ(m_listener->AddDataFilterS(
                  ID_DovranceSarnUnit, kSarn.deviceId, grp_X, 255, 0, PRP_STATUSROW, u"rows"),
              S_OK);
    auto sink = com::Make<ListenSink>();
    com::ComPtr<IConnectionPoint> point;
    com::QueryAs<IConnectionPointContainer>(m_listener.Get())
        ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(static_cast<_IQVXListenEvents*>(sink.Get()), &cookie);
    // The bits of the row stand for destinations counted from 0, so bit 5 is output 6. The check
    // below reads that crosspoint back as MTRX_GATED.
    ASSERT_EQ(m_sim->ReportMatrixRow(kSarn, grp_M, 2, {1u << 5, 0, 0, 0, 0, 0}), 1);
    ASSERT_TRUE(WaitFor([&] { return !sink->Changes().empty(); }));
    EXPECT_EQ(sink->Changes().front().second, PRP_STATUSROW);
    // Rows count from 0 in the event: microphone 2 is item 1.
    EXPECT_EQ(sink->Items().front(), 1);
    ASSERT_EQ(matrix->get_Status(2, grp_M, 6, grp_O, &state), S_OK);
    EXPECT_EQ(state, MTRX_GATED);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

// A route across the expansion bus, as an operator makes it: both matrices cleared, then the
// Jyr's microphone 1 onto bus channel 1 and the bus channel into the Merq's output 2. The units
// answer the clears after the routes were set here, which clears the routes again until the
// crosspoints' own answers arrive; those must reach the matrices even though their address
// names a bus channel as the source.
TEST_F(ChannelE2eTest, Matrix_RouteAcrossTheBusHoldsAfterTheUnitsAnswer) {
    Connect({{kJyr}, {kMerq}});
    CCOMQVXUnitObj* jyr = UnitOf(ID_QVXQarUnit, kJyr.deviceId);
    CCOMQVXUnitObj* merq = UnitOf(ID_QVXTykUnit, kMerq.deviceId);
    ASSERT_NE(jyr, nullptr);
    ASSERT_NE(merq, nullptr);
    com::ComPtr<IQVXMatrix> jyrMatrix;
    com::ComPtr<IQVXMatrix> merqMatrix;
    ASSERT_EQ(jyr->get_QVXMatrix(jyrMatrix.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(merq->get_QVXMatrix(merqMatrix.ReleaseAndGetAddressOf()), S_OK);
    // Both tables must have arrived first. A table still on its way could otherwise overwrite the
    // clears and routes set below.
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(jyrMatrix.Get()) == QUALITY_CURRENT &&
               QualityOf(merqMatrix.Get()) == QUALITY_CURRENT;
    }));
    auto state =
        [](IQVXMatrix* matrix, int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup) {
            // Starts as MTRX_INVALID, so a failed read cannot look like a route that was set.
            eMatrixStatus value = MTRX_INVALID;
            EXPECT_EQ(matrix->get_Status(srcChannel, srcGroup, destChannel, destGroup, &value),
                      S_OK);
            return value;
        };

    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(jyrMatrix->MatrixClear(), S_OK);
    ASSERT_EQ(merqMatrix->MatrixClear(), S_OK);
    // The two halves meet at bus channel 1: it is the destination in the Jyr's matrix and the
    // source in the Merq's.
    ASSERT_EQ(jyrMatrix->put_Status(1, grp_M, 1, grp_E, MTRX_GATED), S_OK);
    ASSERT_EQ(merqMatrix->put_Status(1, grp_E, 2, grp_O, MTRX_ENABLED), S_OK);

    // A mute set after the crosspoint on each unit is written only once the unit has answered
    // the crosspoint; a second round trip makes sure those answers have been applied.
    com::ComPtr<IQVXOutput> jyrOutput = Output(ID_QVXQarUnit, kJyr.deviceId, 1);
    com::ComPtr<IQVXOutput> merqOutput = Output(ID_QVXTykUnit, kMerq.deviceId, 1);
    ASSERT_TRUE(jyrOutput && merqOutput);
    // Looks at what the simulated unit has stored, not at the object here, so it turns true once
    // the frame has arrived there. With nothing stored yet it counts as not muted.
    auto muted = [&](sim::UnitAddress unit) {
        const auto stored = m_sim->Words(unit, sim::StoreKey{cmd::kMute, grp_O, 1});
        return stored && ((*stored)[0] & 0xFFFF) == ON;
    };
    // The second round starts from ON, so its wait for OFF cannot be met by a value left over from
    // the first.
    for (const eOnOffToggle mute : {ON, OFF}) {
        ASSERT_EQ(jyrOutput->put_Mute(mute), S_OK);
        ASSERT_EQ(merqOutput->put_Mute(mute), S_OK);
        ASSERT_TRUE(
            WaitFor([&] { return muted(kJyr) == (mute == ON) && muted(kMerq) == (mute == ON); }));
    }
    int crosspointFrames = 0;
    for (const sim::Received& entry : m_sim->ReceivedLog()) {
        if (entry.sequence >= from && entry.kind == sim::Received::Kind::Frame &&
            entry.frame.command == cmd::kMtrx) {
            ++crosspointFrames;
        }
    }
    // One frame for each put_Status, counted over both units. The clears must not go out as
    // crosspoint frames, and no route may be sent twice when the late answers to the clears come
    // in.
    EXPECT_EQ(crosspointFrames, 2);

    // The routes are checked twice: first in the matrix objects here, then in the tables of the
    // units, since either side could have lost them to the clears.
    EXPECT_EQ(state(jyrMatrix.Get(), 1, grp_M, 1, grp_E), MTRX_GATED);
    EXPECT_EQ(state(merqMatrix.Get(), 1, grp_E, 2, grp_O), MTRX_ENABLED);
    // Gives the byte offset of a crosspoint's state in a unit's table: row index times the number
    // of columns, plus the column index, times three bytes. Row 0 and column 1 give 3. Both pairs
    // must occur in the map, as the end position that find returns otherwise is no cell of that
    // row or column.
    auto cellOf = [](const sim::MatrixMap& map,
                     std::pair<std::uint8_t, std::uint8_t> row,
                     std::pair<std::uint8_t, std::uint8_t> column) {
        const auto r = std::find(map.rows.begin(), map.rows.end(), row) - map.rows.begin();
        const auto c =
            std::find(map.columns.begin(), map.columns.end(), column) - map.columns.begin();
        return static_cast<std::size_t>((r * static_cast<std::ptrdiff_t>(map.columns.size()) + c) *
                                        3);
    };
    // The maps are fetched by unit type, because a channel's row and column depend on the layout
    // of that type's table.
    const sim::MatrixMap jyrMap = sim::MatrixMapOf(kJyr.deviceType);
    const sim::MatrixMap merqMap = sim::MatrixMapOf(kMerq.deviceType);
    const auto jyrTable = m_sim->Record(kJyr, grp_X, 0);
    const auto merqTable = m_sim->Record(kMerq, grp_X, 0);
    ASSERT_TRUE(jyrTable && merqTable);
    EXPECT_EQ((*jyrTable)[cellOf(jyrMap, {grp_M, 1}, {grp_E, 1})], MTRX_GATED);
    EXPECT_EQ((*merqTable)[cellOf(merqMap, {grp_E, 1}, {grp_O, 2})], MTRX_ENABLED);

    // A route the Merq reports on its own, from bus channel 2, reaches its matrix too.
    sim::Frame report;
    report.command = cmd::kMtrx;
    // Source channel 2 on the bus goes to output 3. The group is widened to 32 unsigned bits
    // before the shift, so the whole word is put together in unsigned arithmetic.
    report.SetWord(0, (2u << 24) | (std::uint32_t{grp_E} << 16) | (3u << 8) | grp_O);
    report.SetWord(1, MTRX_ENABLED);
    ASSERT_EQ(m_sim->SendReport(kMerq, report), 1);
    // The matrix held no such route after the clear, so MTRX_ENABLED at this crosspoint can be put
    // down to the report.
    EXPECT_TRUE(
        WaitFor([&] { return state(merqMatrix.Get(), 2, grp_E, 3, grp_O) == MTRX_ENABLED; }));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

}  // namespace
