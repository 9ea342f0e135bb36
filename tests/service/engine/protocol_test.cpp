/*
 * Drives CQVXProtocol through login, disconnect, receiving and sending, with a scripted FakeUnit
 * at the far end, a FakeSite that records what the engine reports, and a FakeClock in place of
 * real time. A test builds the engine with MakeEngine, which replaces site and unit together,
 * connects either on its own thread or through StartConnect, and then compares what the unit was
 * sent with what the site was told. Bytes pushed with the unit's Send enter the receive path,
 * while a frame script answers packets as they are sent. QualityLog stands in for a packet's owner
 * and shows how a send ended. Limits are checked by stopping the clock and advancing it by hand,
 * and it must move again before an engine with a wait in progress is destroyed.
 */
#include "service/engine/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/codec/packet_owner.h"
#include "service/idl/object_types.h"
#include "tests/service/engine/fake_site.h"
#include "tests/service/engine/fake_unit.h"
#include "tests/support/packet_test_support.h"

namespace {

using engine_test::AdminUnit;
using engine_test::FakeSite;
using engine_test::FakeUnit;
using engine_test::FakeUnitScript;
using engine_test::SiteEvent;
using engine_test::UnitFrame;
using Bytes = std::vector<std::uint8_t>;

constexpr UnitAddress kUnit30{50, 0};  // device type 3 is the object type 50
// The port put on frames the unit sends unasked; the reply helpers use 0x0100 instead, and a UID
// on port 0 is discarded by the engine.
constexpr std::uint16_t kReportPort = 0xFE00;

// Records the qualities its packets report.
class QualityLog final : public IPacketOwner {
  public:
    // Packets are given this shared link rather than the log itself, so a packet and the log can
    // end at different times; the destructor cuts the link while the members still exist.
    QualityLog() : m_link(std::make_shared<PacketOwnerLink>(*this)) {}

    ~QualityLog() { m_link->Cut(); }

    const std::shared_ptr<PacketOwnerLink>& Link() const { return m_link; }

    // No count is kept, because the log's lifetime is set by the test's scope or the fixture and
    // not by the packets that refer to it.
    bool TryAddRefOwner() override { return true; }

    void ReleaseOwner() override {}

    // Runs on whichever thread the engine reports from, often its worker, while the test thread
    // polls the results; hence the lock here and in both readers.
    void SetPacketQuality(std::int32_t quality) override {
        std::lock_guard lock(m_mutex);
        m_qualities.push_back(quality);
        // Without a watched engine no thread note is made, so the two lists match entry for entry
        // only if Watch came before the first quality.
        if (m_engine) {
            m_onOwnThread.push_back(m_engine->IsOwnThread());
        }
    }

    std::vector<std::int32_t> Qualities() const {
        std::lock_guard lock(m_mutex);
        return m_qualities;
    }

    // Notes at each quality whether the engine counted the calling thread as its own.
    void Watch(const CQVXProtocol& engine) { m_engine = &engine; }

    // Returns a copy, like Qualities, so that the caller can compare it after the lock is
    // released.
    std::vector<bool> OnOwnThread() const {
        std::lock_guard lock(m_mutex);
        return m_onOwnThread;
    }

  private:
    std::shared_ptr<PacketOwnerLink> m_link;
    // Set without the mutex, so Watch has to be called before a packet owned by this log is sent.
    const CQVXProtocol* m_engine = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::int32_t> m_qualities;
    std::vector<bool> m_onOwnThread;
};

// Builds the packet that nearly all send tests use. The value is in hundredths: 300 appears as
// "3.00" in the engine's error texts.
std::unique_ptr<CQVXBinPacket> Gain(std::int16_t value,
                                    std::uint8_t deviceId = 0,
                                    bool query = false) {
    // The 0 given to a set is only a placeholder, since SetAddress puts in the real value together
    // with channel 1 and the group.
    auto packet = query ? CreateQueryPacket(cmd::kGain) : CreateSetPacket(cmd::kGain, 0);
    packet->SetAddress(1, packet_test::kGroupO, value);
    packet->SetDeviceType(3);
    packet->SetDeviceId(deviceId);
    return packet;
}

// A report the unit sends on its own.
Bytes GainReport(std::int16_t value) {
    // Works on a copy of the built packet, so only the flags differ from what a client would send;
    // the frame then comes from unit 3/0 on the report port.
    CQVXBinPacket report(*Gain(value));
    report.SetFlags(kFlagFromUnit | kFlagAbsolute);
    return UnitFrame(report, 3, 0, kReportPort);
}

// A one-word frame of the unit; replies carry a port.
Bytes Simple(std::uint16_t command,
             std::uint32_t word0,
             packet_test::FrameFields fields = {.port = 0x0100}) {
    // The default port marks the frame as one the engine accepts; tests of the discard rules pass
    // fields of their own.
    return packet_test::Frame(command, {word0}, fields);
}

Bytes ErrorFrame(std::uint16_t failedCommand, std::uint32_t code) {
    // The failed command sits in the upper half of the first word: command 18 gives 18 << 16 =
    // 0x00120000. It is widened before the shift because a 16-bit value would be promoted to
    // signed int, which a large command number could overflow.
    return packet_test::Frame(
        cmd::kError, {std::uint32_t{failedCommand} << 16, code}, {.port = 0x0100});
}

// The unit's answer to chunk k of a record read: the chunk count and that chunk's bytes.
Bytes BlockReply(const CQVXBinPacket& query, std::uint32_t count, const Bytes& data) {
    const std::uint32_t k = query.GetArg(2);
    // Chunks are numbered from 1, so k = 1 starts at offset 0. A k of 0 would wrap around, so
    // queries have to carry at least 1.
    const std::size_t offset = (k - 1) * kPutGetChunkSize;
    // The test on the offset comes first because the subtraction is unsigned. With data of one
    // chunk plus 100 bytes, k = 1 gives a full chunk and k = 2 gives 100; with exactly one chunk,
    // k = 2 starts at the end and gives 0.
    const std::size_t length =
        offset < data.size() ? std::min(kPutGetChunkSize, data.size() - offset) : 0;
    auto reply = CreateBlockSetPacket(
        query.GetChannel(), query.GetGroup(), k, data.data() + offset, length, kPutGetChunkSize);
    // The count is whatever the test claims and is not derived from the data, which lets a test
    // announce 5000 chunks while holding 100 bytes.
    reply->SetArg(1, count);
    return UnitFrame(*reply);
}

class CQVXProtocolTest : public ::testing::Test {
  protected:
    // Gives each test an engine facing an administrator unit, so a test needs MakeEngine only when
    // it wants another script.
    CQVXProtocolTest() { MakeEngine(AdminUnit()); }

    // A wait on a stopped fake clock never ends; the engine's abort needs time to move.
    ~CQVXProtocolTest() override {
        m_clock.SetAutoAdvance(true);
        // Ends the engine while the clock, site and unit it works with still exist.
        m_engine.reset();
    }

    void MakeEngine(FakeUnitScript script) {
        // The old engine goes first because it holds a plain pointer to the old site and was built
        // with the old unit's factory. Replacing those under a live engine would leave it pointing
        // at destroyed objects.
        m_engine.reset();
        m_site = std::make_unique<FakeSite>();
        m_unit = std::make_unique<FakeUnit>(std::move(script));
        m_engine = std::make_unique<CQVXProtocol>(m_clock, m_unit->Factory());
        m_engine->SetSite(m_site.get());
        // The password matters to the scripts: a test changes the outcome of the login by
        // replacing the unit's answer to the line "secret".
        m_engine->SetConnectionParams(u"127.0.0.1", 23, u"admin", u"secret");
    }

