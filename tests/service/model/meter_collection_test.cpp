/*
 * Tests the poller that asks units for meter levels and hands the replies to the meters. Meters
 * switched on register with the poller; a poll groups them by unit, sends requests through the
 * site and leaves out units that do not communicate, and OnReply matches reply entries to meters.
 * A fake site records the packets, and a fake clock drives the poller's worker where timing is
 * tested. Most tests poll directly on their own thread instead. The last test runs switching,
 * polling, replies and destruction side by side.
 */
#include "service/model/meter_collection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/model/meter_listener.h"

namespace {

using level_query::LevelEntry;
using platform::sync::FakeClock;

constexpr std::int32_t kMerq = 50;  // device type 3
constexpr std::int32_t kJyr = 51;   // device type 1
constexpr std::int32_t kOutputs = 2;
constexpr std::int32_t kMics = 3;

// The site as the poller sees it: which units communicate, and what was sent.
class FakeSite : public MeterPollerSite {
  public:
    // Locked like the other members of this class, because the poller's worker may ask while the
    // test thread is changing the set.
    bool UnitComm(std::int32_t unitType, std::int32_t deviceId) override {
        std::lock_guard lock(m_mutex);
        return m_communicating.contains({unitType, deviceId});
    }

    // Ownership moves only on success: a refused packet stays with the caller. The event is set
    // under the same lock as the push, so TakeSent cannot reset it between the two and leave a
    // packet in the list with no event set.
    bool SendMeterPacket(std::unique_ptr<CQVXBinPacket>& packet) override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_accept) {
                return false;
            }
            m_sent.push_back(std::move(packet));
            m_sentEvent.Set();
        }
        return true;
    }

    void SetComm(std::int32_t unitType, std::int32_t deviceId) {
        std::lock_guard lock(m_mutex);
        m_communicating.insert({unitType, deviceId});
    }

    void SetAccept(bool accept) {
        std::lock_guard lock(m_mutex);
        m_accept = accept;
    }

    // Set and reset with the list, so that a set event always means packets not taken yet.
    std::vector<std::unique_ptr<CQVXBinPacket>> TakeSent() {
        // The whole list is moved out and an empty one left behind, so a packet is handed out
        // once.
        std::lock_guard lock(m_mutex);
        m_sentEvent.Reset();
        return std::exchange(m_sent, {});
    }

    platform::sync::Event& SentEvent() { return m_sentEvent; }

  private:
    std::mutex m_mutex;
    std::set<std::pair<std::int32_t, std::int32_t>> m_communicating;
    std::vector<std::unique_ptr<CQVXBinPacket>> m_sent;
    bool m_accept = true;
    platform::sync::Event m_sentEvent;
};

// A meter with a reference count of its own, as the meter object has.
class TestMeter : public CQVXMeterListener {
  public:
    // Holds the poller weakly, so a meter never keeps it alive. The address is set before the
    // meter is first switched on, and a new meter starts switched off.
    TestMeter(std::weak_ptr<CQVXMeterCollection> collection,
              std::int32_t unitType,
              std::int32_t deviceId,
              std::int32_t group,
              std::uint16_t channel,
              std::uint16_t kind)
        : m_collection(std::move(collection)) {
        SetAddress(unitType, deviceId);
        SetGroup(group);
        SetChannel(channel);
        SetKind(kind);
    }

    // Must be called here and not left to the base destructor: by then this part of the object is
    // gone, and a virtual call such as GetCollection would no longer reach the override below.
    ~TestMeter() override { LeaveCollection(); }

    // The level is recorded before the action runs, so it counts even when the action switches the
    // meter off.
    void OnLevel(double level) override {
        m_levels.push_back(level);
        if (m_onLevel) {
            m_onLevel();
        }
    }

    // Gives null once the poller is gone, which the callers have to expect.
    std::shared_ptr<CQVXMeterCollection> GetCollection() override { return m_collection.lock(); }

    // Takes a reference only while at least one is left: 1 becomes 2, but 0 stays 0 and gives
    // false. A failed exchange loads the current count into refs, so the loop tests for zero again
    // before each new try. A plain increment could bring back a meter that is already going.
    bool TryAddRefListener() override {
        int refs = m_refs.load();
        while (refs != 0) {
            if (m_refs.compare_exchange_weak(refs, refs + 1)) {
                return true;
            }
        }
        return false;
    }

