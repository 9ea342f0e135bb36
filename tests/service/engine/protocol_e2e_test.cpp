// The connection engine against the simulated unit site over loopback. Engine and site share a
// sped-up clock, at the tests' floor while the engine connects and faster once a connect has
// finished, so the protocol's time-outs of seconds pass in a fraction of that while the order
// of events stays as on a real line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/engine/protocol.h"
#include "service/link/timing.h"
#include "tests/service/engine/fake_site.h"
#include "tests/sim/unit_site.h"
#include "tests/support/clock_floor.h"
#include "tests/support/full_listener.h"

namespace {

using engine_test::FakeSite;
using engine_test::SiteEvent;
using Finishes = std::vector<std::int32_t>;
using Errors = std::vector<std::pair<std::int32_t, std::u16string>>;

// Unit 3/0 appears as "#30" in the error texts the tests expect, and group 2 as "O".
constexpr sim::UnitAddress kUnit{3, 0};
constexpr std::uint8_t kGroupOutput = 2;

// The login equals the one Start gives the engine, so a test that changes nothing connects without
// a credential request.
sim::SiteOptions OneUnit() {
    sim::SiteOptions options;
    options.units = {{kUnit}};
    options.login = {"admin", "secret", 'A'};
    return options;
}

class ProtocolE2eTest : public ::testing::Test {
  protected:
    // The engine goes first, so it cannot take the end of the simulated site for a lost
    // connection.
    ~ProtocolE2eTest() override {
        m_engine.reset();
        m_sim.reset();
    }

    // The simulated site has to run before the engine is set up, because the engine needs its
    // port. A test that calls this again must reset the engine first: the new FakeSite replaces
    // the one the old engine points to.
    void Start(sim::SiteOptions options = OneUnit()) {
        options.clock = &m_clock;
        m_site = std::make_unique<FakeSite>();
        m_sim = std::make_unique<sim::UnitSite>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_sim->Start(&error)) << error;
        m_engine = std::make_unique<CQVXProtocol>(m_clock);
        m_engine->SetSite(m_site.get());
        m_engine->SetConnectionParams(u"127.0.0.1", m_sim->Port(), u"admin", u"secret");
    }

    // Starts a connect and waits until `finishes` AsyncFinish events have come.
    Finishes Connect(std::size_t finishes) {
        // The count runs from Start, not from this call: a second connect waits for 2 and gets
        // both events back. The speed is set again because an earlier call left the clock at the
        // connected one.
        m_clock.SetFactor(test::kConnectingSpeed);
        m_engine->StartConnect();
        // An ASSERT cannot be used in a function that returns a value. After a failed wait the
        // speed is still changed and the events so far are returned, so the caller's comparison
        // shows what was missing.
        EXPECT_TRUE(m_site->WaitForFinishes(finishes));
        m_clock.SetFactor(test::kConnectedSpeed);
        return m_site->Finishes();
    }

    // For tests that begin after a plain login: exactly one finish event may have come by then.
    void ConnectOnline() {
        ASSERT_EQ(Connect(1), Finishes{ASYNCFINISH_OPEN});
        ASSERT_TRUE(m_engine->IsConnected());
    }

    // An empty `line` matches all entries of the kind. The log also holds what came during the
    // connect, so expected counts must include those lines.
    std::size_t CountReceived(sim::Received::Kind kind, const std::string& line = {}) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& r) {
            return r.kind == kind && (line.empty() || r.line == line);
        }));
    }

    // Counts frames as they reached the unit, so repeats of a send and the chunks of a block
    // transfer count one by one.
    std::size_t CountFrames(std::uint16_t command) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& r) {
            return r.kind == sim::Received::Kind::Frame && r.frame.command == command;
        }));
    }

    // A gain set waiting the usual time for its reply, unless `timeoutMs` gives another; a
    // shorter one than the floor's time at the connected speed is for a unit that never answers.
    static std::unique_ptr<CQVXBinPacket> GainSet(std::int16_t value,
                                                  std::uint32_t timeoutMs = kReplyTimeoutMs) {
        auto packet = CreateSetPacket(cmd::kGain, 0);
        // The value is in hundredths: 300 is shown as 3.00 in the error texts.
        packet->SetAddress(1, kGroupOutput, value);
        packet->SetDeviceType(kUnit.deviceType);
        packet->SetDeviceId(kUnit.deviceId);
        packet->SetTimeout(timeoutMs);
        return packet;
    }

    // Members are destroyed from the last to the first, so the clock and the FakeSite outlive the
    // engine that uses them.
    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<sim::UnitSite> m_sim;
    std::unique_ptr<CQVXProtocol> m_engine;
};