    // Connects on the test thread, as the queue's worker would.
    void ConnectOk() {
        // A failed ASSERT in this helper leaves only the helper, so the calling test goes on
        // unless it checks for fatal failures itself.
        ASSERT_TRUE(m_engine->Connect());
        ASSERT_EQ(m_site->Finishes().back(), ASYNCFINISH_OPEN);
    }

    std::vector<std::u16string> Progress() const {
        std::vector<std::u16string> texts;
        for (const SiteEvent& e : m_site->Events(SiteEvent::Kind::Update)) {
            texts.push_back(e.text);
        }
        return texts;
    }

    // Connected to one unit, a GAIN whose reply never comes keeps the worker waiting.
    void StartWaitingSend(QualityLog& owner) {
        m_site->SetUnits({kUnit30});
        m_engine->StartConnect();
        ASSERT_TRUE(m_site->WaitForFinishes(1));
        std::unique_ptr<CQVXBinPacket> gain = Gain(5);
        // Far longer than the test needs, so that the exchange is still waiting when the test acts
        // on it, even while the clock advances by itself.
        gain->SetTimeout(1'000'000);
        gain->SetOwner(owner.Link());
        ASSERT_TRUE(m_engine->SendQVX(gain, 2));
        // Waits until the frame has reached the unit. Only then is it certain that the worker has
        // taken the packet from the queue and is busy with it.
        ASSERT_TRUE(m_site->WaitFor([this] { return m_unit->CountFrames(cmd::kGain) == 1; }));
    }

    std::size_t CountLines(const std::string& line) const {
        const auto lines = m_unit->Lines();
        // Counts whole lines only: "x|^#** RESET~" does not count as "#** RESET". A test uses this
        // to show that a password was not cut up.
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Counts what the engine passed on to the site. A reply that a waiting send used up does not
    // appear here, so 0 can mean consumed as well as never received.
    std::size_t CountReceived(std::uint16_t command) const {
        std::size_t n = 0;
        for (const CQVXBinPacket& p : m_site->Received()) {
            n += p.GetCommand() == command ? 1 : 0;
        }
        return n;
    }

    // Declared first and therefore destroyed last, as the engine is constructed with it. It also
    // outlives MakeEngine, so time carries on from one table case to the next.
    platform::sync::FakeClock m_clock{1'000'000, true};
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<FakeUnit> m_unit;
    std::unique_ptr<CQVXProtocol> m_engine;
};

// --- Login and discovery --------------------------------------------------------------------

struct LoginCase {
    const char* name;
    FakeUnitScript script;
    // Compared whole and in order, so an additional or missing finish fails the case as well.
    std::vector<std::int32_t> finishes;
    std::int32_t level;  // access level while connected; -1: not connected
};

// Takes the script by value and returns the changed copy, so calls can be nested in a table. An
// empty answer is how the tests make the unit silent on that line.
FakeUnitScript With(FakeUnitScript script, const std::string& line, const std::string& answer) {
    script.answers[line] = answer;
    return script;
}

// Replaces what the unit says before it is asked anything; an empty greeting is the silent unit of
// the login table.
FakeUnitScript Greeting(FakeUnitScript script, std::string greeting) {
    script.greeting = std::move(greeting);
    return script;
}

// Pairs each way a login can go with the finishes it must give. The refused or failed ones in this
// table end with a second finish, CLOSED, because the connection had been opened before the login
// went wrong.
TEST_F(CQVXProtocolTest, Connect_LoginTable) {
    const LoginCase cases[] = {
        {"administrator", AdminUnit('A'), {ASYNCFINISH_OPEN}, AUTH_ADMIN},
        {"no level line counts as administrator", AdminUnit(0), {ASYNCFINISH_OPEN}, AUTH_ADMIN},
        // The level line and "Authenticated" come in one read: the level must not be lost.
        {"manager refused", AdminUnit('M'), {ASYNCFINISH_ACCESSDENIED, ASYNCFINISH_CLOSED}, -1},
        {"user refused", AdminUnit('U'), {ASYNCFINISH_ACCESSDENIED, ASYNCFINISH_CLOSED}, -1},
        {"no engaged answer",
         With(AdminUnit('A'), "BinaryMode", ""),
         {ASYNCFINISH_OPEN},
         AUTH_ADMIN},
        {"silence", Greeting(AdminUnit(), ""), {ASYNCFINISH_NORESPONSE, ASYNCFINISH_CLOSED}, -1},
        {"busy",
         Greeting(AdminUnit(), "Too many connections\r\n"),
         {ASYNCFINISH_DIFFERENTCONSOLE, ASYNCFINISH_CLOSED},
         -1},
        {"prompt behind a long banner",
         Greeting(AdminUnit(), std::string(200, '=') + "\r\nDovrance\r\nuser: "),
         {ASYNCFINISH_OPEN},
         AUTH_ADMIN},
        {"prompts never finished",
         With(AdminUnit(), "secret", "Level: A\r\n"),
         {ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED},
         -1},
    };
    for (const LoginCase& c : cases) {
        // A fresh site per case starts with no finishes, which is what allows the list to be
        // compared as a whole.
        MakeEngine(c.script);
        // The return value is left unused, since the finishes and IsConnected carry the verdict
        // for every row.
        m_engine->Connect();
        EXPECT_EQ(m_site->Finishes(), c.finishes) << c.name;
        EXPECT_EQ(m_engine->IsConnected(), c.level >= 0) << c.name;
        // The level is checked only while connected: after a refused login the engine reports
        // AUTH_ADMIN again, which would say nothing about the case.
        if (c.level >= 0) {
            EXPECT_EQ(m_engine->GetAccessLevel(), c.level) << c.name;
        }
    }
}

TEST_F(CQVXProtocolTest, Connect_Administrator_ReportsStepsAndTakesTheSiteOnline) {
    ConnectOk();
    const std::vector<std::u16string> progress = {u"Connecting to 127.0.0.1:23",
                                                  u"Logging in to Telnet Service...",
                                                  u"Querying for units..."};
    EXPECT_EQ(Progress(), progress);
    const auto connected = m_site->Events(SiteEvent::Kind::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].code, 1);
    const auto lines = m_unit->Lines();
    const std::vector<std::string> expected = {
        "admin", "secret", "BinaryMode", "#** GREPORT 0", "#** LVLREPORTEN 0", "#.. UID"};
    // The "$time_t" line carries a changing time and cannot be compared as fixed text, so it is
    // left out of the ordered comparison and accounted for by the count below.
    std::vector<std::string> withoutClock;
    std::copy_if(
        lines.begin(), lines.end(), std::back_inserter(withoutClock), [](const std::string& line) {
            // rfind with position 0 can only match at the start of the line, which makes this a
            // prefix test that does not search the rest.
            return line.rfind("$time_t ", 0) != 0;
        });
    EXPECT_EQ(withoutClock, expected);
    // One line more than expected means that exactly one clock line was sent.
    EXPECT_EQ(lines.size(), expected.size() + 1);
}

TEST_F(CQVXProtocolTest, Connect_NoEngagedAnswer_AsksForBinaryModeAgain) {
    MakeEngine(With(AdminUnit(), "BinaryMode", ""));
    ConnectOk();
    // One request and two repeats. After that the engine goes on without the answer, and the
    // connection still counts as open.
    EXPECT_EQ(CountLines("BinaryMode"), 3u);
}

TEST_F(CQVXProtocolTest, Connect_FourRefusals_AsksThreeTimesAndForgetsTheCredentials) {
    FakeUnitScript script = AdminUnit();
    for (const char* password : {"secret", "wrong1", "wrong2", "wrong3"}) {
        // The refusal ends with a new user prompt, so the login can start over on the same
        // connection without opening another.
        script.answers[password] = "Invalid user name or password\r\nuser: ";
    }
    MakeEngine(script);
    m_site->QueueCredentials(u"admin", u"wrong1");
    m_site->QueueCredentials(u"admin", u"wrong2");
    m_site->QueueCredentials(u"admin", u"wrong3");
    // Queued to prove it is never taken: the first password comes from the connection parameters
    // and three from the site, which makes four refusals but only three requests.
    m_site->QueueCredentials(u"admin", u"never asked");
    EXPECT_FALSE(m_engine->Connect());
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED}));
    EXPECT_EQ(m_site->CredentialRequests(), 3);
    EXPECT_EQ(CountLines("admin"), 4u);

    // The next attempt has no user name to give.
    m_engine->Connect();
    // The count stays at 4 because the refused user name was dropped; had it been kept, the second
    // attempt would send "admin" a fifth time.
    EXPECT_EQ(CountLines("admin"), 4u);
}

