/*
 * Tests the locator's list of units against a simulated site over loopback. The fixture starts a
 * site with its responder, then a list that takes its settings from that site, so StartSite has to
 * come first. Moving the fake clock lets requests out, the replies become records, and each new
 * record raises one event at a recording owner. Replies arrive on other threads, so tests wait
 * first for the requests to be answered and then for the events to return.
 */
#include "locator/locator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <thread>

#include "locator/locator_udp.h"
#include "service/link/comm.h"
#include "service/link/thread.h"
#include "tests/locator/discovery_site.h"
#include "tests/sim/udp_peer.h"
#include "tests/support/sim_units.h"

namespace locator {
namespace {

using platform::sync::FakeClock;
using sim::test::kLoopback1;
using sim::test::kLoopback3;
using sim::test::kNotOurs;

using ::test::kJyr;
using ::test::kMerq;
constexpr sim::UnitAddress kQz{10, 2};
using test::kQuietMs;
using test::kWaitMs;

// Counts ConnectionsChanged and runs a test's hook inside it.
class RecordingOwner final : public CQVXLocator::Owner {
  public:
    // The hook is copied under the lock but run without it, so it may call back into this owner or
    // into the list. m_events rises before the hook and m_returned after it; waiting on the latter
    // therefore also waits for the hook to finish.
    HRESULT FireZarudivederaziChanged() override {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            ++m_events;
            hook = m_hook;
        }
        if (hook) {
            hook();
        }
        std::lock_guard lock(m_mutex);
        ++m_returned;
        m_cv.notify_all();
        return S_OK;
    }

    void SetHook(std::function<void()> hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }

    int Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // True once `count` events have returned from the owner.
    bool WaitForEvents(int count, int timeoutMs = kWaitMs) {
        std::unique_lock lock(m_mutex);
        // The count is a running total over the owner's life, so a test that starts a second list
        // has to add to the earlier number.
        return m_cv.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [&] { return m_returned >= count; });
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_hook;
    int m_events = 0;
    int m_returned = 0;
};

// Walks the list as a client would, handing each record back to get the next. The result holds
// copies, which stay usable when the list changes.
std::vector<CQVXConnection> Listed(const CQVXLocator& list, eConnectionType filter = CONN_NONE) {
    std::vector<CQVXConnection> records;
    for (auto record = list.GetFirst(filter); record; record = list.GetNext(*record, filter)) {
        records.push_back(*record);
    }
    return records;
}

// A site answering discovery, and a list on 127.0.0.1 asking it on the fake clock.
class LocatorTest : public ::testing::Test {
  protected:
    void StartSite(std::vector<sim::UnitSpec> units) {
        m_discovery = std::make_unique<test::DiscoverySite>(std::move(units), m_clock);
        // These raw pointers belong to the current site and are valid until m_discovery is reset
        // or replaced.
        m_site = &m_discovery->Site();
        m_responder = &m_discovery->Responder();
    }

    void StartLocator(std::vector<std::uint32_t> local = {kLoopback1},
                      std::shared_ptr<void> keepAlive = nullptr) {
        m_list = CQVXLocator::Create(
            &m_owner, m_discovery->Settings(std::move(local)), m_clock, std::move(keepAlive));
        m_list->SetActive(1);
        EXPECT_EQ(m_list->IsActive(), 1);
    }

    // Request periods until the responder has answered `requests` requests in all, then waits
    // until the list has raised `events` events in all.
    void Period(std::size_t requests, int events) {
        Pump(requests);
        EXPECT_TRUE(m_owner.WaitForEvents(events));
    }

    // The assertion leaves just this function; the test that called it goes on with a recorded
    // failure.
    void Pump(std::size_t requests) { ASSERT_TRUE(m_discovery->Pump(m_clock, requests)); }