    // Reaching zero destroys nothing here; the tests own their meters through unique_ptr and use
    // the count only to hold deliveries off.
    void ReleaseListener() override { --m_refs; }

    const std::vector<double>& Levels() const { return m_levels; }

    void SetOnLevel(std::function<void()> action) { m_onLevel = std::move(action); }

    // As a meter whose last reference is going: the poller may no longer take one. Deliveries
    // already running keep theirs until they end.
    void DropLastReference() { --m_refs; }

    bool IsUnreferenced() const { return m_refs.load() == 0; }

  private:
    std::weak_ptr<CQVXMeterCollection> m_collection;
    // Starts with the test's own reference, the one DropLastReference gives up.
    std::atomic<int> m_refs{1};
    // Has no lock: levels are added on the thread that calls OnReply, and the tests that read them
    // do so on that same thread.
    std::vector<double> m_levels;
    std::function<void()> m_onLevel;
};

// The reply a unit gives: the request's entries with levels.
std::unique_ptr<CQVXBinPacket> Reply(std::uint8_t deviceType,
                                     std::uint8_t deviceId,
                                     const std::vector<LevelEntry>& entries) {
    auto packet = std::make_unique<CQVXBinPacket>();
    EXPECT_TRUE(packet->SetCommand(cmd::kLvlQuery));
    packet->SetDeviceType(deviceType);
    packet->SetDeviceId(deviceId);
    const auto data = level_query::Encode(entries);
    packet->SetData(data->data(), data->size());
    return packet;
}

// A packet that does not decode gives an empty list, so the comparison in the test fails instead
// of the test crashing.
std::vector<LevelEntry> EntriesOf(const CQVXBinPacket& request) {
    return level_query::Decode(request.GetRawData()).value_or(std::vector<LevelEntry>{});
}

class MeterCollectionTest : public ::testing::Test {
  protected:
    std::unique_ptr<TestMeter> Meter(std::int32_t unitType,
                                     std::int32_t deviceId,
                                     std::int32_t group,
                                     std::uint16_t channel,
                                     std::uint16_t kind) {
        return std::make_unique<TestMeter>(m_poller, unitType, deviceId, group, channel, kind);
    }

    // Runs the poll on the calling thread, so the packets are there on return without any waiting.
    // Tests using this never move the fake clock and so do not depend on the worker.
    std::vector<std::unique_ptr<CQVXBinPacket>> Poll() {
        m_poller->OnTimer();
        return m_site.TakeSent();
    }

    FakeClock m_clock;
    FakeSite m_site;
    // Declared last so that it is destroyed first, while the site and the clock it was given still
    // exist.
    std::shared_ptr<CQVXMeterCollection> m_poller =
        std::make_shared<CQVXMeterCollection>(m_site, m_clock);
};

TEST_F(MeterCollectionTest, Switching_OnOnOff_StillPolledUntilTheSecondOff) {
    m_site.SetComm(kMerq, 0);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    // Switching counts: two ons and one off leave one, so the meter is still polled. Only the
    // second off takes it out of the poller.
    meter->SetOnOffToggle(1);
    meter->SetOnOffToggle(1);
    meter->SetOnOffToggle(0);
    EXPECT_TRUE(meter->IsEnabled());
    auto sent = Poll();
    ASSERT_EQ(sent.size(), 1u);
    // An entry reads channel, group, kind, level; in a request the level is 0.
    EXPECT_EQ(EntriesOf(*sent[0]), (std::vector<LevelEntry>{{3, kOutputs, 1, 0}}));

    meter->SetOnOffToggle(0);
    EXPECT_FALSE(meter->IsEnabled());
    EXPECT_EQ(m_poller->GetMeterCount(), 0u);
    EXPECT_TRUE(Poll().empty());
}

TEST_F(MeterCollectionTest, Switching_ToggleAndUnknownValues) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    // 2 flips the state, and a value such as 7 changes nothing.
    meter->SetOnOffToggle(2);
    EXPECT_EQ(meter->IsEnabledFlag(), 1);
    meter->SetOnOffToggle(7);
    EXPECT_EQ(meter->IsEnabledFlag(), 1);
    meter->SetOnOffToggle(2);
    EXPECT_EQ(meter->IsEnabledFlag(), 0);
    // The meter is off and has already left the poller, so there is nothing to unregister.
    EXPECT_FALSE(m_poller->Unregister(*meter));
}