TEST_F(CQVXProtocolTest, Connect_RefusedAndCancelled_ReportsCancelled) {
    // No credentials are queued, so the site's answer to the one request is a cancel, and the
    // finish is CANCELLED instead of LOGINFAILED.
    MakeEngine(With(AdminUnit(), "secret", "Invalid user name or password\r\nuser: "));
    EXPECT_FALSE(m_engine->Connect());
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_CANCELLED, ASYNCFINISH_CLOSED}));
    EXPECT_EQ(m_site->CredentialRequests(), 1);
}

TEST_F(CQVXProtocolTest, Connect_RefusedThenAccepted_LogsInWithTheNewCredentials) {
    FakeUnitScript script = AdminUnit();
    script.answers["wrong"] = "Invalid user name or password\r\nuser: ";
    MakeEngine(script);
    // Has to follow MakeEngine, which sets the default user name and password itself.
    m_engine->SetConnectionParams(u"127.0.0.1", 23, u"admin", u"wrong");
    m_site->QueueCredentials(u"admin", u"secret");
    ConnectOk();
    EXPECT_EQ(m_site->CredentialRequests(), 1);
}

TEST_F(CQVXProtocolTest, Connect_CredentialsAreSentAsTheyAre) {
    // The password contains punctuation and the text of a command. It must reach the unit as one
    // unaltered line, with no part of it arriving as a line of its own.
    MakeEngine(With(AdminUnit(), "x|^#** RESET~", "Authenticated\r\n"));
    m_engine->SetConnectionParams(u"127.0.0.1", 23, u"admin", u"x|^#** RESET~");
    ConnectOk();
    EXPECT_EQ(CountLines("x|^#** RESET~"), 1u);
    EXPECT_EQ(CountLines("#** RESET"), 0u);
}

TEST_F(CQVXProtocolTest, Connect_UnsafeCredentials_AreRefusedUnsent) {
    // A carriage return would end the password line and turn the rest into a separate command
    // line; the other password is refused for its 65 characters.
    const std::u16string passwords[] = {u"secret\r#** RESET", std::u16string(65, u'p')};
    for (const std::u16string& password : passwords) {
        MakeEngine(AdminUnit());
        m_engine->SetConnectionParams(u"127.0.0.1", 23, u"admin", password);
        EXPECT_FALSE(m_engine->Connect());
        EXPECT_EQ(m_site->Finishes(),
                  (std::vector<std::int32_t>{ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED}));
        // The check comes before anything is written, so not even the user name has gone out.
        EXPECT_TRUE(m_unit->Lines().empty());
    }
}

TEST_F(CQVXProtocolTest, Connect_LongAddress_IsUsedWhole) {
    // The host is 60 + 4 = 64 characters, and 69 with ":4023"; both the text used for opening and
    // the progress text must keep all of it.
    const std::u16string address = std::u16string(60, u'a') + u".lan";
    m_engine->SetConnectionParams(address, 4023, u"admin", u"secret");
    ConnectOk();
    EXPECT_EQ(m_unit->OpenTexts(), std::vector<std::u16string>{address + u":4023"});
    EXPECT_EQ(Progress().front(), u"Connecting to " + address + u":4023");
}

TEST_F(CQVXProtocolTest, Connect_OpenFails_ReportsOpenFailed) {
    FakeUnitScript script = AdminUnit();
    script.failOpen = true;
    MakeEngine(script);
    EXPECT_FALSE(m_engine->Connect());
    // There is no CLOSED after this finish, unlike after a failed login, because no connection was
    // ever opened.
    EXPECT_EQ(m_site->Finishes(), std::vector<std::int32_t>{ASYNCFINISH_OPENFAILED});
}

TEST_F(CQVXProtocolTest, Connect_WhileConnected_ReportsAlreadyConnected) {
    ConnectOk();
    EXPECT_FALSE(m_engine->Connect());
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_OPEN, ASYNCFINISH_ALREADYCONNECTED}));
    EXPECT_TRUE(m_engine->IsConnected());
    // A single open shows that the second attempt was turned down before it touched the existing
    // connection.
    EXPECT_EQ(m_unit->OpenTexts().size(), 1u);
}

TEST_F(CQVXProtocolTest, QueryUnits_ErrorAnswer_CountsAsFound) {
    // An error text is still an answer, so it proves that a unit is there and the connect ends as
    // a normal OPEN.
    MakeEngine(With(AdminUnit(), "#.. UID", "ERROR - No Command Found\r\n"));
    ConnectOk();
    EXPECT_TRUE(m_site->Errors().empty());
}

TEST_F(CQVXProtocolTest, QueryUnits_Silent_TriesTwiceReportsAndStaysOnline) {
    MakeEngine(With(AdminUnit(), "#.. UID", ""));
    // ConnectOk cannot be used here: Connect succeeds, but the finish is DEFAULT and not OPEN. The
    // silence costs two queries, each with a progress text, and one reported error.
    EXPECT_TRUE(m_engine->Connect());
    EXPECT_EQ(m_site->Finishes(), std::vector<std::int32_t>{ASYNCFINISH_DEFAULT});
    const auto progress = Progress();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), u"No Response from Units, retrying..."),
              2);
    EXPECT_EQ(m_site->Errors(),
              (std::vector<std::pair<std::int32_t, std::u16string>>{
                  {COMERR_DATAERROR, u"No Response from Units."}}));
    EXPECT_EQ(CountLines("#.. UID"), 2u);
    EXPECT_TRUE(m_engine->IsConnected());
    EXPECT_EQ(m_site->Events(SiteEvent::Kind::Connected).size(), 1u);
}

TEST_F(CQVXProtocolTest, StartConnect_RefusedLogin_IsFollowedByADisconnect) {
    MakeEngine(AdminUnit('M'));
    m_engine->StartConnect();
    ASSERT_TRUE(m_site->WaitForFinishes(2));
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_ACCESSDENIED, ASYNCFINISH_CLOSED}));
    EXPECT_FALSE(m_engine->IsConnected());
    // The manager level read during the refused login must not remain behind; the engine is back
    // at its administrator default.
    EXPECT_EQ(m_engine->GetAccessLevel(), AUTH_ADMIN);
}