// Runs each login against a new site and engine. A failed one gives two finish events, the cause
// and then ASYNCFINISH_CLOSED; a good one gives ASYNCFINISH_OPEN alone. In "four refusals" the
// first password comes from Start and three from the queue, so 4 refusals go with 3 requests. With
// an empty queue the first request is cancelled.
TEST_F(ProtocolE2eTest, Login_Table) {
    struct Case {
        const char* name;
        std::function<void(sim::SiteOptions&)> setUp;
        std::vector<std::pair<std::u16string, std::u16string>> credentials;
        Finishes finishes;
        int credentialRequests;
        // Why the connect failed, after "127.0.0.1:<port>: ".
        std::u16string why;
    };

    const Case cases[] = {
        {"administrator", [](sim::SiteOptions&) {}, {}, {ASYNCFINISH_OPEN}, 0, u""},
        {"manager refused with access denied",
         [](sim::SiteOptions& o) { o.login.level = 'M'; },
         {},
         {ASYNCFINISH_ACCESSDENIED, ASYNCFINISH_CLOSED},
         0,
         u"the login has no administrator rights."},
        {"silence",
         [](sim::SiteOptions& o) { o.faults.silentAt = sim::Phase::Greeting; },
         {},
         {ASYNCFINISH_NORESPONSE, ASYNCFINISH_CLOSED},
         0,
         u"no login prompt within 3 s."},
        {"busy",
         [](sim::SiteOptions& o) { o.faults.busy = true; },
         {},
         {ASYNCFINISH_DIFFERENTCONSOLE, ASYNCFINISH_CLOSED},
         0,
         u"the unit takes no further connection."},
        {"closed after the user name",
         [](sim::SiteOptions& o) { o.faults.closeAt = sim::Phase::User; },
         {},
         {ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED},
         0,
         u"the unit closed the connection during the login."},
        {"four refusals",
         [](sim::SiteOptions& o) { o.login.password = "other"; },
         {{u"admin", u"wrong1"}, {u"admin", u"wrong2"}, {u"admin", u"wrong3"}},
         {ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED},
         3,
         u"the unit refused the user name or password 4 times."},
        {"refused and cancelled",
         [](sim::SiteOptions& o) { o.login.password = "other"; },
         {},
         {ASYNCFINISH_CANCELLED, ASYNCFINISH_CLOSED},
         1,
         u""},
        {"refused, then the right password",
         [](sim::SiteOptions& o) { o.faults.refuseLogins = 1; },
         {{u"admin", u"secret"}},
         {ASYNCFINISH_OPEN},
         1,
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.reset();
        m_sim.reset();
        sim::SiteOptions options = OneUnit();
        c.setUp(options);
        Start(options);
        // Queued after Start, which makes a new FakeSite with an empty queue.
        for (const auto& [user, password] : c.credentials) {
            m_site->QueueCredentials(user, password);
        }
        EXPECT_EQ(Connect(c.finishes.size()), c.finishes);
        EXPECT_EQ(m_site->CredentialRequests(), c.credentialRequests);
        // The reason is expected with the first finish event, not with the ASYNCFINISH_CLOSED
        // behind it. The port is known only once the site runs, so the text is put together here;
        // copying char by char is enough for digits. A case without a reason expects no address
        // either.
        const std::vector<SiteEvent> finished = m_site->Events(SiteEvent::Kind::Finish);
        ASSERT_FALSE(finished.empty());
        const std::string port = std::to_string(m_sim->Port());
        EXPECT_EQ(finished.front().text,
                  c.why.empty()
                      ? c.why
                      : u"127.0.0.1:" + std::u16string(port.begin(), port.end()) + u": " + c.why);
        EXPECT_EQ(m_engine->IsConnected(), c.finishes.back() == ASYNCFINISH_OPEN);
    }
}

// A unit that requires an empty user name or password gets an empty line for it.
TEST_F(ProtocolE2eTest, Login_EmptyCredentials_SentAsEmptyLines) {
    const std::pair<std::string, std::string> logins[] = {{"admin", ""}, {"", "secret"}};
    for (const auto& [user, password] : logins) {
        SCOPED_TRACE(user + "/" + password);
        m_engine.reset();
        m_sim.reset();
        sim::SiteOptions options = OneUnit();
        options.login = {user, password, 'A'};
        Start(options);
        // Replaces the login Start has set, which must happen before the connect begins.
        m_engine->SetConnectionParams(u"127.0.0.1",
                                      m_sim->Port(),
                                      std::u16string(user.begin(), user.end()),
                                      std::u16string(password.begin(), password.end()));
        EXPECT_EQ(Connect(1), Finishes{ASYNCFINISH_OPEN});
        EXPECT_TRUE(m_engine->IsConnected());
        // The request for binary mode follows the login, so seeing it once shows that the empty
        // line was accepted and that no second try was needed.
        EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "BinaryMode"), 1u);
    }
}