TEST_F(MeterCollectionTest, Request_OnePacketPerCommunicatingUnitWithMeters) {
    m_site.SetComm(kMerq, 0);
    m_site.SetComm(kJyr, 2);
    m_site.SetComm(kJyr, 5);  // communicating, but no meter of it is on
    auto a = Meter(kMerq, 0, kOutputs, 3, 1);
    auto b = Meter(kJyr, 2, kMics, 1, 4);
    // Same unit as the first meter, so both share one packet although another unit's meter was
    // switched on in between.
    auto c = Meter(kMerq, 0, kOutputs, 3, 2);
    auto offline = Meter(kMerq, 1, kOutputs, 1, 1);  // its unit is not communicating
    for (TestMeter* meter : {a.get(), b.get(), c.get(), offline.get()}) {
        meter->SetEnabled(true);
    }
    const auto sent = Poll();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetDeviceType(), 3);
    EXPECT_EQ(sent[0]->GetDeviceId(), 0);
    EXPECT_EQ(sent[0]->GetCommand(), cmd::kLvlQuery);
    // The request does not hold up the sender; levels come in separately through OnReply.
    EXPECT_FALSE(sent[0]->GetWaitForReply());
    EXPECT_EQ(EntriesOf(*sent[0]),
              (std::vector<LevelEntry>{{3, kOutputs, 1, 0}, {3, kOutputs, 2, 0}}));
    EXPECT_EQ(sent[1]->GetDeviceType(), 1);
    EXPECT_EQ(sent[1]->GetDeviceId(), 2);
    EXPECT_EQ(EntriesOf(*sent[1]), (std::vector<LevelEntry>{{1, kMics, 4, 0}}));
}

TEST_F(MeterCollectionTest, Request_RefusedPacketIsDroppedAndTheNextPollAsksAgain) {
    m_site.SetComm(kMerq, 0);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    m_site.SetAccept(false);
    EXPECT_TRUE(Poll().empty());
    m_site.SetAccept(true);
    // One packet and not two: the refused request was not kept for a second try, and this is a
    // newly made one.
    EXPECT_EQ(Poll().size(), 1u);
}

TEST_F(MeterCollectionTest, Request_300MetersOfOneUnitSplitOver255AndTheRest) {
    m_site.SetComm(kMerq, 3);
    std::vector<std::unique_ptr<TestMeter>> meters;
    // Thirteen kinds per channel keep all 300 addresses different: i = 0 gives channel 1, kind 1,
    // and i = 299 gives channel 24, kind 1. With repeated addresses the poller would ask for fewer
    // entries.
    for (std::uint16_t i = 0; i < 300; ++i) {
        meters.push_back(Meter(kMerq,
                               3,
                               kMics,
                               static_cast<std::uint16_t>(1 + i / 13),
                               static_cast<std::uint16_t>(1 + i % 13)));
        meters.back()->SetEnabled(true);
    }
    const auto sent = Poll();
    ASSERT_EQ(sent.size(), 2u);
    const auto first = EntriesOf(*sent[0]);
    const auto second = EntriesOf(*sent[1]);
    EXPECT_EQ(first.size(), 255u);
    EXPECT_EQ(second.size(), 45u);
    // A set drops repeats, so 300 entries in it prove that the two packets overlap nowhere and
    // leave nothing out.
    std::set<std::pair<int, int>> asked;
    for (const auto* part : {&first, &second}) {
        for (const LevelEntry& entry : *part) {
            asked.insert({entry.channel, entry.kind});
        }
    }
    EXPECT_EQ(asked.size(), 300u);

    // Every meter gets its level from the reply to its own request.
    std::vector<LevelEntry> levels = second;
    // Only the second packet is answered, with -100 times the kind. Meter 299 has kind 1 + 299 %
    // 13 = 1, so its -100 arrives as -1.0. Meter 0 was asked for in the first packet and gets
    // nothing.
    for (LevelEntry& entry : levels) {
        entry.level = -100 * entry.kind;
    }
    m_poller->OnReply(*Reply(3, 3, levels));
    EXPECT_TRUE(meters[0]->Levels().empty());
    ASSERT_EQ(meters[299]->Levels().size(), 1u);
    EXPECT_DOUBLE_EQ(meters[299]->Levels()[0], -(1 + 299 % 13));
}