TEST_F(CQVXProtocolTest, RequestDisconnect_WaitsForSafetyMutesOfUnitsInCommunication) {
    const UnitAddress other{50, 1};
    const UnitAddress silent{50, 2};
    m_site->SetUnits({kUnit30, other, silent});
    m_site->SetSafetyMuted({kUnit30, other, silent});
    m_site->SetUnitComm(silent, false);
    // Only 3/0 confirms its release, from within the site's own call. The other unit in
    // communication stays unanswered, so the disconnect has to run into its time limit.
    m_site->OnRelease([this](UnitAddress unit) {
        if (unit == kUnit30) {
            m_unit->Send(Simple(cmd::kSftyMute, 0));
        }
    });
    m_engine->StartConnect();
    ASSERT_TRUE(m_site->WaitForFinishes(1));
    // The unit 3/1 never answers: the wait for it is bounded.
    m_engine->RequestDisconnect();
    ASSERT_TRUE(m_site->WaitForFinishes(2));
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_OPEN, ASYNCFINISH_CLOSED}));
    // The third unit is muted too but out of communication, so it is neither released nor waited
    // for.
    EXPECT_EQ(m_site->Released(), (std::vector<UnitAddress>{kUnit30, other}));
    // The count is back at zero although one of the two replies never came, so nothing is left
    // over for a later connection.
    EXPECT_EQ(m_engine->GetPendingSafetyMutes(), 0);
    const auto connected = m_site->Events(SiteEvent::Kind::Connected);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(connected[1].code, 0);
    // Sent once while connecting, as the login sequence shows, and once more while disconnecting.
    EXPECT_EQ(CountLines("#** LVLREPORTEN 0"), 2u);
}

TEST_F(CQVXProtocolTest, RequestDisconnect_DuringAWait_EndsTheSendWithoutRetry) {
    QualityLog owner;
    ASSERT_NO_FATAL_FAILURE(StartWaitingSend(owner));
    m_engine->RequestDisconnect();
    ASSERT_TRUE(m_site->WaitForFinishes(2));
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_OPEN, ASYNCFINISH_CLOSED}));
    // An unanswered set normally goes out four times; a single frame shows that the abort ended
    // the send instead of starting a retry.
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 1u);
    EXPECT_TRUE(m_site->Errors().empty());
    EXPECT_EQ(owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT_ERROR});
    // The log is a local and would be destroyed before the fixture's engine, so the engine is
    // ended here first.
    m_engine.reset();
}

// Disconnect raises the abort flag, which ends the exchange that keeps the engine busy, and
// waits for that exchange to end before it closes the connection under it: the send has failed
// (without retry) by the time the disconnect is done. Time moves only once the send has ended,
// so the wait's limit cannot be what lets the disconnect go on.
TEST_F(CQVXProtocolTest, Disconnect_WaitsForTheBusyExchangeToEndBeforeClosing) {
    QualityLog owner;
    ASSERT_NO_FATAL_FAILURE(StartWaitingSend(owner));
    // Stopped only after the GAIN is known to be out. From here on the wait for the send can end
    // through the abort alone.
    m_clock.SetAutoAdvance(false);
    std::atomic<bool> closed{false};
    // A plain bool is enough because the test thread reads it only after the join.
    bool sendEndedFirst = false;
    std::thread disconnect([&] {
        m_engine->Disconnect();
        // Sampled the moment Disconnect returns, on the same thread, so a send that ends slightly
        // later cannot be mistaken for one that ended before.
        sendEndedFirst = !owner.Qualities().empty();
        closed = true;
    });
    // EXPECT rather than ASSERT: an early return would destroy a thread that has not been joined,
    // which terminates the program.
    EXPECT_TRUE(m_site->WaitFor([&owner] { return !owner.Qualities().empty(); }));
    EXPECT_TRUE(m_site->WaitFor([&] {
        // Each poll moves the clock by 25, so timed waits inside Disconnect can go on. This starts
        // only after the wait above has seen the send end.
        m_clock.Advance(25);
        return closed.load();
    }));
    disconnect.join();
    EXPECT_TRUE(sendEndedFirst);
    EXPECT_EQ(m_site->Finishes(),
              (std::vector<std::int32_t>{ASYNCFINISH_OPEN, ASYNCFINISH_CLOSED}));
    EXPECT_EQ(owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT_ERROR});
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 1u);
}

// --- Receive path ---------------------------------------------------------------------------

TEST_F(CQVXProtocolTest, OnReceive_FramesInOneReadAndSplitOverReads) {
    ConnectOk();
    const Bytes two = engine_test::Join({GainReport(-600), Simple(cmd::kUid, 0x00010300)});
    m_unit->Send(two);
    EXPECT_EQ(CountReceived(cmd::kGain), 1u);
    EXPECT_EQ(CountReceived(cmd::kUid), 1u);

    const Bytes report = GainReport(-700);
    // Five bytes do not make a whole frame, so the engine has to keep them, hand nothing on, and
    // join them with the next read.
    m_unit->Send(Bytes(report.begin(), report.begin() + 5));
    EXPECT_EQ(CountReceived(cmd::kGain), 1u);
    m_unit->Send(Bytes(report.begin() + 5, report.end()));
    ASSERT_EQ(CountReceived(cmd::kGain), 2u);
    const CQVXBinPacket last = m_site->Received().back();
    EXPECT_EQ(last.GetValue(), -700);
    EXPECT_EQ(last.GetDirection(), PacketDirection::Received);
}

TEST_F(CQVXProtocolTest, OnReceive_DiscardsAndRewrites) {
    ConnectOk();
    m_unit->Send(Simple(cmd::kUid, 1, {.port = 0}));
    EXPECT_EQ(CountReceived(cmd::kUid), 0u) << "port 0 is discarded";

    // Only the flags differ from the DID sent after it, which is accepted; so it is the flags that
    // decide here and not the command or the port.
    m_unit->Send(Simple(cmd::kDid, 0, {.port = 0x0100, .flags = kFlagAbsolute | 0x01}));
    EXPECT_EQ(CountReceived(cmd::kDid), 0u) << "an announcing DID is ignored";
    m_unit->Send(Simple(cmd::kDid, 0));
    EXPECT_EQ(CountReceived(cmd::kDid), 1u);

    // RESET is the exception to the port 0 rule: it is kept and passed on with its port rewritten
    // to 512.
    m_unit->Send(Simple(cmd::kReset, 0, {.port = 0}));
    ASSERT_EQ(CountReceived(cmd::kReset), 1u);
    EXPECT_EQ(m_site->Received().back().GetPort(), 512);
    // No reset was expected, so the RESET packet on its own does not count as a lost connection.
    EXPECT_TRUE(m_site->Losses().empty());
}

TEST_F(CQVXProtocolTest, OnReceive_ResetWhileExpected_ReportsUserDisconnectOnce) {
    ConnectOk();
    m_site->SetResetPending(true);
    // The RESET uses up the pending mark and reports the expected loss. The close that follows
    // finds the mark cleared and is therefore reported with the ordinary code.
    m_unit->Send(Simple(cmd::kReset, 0));
    EXPECT_FALSE(m_site->IsResetPending());
    m_unit->PeerClose();
    // The site lets only the first loss of an attempt through; the engine reports the second
    // as the close it is.
    EXPECT_EQ(m_site->Losses(),
              (std::vector<std::pair<std::int32_t, std::u16string>>{
                  {COMERR_REMOTEDISCONNECTFIRMWARE, u"User Initiated Disconnect"},
                  {COMERR_REMOTEDISCONNECT, u"Remote Connection Closed"}}));
    EXPECT_FALSE(m_engine->IsConnected());
}

