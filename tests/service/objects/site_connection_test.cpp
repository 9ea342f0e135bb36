/*
 * Follows a site through the life of a connection, with fake units and a capturing engine. Going
 * online sends one query to all units; their replies create or find unit objects, the site then
 * pulls its shared values, and once those are answered its quality becomes current. From there the
 * tests cover silence, keep-alive, errors, resynchronising and going offline. Ticks are made by
 * hand on a fake clock, except in the last test, which lets the site tick on its own worker.
 */
#include <gtest/gtest.h>

#include "service/codec/command_numbers.h"
#include "service/objects/site.h"
#include "service/records/site_values_record.h"
#include "tests/service/objects/site_fixture.h"

namespace {

using sitetest::ErrorText;
using sitetest::FakeUnit;

// The site values (group 9 channel 2) and the web pages (group 22 channel 0).
const std::vector<std::pair<int, int>> kSharedValues{{9, 2}, {22, 0}};

class SiteConnectionTest : public sitetest::SiteTest {
  protected:
    // Ticks the site `count` times, a second of its clock apart.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            m_clock.Advance(1000);
            m_site->Tick();
        }
    }

    // Taking the list empties it, so a second call counts only what was sent in between.
    std::size_t CountSent(std::uint16_t command) {
        std::size_t n = 0;
        for (const auto& sent : m_engine->TakeSent()) {
            n += sent.command == command ? 1 : 0;
        }
        return n;
    }

    // The site values (group 9 channel 2) and web pages (group 22 channel 0) pulled in `sent`.
    static std::vector<std::pair<int, int>> SharedValuesPulled(
        const std::vector<sitetest::CapturingEngine::Sent>& sent) {
        // Keeps the order in which the pulls were sent, because the result is compared as a whole
        // with kSharedValues. Other commands, and packets that are not queries, are passed over.
        std::vector<std::pair<int, int>> pulled;
        for (const auto& packet : sent) {
            if (packet.command == cmd::kPutGet && packet.query) {
                pulled.emplace_back(packet.group, packet.channel);
            }
        }
        return pulled;
    }

    // Answers the pulls of the site values and web pages as the unit (type, id) does; the site
    // is current only once they are.
    void AnswerSharedValues(eObjectType type, std::uint8_t id) {
        sSiteValues values{};
        InitSiteValuesRecord(values);
        // The record is filled in the host's byte order and swapped last, just before its bytes
        // are sent as the unit's block.
        SwapSiteValuesRecord(values);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&values);
        Deliver(sitetest::BlockFromUnit(
            type, id, 9, 2, std::vector<std::uint8_t>(bytes, bytes + sizeof values)));
        Deliver(sitetest::BlockFromUnit(type, id, 22, 0, std::vector<std::uint8_t>(4, 0)));
    }
};

TEST_F(SiteConnectionTest, Online_QueriesEveryUnitAtPriority2_QualityPendingDown) {
    m_engine->GoOnline(true);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kUid);
    EXPECT_TRUE(sent[0].query);
    // Addressed to every type and id, since the site knows no unit yet.
    EXPECT_EQ(sent[0].deviceType, kDeviceAll);
    EXPECT_EQ(sent[0].deviceId, kDeviceAll);
    EXPECT_EQ(sent[0].priority, 2);
    EXPECT_EQ(SiteQuality(), QUALITY_PENDING_DOWN);
    EXPECT_EQ(m_sink->Get().qualities.back(), QUALITY_PENDING_DOWN);
}