TEST_F(MeterCollectionTest, Reply_LevelInDbToTheMatchingMeterOnly) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    auto otherKind = Meter(kMerq, 0, kOutputs, 3, 2);
    auto otherUnit = Meter(kMerq, 1, kOutputs, 3, 1);
    auto otherGroup = Meter(kMerq, 0, kMics, 3, 1);
    for (TestMeter* m : {meter.get(), otherKind.get(), otherUnit.get(), otherGroup.get()}) {
        m->SetEnabled(true);
    }
    // Levels travel in hundredths of a dB, so -2000 is delivered as -20.0. Each of the other
    // meters differs from this entry in just one thing: kind, unit or group.
    m_poller->OnReply(*Reply(3, 0, {{3, kOutputs, 1, -2000}}));
    ASSERT_EQ(meter->Levels().size(), 1u);
    EXPECT_DOUBLE_EQ(meter->Levels()[0], -20.0);
    EXPECT_TRUE(otherKind->Levels().empty());
    EXPECT_TRUE(otherUnit->Levels().empty());
    EXPECT_TRUE(otherGroup->Levels().empty());
}

TEST_F(MeterCollectionTest, Reply_GroupsMatchByClass) {
    auto mic = Meter(kMerq, 0, kMics, 1, 1);
    auto line = Meter(kMerq, 0, 7, 1, 1);
    mic->SetEnabled(true);
    line->SetEnabled(true);
    // Group 1 in a reply reaches both the meter of group 3 and the one of group 7, whereas group 3
    // below reaches only its own meter.
    m_poller->OnReply(*Reply(3, 0, {{1, 1, 1, 100}}));  // any input
    m_poller->OnReply(*Reply(3, 0, {{1, kMics, 1, 200}}));
    EXPECT_EQ(mic->Levels(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(line->Levels(), (std::vector<double>{1.0}));
}

TEST_F(MeterCollectionTest, Reply_ShortOrWrappingCountIgnored) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    auto reply = Reply(3, 0, {{3, kOutputs, 1, -2000}});
    std::vector<std::uint8_t> data = reply->GetRawData();
    // The data holds one entry, so each of these counts claims more than is there. 0x20000000 is
    // the subtle one: times an entry size that is a multiple of 8 it wraps to 0 in 32 bits, and a
    // length check done that way would let it pass. The bytes are written highest first.
    for (const std::uint32_t count : {2u, 0x20000000u, 0xFFFFFFFFu}) {
        data[0] = static_cast<std::uint8_t>(count >> 24);
        data[1] = static_cast<std::uint8_t>(count >> 16);
        data[2] = static_cast<std::uint8_t>(count >> 8);
        data[3] = static_cast<std::uint8_t>(count);
        reply->SetData(data.data(), data.size());
        m_poller->OnReply(*reply);
    }
    EXPECT_TRUE(meter->Levels().empty());
}

TEST_F(MeterCollectionTest, TwinMeters_AskedOnceAndBothGetTheLevel) {
    m_site.SetComm(kMerq, 0);
    auto first = Meter(kMerq, 0, kOutputs, 3, 1);
    auto twin = Meter(kMerq, 0, kOutputs, 3, 1);
    first->SetEnabled(true);
    twin->SetEnabled(true);
    auto sent = Poll();
    ASSERT_EQ(sent.size(), 1u);
    // Two meters with the same address need only one entry in the request, but a reply has to go
    // to both, so matching must not stop at the first hit.
    EXPECT_EQ(EntriesOf(*sent[0]).size(), 1u);
    m_poller->OnReply(*Reply(3, 0, {{3, kOutputs, 1, 50}}));
    EXPECT_EQ(first->Levels().size(), 1u);
    EXPECT_EQ(twin->Levels().size(), 1u);

    // Once the first goes off, its twin is still asked for.
    first->SetEnabled(false);
    sent = Poll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(EntriesOf(*sent[0]).size(), 1u);
}

TEST_F(MeterCollectionTest, Disabled_NoRequestAndRepliesIgnored) {
    m_site.SetComm(kMerq, 0);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    m_poller->SetEnabled(false);
    EXPECT_TRUE(Poll().empty());
    m_poller->OnReply(*Reply(3, 0, {{3, kOutputs, 1, -2000}}));
    EXPECT_TRUE(meter->Levels().empty());
    // The meter was not switched on again, so this shows that disabling the poller keeps its
    // meters registered.
    m_poller->SetEnabled(true);
    EXPECT_EQ(Poll().size(), 1u);
}

TEST_F(MeterCollectionTest, Lifetime_MeterDestroyedWhileOnLeavesThePoller) {
    m_site.SetComm(kMerq, 0);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // Switched on twice, but destruction must remove the meter whatever its count: a leftover
    // entry would point to freed memory at the next poll.
    meter->SetEnabled(true);
    meter.reset();
    EXPECT_EQ(m_poller->GetMeterCount(), 0u);
    EXPECT_TRUE(Poll().empty());
}

TEST_F(MeterCollectionTest, Lifetime_MeterWithoutReferencesGetsNoLevel) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // The meter is still registered, but TryAddRefListener now gives false, and the poller has to
    // pass it over.
    meter->DropLastReference();
    m_poller->OnReply(*Reply(3, 0, {{3, kOutputs, 1, -2000}}));
    EXPECT_TRUE(meter->Levels().empty());
}