TEST_F(ProtocolE2eTest, Login_Administrator_IsAtAdministratorLevel) {
    Start();
    ConnectOnline();
    EXPECT_EQ(m_engine->GetAccessLevel(), AUTH_ADMIN);
    // Going online must be told to the site once, with 1 for connected; the two report lines
    // checked below belong to the connect and go out once each.
    const auto connected = m_site->Events(SiteEvent::Kind::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].code, 1);
    EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "#** GREPORT 0"), 1u);
    EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "#** LVLREPORTEN 0"), 1u);
}

TEST_F(ProtocolE2eTest, Login_NoEngagedAnswer_AsksAgainAndLogsInAsAdministrator) {
    sim::SiteOptions options = OneUnit();
    // The unit gives no answer to BinaryMode. The engine sends the line three times in all and the
    // connect still ends with ASYNCFINISH_OPEN, at the level the login gave.
    options.faults.silentAt = sim::Phase::Engage;
    Start(options);
    EXPECT_EQ(Connect(1), Finishes{ASYNCFINISH_OPEN});
    EXPECT_TRUE(m_engine->IsConnected());
    EXPECT_EQ(m_engine->GetAccessLevel(), AUTH_ADMIN);
    EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "BinaryMode"), 3u);
}

// Either answer, UID or ERROR, settles the discovery with one query. Silence costs a second query
// and then gives ASYNCFINISH_DEFAULT and an error, yet the engine stays connected, since the login
// itself has succeeded.
TEST_F(ProtocolE2eTest, Discovery_Table) {
    struct Case {
        const char* name;
        std::function<void(sim::Faults&)> fault;
        Finishes finishes;
        Errors errors;
        std::size_t queries;
    };

    const Case cases[] = {
        {"by UID", [](sim::Faults&) {}, {ASYNCFINISH_OPEN}, {}, 1},
        {"by ERROR", [](sim::Faults& f) { f.discoveryError = true; }, {ASYNCFINISH_OPEN}, {}, 1},
        {"silent",
         [](sim::Faults& f) { f.silentAt = sim::Phase::Discovery; },
         {ASYNCFINISH_DEFAULT},
         {{COMERR_DATAERROR, u"No Response from Units."}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.reset();
        m_sim.reset();
        sim::SiteOptions options = OneUnit();
        c.fault(options.faults);
        Start(options);
        EXPECT_EQ(Connect(1), c.finishes);
        EXPECT_EQ(m_site->Errors(), c.errors);
        EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "#.. UID"), c.queries);
        EXPECT_TRUE(m_engine->IsConnected()) << "the site stays online";
        EXPECT_EQ(m_site->Events(SiteEvent::Kind::Connected).size(), 1u);
    }
}