TEST_F(SiteConnectionTest, UidReplies_CreateThenFind_ConditionZeroThenOne) {
    m_engine->GoOnline(true);
    Deliver(FromUnit(cmd::kUid, ID_QVXPluxUnit, 7, 0x0001A2B3));
    // The same reply twice: the first creates the unit and reports condition 0, the second finds
    // it and reports 1. The count below stays at one.
    Deliver(FromUnit(cmd::kUid, ID_QVXPluxUnit, 7, 0x0001A2B3));
    const auto found = m_sink->Get().found;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].type, ID_QVXPluxUnit);
    EXPECT_EQ(found[0].id, 7);
    // The id is shown as eight upper-case hex digits with leading zeros.
    EXPECT_EQ(found[0].unitId, u"0001A2B3");
    EXPECT_EQ(found[0].condition, 0);
    EXPECT_EQ(found[1].condition, 1);
    int count = 0;
    m_site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(SiteQuality(), QUALITY_PENDING_DOWN) << "site values and web pages not pulled yet";
    FakeUnit* unit = Unit(ID_QVXPluxUnit, 7);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->queries, 1) << "pulled once when it came online";
    // Four seconds are the first whole number past the 3,000 ms. The list must hold the pulls
    // once, so later ticks may not repeat them.
    Ticks(4);
    EXPECT_EQ(SharedValuesPulled(m_engine->TakeSent()), kSharedValues) << "after 3,000 ms";
    AnswerSharedValues(ID_QVXPluxUnit, 7);
    EXPECT_EQ(SiteQuality(), QUALITY_CURRENT);
    com::ComPtr<IDispatch> connected;
    EXPECT_EQ(m_site->get_ConnectedUnit(connected.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(connected.Get(), unit->GetDispatch().Get());
}

TEST_F(SiteConnectionTest, UidReply_AnotherIdAtTheAddress_TakesIt) {
    Add(ID_QVXTykUnit, 1);
    m_engine->GoOnline(true);
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 1, 0x11));
    // The unit was added with id 0, which accepts whatever id is reported and is not overwritten
    // by it.
    EXPECT_EQ(Unit(ID_QVXTykUnit, 1)->m_record.unitId, 0u) << "a unit without id that matches";
    {
        // The site's guard covers the unit's record. The block releases it before the next packet
        // is delivered.
        CQVXBaseObj::Guard guard(*m_site);
        Unit(ID_QVXTykUnit, 1)->m_record.unitId = 0x11;
    }
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 1, 0x22));
    const auto found = m_sink->Get().found;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].condition, 1);
    // A different id at a known address is still a unit found, not a new one: the condition is 1
    // again and the object takes over 0x22.
    EXPECT_EQ(found[1].condition, 1);
    EXPECT_EQ(Unit(ID_QVXTykUnit, 1)->m_record.unitId, 0x22u);
}

TEST_F(SiteConnectionTest, SilentUnit_MarkedCurrentErrorAfterTheQuietPeriod) {
    Add(ID_QVXTykUnit, 0);
    Add(ID_QVXTykUnit, 1);
    m_engine->GoOnline(true);
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 0, 0x10));
    // The limit is exclusive. At exactly 3,000 ms the silent unit is left alone; one millisecond
    // more marks it, while the unit that answered is spared.
    m_clock.Advance(3000);
    m_site->Tick();
    EXPECT_NE(QualityOf(Unit(ID_QVXTykUnit, 1)), QUALITY_CURRENT_ERROR) << "3,000 ms: not yet";
    m_clock.Advance(1);
    m_site->Tick();
    EXPECT_EQ(QualityOf(Unit(ID_QVXTykUnit, 1)), QUALITY_CURRENT_ERROR);
    EXPECT_NE(QualityOf(Unit(ID_QVXTykUnit, 0)), QUALITY_CURRENT_ERROR);
}