TEST_F(MeterCollectionTest, Lifetime_PollerGoneBeforeItsMeters) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // From here GetCollection gives null. The address change, the switching off and the destructor
    // each have to manage without a poller.
    m_poller.reset();
    meter->SetAddress(kJyr, 1);
    meter->SetEnabled(false);
    meter.reset();
}

TEST_F(MeterCollectionTest, Clear_EveryMeterOff) {
    auto a = Meter(kMerq, 0, kOutputs, 3, 1);
    auto b = Meter(kMerq, 0, kOutputs, 3, 2);
    a->SetEnabled(true);
    b->SetEnabled(true);
    m_poller->Clear();
    EXPECT_EQ(m_poller->GetMeterCount(), 0u);
    EXPECT_FALSE(a->IsEnabled());
    // Clearing also resets the meter's own state, so a single on is enough to register it again.
    a->SetEnabled(true);
    EXPECT_EQ(m_poller->GetMeterCount(), 1u);
}

TEST_F(MeterCollectionTest, Address_ChangeWhileOnMovesTheRequest) {
    m_site.SetComm(kMerq, 0);
    m_site.SetComm(kJyr, 4);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // Both units communicate, so a single packet shows that the old address was dropped and not
    // just a new one added. Group and kind stay as they were.
    meter->SetAddress(kJyr, 4);
    meter->SetChannel(5);
    const auto sent = Poll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetDeviceType(), 1);
    EXPECT_EQ(sent[0]->GetDeviceId(), 4);
    EXPECT_EQ(EntriesOf(*sent[0]), (std::vector<LevelEntry>{{5, kOutputs, 1, 0}}));
    m_poller->OnReply(*Reply(1, 4, {{5, kOutputs, 1, 300}}));
    EXPECT_EQ(meter->Levels(), (std::vector<double>{3.0}));
}

TEST_F(MeterCollectionTest, Delivery_OutsideThePollersLock) {
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // Switching the meter off from its own level event needs the poller's lock.
    meter->SetOnLevel([&] { meter->SetEnabled(false); });
    m_poller->OnReply(*Reply(3, 0, {{3, kOutputs, 1, 10}}));
    EXPECT_EQ(meter->Levels().size(), 1u);
    EXPECT_EQ(m_poller->GetMeterCount(), 0u);
}

TEST_F(MeterCollectionTest, Slices_ManyUnitsSpreadOverThePeriod) {
    // 24 units: four slices of six, none above the eight meter queries the send queue keeps.
    std::vector<std::unique_ptr<TestMeter>> meters;
    // Eight ids for each of three unit types give 24 units. At eight requests a slice three slices
    // would do, but three does not divide the period, so it becomes four with six requests each.
    for (std::int32_t id = 0; id < 8; ++id) {
        for (const std::int32_t type : {kMerq, kJyr, 54}) {
            m_site.SetComm(type, id);
            meters.push_back(Meter(type, id, kOutputs, 1, 1));
            meters.back()->SetEnabled(true);
        }
    }
    EXPECT_EQ(m_poller->GetSliceCount(), 4);
    std::set<std::pair<int, int>> asked;
    // Goes through all the possible slices, also those beyond the four in use, which must send
    // nothing.
    for (int slice = 0; slice < CQVXMeterCollection::kSlices; ++slice) {
        m_poller->PollSlice(slice);
        const auto sent = m_site.TakeSent();
        EXPECT_EQ(sent.size(), slice < 4 ? 6u : 0u) << slice;
        for (const auto& packet : sent) {
            // insert reports false for a unit already in the set, so a unit asked in two slices
            // fails here.
            EXPECT_TRUE(asked.insert({packet->GetDeviceType(), packet->GetDeviceId()}).second);
        }
    }
    EXPECT_EQ(asked.size(), 24u);
}