TEST_F(ProtocolE2eTest, Connect_WhileConnected_LeavesTheConnection) {
    Start();
    ConnectOnline();
    // Two events in all: the first connect's ASYNCFINISH_OPEN and ASYNCFINISH_ALREADYCONNECTED for
    // this one. The connection count of 1 shows that the engine opened no second one.
    EXPECT_EQ(Connect(2), (Finishes{ASYNCFINISH_OPEN, ASYNCFINISH_ALREADYCONNECTED}));
    EXPECT_TRUE(m_engine->IsConnected());
    EXPECT_EQ(m_sim->ConnectionCount(), 1);
}

TEST_F(ProtocolE2eTest, PeerClose_ReportsTheLoss) {
    Start();
    ConnectOnline();
    m_sim->CloseConnections();
    // A loss reaches the site through ReportAsyncError and not as a finish event, so the test
    // waits on Losses.
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_site->Losses().empty(); }));
    EXPECT_EQ(m_site->Losses(), (Errors{{COMERR_REMOTEDISCONNECT, u"Remote Connection Closed"}}));
    EXPECT_FALSE(m_engine->IsConnected());
}

TEST_F(ProtocolE2eTest, PeerClose_AfterAnExpectedReset_IsUserInitiated) {
    sim::SiteOptions options = OneUnit();
    options.faults.closeOnReset = true;
    Start(options);
    ConnectOnline();
    // With a reset pending, the same close by the peer is reported under another code and text.
    // The report also uses the flag up, which the last check confirms.
    m_site->SetResetPending(true);
    std::unique_ptr<CQVXBinPacket> reset = CreateSetPacket(cmd::kReset, 0);
    reset->SetDeviceType(kUnit.deviceType);
    reset->SetDeviceId(kUnit.deviceId);
    // The site closes the connection on this command, so there is no reply to wait for.
    reset->SetWaitForReply(false);
    ASSERT_TRUE(m_engine->SendQVX(reset, 3));
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_site->Losses().empty(); }));
    EXPECT_EQ(m_site->Losses(),
              (Errors{{COMERR_REMOTEDISCONNECTFIRMWARE, u"User Initiated Disconnect"}}));
    EXPECT_FALSE(m_site->IsResetPending());
}

TEST_F(ProtocolE2eTest, Disconnect_TurnsReportsOffAndCloses) {
    Start();
    ConnectOnline();
    m_engine->RequestDisconnect();
    ASSERT_TRUE(m_site->WaitForFinishes(2));
    EXPECT_EQ(m_site->Finishes(), (Finishes{ASYNCFINISH_OPEN, ASYNCFINISH_CLOSED}));
    // The site may notice the close later than the engine reports it, so the count is waited for
    // and not read once.
    ASSERT_TRUE(m_site->WaitFor([this] { return m_sim->ConnectionCount() == 0; }));
    // One of these lines comes from the connect, the other from the disconnect. A disconnect the
    // user asked for must not count as a loss.
    EXPECT_EQ(CountReceived(sim::Received::Kind::Line, "#** LVLREPORTEN 0"), 2u);
    EXPECT_TRUE(m_site->Losses().empty());
}

TEST_F(ProtocolE2eTest, Send_EchoedSet_IsStoredByTheUnitAndNotDispatched) {
    Start();
    ConnectOnline();
    auto gain = GainSet(-450);
    ASSERT_TRUE(m_engine->SendQVX(gain, 2));
    ASSERT_TRUE(m_site->WaitFor([this] { return CountFrames(cmd::kGain) == 1; }));
    // The frame's arrival does not yet prove that it was stored, hence the second wait. The low 16
    // bits of the word hold the value: -450 is 0xFE3E there, and the cast brings the sign back.
    ASSERT_TRUE(m_site->WaitFor([this] {
        const auto w = m_sim->Words(kUnit, {cmd::kGain, kGroupOutput, 1, 0});
        return w && !w->empty() && static_cast<std::int16_t>((*w)[0] & 0xFFFF) == -450;
    }));
    // The echo is the reply to the send and must not be offered to the object tree as news.
    EXPECT_TRUE(m_site->Received().empty());
    EXPECT_TRUE(m_site->Errors().empty());
}