    // The order of the members matters: m_list is last and so is destroyed first, while the clock,
    // the owner and the responder it uses still exist.
    FakeClock m_clock;
    RecordingOwner m_owner;
    std::unique_ptr<test::DiscoverySite> m_discovery;
    sim::UnitSite* m_site = nullptr;
    sim::DiscoveryResponder* m_responder = nullptr;
    std::shared_ptr<CQVXLocator> m_list;
};

TEST_F(LocatorTest, Requests_GoOutAtMostOncePerPeriodOfTheClock) {
    StartSite({{kJyr}});
    const platform::sync::Tick start = m_clock.Now();
    StartLocator();
    // That nothing is sent can only be shown by waiting a short while in real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    EXPECT_TRUE(m_responder->RequestTimes().empty());  // time has not moved
    constexpr int kSteps = 8;
    // The clock stays until the period's request has come, so that each is timed at the
    // period it left in, however late a loaded machine delivers it.
    const auto received = [this](std::size_t requests) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (m_discovery->Requests() < requests && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    for (int i = 0; i < kSteps; ++i) {
        // One period at a time, and the next only after its request has come or the wait has run
        // out. After step i the total awaited is i + 1.
        m_clock.Advance(CQVXLocatorUDP::kRequestPeriodMs);
        received(static_cast<std::size_t>(i) + 1);
    }
    // Returns at once if a request has been answered already; otherwise it pumps until one has, so
    // that times[0] exists below.
    Pump(1);
    const std::vector<platform::sync::Tick> times = m_responder->RequestTimes();
    // An upper bound and not an exact number, because a period can pass without a request if the
    // worker was not yet waiting when the clock moved.
    ASSERT_LE(times.size(), static_cast<std::size_t>(kSteps) + 1);
    EXPECT_GE(times[0] - start, 250);  // the first leaves after one period
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 250);
    }
    EXPECT_TRUE(m_owner.WaitForEvents(1));
    EXPECT_EQ(m_owner.Events(), 1);  // the unit's later replies are no new record
}

TEST_F(LocatorTest, SiteOfThreeModels_IsListedNewestFirstWithItsDeviceTypes) {
    StartSite({{kJyr}, {kMerq}, {kQz, 0x0012ABCD}});
    StartLocator();
    // One request is enough for three events, as each unit answers it and each answer is a new
    // record.
    Period(1, 3);
    const std::vector<CQVXConnection> records = Listed(*m_list);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].DeviceType(), ID_DovranceQZUnit);
    EXPECT_EQ(records[0].UniqueIdText(), "0012ABCD");
    EXPECT_EQ(records[0].AddressText(), "127.0.10.3");
    EXPECT_EQ(records[0].DeviceId(), 2);
    EXPECT_EQ(records[1].DeviceType(), ID_QVXTykUnit);
    EXPECT_EQ(records[1].Name(), "MERQ-01");
    EXPECT_EQ(records[2].DeviceType(), ID_QVXQarUnit);
    EXPECT_EQ(records[2].ConnectionType(), CONN_ETH);
    EXPECT_EQ(m_list->Count(CONN_NONE), 3);
    EXPECT_EQ(m_owner.Events(), 3);
}