TEST_F(CQVXProtocolTest, OnCommEvent_PeerClose_ReportsTheLoss) {
    struct Case {
        bool resetPending;
        std::int32_t code;
        std::u16string text;
    };

    const Case cases[] = {
        {false, COMERR_REMOTEDISCONNECT, u"Remote Connection Closed"},
        {true, COMERR_REMOTEDISCONNECTFIRMWARE, u"User Initiated Disconnect"},
    };
    for (const Case& c : cases) {
        MakeEngine(AdminUnit());
        ConnectOk();
        m_site->SetResetPending(c.resetPending);
        m_unit->PeerClose();
        EXPECT_EQ(m_site->Losses(),
                  (std::vector<std::pair<std::int32_t, std::u16string>>{{c.code, c.text}}));
        // The mark is cleared by the close as well, so that it cannot colour the report of a later
        // loss.
        EXPECT_FALSE(m_site->IsResetPending());
        EXPECT_FALSE(m_engine->IsConnected());
    }
}

TEST_F(CQVXProtocolTest, OnReceive_SafetyMuteReplies_LowerTheCount) {
    ConnectOk();
    m_engine->SetPendingSafetyMutes(2);
    // Three replies against a count of 2 give 1, 0 and 0: a surplus reply must not take the count
    // below zero.
    for (int expected : {1, 0, 0}) {
        m_unit->Send(Simple(cmd::kSftyMute, 0));
        EXPECT_EQ(m_engine->GetPendingSafetyMutes(), expected);
    }
}

TEST_F(CQVXProtocolTest, OnReceive_FullBuffer_HandlesEveryCompleteFrame) {
    ConnectOk();
    // About 19,000 bytes in one read: the buffer is above 80 % full while the first frames are
    // handled, and the reply at the end must not be thrown away with them.
    Bytes burst;
    int reports = 0;
    while (burst.size() < 19000) {
        // The running number doubles as the value. A frame has at least one byte, so there are at
        // most 19,000 reports, which fits a signed 16-bit value.
        const Bytes report = GainReport(static_cast<std::int16_t>(reports++));
        burst.insert(burst.end(), report.begin(), report.end());
    }
    const Bytes uid = Simple(cmd::kUid, 0x00010300);
    burst.insert(burst.end(), uid.begin(), uid.end());
    m_unit->Send(burst);
    EXPECT_EQ(CountReceived(cmd::kGain), static_cast<std::size_t>(reports));
    EXPECT_EQ(CountReceived(cmd::kUid), 1u);
}

TEST_F(CQVXProtocolTest, OnReceive_LevelReportsAboveAThird_AreDroppedWithOneWarningPer20s) {
    ConnectOk();
    CQVXBinPacket lvl;
    lvl.SetCommand(cmd::kLvl);
    lvl.SetFlags(kFlagFromUnit | kFlagAbsolute);
    const Bytes level = UnitFrame(lvl, 3, 0, kReportPort);
    Bytes burst;
    while (burst.size() < 12000) {
        burst.insert(burst.end(), level.begin(), level.end());
    }
    // Taken before the GAIN is inserted, while the burst is made up of level frames only and the
    // division is exact.
    const std::size_t sent = burst.size() / level.size();
    const Bytes gain = GainReport(-100);
    // Ten whole level frames in is a frame boundary, so no frame is split, and it is early enough
    // that most of the burst is still in the buffer when the GAIN is handled.
    burst.insert(
        burst.begin() + static_cast<std::ptrdiff_t>(level.size() * 10), gain.begin(), gain.end());

    // With the clock stopped, the interval between warnings is exactly what the test advances.
    m_clock.SetAutoAdvance(false);
    m_unit->Send(burst);
    const std::size_t passed = CountReceived(cmd::kLvl);
    EXPECT_LT(passed, sent);
    EXPECT_GT(passed, 0u) << "once the buffer is below a third, reports pass again";
    EXPECT_EQ(CountReceived(cmd::kGain), 1u) << "other packets always pass";
    const std::pair<std::int32_t, std::u16string> warning{COMERR_DATAERROR,
                                                          u"Unit(s) Refresh Rate is set too fast."};
    EXPECT_EQ(m_site->Errors(), (std::vector{warning}));

    // At exactly 20,000 the second burst gives no new warning; one more tick makes 20,001 and the
    // third burst does.
    m_clock.Advance(20000);
    m_unit->Send(burst);
    EXPECT_EQ(m_site->Errors().size(), 1u);
    m_clock.Advance(1);
    m_unit->Send(burst);
    EXPECT_EQ(m_site->Errors(), (std::vector{warning, warning}));
}

TEST_F(CQVXProtocolTest, OnReceive_UnitErrorWithNobodyWaiting_IsReportedOnce) {
    ConnectOk();
    m_unit->Send(ErrorFrame(cmd::kGain, 0x80000006));
    m_unit->Send(ErrorFrame(cmd::kGain, 0x80000005));  // argument errors are not reported
    EXPECT_EQ(
        m_site->Errors(),
        (std::vector<std::pair<std::int32_t, std::u16string>>{
            {COMERR_DEVICEERROR, u"[ ERROR ] failed command 18, Unit Error: Unknown Command"}}));
    // The ERROR packet ends in the engine: it becomes an error report at most and is not passed on
    // as a received packet.
    EXPECT_EQ(CountReceived(cmd::kError), 0u);
}

TEST_F(CQVXProtocolTest, CheckConnection_WatchdogReportsSilenceOnce) {
    ConnectOk();
    m_clock.SetAutoAdvance(false);
    // Receiving something sets the start of the silence. At 90,000 the connection still counts as
    // alive, at 90,001 it is reported lost.
    m_unit->Send(GainReport(0));
    m_clock.Advance(90000);
    m_engine->CheckConnection();
    EXPECT_TRUE(m_site->Losses().empty());
    m_clock.Advance(1);
    m_engine->CheckConnection();
    m_clock.Advance(100000);
    // At 190,001 the silence is still the same one and has been reported, so nothing is added.
    m_engine->CheckConnection();
    const std::pair<std::int32_t, std::u16string> loss{COMERR_REMOTEDISCONNECT,
                                                       u"Remote socket timed out."};
    EXPECT_EQ(m_site->Losses(), (std::vector{loss}));

    // A new packet starts a new silence, which can then be reported once in its turn.
    m_unit->Send(GainReport(0));
    m_clock.Advance(90001);
    m_engine->CheckConnection();
    EXPECT_EQ(m_site->Losses(), (std::vector{loss, loss}));
}