TEST_F(SiteConnectionTest, KeepAlive_EveryThirtiethTickOnlyWhenCurrent) {
    m_engine->GoOnline(true);
    m_engine->TakeSent();
    // Thirty ticks while the quality is pending. The shared values are pulled once in all that
    // time, and the keep-alive due on the thirtieth tick is left out.
    Ticks(30);
    const auto atThirty = m_engine->TakeSent();
    EXPECT_EQ(SharedValuesPulled(atThirty), kSharedValues);
    EXPECT_EQ(atThirty.size(), kSharedValues.size()) << "quality 4: no keep-alive";
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 0, 0x10));
    EXPECT_EQ(SiteQuality(), QUALITY_PENDING_DOWN) << "site values and web pages not answered";
    AnswerSharedValues(ID_QVXTykUnit, 0);
    ASSERT_EQ(SiteQuality(), QUALITY_CURRENT);
    // The count of ticks goes on from 30 when the site becomes current, so the next keep-alive
    // falls on tick 60: nothing for 29 ticks, then one packet.
    Ticks(29);
    EXPECT_EQ(CountSent(cmd::kVer), 0u);
    Ticks(1);
    const auto atSixty = m_engine->TakeSent();
    ASSERT_EQ(atSixty.size(), 1u);
    EXPECT_EQ(atSixty[0].command, cmd::kVer);
    // The keep-alive is addressed to kDeviceThis, not to all units like the query sent on going
    // online.
    EXPECT_EQ(atSixty[0].deviceType, kDeviceThis);
    EXPECT_EQ(atSixty[0].deviceId, kDeviceThis);
    EXPECT_EQ(atSixty[0].priority, 1);
    Ticks(30);
    EXPECT_EQ(CountSent(cmd::kVer), 1u);
}

TEST_F(SiteConnectionTest, ConnectionErrors_OneAsyncErrorPerAttempt) {
    m_site->put_TCPAddress(u"127.0.0.1");
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    m_engine->Site().ReportAsyncError(u"Remote Connection Closed", -111);
    // A second error of the same attempt is swallowed, even with another text; clients hear the
    // first one.
    m_engine->Site().ReportAsyncError(u"Remote socket timed out.", -111);
    ASSERT_EQ(m_sink->Get().asyncErrors.size(), 1u);
    EXPECT_EQ(m_sink->Get().asyncErrors[0],
              std::make_pair(-111, std::u16string(u"Remote Connection Closed")));
    // A new attempt opens the way for one more error.
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    m_engine->Site().ReportAsyncError(u"Remote Connection Closed", -111);
    EXPECT_EQ(m_sink->Get().asyncErrors.size(), 2u);
}

TEST_F(SiteConnectionTest, AsyncConnect_UsesTheSitesPortAndCredentials) {
    m_site->put_TCPAddress(u"127.0.0.1");
    m_site->put_TCPPort(5000);
    m_site->put_TCPUser(u"admin");
    m_site->put_TCPPass(u"pw");
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    EXPECT_EQ(m_engine->port, 5000);
    EXPECT_EQ(m_engine->address, u"127.0.0.1");
    EXPECT_EQ(m_engine->user, u"admin");
    EXPECT_EQ(m_engine->password, u"pw");
    EXPECT_EQ(m_engine->starts, 1);
    short port = 0;
    m_site->get_TCPPort(&port);
    EXPECT_EQ(port, 5000);
}