TEST_F(ProtocolE2eTest, Send_SilentUnit_FourSendsThenGivenUp) {
    sim::SiteOptions options = OneUnit();
    options.faults.replyCommand = cmd::kGain;
    // The first send and three repeats make four; the unit drops its reply to each of them, so
    // none can end the waiting early.
    options.faults.dropReplies = 4;
    Start(options);
    ConnectOnline();
    // Nothing answers: the four waits are short.
    auto gain = GainSet(300, 500);
    ASSERT_TRUE(m_engine->SendQVX(gain, 2));
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_site->Errors().empty(); }));
    EXPECT_EQ(m_site->Errors(),
              (Errors{{COMERR_PACKTIMEOUT,
                       u"[ #30 GAIN 1 O 3.00 A ] Timed out, unit not responding at this time."}}));
    EXPECT_EQ(CountFrames(cmd::kGain), 4u);
    EXPECT_EQ(m_site->GivenUp(), (std::vector<UnitAddress>{{50, 0}}));
}

TEST_F(ProtocolE2eTest, Send_UnitError_FailsTheSendReportedOnce) {
    sim::SiteOptions options = OneUnit();
    options.faults.replyCommand = cmd::kGain;
    // One error packet is set up, so the first gain fails and the second gets through. The total
    // of 2 gain frames shows that a send refused by the unit is not repeated, unlike one without a
    // reply.
    options.faults.errorPackets = 1;
    options.faults.errorCode = 0x80000006;
    Start(options);
    ConnectOnline();
    auto gain = GainSet(300);
    ASSERT_TRUE(m_engine->SendQVX(gain, 2));
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_site->Errors().empty(); }));
    // Another send behind it proves the engine is past the failed one.
    auto next = GainSet(400);
    ASSERT_TRUE(m_engine->SendQVX(next, 2));
    ASSERT_TRUE(m_site->WaitFor([this] { return CountFrames(cmd::kGain) == 2; }));
    ASSERT_TRUE(m_site->WaitFor([this] {
        const auto w = m_sim->Words(kUnit, {cmd::kGain, kGroupOutput, 1, 0});
        return w && !w->empty() && static_cast<std::int16_t>((*w)[0] & 0xFFFF) == 400;
    }));
    // Compared only after the second gain is stored, so that a second report of the first failure
    // would have had time to show.
    EXPECT_EQ(m_site->Errors(),
              (Errors{{COMERR_DEVICEERROR,
                       u"[ #30 GAIN 1 O 3.00 A ] Failed, Unit Error: Unknown Command"}}));
}

TEST_F(ProtocolE2eTest, Send_BlockWriteAndRead_GoInChunks) {
    Start();
    ConnectOnline();
    std::vector<std::uint8_t> record(20000);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Neighbouring bytes differ (7, 38, 69 and so on), so a chunk put a few bytes off its
        // place would fail the comparison.
        record[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    auto write =
        CreateBlockSetPacket(4, kGroupOutput, 1, record.data(), record.size(), record.size());
    write->SetDeviceType(kUnit.deviceType);
    ASSERT_TRUE(m_engine->SendQVX(write, 2));
    ASSERT_TRUE(m_site->WaitFor([this, &record] {
        return m_sim->Record(kUnit, kGroupOutput, 4) == std::optional{record};
    }));
    // The 20000 bytes do not fit one frame and go out in three.
    EXPECT_EQ(CountFrames(cmd::kPutGet), 3u);

    const std::vector<std::uint8_t> other(record.begin(), record.begin() + 10000);
    ASSERT_TRUE(m_sim->SetRecord(kUnit, kGroupOutput, 5, other));
    auto read = CreateBlockQueryPacket(5, kGroupOutput, 1, 1);
    read->SetDeviceType(kUnit.deviceType);
    ASSERT_TRUE(m_engine->SendQVX(read, 1));
    // The answer to a query, unlike the echo of a set, is dispatched, here as one packet put
    // together from the chunks. Reading 10000 bytes takes two queries, which raises the count of
    // frames from 3 to 5.
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_site->Received().empty(); }));
    const CQVXBinPacket assembled = m_site->Received().front();
    EXPECT_EQ(assembled.GetCommand(), cmd::kPutGet);
    EXPECT_EQ(assembled.GetRawData(), other);
    EXPECT_EQ(CountFrames(cmd::kPutGet), 5u);
    EXPECT_TRUE(m_site->Errors().empty());
}