TEST_F(CQVXProtocolTest, CheckConnection_QueueChange_AnimatesOnce) {
    m_engine->StartConnect();
    ASSERT_TRUE(m_site->WaitForFinishes(1));
    m_engine->CheckConnection();
    EXPECT_TRUE(m_site->Events(SiteEvent::Kind::Animate).empty());
    // A send whose reply never comes holds the worker; the next one waits in the queue.
    std::unique_ptr<CQVXBinPacket> first = Gain(1);
    first->SetTimeout(100000);
    std::unique_ptr<CQVXBinPacket> second = Gain(2, 1);
    // Keeps the first send waiting for as long as the test lasts, since its timeout of 100,000 can
    // no longer run out.
    m_clock.SetAutoAdvance(false);
    ASSERT_TRUE(m_engine->SendQVX(first, 2));
    // The first packet must have left the queue before the second goes in, so that the queue is
    // known to hold just one when it is checked.
    ASSERT_TRUE(m_site->WaitFor([this] { return m_unit->CountFrames(cmd::kGain) == 1; }));
    ASSERT_TRUE(m_engine->SendQVX(second, 2));
    m_engine->CheckConnection();
    // Finds the same queue as the check before it, so no second animation may follow.
    m_engine->CheckConnection();
    EXPECT_EQ(m_site->Events(SiteEvent::Kind::Animate).size(), 1u);
}

// --- Sending, replies and retries -----------------------------------------------------------

class SendTest : public CQVXProtocolTest {
  protected:
    ~SendTest() override {
        // The quality log is a member of this class and is gone before the base destructor runs,
        // so the engine has to end here. The base then repeats both steps on an already empty
        // pointer.
        m_clock.SetAutoAdvance(true);
        m_engine.reset();
    }

    // Connects to a unit that answers frames with `onFrame`.
    void ConnectTo(std::function<Bytes(const CQVXBinPacket&)> onFrame) {
        FakeUnitScript script = AdminUnit();
        script.onFrame = std::move(onFrame);
        MakeEngine(script);
        // Must follow MakeEngine, which creates a new site and would discard units set earlier.
        m_site->SetUnits({kUnit30});
        ConnectOk();
    }

    // A set that waits `timeoutMs` for its echo, owned by the quality log.
    std::unique_ptr<CQVXBinPacket> OwnedGain(std::int16_t value,
                                             platform::sync::Tick timeoutMs = 200) {
        auto packet = Gain(value);
        packet->SetTimeout(static_cast<std::uint32_t>(timeoutMs));
        packet->SetOwner(m_owner.Link());
        return packet;
    }

    QualityLog m_owner;
};

// How the engine names the packet from OwnedGain(300) in its errors: type 3 and unit 0 give "#30",
// and 300 gives "3.00". Other values need a text of their own.
const std::u16string kGainText = u"[ #30 GAIN 1 O 3.00 A ]";

TEST_F(SendTest, SyncSendQVX_EchoedSet_IsDeliveredAndNotDispatched) {
    ConnectTo([](const CQVXBinPacket& sent) { return engine_test::Echo(sent); });
    auto packet = OwnedGain(300);
    EXPECT_TRUE(m_engine->SyncSendQVX(packet));
    // On success the engine takes the packet over and leaves the pointer null; on failure the
    // caller still has it.
    EXPECT_EQ(packet, nullptr);
    EXPECT_EQ(m_owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT});
    // The echo only confirms the set, so the waiting send uses it up and the site is not handed
    // it.
    EXPECT_EQ(CountReceived(cmd::kGain), 0u);
    EXPECT_TRUE(m_site->Errors().empty());
}

TEST_F(SendTest, SyncSendQVX_EchoOlderThanTenSeconds_GoesToTheObjects) {
    ConnectTo(nullptr);
    m_clock.SetAutoAdvance(false);
    for (const platform::sync::Tick delay : {1000, 11000}) {
        // The timeout of 15,000 exceeds the longer delay of 11,000; otherwise the send would be
        // repeated before the late echo arrives.
        auto packet = OwnedGain(300, 15000);
        // Copied beforehand, because the engine takes the packet over and the echo still has to be
        // built from it.
        const CQVXBinPacket sent(*packet);
        const std::size_t before = m_unit->CountFrames(cmd::kGain);
        bool delivered = false;
        std::thread worker([&] { delivered = m_engine->SyncSendQVX(packet); });
        // Time moves only after the frame has reached the unit, so the delay counts in full as the
        // age of the echo.
        ASSERT_TRUE(m_site->WaitFor([&] { return m_unit->CountFrames(cmd::kGain) == before + 1; }));
        m_clock.Advance(delay);
        m_unit->Send(engine_test::Echo(sent));
        worker.join();
        EXPECT_TRUE(delivered) << delay;
    }
    EXPECT_EQ(CountReceived(cmd::kGain), 1u) << "only the late echo is dispatched";
    m_clock.SetAutoAdvance(true);
}

TEST_F(SendTest, SyncSendQVX_AnsweredQuery_IsFoundAndDispatched) {
    ConnectTo([](const CQVXBinPacket& sent) {
        CQVXBinPacket answer(sent);
        answer.SetQuery(false);
        answer.SetAddress(1, packet_test::kGroupO, -1200);
        return UnitFrame(answer);
    });
    auto query = Gain(0, 0, true);
    EXPECT_TRUE(m_engine->SyncSendQVX(query));
    // Unlike the echo of a set, the answer to a query brings a new value, so it both ends the wait
    // and goes to the site.
    ASSERT_EQ(CountReceived(cmd::kGain), 1u);
    EXPECT_EQ(m_site->Received().back().GetValue(), -1200);
}

TEST_F(SendTest, SyncSendQVX_SilentUnit_FourSendsThenGivenUp) {
    ConnectTo(nullptr);
    auto packet = OwnedGain(300);
    EXPECT_FALSE(m_engine->SyncSendQVX(packet));
    ASSERT_NE(packet, nullptr) << "the caller keeps a failed packet";
    // The first send and three retries. The owner hears of an error after each of them, while the
    // site gets a single error once the unit is given up.
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 4u);
    EXPECT_EQ(
        m_site->Errors(),
        (std::vector<std::pair<std::int32_t, std::u16string>>{
            {COMERR_PACKTIMEOUT, kGainText + u" Timed out, unit not responding at this time."}}));
    EXPECT_EQ(m_site->GivenUp(), std::vector<UnitAddress>{kUnit30});
    EXPECT_FALSE(m_site->GetUnitComm(kUnit30));
    EXPECT_EQ(m_owner.Qualities(), std::vector<std::int32_t>(4, QUALITY_CURRENT_ERROR));

    // The next packet to the offline unit is not sent, and not reported as delivered: its
    // object keeps its quality.
    auto next = OwnedGain(400);
    // True here means only that the packet is finished with: it is consumed without being written,
    // and the owner hears nothing.
    EXPECT_TRUE(m_engine->SyncSendQVX(next));
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 4u);
    EXPECT_EQ(m_owner.Qualities().size(), 4u);
    EXPECT_EQ(m_site->Errors().size(), 1u);
}

TEST_F(SendTest, SyncSendQVX_SilentDid_ReportsTheUnitNumber) {
    ConnectTo(nullptr);
    auto did = CreateQueryPacket(cmd::kDid);
    did->SetDeviceType(3);
    did->SetDeviceId(6);
    did->SetTimeout(100);
    EXPECT_FALSE(m_engine->SyncSendQVX(did));
    // A silent DID is worded by unit number instead of by packet text, since the question was
    // whether the unit exists at all.
    EXPECT_EQ(m_site->Errors(),
              (std::vector<std::pair<std::int32_t, std::u16string>>{
                  {COMERR_PACKTIMEOUT, u"Unit 6 is not responding or does not exist."}}));
}