TEST_F(SiteConnectionTest, AsyncConnect_EmptyAddressRefused) {
    // No address has been set. The call is refused before the engine is started, as the count of
    // starts shows.
    EXPECT_EQ(m_site->AsyncConnect(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Illegal TCP Address.");
    EXPECT_EQ(m_engine->starts, 0);
}

TEST_F(SiteConnectionTest, WithoutEngine_NoProtocolObject) {
    // Replaces the fixture's site with one that has no engine.
    Make(false);
    m_site->put_TCPAddress(u"127.0.0.1");
    VARIANT_BOOL connected = VARIANT_TRUE;
    EXPECT_EQ(m_site->get_Connected(&connected), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"No protocol object.");
    for (auto member :
         {&CCOMQVXSite::AsyncConnect, &CCOMQVXSite::AsyncDisconnect, &CCOMQVXSite::AsyncQuery}) {
        EXPECT_EQ(((*m_site).*member)(), kErrNotFound);
        EXPECT_EQ(ErrorText(), u"No protocol object.");
    }
    // Starts from another value, so the check proves that the getter wrote AUTH_ADMIN even without
    // an engine.
    eAuth auth = AUTH_NONE;
    m_site->get_Authentication(&auth);
    EXPECT_EQ(auth, AUTH_ADMIN);
}

TEST_F(SiteConnectionTest, AsyncQuery_RefusedPacket_UnableToSend) {
    // The engine now turns packets down, and the query must report that to its caller instead of
    // dropping it.
    m_engine->accept = false;
    EXPECT_EQ(m_site->AsyncQuery(), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Unable to send QVX Command!");
}

TEST_F(SiteConnectionTest, Offline_UnitsDisconnectedFlagsCleared) {
    Add(ID_QVXTykUnit, 0);
    m_engine->GoOnline(true);
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 0, 0x10));
    m_engine->GoOnline(false);
    VARIANT_BOOL comm = VARIANT_TRUE;
    m_site->get_UnitComm(ID_QVXTykUnit, 0, &comm);
    EXPECT_EQ(comm, VARIANT_FALSE);
    EXPECT_EQ(SiteQuality(), QUALITY_DEFAULT);
    // Taken after the calls above and held to the end of the test, because IsConnected() reads the
    // unit's state directly.
    CQVXBaseObj::Guard guard(*m_site);
    EXPECT_FALSE(Unit(ID_QVXTykUnit, 0)->IsConnected());
}

TEST_F(SiteConnectionTest, ReSync_PullsEveryUnitAgain) {
    Add(ID_QVXTykUnit, 0);
    m_engine->GoOnline(true);
    Deliver(FromUnit(cmd::kUid, ID_QVXTykUnit, 0, 0x10));
    FakeUnit* unit = Unit(ID_QVXTykUnit, 0);
    // Coming online has already pulled the unit, so the test compares with the count before the
    // call.
    const int before = unit->queries;
    EXPECT_EQ(m_site->ReSync(), S_OK);
    EXPECT_EQ(unit->queries, before + 1);
}

TEST_F(SiteConnectionTest, Watchdog_LossReportedOnce_TickClosesTheConnection) {
    m_site->put_TCPAddress(u"127.0.0.1");
    m_site->AsyncConnect();
    m_engine->GoOnline(true);
    int reports = 0;
    m_engine->onCheck = [&reports](IProtocolSite& site) {
        // Reports the loss on the first check alone. The tick that sees it closes the connection,
        // and the two ticks after it must not close it again.
        if (reports++ == 0) {
            site.ReportAsyncError(u"Remote socket timed out.", -111);
        }
    };
    Ticks(1);
    EXPECT_EQ(m_engine->disconnects, 1);
    Ticks(2);
    EXPECT_EQ(m_engine->disconnects, 1);
    EXPECT_EQ(m_sink->Get().asyncErrors.size(), 1u);
}

// Not the fixture's: no other site may be left when this one's end is awaited.
TEST(SiteConnectionRealTick, RunsOnTheWorkerWithTheClock) {
    // Declared before the site, so it outlives the worker that reads it; the wait at the end of
    // the test makes sure of that.
    platform::sync::FakeClock clock(0, true);
    SiteOptions options;
    // startTick keeps its default here, so the site runs its own tick, unlike the sites that are
    // ticked by hand.
    options.clock = &clock;
    options.unitFactory = sitetest::FakeUnitFactory();
    sitetest::CapturingEngine* engine = nullptr;
    options.engineFactory = [&engine](platform::sync::Clock&) {
        auto made = std::make_unique<sitetest::CapturingEngine>();
        engine = made.get();
        return made;
    };
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    // Polls in real time, up to 2,000 sleeps of one millisecond, and stops as soon as three checks
    // have been made.
    for (int i = 0; i < 2000 && engine->checks < 3; ++i) {
        platform::sync::RealClock().SleepFor(1);
    }
    EXPECT_GE(engine->checks, 3);
    site.Reset();
    // A tick may hold the last reference and end the site on a thread of its own, which still
    // reads the clock.
    EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
}

}  // namespace