// A first request answered with a fault and the unit at address 127.9.9.1, then a clean one
// with the unit at 127.9.9.2: the record's address tells which reply was listed.
TEST_F(LocatorTest, Replies_AreAcceptedOrIgnoredAsTheirFieldsSay) {
    struct Case {
        const char* fault;  // null: none
        sim::DiscoveryKnobs::Link link;
        bool firstListed;
    };

    const Case cases[] = {
        {nullptr, sim::DiscoveryKnobs::Link::Ethernet, true},
        {nullptr, sim::DiscoveryKnobs::Link::Usb, true},
        {"discovery-family=1", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-family=2", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-length=515", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-size=515", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-size=517", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-zero-address", sim::DiscoveryKnobs::Link::Ethernet, false},
        {"discovery-zero-address", sim::DiscoveryKnobs::Link::Usb, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        StartSite({{kJyr}});
        sim::DiscoveryKnobs knobs;
        knobs.link = c.link;
        // Both addresses are set, so the expected text is the same whichever link the reply names.
        // 0x7F090901 is 127.9.9.1.
        knobs.address = knobs.usbAddress = 0x7F090901;
        m_responder->SetKnobs(kJyr, knobs);
        if (c.fault) {
            ASSERT_TRUE(m_site->ApplyFault(c.fault));
        }
        m_owner.SetHook(nullptr);
        // The owner is shared by all cases and its total keeps growing, so each case counts from
        // here.
        const int before = m_owner.Events();
        StartLocator();
        Pump(1);
        ASSERT_TRUE(m_site->ApplyFault("none"));
        knobs.address = knobs.usbAddress = 0x7F090902;
        m_responder->SetKnobs(kJyr, knobs);
        // Waits for one request more than were answered so far: after a single one, for the
        // second. Either way exactly one event is due, raised by the first reply if it was
        // accepted and by the second if not.
        Period(m_responder->RequestTimes().size() + 1, before + 1);
        const std::vector<CQVXConnection> records = Listed(*m_list);
        ASSERT_EQ(records.size(), 1u);
        // An accepted first reply keeps its address, since the second one comes from a unit
        // already listed. A rejected one leaves no trace, so the second reply sets the address.
        EXPECT_EQ(records[0].AddressText(), c.firstListed ? "127.9.9.1" : "127.9.9.2");
        EXPECT_EQ(records[0].ConnectionType(),
                  c.link == sim::DiscoveryKnobs::Link::Usb ? CONN_USB : CONN_ETH);
        // The list goes before the site, as it may still be sending requests to the responder.
        m_list.reset();
        m_discovery.reset();
    }
}

TEST_F(LocatorTest, NameWithoutNul_IsListedUpToOffset503) {
    StartSite({{kJyr}});
    sim::DiscoveryKnobs knobs;
    // Longer than the field and with no NUL to end it, so reading has to stop by length: 475 of
    // the 500 characters remain.
    knobs.name = std::string(500, 'n');
    m_responder->SetKnobs(kJyr, knobs);
    StartLocator();
    Period(1, 1);
    EXPECT_EQ(m_list->GetFirst(CONN_NONE)->Name(), std::string(475, 'n'));
}

TEST_F(LocatorTest, Identity_OneRecordPerUnitAndLink) {
    StartSite({{kJyr, 0x11}, {kMerq, 0x22}, {kQz, 0x33}});
    // jyr and merq share a name; qz answers over Ethernet and USB.
    sim::DiscoveryKnobs same;
    same.name = "Dovrance";
    m_responder->SetKnobs(kJyr, same);
    // The shared name does not merge the two, because their unique ids 0x11 and 0x22 differ.
    m_responder->SetKnobs(kMerq, same);
    sim::DiscoveryKnobs both;
    both.link = sim::DiscoveryKnobs::Link::Both;
    m_responder->SetKnobs(kQz, both);
    StartLocator();
    // Three units give four events: jyr and merq one each, and qz one for each of its two links.
    Period(1, 4);
    // The units answer again from new addresses: nothing changes.
    for (const auto unit : {kJyr, kMerq}) {
        sim::DiscoveryKnobs moved = same;
        moved.address = 0x7F090900 + unit.deviceType;
        m_responder->SetKnobs(unit, moved);
    }
    // Asks for one request beyond those already answered, so the units reply with their new
    // addresses.
    Pump(m_responder->RequestTimes().size() + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    EXPECT_EQ(m_owner.Events(), 4);
    EXPECT_EQ(m_list->Count(CONN_NONE), 4);
    EXPECT_EQ(m_list->Count(CONN_ETH), 3);
    EXPECT_EQ(m_list->Count(CONN_USB), 1);
    const auto ethernet = Listed(*m_list, CONN_ETH);
    ASSERT_EQ(ethernet.size(), 3u);
    EXPECT_EQ(ethernet[0].DeviceType(), ID_DovranceQZUnit);
    EXPECT_EQ(ethernet[1].AddressText(), "127.0.3.2");  // the first address stays
    EXPECT_EQ(ethernet[2].AddressText(), "127.0.1.1");
    EXPECT_EQ(Listed(*m_list, CONN_USB)[0].AddressText(), "127.1.10.3");
}

TEST_F(LocatorTest, AddConnection_ListsNewestFirstAndWalksByIdentity) {
    StartSite({{kJyr}});
    StartLocator({});  // no endpoint: records come only from here
    // Builds the bytes of a reply and parses them with AcceptReply, so the records come about as
    // those from the network do. The fields must make an acceptable reply, as the result is
    // dereferenced.
    const auto reply = [](std::uint32_t address, std::uint32_t uniqueId, const std::string& name) {
        sim::DiscoveryReplyFields fields;
        fields.address = fields.usbAddress = address;
        fields.uniqueId = uniqueId;
        fields.name = name;
        const auto bytes = sim::BuildDiscoveryReply(fields, {});
        return *AcceptReply(bytes.data(), bytes.size());
    };
    const CQVXConnection a = reply(0x0A000001, 0, "");
    const CQVXConnection b = reply(0x0A000002, 0, "");  // also without a name: another unit
    const CQVXConnection c = reply(0x0A000003, 0, "Hall");
    EXPECT_TRUE(m_list->AddConnection(a));
    EXPECT_TRUE(m_list->AddConnection(b));
    EXPECT_TRUE(m_list->AddConnection(c));
    // With unique id 0 the name decides, and its case does not count: "hall" is the unit already
    // listed as "Hall".
    EXPECT_FALSE(m_list->AddConnection(reply(0x0A000004, 0, "hall")));
    // No wait is needed, as AddConnection raises the event before it returns.
    EXPECT_EQ(m_owner.Events(), 3);
    EXPECT_EQ(m_list->GetFirst(CONN_NONE)->AddressText(), "10.0.0.3");
    EXPECT_FALSE(m_list->GetFirst(CONN_USB));
    // GetNext finds its place by identity: a record of the same unit under another address.
    EXPECT_EQ(m_list->GetNext(reply(0x0A000009, 0, "HALL"), CONN_NONE)->AddressText(), "10.0.0.2");
    // The first record added is the oldest and ends the walk; a record that is not in the list
    // ends it as well.
    EXPECT_FALSE(m_list->GetNext(a, CONN_NONE));
    EXPECT_FALSE(m_list->GetNext(reply(0x0A000005, 0, "Lobby"), CONN_NONE));
    m_list->Clear();
    EXPECT_EQ(m_list->Count(CONN_NONE), 0);
}

TEST_F(LocatorTest, Stop_NoRecordAndNoEventFollow) {
    StartSite({{kJyr}, {kMerq}, {kQz}});
    ASSERT_TRUE(m_site->ApplyFault("discovery-repeat=50"));
    StartLocator();
    Pump(1);
    m_list->SetActive(0);
    EXPECT_EQ(m_list->IsActive(), 0);
    const int events = m_owner.Events();
    const std::uint16_t count = m_list->Count(CONN_NONE);
    // Checked without waiting: once SetActive(0) has returned, no record may be left whose event
    // is still to come.
    EXPECT_EQ(events, count);
    // A request that left before the stop may still be answered, to a closed endpoint.
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    const std::size_t requests = m_responder->RequestTimes().size();
    // A full period passes on the clock, which would let out a request if discovery were still
    // running.
    m_clock.Advance(250);
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    EXPECT_EQ(m_owner.Events(), events);
    EXPECT_EQ(m_list->Count(CONN_NONE), count);
    EXPECT_EQ(m_responder->RequestTimes().size(), requests);
    sim::DiscoveryReplyFields fields;
    fields.address = 0x0A000001;
    const auto bytes = sim::BuildDiscoveryReply(fields, {});
    // An inactive list refuses records handed to it directly, too.
    EXPECT_FALSE(m_list->AddConnection(*AcceptReply(bytes.data(), bytes.size())));
}

TEST_F(LocatorTest, Sink_MayReadTheListAndSwitchDiscoveryOffFromInsideTheEvent) {
    StartSite({{kJyr}, {kMerq}});
    // Released with the list, after its worker has ended.
    std::promise<void> released;
    StartLocator({kLoopback1},
                 std::shared_ptr<void>(nullptr, [&](void*) { released.set_value(); }));
    std::atomic<int> counted{0};
    // Would deadlock if the list raised its event while holding the lock that Count needs. The
    // second event sees both records, so the record is in the list before its event is raised.
    m_owner.SetHook([&] { counted = m_list->Count(CONN_NONE); });
    Period(1, 2);
    EXPECT_EQ(counted.load(), 2);

    std::shared_ptr<CQVXLocator> list = m_list;
    // The hook owns a reference to the list. It has to be cleared further down, or the owner would
    // keep the list alive and the promise would never be fulfilled.
    m_owner.SetHook([list] { list->SetActive(0); });
    // Units already listed raise no event, so the list is emptied to make their next replies count
    // as new.
    list->Clear();
    // A late reply to an earlier request may raise the event before a new request leaves.
    ASSERT_TRUE(test::DiscoverySite::PumpUntil(m_clock, [&] { return m_owner.Events() >= 3; }));
    // The pump ends when the event begins; this waits until the hook, and with it SetActive(0),
    // has returned.
    ASSERT_TRUE(m_owner.WaitForEvents(3));
    m_owner.SetHook(nullptr);
    EXPECT_EQ(list->IsActive(), 0);
    EXPECT_EQ(list->Count(CONN_NONE), 1);  // the second reply of that request came too late
    // Released here while the ended worker may still be joined elsewhere, which keeps the list
    // until it has ended.
    list.reset();
    m_list.reset();
    EXPECT_EQ(released.get_future().wait_for(std::chrono::milliseconds(kWaitMs)),
              std::future_status::ready);
}

TEST_F(LocatorTest, UsbDatagrams_AreAddedAndRemovedByAddress) {
    StartSite({{kJyr}});
    // Created without StartLocator, because the first check needs a list that is not active yet.
    // With no local addresses it has no endpoints of its own.
    m_list = CQVXLocator::Create(&m_owner, m_discovery->Settings({}), m_clock);
    EXPECT_EQ(m_list->AddUSBDatagram(u"127.0.0.1"), S_FALSE);  // inactive
    m_list->SetActive(1);
    EXPECT_EQ(m_list->AddUSBDatagram(u"abc"), S_FALSE);
    // Success means that the address was taken, not that its endpoint could be opened, which is
    // why it can also be removed once and not twice.
    EXPECT_EQ(m_list->AddUSBDatagram(u"192.0.2.1"), S_OK);  // not ours: stays unopened
    EXPECT_EQ(m_list->RemoveUSBDatagram(u"192.0.2.1"), S_OK);
    EXPECT_EQ(m_list->RemoveUSBDatagram(u"192.0.2.1"), S_FALSE);
    EXPECT_EQ(m_list->RemoveUSBDatagram(u"abc"), S_FALSE);
    // An endpoint added later asks like the others.
    EXPECT_EQ(m_list->AddUSBDatagram(u"127.0.0.1"), S_OK);
    Period(1, 1);
    EXPECT_EQ(m_list->Count(CONN_ETH), 1);
    EXPECT_EQ(m_list->RemoveUSBDatagram(u"127.0.0.1"), S_OK);
}

TEST_F(LocatorTest, EndpointThatCannotOpen_LeavesTheOthersAsking) {
    StartSite({{kJyr}});
    // The address that fails is placed first, so the test would notice if it kept the following
    // ones from being opened.
    StartLocator({kNotOurs, kLoopback1});
    Period(1, 1);
    EXPECT_EQ(m_list->Count(CONN_NONE), 1);
}

TEST_F(LocatorTest, OffAndOnAgain_AsksAgainAndEveryThreadAndEndpointEnds) {
    // Counted before the site and the list start, so the checks look at differences and do not
    // depend on objects that existed earlier.
    const std::int32_t comms = vt::CVComm::InstanceCount();
    const std::int32_t threads = vt::CVThread::InstanceCount();
    StartSite({{kJyr}});
    StartLocator({kLoopback1, kLoopback3});
    EXPECT_EQ(vt::CVComm::InstanceCount(), comms + 2);
    // Two endpoints account for two comms, and three threads run: one more than there are
    // endpoints.
    EXPECT_EQ(vt::CVThread::InstanceCount(), threads + 3);
    // Both endpoints ask, giving two requests, but the one unit behind them gives a single record
    // and event.
    Period(2, 1);
    m_list->SetActive(0);
    const std::size_t requests = m_responder->RequestTimes().size();
    EXPECT_EQ(vt::CVComm::InstanceCount(), comms);
    EXPECT_EQ(vt::CVThread::InstanceCount(), threads);
    // Switching off twice, and on twice below, must change nothing the second time.
    m_list->SetActive(0);
    // Without this the unit would still be listed and its new reply would raise no second event.
    m_list->Clear();
    m_list->SetActive(1);
    m_list->SetActive(1);
    Period(requests + 2, 2);
    EXPECT_EQ(m_list->Count(CONN_NONE), 1);
    // Released while still active, so here the destruction itself has to end the threads and close
    // the endpoints.
    m_list.reset();
    EXPECT_EQ(vt::CVComm::InstanceCount(), comms);
    EXPECT_EQ(vt::CVThread::InstanceCount(), threads);
}

}  // namespace
}  // namespace locator