TEST_F(SendTest, SyncSendQVX_FailuresInARow_ReportCriticalAfterFive) {
    ConnectTo(nullptr);
    auto first = OwnedGain(300);
    EXPECT_FALSE(m_engine->SyncSendQVX(first));
    // The first packet's failure took the unit offline. Without this the second would be dropped
    // unsent and add no failures.
    m_site->SetUnitComm(kUnit30, true);
    auto second = OwnedGain(300);
    EXPECT_FALSE(m_engine->SyncSendQVX(second));
    const std::u16string timedOut = kGainText + u" Timed out, unit not responding at this time.";
    const std::u16string critical =
        kGainText + u" failed, Five or more successive errors have occurred.";
    // Each send counts: the second packet's last send is the fifth failure in a row.
    EXPECT_EQ(
        m_site->Errors(),
        (std::vector<std::pair<std::int32_t, std::u16string>>{{COMERR_PACKTIMEOUT, timedOut},
                                                              {COMERR_PACKTIMEOUT, timedOut},
                                                              {COMERR_ASYNCCRITICAL, critical}}));
}

TEST_F(SendTest, SyncSendQVX_RefusedFiveTimes_SixthIsCritical) {
    ConnectTo([](const CQVXBinPacket&) { return ErrorFrame(cmd::kGain, 0x80000005); });
    for (int i = 0; i < 5; ++i) {
        auto packet = OwnedGain(300);
        EXPECT_FALSE(m_engine->SyncSendQVX(packet));
    }
    EXPECT_TRUE(m_site->Errors().empty()) << "argument errors are not reported";
    // Five refusals in a row are already counted when this one fails, so it is the first to be
    // reported as critical, even though its own error code is one that stays unreported.
    auto sixth = OwnedGain(300);
    EXPECT_FALSE(m_engine->SyncSendQVX(sixth));
    EXPECT_EQ(m_site->Errors(),
              (std::vector<std::pair<std::int32_t, std::u16string>>{
                  {COMERR_ASYNCCRITICAL,
                   kGainText + u" failed, Five or more successive errors have occurred."}}));
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 6u) << "a refused send is not retried";
}

TEST_F(SendTest, SyncSendQVX_UnitError_FailsTheWaitingSendReportedOnce) {
    struct Case {
        const char* name;
        Bytes answer;
        std::u16string text;
    };

    const Case cases[] = {
        {"ERROR packet",
         ErrorFrame(cmd::kGain, 0x80000006),
         kGainText + u" Failed, Unit Error: Unknown Command"},
        {"error marker", {0x80, 0x00, 0x00, 0x05}, kGainText + u" Failed, Unit Error: $5"},
    };
    for (const Case& c : cases) {
        ConnectTo([&c](const CQVXBinPacket&) { return c.answer; });
        // The timeout is long so that the failure comes from the unit's answer and not from time
        // running out.
        auto packet = OwnedGain(300, 10000);
        EXPECT_FALSE(m_engine->SyncSendQVX(packet)) << c.name;
        EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 1u) << c.name;
        EXPECT_EQ(
            m_site->Errors(),
            (std::vector<std::pair<std::int32_t, std::u16string>>{{COMERR_DEVICEERROR, c.text}}))
            << c.name;
        // A unit that refuses has answered, so it stays in communication.
        EXPECT_TRUE(m_site->GivenUp().empty()) << c.name;
    }
}

TEST_F(SendTest, SyncSendQVX_BlockWrite_GoesInChunks) {
    ConnectTo([](const CQVXBinPacket& sent) { return engine_test::Echo(sent); });
    Bytes record(20000);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Neighbouring bytes differ by 7, wrapping at 256 (i = 37 gives 259, stored as 3), so a
        // lost or repeated byte shows in the comparison.
        record[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto block = CreateBlockSetPacket(
        0, packet_test::kGroupO, 1, record.data(), record.size(), record.size());
    block->SetDeviceType(3);
    block->SetOwner(m_owner.Link());
    EXPECT_TRUE(m_engine->SyncSendQVX(block));
    const auto frames = m_unit->Frames();
    ASSERT_EQ(frames.size(), 3u);
    Bytes sent;
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(frames[k].GetCommand(), cmd::kPutGet);
        // Each frame carries the total of 3 and its own number from 1 to 3, and joining the data
        // in that order must give back the record.
        EXPECT_EQ(frames[k].GetArg(1), 3u);
        EXPECT_EQ(frames[k].GetArg(2), k + 1);
        sent.insert(sent.end(), frames[k].GetRawData().begin(), frames[k].GetRawData().end());
    }
    EXPECT_EQ(frames[2].GetRawLength(), 20000 - 2 * kPutGetChunkSize);
    EXPECT_EQ(sent, record);
    // The owner hears once for the whole record and not once per chunk.
    EXPECT_EQ(m_owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT});
}

TEST_F(SendTest, SyncSendQVX_BlockToEveryUnit_GivesUpTheSilentOneAndGoesOn) {
    const UnitAddress silent{50, 2};
    ConnectTo([](const CQVXBinPacket& sent) {
        // Units 3/0 and 3/1 answer every chunk; 3/2 never does.
        return engine_test::Join({UnitFrame(sent, 3, 0), UnitFrame(sent, 3, 1)});
    });
    m_site->SetUnits({kUnit30, {50, 1}, silent});
    // Ten bytes more than a chunk makes two chunks, so the test can see whether the second is
    // still sent after a unit was given up on the first.
    const Bytes firmware(kPutGetChunkSize + 10, 0x5A);
    auto block = CreateBlockSetPacket(3, 15, 1, firmware.data(), firmware.size(), firmware.size());
    block->SetDeviceType(kDeviceAll);
    block->SetDeviceId(kDeviceAll);
    block->SetTimeout(200);
    block->SetOwner(m_owner.Link());
    EXPECT_TRUE(m_engine->SyncSendQVX(block));
    // The first chunk went four times for the silent unit, the second once.
    EXPECT_EQ(m_unit->CountFrames(cmd::kPutGet), 5u);
    EXPECT_EQ(m_site->GivenUp(), std::vector<UnitAddress>{silent});
    EXPECT_TRUE(m_site->GetUnitComm(kUnit30));
    ASSERT_EQ(m_site->Errors().size(), 1u);
    EXPECT_EQ(m_site->Errors()[0].first, COMERR_PACKTIMEOUT);
    // The block still counts as delivered because the remaining units answered; the silent one
    // shows only in the site's error and the given-up list.
    EXPECT_EQ(m_owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT});
}

TEST_F(SendTest, SyncSendQVX_BlockRead_AssemblesTheChunks) {
    Bytes record(kPutGetChunkSize + 100);
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i * 13);
    }
    // The unit answers the two queries with a full chunk and 100 bytes; the engine learns from the
    // first answer that there is a second to ask for.
    ConnectTo([&record](const CQVXBinPacket& query) { return BlockReply(query, 2, record); });
    auto read = CreateBlockQueryPacket(0, packet_test::kGroupO, 1, 1);
    read->SetDeviceType(3);
    EXPECT_TRUE(m_engine->SyncSendQVX(read));
    EXPECT_EQ(m_unit->CountFrames(cmd::kPutGet), 2u);
    ASSERT_EQ(CountReceived(cmd::kPutGet), 1u);
    EXPECT_EQ(m_site->Received().back().GetRawData(), record);
}