// A host that neither accepts nor refuses the connection, on a clock that moves only when the
// test moves it: the connect fails once the connect time-out has passed, and a disconnect asked
// meanwhile cuts it short.
class SilentHostTest : public ::testing::Test {
  protected:
    SilentHostTest() {
        m_engine.SetSite(&m_site);
        m_engine.SetConnectionParams(u"127.0.0.1", m_silent.Port(), u"admin", u"secret");
    }

    // Moves the clock in steps while `going` holds and the clock is short of `limit`, no faster
    // than a connecting engine's limits allow: the engine's worker and the test's disconnecting
    // thread may wait that long for the processor.
    void AdvanceWhile(const std::function<bool()>& going, platform::sync::Tick limit) {
        // The limit is checked before the step, so the clock never passes it, and the loop also
        // ends when the awaited event does not come.
        while (going() && m_clock.Now() + kStep <= limit) {
            m_clock.Advance(kStep);
            // A step of kStep clock milliseconds takes kStep / kConnectingSpeed real ones, the
            // pace of a scaled clock at that speed.
            std::this_thread::sleep_for(std::chrono::milliseconds(kStep / test::kConnectingSpeed));
        }
    }

    static constexpr platform::sync::Tick kTimeout = core::kTiming.connectTimeoutMs;
    static constexpr platform::sync::Tick kStep = core::kTiming.pollStepMs;

    test::FullListener m_silent;
    platform::sync::FakeClock m_clock{0};
    FakeSite m_site;
    // Declared last and so destroyed first, while the site, the clock and the listener it uses
    // still exist.
    CQVXProtocol m_engine{m_clock};
};

TEST_F(SilentHostTest, Connect_OpenFailedOnceTheTimeOutHasPassed) {
    m_engine.StartConnect();
    // Twice the time-out leaves room for a late report but still ends the test if none comes; the
    // check of the clock below rules out a failure reported too early. No ASYNCFINISH_CLOSED is
    // expected here.
    AdvanceWhile([&] { return m_site.Finishes().empty(); }, 2 * kTimeout);
    EXPECT_EQ(m_site.Finishes(), Finishes{ASYNCFINISH_OPENFAILED});
    EXPECT_GE(m_clock.Now(), kTimeout);
}

TEST_F(SilentHostTest, DisconnectDuringTheConnect_CutsItShort) {
    m_engine.StartConnect();
    // The first update shows that the connect is under way, so the disconnect really falls into
    // it.
    ASSERT_TRUE(m_site.WaitFor([&] { return !m_site.Events(SiteEvent::Kind::Update).empty(); }));
    // RequestDisconnect may wait for the engine, which waits on a clock that only this thread
    // moves; called on this thread it could block for good.
    std::thread disconnecting([&] { m_engine.RequestDisconnect(); });
    // The clock never reaches the connect time-out: only the disconnect can end the connect.
    AdvanceWhile([&] { return m_site.Finishes().size() < 2; }, kTimeout - kStep);
    disconnecting.join();
    // The loop may stop at its limit before both events are in, so the remaining wait is in real
    // time, with the clock standing still.
    ASSERT_TRUE(m_site.WaitForFinishes(2));
    EXPECT_EQ(m_site.Finishes(), (Finishes{ASYNCFINISH_CANCELLED, ASYNCFINISH_CLOSED}));
    EXPECT_LT(m_clock.Now(), kTimeout);
}

}  // namespace