TEST_F(MeterCollectionTest, Slices_FewestThatDivideThePeriodAndHoldEightRequests) {
    struct Case {
        std::int32_t units;
        int slices;
    };

    // Three slices would not divide 100 ms; 41 units or more take all ten slices.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {8, 1},
                          {9, 2},
                          {16, 2},
                          {17, 4},
                          {32, 4},
                          {33, 5},
                          {40, 5},
                          {41, 10},
                          {56, 10}};
    for (const Case& c : cases) {
        // A new poller for each case, so that the units of one case do not count in the next. Its
        // meters are declared after it and leave it first.
        auto poller = std::make_shared<CQVXMeterCollection>(m_site, m_clock);
        std::vector<std::unique_ptr<TestMeter>> meters;
        for (std::int32_t id = 0; id < c.units; ++id) {
            meters.push_back(std::make_unique<TestMeter>(poller, kMerq, id, kOutputs, 1, 1));
            meters.back()->SetEnabled(true);
        }
        EXPECT_EQ(poller->GetSliceCount(), c.slices) << c.units;
    }
    // A unit of 300 meters sends two requests, and counts twice.
    std::vector<std::unique_ptr<TestMeter>> meters;
    // Seven requests fit in one slice. The unit of 300 meters adds two more, 255 entries and 45,
    // which makes nine and needs a second slice.
    for (std::int32_t id = 0; id < 7; ++id) {
        meters.push_back(Meter(kMerq, id, kOutputs, 1, 1));
        meters.back()->SetEnabled(true);
    }
    EXPECT_EQ(m_poller->GetSliceCount(), 1);
    for (std::uint16_t i = 0; i < 300; ++i) {
        meters.push_back(Meter(kJyr,
                               0,
                               kMics,
                               static_cast<std::uint16_t>(1 + i / 13),
                               static_cast<std::uint16_t>(1 + i % 13)));
        meters.back()->SetEnabled(true);
    }
    EXPECT_EQ(m_poller->GetSliceCount(), 2);
}

TEST_F(MeterCollectionTest, Timer_EveryHundredMillisecondsOfTheClock) {
    m_site.SetComm(kMerq, 0);
    auto meter = Meter(kMerq, 0, kOutputs, 3, 1);
    meter->SetEnabled(true);
    // The fake clock moves only the worker's time. Waiting for the worker's thread itself has to
    // use real time.
    platform::sync::Clock& real = platform::sync::RealClock();
    // The worker steps through the slices every 10 ms; the first unit's slice comes last.
    for (int step = 0; step < 9; ++step) {
        m_clock.Advance(CQVXMeterCollection::kPollPeriodMs / CQVXMeterCollection::kSlices);
    }
    // After 90 ms of the fake clock nothing may have been sent. This wait is meant to time out, so
    // it is kept short.
    EXPECT_FALSE(m_site.SentEvent().Wait(real, 50));
    for (int tick = 0; tick < 3; ++tick) {
        // Nine steps are already done, so the first round needs one more to complete 100 ms; the
        // later rounds take all ten.
        for (int step = 0; step < (tick == 0 ? 1 : 10); ++step) {
            m_clock.Advance(CQVXMeterCollection::kPollPeriodMs / CQVXMeterCollection::kSlices);
        }
        EXPECT_TRUE(m_site.SentEvent().Wait(real, 5000)) << tick;
    }
    // Packets are taken only here, so the requests of all three periods have added up, one from
    // each.
    EXPECT_EQ(m_site.TakeSent().size(), 3u);
}