// Whether the read names the unit or the unit at the other end of the connection (as the site's
// own records are read), the blocks the unit 3/0 answers with are the read's: the site is handed
// the whole record once, as the read, and no block on its own.
TEST_F(SendTest, SyncSendQVX_BlockRead_ReachesTheSiteOnceWhole) {
    struct Case {
        const char* name;
        std::uint8_t deviceType;
        std::uint8_t deviceId;
    };

    const Case cases[] = {
        {"the unit's own address", 3, 0},
        {"the unit at the other end", kDeviceThis, kDeviceThis},
    };
    Bytes record(kPutGetChunkSize + 100);
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (const Case& c : cases) {
        ConnectTo([&](const CQVXBinPacket& query) { return BlockReply(query, 2, record); });
        auto read = CreateBlockQueryPacket(2, packet_test::kGroupO, 1, 1);
        read->SetDeviceType(c.deviceType);
        read->SetDeviceId(c.deviceId);
        EXPECT_TRUE(m_engine->SyncSendQVX(read)) << c.name;
        EXPECT_EQ(m_unit->CountFrames(cmd::kPutGet), 2u) << c.name;
        ASSERT_EQ(CountReceived(cmd::kPutGet), 1u) << c.name;
        const CQVXBinPacket handed = m_site->Received().back();
        EXPECT_EQ(handed.GetRawData(), record) << c.name;
        // The record carries the address the read was made with, so a read addressed to
        // kDeviceThis keeps that id although the blocks came from unit 0.
        EXPECT_EQ(handed.GetDeviceId(), c.deviceId) << c.name;
    }
}

TEST_F(SendTest, SyncSendQVX_BlockReadRefused_FailsWithoutAssembling) {
    struct Case {
        const char* name;
        std::uint32_t count;  // chunks the unit claims
        Bytes data;
        std::size_t queries;
    };

    const Case cases[] = {
        {"more than 16 MB announced", 5000, Bytes(100, 1), 1},
        {"an empty second block", 2, Bytes(kPutGetChunkSize, 1), 2},
    };
    for (const Case& c : cases) {
        ConnectTo([&c](const CQVXBinPacket& query) { return BlockReply(query, c.count, c.data); });
        auto read = CreateBlockQueryPacket(0, packet_test::kGroupO, 1, 1);
        read->SetDeviceType(3);
        read->SetOwner(m_owner.Link());
        EXPECT_FALSE(m_engine->SyncSendQVX(read)) << c.name;
        EXPECT_EQ(m_unit->CountFrames(cmd::kPutGet), c.queries) << c.name;
        EXPECT_EQ(CountReceived(cmd::kPutGet), 0u) << c.name;
        // Only the last quality is looked at because the log is shared by both cases and keeps the
        // earlier entries.
        EXPECT_EQ(m_owner.Qualities().back(), QUALITY_CURRENT_ERROR) << c.name;
        // The failed read is left without data, so the first block, which did arrive, cannot be
        // taken for a record.
        EXPECT_EQ(read->GetRawLength(), 0u) << c.name;
    }
}

// A unit that holds no record answers the first block without data: the read is handed on
// without data, for its owner to ask again when it sees fit.
TEST_F(SendTest, SyncSendQVX_BlockReadFirstBlockEmpty_HandedOnWithoutData) {
    ConnectTo([](const CQVXBinPacket& query) { return BlockReply(query, 1, {}); });
    auto read = CreateBlockQueryPacket(0, packet_test::kGroupO, 1, 1);
    read->SetDeviceType(3);
    read->SetOwner(m_owner.Link());
    EXPECT_TRUE(m_engine->SyncSendQVX(read));
    EXPECT_EQ(m_unit->CountFrames(cmd::kPutGet), 1u);
    ASSERT_EQ(CountReceived(cmd::kPutGet), 1u);
    EXPECT_TRUE(m_site->Received().back().GetRawData().empty());
    // The owner is told neither of success nor of an error, since the unit answered but had
    // nothing to give.
    EXPECT_TRUE(m_owner.Qualities().empty());
}

TEST_F(SendTest, SyncSendQVX_NotConnectedOrAborted_LeavesThePacket) {
    auto packet = OwnedGain(300);
    // ConnectTo was not called, so this is the fixture's first engine, which has never been
    // connected.
    EXPECT_FALSE(m_engine->SyncSendQVX(packet));
    EXPECT_NE(packet, nullptr);
    EXPECT_TRUE(m_unit->Frames().empty());
}

TEST_F(SendTest, SyncSendQVX_WithoutReply_IsWrittenAndDone) {
    ConnectTo(nullptr);
    auto packet = OwnedGain(300);
    packet->SetWaitForReply(false);
    EXPECT_TRUE(m_engine->SyncSendQVX(packet));
    EXPECT_EQ(m_unit->CountFrames(cmd::kGain), 1u);
    // No reply is awaited, so nothing confirms the set and the owner's quality is left as it was.
    EXPECT_TRUE(m_owner.Qualities().empty());
}

// A packet's owner hears of its quality on the queue's worker, which the engine counts as its
// own thread (a site let go there must not end its engine there); a client's thread is not.
TEST_F(SendTest, SendQVX_OwnerHearsOnTheEnginesOwnThread) {
    FakeUnitScript script = AdminUnit();
    script.onFrame = [](const CQVXBinPacket& sent) { return engine_test::Echo(sent); };
    MakeEngine(script);
    m_site->SetUnits({kUnit30});
    // StartConnect leaves the connecting to the engine, as in the other tests that use the queue;
    // ConnectTo would do it on the test thread.
    m_engine->StartConnect();
    ASSERT_TRUE(m_site->WaitForFinishes(1));
    m_owner.Watch(*m_engine);
    std::unique_ptr<CQVXBinPacket> gain = OwnedGain(300);
    ASSERT_TRUE(m_engine->SendQVX(gain, 2));
    ASSERT_TRUE(m_site->WaitFor([this] { return !m_owner.Qualities().empty(); }));
    EXPECT_EQ(m_owner.Qualities(), std::vector<std::int32_t>{QUALITY_CURRENT});
    EXPECT_EQ(m_owner.OnOwnThread(), std::vector<bool>{true});
    EXPECT_FALSE(m_engine->IsOwnThread());
}

TEST_F(SendTest, SendQVX_QueuedWithoutReply_OneWriteInQueueOrderBeforeTheNextWait) {
    QualityLog owner;
    StartWaitingSend(owner);
    // Behind the GAIN that waits: two packets that await no answer, then a set that does.
    for (const std::uint8_t device : {1, 2}) {
        std::unique_ptr<CQVXBinPacket> plain = Gain(6, device);
        plain->SetWaitForReply(false);
        ASSERT_TRUE(m_engine->SendQVX(plain, 2));
    }
    std::unique_ptr<CQVXBinPacket> last = Gain(6, 3);
    // Keeps the last set from being repeated, which would add a frame and a write to the counts
    // below.
    last->SetTimeout(1'000'000);
    ASSERT_TRUE(m_engine->SendQVX(last, 2));
    // Taken while the first GAIN is waiting and the other three packets are queued, so the
    // difference covers just those three.
    const std::size_t writes = m_unit->Writes();
    // Echoes a new packet equal to the waiting one, with value 5 and unit 0, which ends its wait
    // and lets the worker go on with the queue.
    m_unit->Send(engine_test::Echo(*Gain(5)));
    ASSERT_TRUE(m_site->WaitFor([this] { return m_unit->CountFrames(cmd::kGain) == 4; }));
    // Three packets in two writes: those for units 1 and 2 go out together, and the one that
    // awaits an answer has a write of its own.
    EXPECT_EQ(m_unit->Writes(), writes + 2);
    std::vector<int> devices;
    for (const CQVXBinPacket& frame : m_unit->Frames()) {
        devices.push_back(frame.GetDeviceId());
    }
    EXPECT_EQ(devices, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