TEST_F(MeterCollectionTest, Timer_SixteenUnitsInTwoSlicesEveryFiftyMilliseconds) {
    std::vector<std::unique_ptr<TestMeter>> meters;
    for (std::int32_t id = 0; id < 16; ++id) {
        m_site.SetComm(kMerq, id);
        meters.push_back(Meter(kMerq, id, kOutputs, 1, 1));
        meters.back()->SetEnabled(true);
    }
    platform::sync::Clock& real = platform::sync::RealClock();
    // Eight requests of the slice whose time has come, the device ids of one slice apart.
    const auto takeSlice = [&](int slice) {
        std::vector<std::unique_ptr<CQVXBinPacket>> sent;
        while (sent.size() < 8 && m_site.SentEvent().Wait(real, 5000)) {
            for (auto& packet : m_site.TakeSent()) {
                sent.push_back(std::move(packet));
            }
        }
        ASSERT_EQ(sent.size(), 8u) << slice;
        for (const auto& packet : sent) {
            EXPECT_EQ(packet->GetDeviceId() % 2, slice) << slice;
        }
    };
    // The first tick, a period after the start, finds two slices and asks the first at once.
    for (int step = 0; step < 10; ++step) {
        m_clock.Advance(CQVXMeterCollection::kPollPeriodMs / 10);
    }
    takeSlice(0);
    // Half a period on, it is the other slice's turn: slices 1, 0, 1, 0 for the four rounds, so
    // each unit is still asked once per 100 ms.
    for (int half = 1; half <= 4; ++half) {
        m_clock.Advance(CQVXMeterCollection::kPollPeriodMs / 2);
        takeSlice(half % 2);
    }
    // With the clock standing still no more requests may follow, which shows that each slice sent
    // its eight and no extra ones.
    EXPECT_FALSE(m_site.SentEvent().Wait(real, 50));
}

}  // namespace

namespace {

// Clients switching meters, the worker polling, replies arriving and meters going, all at once.
TEST(MeterCollection_Concurrency, SwitchPollReplyAndDestroyTogether) {
    FakeClock clock(0, true);
    FakeSite site;
    site.SetComm(kMerq, 0);
    auto poller = std::make_shared<CQVXMeterCollection>(site, clock);
    constexpr int kMeters = 16;
    std::vector<std::unique_ptr<TestMeter>> meters;
    for (int i = 0; i < kMeters; ++i) {
        // Four channels by four kinds give 16 different addresses: i = 6 is channel 3, kind 2. The
        // reply built below has an entry for each of them.
        meters.push_back(std::make_unique<TestMeter>(poller,
                                                     kMerq,
                                                     0,
                                                     kOutputs,
                                                     static_cast<std::uint16_t>(1 + i % 4),
                                                     static_cast<std::uint16_t>(1 + i / 4)));
    }
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        // An even number of flips, so these meters end switched off as they began.
        for (int round = 0; round < 200; ++round) {
            // Only the first half is switched here. The second half belongs to the main thread,
            // which destroys it while this loop runs.
            for (int i = 0; i < kMeters / 2; ++i) {
                meters[static_cast<std::size_t>(i)]->SetOnOffToggle(2);
            }
        }
    });
    std::thread replies([&] {
        std::vector<LevelEntry> entries;
        for (std::uint16_t k = 1; k <= 4; ++k) {
            for (std::uint8_t c = 1; c <= 4; ++c) {
                entries.push_back({c, kOutputs, k, -100 * k});
            }
        }
        const auto reply = Reply(3, 0, entries);
        // Runs until the flag is set, as does the polling loop, so deliveries go on during the
        // whole switching and destroying.
        while (!stop) {
            poller->OnReply(*reply);
        }
    });
    std::thread polls([&] {
        while (!stop) {
            poller->OnTimer();
            site.TakeSent();
        }
    });
    // The other half switched on, then destroyed while on.
    for (int i = kMeters / 2; i < kMeters; ++i) {
        meters[static_cast<std::size_t>(i)]->SetEnabled(true);
    }
    for (int i = kMeters / 2; i < kMeters; ++i) {
        TestMeter& meter = *meters[static_cast<std::size_t>(i)];
        // Order matters: first the test's reference goes, so that no new delivery can start, then
        // the loop waits for running ones to give theirs back. Once the count is zero it stays
        // zero, as TryAddRefListener refuses. Destroying the meter earlier could free it in the
        // middle of OnLevel.
        meter.DropLastReference();
        while (!meter.IsUnreferenced()) {
            std::this_thread::yield();
        }
        meters[static_cast<std::size_t>(i)].reset();
    }
    // The switcher ends by itself. The other two threads end only through the flag, so it has to
    // be set before they are joined.
    switcher.join();
    stop = true;
    replies.join();
    polls.join();
    for (int i = 0; i < kMeters / 2; ++i) {
        meters[static_cast<std::size_t>(i)]->SetEnabled(false);
    }
    // The second half left the poller through their destructors and the first half is off, so
    // nothing may remain registered.
    EXPECT_EQ(poller->GetMeterCount(), 0u);
}

}  // namespace
