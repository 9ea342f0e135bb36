/*
 * Drives a UnitSite over real loopback sockets with a RawClient and checks what comes back: the
 * text login and discovery, binary queries and sets, unit reports, and the faults that ApplyFault
 * turns on. A test usually starts the site through the fixture, brings a client to binary mode,
 * then sends frames and reads the answers in order, so an answer left unread shifts the reads
 * after it. Expected silence is a read that must time out. Tests of timed behaviour give the site
 * a FakeClock: its delays then pass only on Advance, while the client's own timeouts still run in
 * real time.
 */
#include "tests/sim/unit_site.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <tuple>

#include "platform/log/logger.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"
#include "tests/support/sim_units.h"

namespace sim {
namespace {

using platform::sync::FakeClock;
using test::RawClient;
using test::Request;

using ::test::kJyr;
using ::test::kMerq;
// Spent in full, in real time, by each check for silence. Too short a value would let a late
// answer pass as silence.
constexpr int kSiteQuietMs = 150;  // how long a test listens for something that must not come

// Type 1 id 0, then type 3 id 1. The order matters: tests expect the answers to a request for all
// units in this order. The zero pause lets a login finish without waiting between its writes.
SiteOptions TwoUnits() {
    SiteOptions options;
    options.units = {{kJyr}, {kMerq}};
    options.pauseMs = 0;
    return options;
}

// The tests start the site themselves, not SetUp, so that each can change the options first.
class UnitSiteTest : public ::testing::Test {
  protected:
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void Start(SiteOptions options = TwoUnits()) {
        m_site = std::make_unique<UnitSite>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_site->Start(&error)) << error;
        ASSERT_NE(m_site->Port(), 0);
    }

    // A client logged in, past the text discovery and in binary mode.
    std::unique_ptr<RawClient> Online() {
        auto client = std::make_unique<RawClient>(m_site->Port());
        // EXPECT and not ASSERT, as this function returns a value: a failed login is recorded, but
        // the caller still gets the client.
        EXPECT_EQ(client->LoginAndDiscover(m_site->Units().size()).size(), m_site->Units().size());
        return client;
    }

    // Declared before the site, which uses them until it is destroyed.
    FakeClock m_clock;
    // At Debug level the test that searches the log also sees records that a higher level would
    // drop.
    platform::log::Log m_log{platform::log::Level::Debug};
    // Attached to the log only by the test that reads it.
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_logger{m_log, "unitsim"};
    std::unique_ptr<UnitSite> m_site;
};

// With TwoUnits this brings two replies, one from each unit; a test that goes on reading must take
// both.
Frame UidQuery() {
    return Request(cmd::kUid, kDeviceAll, kDeviceAll, {0}, true);
}

TEST_F(UnitSiteTest, ThirtyTwoUnits_StartOnAnEphemeralPortAndAllAnswerDiscovery) {
    SiteOptions options;
    options.pauseMs = 0;
    // Sixteen units of type 2 come first, then eight pairs of types 1 and 3, 32 in all. Type and
    // id are one hex digit each in a discovery line, so the last of the sixteen, type 2 id 15, is
    // #2F, and its UID ends in 020F.
    for (std::uint8_t id = 0; id < 16; ++id) {
        options.units.push_back({{2, id}});
    }
    for (std::uint8_t id = 0; id < 8; ++id) {
        options.units.push_back({{1, id}});
        options.units.push_back({{3, id}});
    }
    const auto begin = std::chrono::steady_clock::now();
    Start(options);
    const auto started = std::chrono::steady_clock::now() - begin;
    // The start time is only recorded, not checked, so a slow machine cannot fail the test.
    RecordProperty(
        "start_us",
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(started).count()));
    RawClient client(m_site->Port());
    const auto lines = client.LoginAndDiscover(32);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], "#20 UID 00010200");
    EXPECT_EQ(lines[15], "#2F UID 0001020F");
    client.SendFrame(UidQuery());
    // Counts the replies only; who sent them is checked in the test with two units.
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(client.ReadFrame()) << i;
    }
}

TEST_F(UnitSiteTest, Start_NonLoopbackAddressOrBadUnits_IsRefusedWithAReason) {
    struct Case {
        const char* host;
        std::vector<UnitSpec> units;
    };

    // Four hosts that are not loopback addresses, then three bad unit lists on a good host: the
    // same unit twice, a type of 50 and an id of 254.
    const Case cases[] = {
        {"0.0.0.0", {{kJyr}}},
        {"192.168.1.10", {{kJyr}}},
        {"::", {{kJyr}}},
        {"unit.example", {{kJyr}}},
        {"127.0.0.1", {{kJyr}, {kJyr}}},
        {"127.0.0.1", {{{50, 0}}}},
        {"127.0.0.1", {{{1, 254}}}},
    };
    for (const Case& c : cases) {
        SiteOptions options;
        options.host = c.host;
        options.units = c.units;
        // Built here and not through the fixture's Start, which asserts success.
        UnitSite site(options);
        std::string error;
        EXPECT_FALSE(site.Start(&error)) << c.host;
        EXPECT_FALSE(error.empty()) << c.host;
        // A refused start leaves the port at 0, the value that the fixture's Start takes as not
        // listening.
        EXPECT_EQ(site.Port(), 0) << c.host;
    }
}

TEST_F(UnitSiteTest, Login_LevelLineComesInItsOwnWriteAPauseBeforeAuthenticated) {
    SiteOptions options = TwoUnits();
    // On the fake clock the 60 ms pause cannot end by itself, so the test can look at the gap
    // between the two writes.
    options.clock = &m_clock;
    options.pauseMs = 60;
    options.login.level = 'M';
    Start(options);
    RawClient client(m_site->Port());
    ASSERT_TRUE(client.ReadUntil("user: "));
    client.Send("admin\r\n");
    ASSERT_TRUE(client.ReadUntil("pass: "));
    client.Send("secret\r\n");
    ASSERT_TRUE(client.ReadUntil("Level: M\r\n"));
    // This listens for 150 ms of real time, longer than the 60 ms pause, so the silence also shows
    // that the pause follows the fake clock.
    EXPECT_TRUE(client.ReadRaw(kSiteQuietMs).empty());
    m_clock.Advance(60);
    EXPECT_TRUE(client.ReadUntil("Authenticated\r\n"));
}

TEST_F(UnitSiteTest, Login_WrongPasswordIsRefusedAndNeverLogged) {
    // Added before the site starts, so that nothing logged during start or login is missed.
    m_log.AddSink(m_capture);
    SiteOptions options = TwoUnits();
    options.login.user = "admin";
    options.login.password = "secret";
    options.logger = &m_logger;
    Start(options);
    RawClient client(m_site->Port());
    ASSERT_TRUE(client.ReadUntil("user: "));
    client.Send("admin\r\n");
    ASSERT_TRUE(client.ReadUntil("pass: "));
    client.Send("wrong\r\n");
    ASSERT_TRUE(client.ReadUntil("Invalid"));
    // Logs in on the same connection: a refused password leaves it open and brings the prompts
    // again.
    EXPECT_TRUE(client.Login("admin", "secret"));
    // Looks for both passwords, the accepted and the refused one, in each record.
    for (const auto& record : m_capture->Records()) {
        EXPECT_EQ(record.message.find("secret"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find("wrong"), std::string::npos) << record.message;
    }
    // The record for tests keeps what the service typed.
    EXPECT_TRUE(m_site->WaitForReceived([](const Received& r) { return r.line == "wrong"; }, 0));
}

TEST_F(UnitSiteTest, Busy_SecondConnectionOrBusyFault_TooManyConnectionsAndClosed) {
    Start();
    RawClient first(m_site->Port());
    ASSERT_TRUE(first.ReadUntil("user: "));
    RawClient second(m_site->Port());
    EXPECT_TRUE(second.ReadUntil("Too many connections"));
    EXPECT_TRUE(second.WaitClosed());
    // The first client is still in the middle of its login, and turning the second away must not
    // disturb that.
    first.Send("admin\r\n");
    EXPECT_TRUE(first.ReadUntil("pass: "));

    ASSERT_TRUE(m_site->ApplyFault("busy"));
    // Frees the place held by the first client. Otherwise the third would be refused as a second
    // connection, and the fault would not be tested.
    m_site->CloseConnections();
    EXPECT_TRUE(first.WaitClosed());
    RawClient third(m_site->Port());
    EXPECT_TRUE(third.ReadUntil("Too many connections"));
    EXPECT_TRUE(third.WaitClosed());
}

TEST_F(UnitSiteTest, Discovery_EachUnitAnswersWithItsIdentityLine) {
    Start();
    RawClient client(m_site->Port());
    const auto lines = client.LoginAndDiscover(2);
    // The number after # is type and id: #10 is type 1 id 0, #31 is type 3 id 1. The UID repeats
    // them in its two low bytes.
    EXPECT_EQ(lines, (std::vector<std::string>{"#10 UID 00010100", "#31 UID 00010301"}));
    // Words asks the site object directly, without a frame from the client.
    const auto greport = m_site->Words(kJyr, {cmd::kGReport, 0, 0, 0});
    ASSERT_TRUE(greport);
    EXPECT_EQ(greport->at(0), 0u);
}

TEST_F(UnitSiteTest, DiscoveryFaults_ErrorLineOrSilence) {
    Start();
    ASSERT_TRUE(m_site->ApplyFault("discovery-error"));
    {
        // The block ends this client before the next one connects, since the site serves one
        // connection at a time.
        RawClient client(m_site->Port());
        // One error line takes the place of both unit lines, so only one is asked for.
        const auto lines = client.LoginAndDiscover(1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("ERROR -", 0), 0u);
    }
    // Faults add up until "none" clears them; without this the error line would still be in force
    // beside the silence.
    ASSERT_TRUE(m_site->ApplyFault("none"));
    ASSERT_TRUE(m_site->ApplyFault("silent=discovery"));
    RawClient client(m_site->Port());
    ASSERT_TRUE(client.Login());
    client.Send("#.. UID\r");
    EXPECT_FALSE(client.ReadItem(kSiteQuietMs));
    client.SendFrame(UidQuery());  // binary mode still answers
    EXPECT_TRUE(client.ReadFrame());
}

TEST_F(UnitSiteTest, UidQueryToAll_EveryUnitAnswersWithItsOwnAddressAndId) {
    Start();
    auto client = Online();
    client->SendFrame(UidQuery());
    // Replies come in the order of the options' unit list.
    for (const UnitAddress unit : {kJyr, kMerq}) {
        const auto reply = client->ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, cmd::kUid);
        EXPECT_EQ(reply->deviceType, unit.deviceType);
        EXPECT_EQ(reply->deviceId, unit.deviceId);
        EXPECT_EQ(reply->port, kReplyPort);
        EXPECT_EQ(reply->flags, kFlagAbsolute);
        // For type 1 id 0 this is 0x00010100 and for type 3 id 1 it is 0x00010301, the same values
        // as in the text discovery.
        EXPECT_EQ(reply->Word(0), 0x00010000u | (unit.deviceType << 8) | unit.deviceId);
    }
    const auto received = m_site->WaitForFrame(cmd::kUid, 1000, 1);
    ASSERT_TRUE(received);
    // The record keeps the address as it was sent, not the units it was passed on to.
    EXPECT_EQ(received->frame.deviceType, kDeviceAll);
}

TEST_F(UnitSiteTest, KeepAliveToTheConnectedUnitAndAQueryToNoUnit) {
    Start();
    auto client = Online();
    client->SendFrame(Request(cmd::kVer, kDeviceThis, kDeviceThis, {0}, true));
    const auto ver = client->ReadFrame();
    ASSERT_TRUE(ver);
    // A frame to "this" device is answered by one unit only, the first in the list, under its own
    // address.
    EXPECT_EQ(ver->deviceType, kJyr.deviceType);
    EXPECT_EQ(ver->Word(0), 0x010105u);
    // Type 2 id 0 is not on this site. Such a query gets no reply at all, not even an error frame.
    client->SendFrame(Request(cmd::kUid, 2, 0, {0}, true));
    EXPECT_FALSE(client->ReadFrame(kSiteQuietMs));
}

TEST_F(UnitSiteTest, GainSet_IsEchoedWithTheAppliedValueAndReadBack) {
    Start();
    auto client = Online();
    client->SendFrame(Request(cmd::kGain, 1, 0, {AddressWord(3, 3, 1800)}));
    ASSERT_TRUE(client->ReadFrame());
    Frame relative = Request(cmd::kGain, 1, 0, {AddressWord(3, 3, 500)});
    // Without the absolute flag the 500 is a step: 1800 + 500 = 2300, which the site limits to
    // 2000. The echo must carry the applied 2000, not the 500 that was sent.
    relative.flags = 0;
    client->SendFrame(relative);
    const auto echo = client->ReadFrame();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->Value(), 2000);
    // The 0 in the value field is only a filler; the reply puts the stored gain there.
    client->SendFrame(Request(cmd::kGain, 1, 0, {AddressWord(3, 3, 0)}, true));
    const auto query = client->ReadFrame();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Value(), 2000);
    EXPECT_EQ(m_site->Words(kJyr, {cmd::kGain, 3, 3, 0}),
              (std::vector<std::uint32_t>{AddressWord(3, 3, 2000)}));
}

TEST_F(UnitSiteTest, PutGet_WriteOfThreeChunksThenReadBack) {
    Start();
    auto client = Online();
    std::vector<std::uint8_t> record(20000);
    // The bytes count up and wrap from 255 to 0, so data shifted by a byte would not compare
    // equal.
    std::iota(record.begin(), record.end(), std::uint8_t{1});
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // Three words go before the data: the address, the number of chunks and this chunk's
        // number, counted from 1.
        Frame chunk = Request(cmd::kPutGet, 3, 1, {AddressWord(2, 13, 0), 3, k});
        const auto begin = record.begin() + static_cast<std::ptrdiff_t>((k - 1) * kChunkSize);
        // The last chunk takes what is left, as 20000 is not a multiple of three equal chunks.
        const auto end = k == 3 ? record.end() : begin + static_cast<std::ptrdiff_t>(kChunkSize);
        chunk.payload.insert(chunk.payload.end(), begin, end);
        client->SendFrame(chunk);
        const auto echo = client->ReadFrame();
        ASSERT_TRUE(echo);
        // The echo repeats the three leading words without the data.
        EXPECT_EQ(echo->WordCount(), 3u);
        EXPECT_EQ(echo->Word(2), k);
    }
    // Record takes the two numbers the other way round from AddressWord: (2, 13) in the frame is
    // (13, 2) here.
    EXPECT_EQ(m_site->Record(kMerq, 13, 2), record);
    std::vector<std::uint8_t> read;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // The request says 1 where the number of chunks goes, though the record has three; word 1
        // of each reply gives the real number.
        client->SendFrame(Request(cmd::kPutGet, 3, 1, {AddressWord(2, 13, 0), 1, k}, true));
        const auto reply = client->ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Word(1), 3u);
        // Skips the three leading words, 12 bytes, to get at the data.
        read.insert(read.end(), reply->payload.begin() + 12, reply->payload.end());
    }
    EXPECT_EQ(read, record);
}

TEST_F(UnitSiteTest, FirmwareToAllUnits_EveryUnitEchoesEveryChunk) {
    Start();
    auto client = Online();
    // One full chunk and 100 bytes more, so the second chunk is a short one.
    const std::vector<std::uint8_t> image(kChunkSize + 100, 0x5A);
    for (std::uint32_t k = 1; k <= 2; ++k) {
        Frame chunk = Request(
            cmd::kPutGet, kDeviceAll, kDeviceAll, {AddressWord(3, kGroupFirmware, 0), 2, k});
        const auto begin = image.begin() + static_cast<std::ptrdiff_t>((k - 1) * kChunkSize);
        chunk.payload.insert(chunk.payload.end(), begin, k == 2 ? image.end() : begin + kChunkSize);
        client->SendFrame(chunk);
        // Both echoes are read before the next chunk goes out; otherwise the second unit's echo
        // would be taken for the first unit's next one.
        for (const UnitAddress unit : {kJyr, kMerq}) {
            const auto echo = client->ReadFrame();
            ASSERT_TRUE(echo);
            EXPECT_EQ(echo->deviceType, unit.deviceType);
            EXPECT_EQ(echo->Word(2), k);
        }
    }
    for (const UnitAddress unit : {kJyr, kMerq}) {
        const auto stored = m_site->Record(unit, kGroupFirmware, 3);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), image.size());
    }
}

TEST_F(UnitSiteTest, PreloadedRecord_IsWhatAPutGetReadGives) {
    Start();
    const std::vector<std::uint8_t> record(190, 0xAB);
    // Again the opposite order to the frame: (2, 4) here is AddressWord(4, 2, 0) in the request
    // below.
    ASSERT_TRUE(m_site->SetRecord(kJyr, 2, 4, record));
    auto client = Online();
    client->SendFrame(Request(cmd::kPutGet, 1, 0, {AddressWord(4, 2, 0), 1, 1}, true));
    const auto reply = client->ReadFrame();
    ASSERT_TRUE(reply);
    // 190 is not a multiple of four, so only the 190 bytes after the 12 leading ones are compared,
    // and whatever fills up the last word is left out.
    EXPECT_EQ(std::vector<std::uint8_t>(reply->payload.begin() + 12, reply->payload.begin() + 202),
              record);
}

TEST_F(UnitSiteTest, LevelQuery_AnswersTheConfiguredLevels) {
    Start();
    ASSERT_TRUE(m_site->SetLevel(kMerq, 2, 9, 1, -1234));
    auto client = Online();
    // The second word packs the numbers given to SetLevel in another order: 9 in the top byte, 2
    // in the next and 1 in the low half, 0x09020001.
    Frame query = Request(cmd::kLvlQuery, 3, 1, {1, (9u << 24) | (2u << 16) | 1u, 0}, true);
    client->SendFrame(query);
    const auto reply = client->ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, cmd::kLvlQuery);
    EXPECT_EQ(reply->Word(0), 1u);
    // Words are unsigned, so the cast is needed to get the negative level back.
    EXPECT_EQ(static_cast<std::int32_t>(reply->Word(2)), -1234);
}

TEST_F(UnitSiteTest, Reports_WaitForTheServicesFirstFrameThenCarryTheUnitFlag) {
    Start();
    RawClient client(m_site->Port());
    ASSERT_EQ(client.LoginAndDiscover(2).size(), 2u);
    // The report is accepted and returns 1 although it is held back for now.
    EXPECT_EQ(m_site->ReportGain(kMerq, 2, 1, -300), 1);
    EXPECT_EQ(m_site->ReportLabel(kMerq, 2, 1, "Lobby"), 1);
    EXPECT_FALSE(client.ReadItem(kSiteQuietMs));  // no frame before the service's first
    // This first frame releases the held reports. They arrive in the order they were made, and
    // ahead of the reply to the frame itself.
    client.SendFrame(Request(cmd::kVer, kDeviceThis, kDeviceThis, {0}, true));
    const auto gain = client.ReadFrame();
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->command, cmd::kGain);
    EXPECT_EQ(gain->port, kReportPort);
    EXPECT_EQ(gain->flags, kFlagFromUnit | kFlagAbsolute);
    EXPECT_EQ(gain->Value(), -300);
    const auto label = client.ReadFrame();
    ASSERT_TRUE(label);
    // One address word and eight words of text with two 16-bit characters each. "Lobby" fills them
    // as L-o, b-b and y-0.
    EXPECT_EQ(label->WordCount(), 9u);
    EXPECT_EQ(label->Word(1), ('L' << 16) | 'o');
    EXPECT_EQ(label->Word(3), ('y' << 16) | 0u);
    const auto ver = client.ReadFrame();
    ASSERT_TRUE(ver);
    EXPECT_EQ(ver->command, cmd::kVer);
    // From here on reports go out without waiting for another frame.
    EXPECT_EQ(m_site->ReportMute(kMerq, 2, 1, true), 1);
    EXPECT_EQ(m_site->ReportLevel(kMerq, 2, 1, 0, -2000), 1);
    const auto mute = client.ReadFrame();
    ASSERT_TRUE(mute);
    EXPECT_EQ(mute->Value(), 1);
    const auto level = client.ReadFrame();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->command, cmd::kLvl);
    EXPECT_EQ(static_cast<std::int32_t>(level->Word(1)), -2000);
    EXPECT_EQ(m_site->ReportMatrixRow(kMerq, 3, 2, {1, 2, 3, 4, 5, 6}), 1);
    const auto row = client.ReadFrame();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->command, cmd::kMtrx2);
    // The address word and one word for each of the six values.
    EXPECT_EQ(row->WordCount(), 7u);
    EXPECT_EQ(row->Word(6), 6u);
    EXPECT_EQ(m_site->ReportGain({2, 0}, 2, 1, 0), 0);  // no such unit
}

TEST_F(UnitSiteTest, ReplyFaults_DropDuplicateAndTheCommandFilter) {
    Start();
    auto client = Online();
    // Limits the reply faults to command 56. The reads below show that this is VER: the drop
    // passes the UID reply by and strikes the VER reply.
    ASSERT_TRUE(m_site->ApplyFault("reply-command=56"));
    // The count falls only for replies that pass the filter, so the UID reply does not use it up.
    ASSERT_TRUE(m_site->ApplyFault("drop=1"));
    client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    EXPECT_TRUE(client->ReadFrame());  // UID is not struck
    client->SendFrame(Request(cmd::kVer, 1, 0, {0}, true));
    EXPECT_FALSE(client->ReadFrame(kSiteQuietMs));
    // The filter set above still holds, so the next VER reply is the one sent twice.
    ASSERT_TRUE(m_site->ApplyFault("duplicate=1"));
    client->SendFrame(Request(cmd::kVer, 1, 0, {0}, true));
    const auto first = client->ReadFrame();
    const auto second = client->ReadFrame();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(EncodeFrame(*first), EncodeFrame(*second));
    // The count of one is spent, so this request gets a single reply again.
    client->SendFrame(Request(cmd::kVer, 1, 0, {0}, true));
    EXPECT_TRUE(client->ReadFrame());
    EXPECT_FALSE(client->ReadFrame(kSiteQuietMs));
}

TEST_F(UnitSiteTest, ErrorFaults_UnitErrorPacketAndErrorMarker) {
    Start();
    auto client = Online();
    // The value is a count and the error code, so one request is answered with an error frame
    // instead of its echo.
    ASSERT_TRUE(m_site->ApplyFault("error-packet=1:0x8000000D"));
    client->SendFrame(Request(cmd::kGain, 1, 0, {AddressWord(1, 2, 100)}));
    const auto error = client->ReadFrame();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->command, cmd::kError);
    // The high half of word 0 names the command that failed; the low half is 0.
    EXPECT_EQ(error->Word(0), std::uint32_t{cmd::kGain} << 16);
    EXPECT_EQ(error->Word(1), 0x8000000Du);
    ASSERT_TRUE(m_site->ApplyFault("error-marker=1"));
    client->SendFrame(Request(cmd::kGain, 1, 0, {AddressWord(1, 2, 100)}));
    // The marker is four bare bytes and not a frame, so it has to be read as an item.
    const auto marker = client->ReadItem();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->bytes, (std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x05}));
}

TEST_F(UnitSiteTest, FrameFaults_BadChecksumAndGarbage) {
    Start();
    auto client = Online();
    ASSERT_TRUE(m_site->ApplyFault("bad-checksum=1"));
    client->SendFrame(UidQuery());
    // ReadItem hands over a damaged frame as an item of its own kind, which the test needs to see.
    const auto bad = client->ReadItem();
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->kind, InputItem::Kind::BadFrame);
    EXPECT_TRUE(client->ReadFrame());  // the second unit's reply is sound
    ASSERT_TRUE(m_site->ApplyFault("garbage"));
    client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    // The junk comes ahead of the reply, and the reply behind it must still be found.
    const auto junk = client->ReadItem();
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->kind, InputItem::Kind::Garbage);
    EXPECT_TRUE(client->ReadFrame());
}

TEST_F(UnitSiteTest, BadChecksumFromTheService_IsAnsweredWithABadChecksumError) {
    Start();
    auto client = Online();
    auto bytes = EncodeFrame(Request(cmd::kGain, 1, 0, {AddressWord(1, 2, 100)}));
    // Changed after encoding, so the checksum no longer fits the bytes. Byte 11 is the last of the
    // 12-byte header; the payload stays as it was.
    bytes[11] ^= 0xFF;
    client->SendBytes(bytes);
    const auto error = client->ReadFrame();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->command, cmd::kError);
    EXPECT_EQ(error->Word(1), kErrorBadChecksum);
    const auto received = m_site->WaitForReceived(
        [](const Received& r) { return r.kind == Received::Kind::BadFrame; }, 1000);
    ASSERT_TRUE(received);
    // The record holds the damaged bytes exactly as they came in.
    EXPECT_EQ(received->bytes, bytes);
}

// Runs the site on the fake clock with a client already online, so each test starts from binary
// mode and moves time itself.
class FakeClockSiteTest : public UnitSiteTest {
  protected:
    void SetUp() override {
        SiteOptions options = TwoUnits();
        options.clock = &m_clock;
        // The zero pause from TwoUnits is needed: with a longer one the login in Online would wait
        // for an Advance that nobody makes.
        Start(options);
        m_client = Online();
    }

    // A member of the derived class, so it goes away before the site and the clock in the base.
    std::unique_ptr<RawClient> m_client;
};

TEST_F(FakeClockSiteTest, DelayFault_HoldsTheReplyUntilTheTimeHasPassed) {
    ASSERT_TRUE(m_site->ApplyFault("delay=2500"));
    m_client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    // The request has reached the site by now, so its delay is counted from before the Advance
    // below.
    EXPECT_FALSE(m_client->ReadFrame(kSiteQuietMs));
    m_clock.Advance(2500);
    EXPECT_TRUE(m_client->ReadFrame());
}

TEST_F(FakeClockSiteTest, SplitFault_WritesTheFrameInPiecesCutInsideTheHeader) {
    ASSERT_TRUE(m_site->ApplyFault("split"));
    m_client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    // The reply has 16 bytes, 12 of header and one word. It is written as 7, 8 and 1, with 2 ms on
    // the fake clock between the pieces, so the first cut lies in the header and the second in the
    // word.
    EXPECT_EQ(m_client->ReadRaw(1000).size(), 7u);
    EXPECT_TRUE(m_client->ReadRaw(kSiteQuietMs).empty());
    m_clock.Advance(2);
    EXPECT_EQ(m_client->ReadRaw(1000).size(), 8u);
    m_clock.Advance(2);
    EXPECT_EQ(m_client->ReadRaw(1000).size(), 1u);
}

TEST_F(FakeClockSiteTest, CoalesceFault_WritesTwoFramesAtOnce) {
    ASSERT_TRUE(m_site->ApplyFault("coalesce"));
    m_client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    // The first reply is held back to wait for a second one.
    EXPECT_TRUE(m_client->ReadRaw(kSiteQuietMs).empty());
    m_client->SendFrame(Request(cmd::kUid, 3, 1, {0}, true));
    // The second reply completes the pair and both go out without any Advance: 2 * (12 + 4) = 32
    // bytes.
    EXPECT_EQ(m_client->ReadRaw(1000).size(), 2 * (kFrameHeaderSize + 4));
    // A lone frame goes out once the gathering time is over.
    m_client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    EXPECT_TRUE(m_client->ReadRaw(kSiteQuietMs).empty());
    // 20 ms is enough to end the gathering time, and the single reply goes out alone.
    m_clock.Advance(20);
    EXPECT_EQ(m_client->ReadRaw(1000).size(), kFrameHeaderSize + 4);
}

// A SYSRESULT as read back: (check bit, pass/fail, text).
std::tuple<std::uint32_t, std::uint32_t, std::string> ReadSysResult(const Frame& frame) {
    std::string text;
    // The text starts at word 1, four characters to a word with the first in the top byte, and
    // ends at a zero byte.
    for (std::size_t w = 1; w < frame.WordCount(); ++w) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = static_cast<char>((frame.Word(w) >> shift) & 0xFF);
            if (c == 0) {
                return {frame.Word(0) >> 16, frame.Word(0) & 0xFFFF, text};
            }
            text += c;
        }
    }
    // Reached when the text fills its last word and has no zero byte, or when there are no text
    // words.
    return {frame.Word(0) >> 16, frame.Word(0) & 0xFFFF, text};
}

TEST_F(FakeClockSiteTest, SysChecks_AnsweredByScriptInBitOrderAfterTheirDelays) {
    // Longer than the 40 characters that a result carries, so the cut can be seen below.
    const std::string longText(45, 'x');
    // Each entry is a check bit with its result, text, delay in ms and whether it is answered at
    // all. Check 8 is not, so no result for it may appear.
    ASSERT_TRUE(m_site->SetSysCheckScript(kMerq,
                                          SysCheckScript{{1, {2, "Network slow", 0, true}},
                                                         {4, {0, longText, 1000, true}},
                                                         {8, {1, "never", 0, false}}}));
    // Checks 1, 4, 8 and 16: 16 is not named and passes with "OK" at once after 4.
    m_client->SendFrame(Request(cmd::kSysChecks, 3, 1, {1 | 4 | 8 | 16}, false));
    std::vector<Frame> results;
    // Reads until nothing comes for quietMs. Frames of other commands are dropped, so they do not
    // upset the count of results.
    const auto readResults = [&](int quietMs) {
        while (auto frame = m_client->ReadFrame(quietMs)) {
            if (frame->command == cmd::kSysResult) {
                results.push_back(*frame);
            }
        }
    };
    readResults(kSiteQuietMs);
    // Only check 1 has come. Check 4 waits for its 1000 ms and holds back 16 behind it, although
    // 16 has no delay of its own.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(ReadSysResult(results[0]), std::make_tuple(1u, 2u, std::string("Network slow")));
    EXPECT_EQ(results[0].deviceType, kMerq.deviceType);
    EXPECT_EQ(results[0].deviceId, kMerq.deviceId);
    // The replies to other requests are not held up by the waiting results.
    m_client->SendFrame(Request(cmd::kUid, 3, 1, {0}, true));
    const auto uid = m_client->ReadFrame();
    ASSERT_TRUE(uid);
    EXPECT_EQ(uid->command, cmd::kUid);
    // Releases check 4 and then 16; the unanswered 8 between them does not block the order.
    m_clock.Advance(1000);
    readResults(kSiteQuietMs);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(ReadSysResult(results[1]), std::make_tuple(4u, 0u, std::string(40, 'x')));
    EXPECT_EQ(ReadSysResult(results[2]), std::make_tuple(16u, 1u, std::string("OK")));
    // A unit without a script stays silent; so does one whose script was taken away.
    ASSERT_TRUE(m_site->SetSysCheckScript(kMerq, std::nullopt));
    m_client->SendFrame(Request(cmd::kSysChecks, 3, 1, {1}, false));
    m_client->SendFrame(Request(cmd::kSysChecks, 1, 0, {1}, false));
    readResults(kSiteQuietMs);
    // Still the three results from before: neither request added one.
    EXPECT_EQ(results.size(), 3u);
    EXPECT_FALSE(m_site->SetSysCheckScript({9, 9}, SysCheckScript{}));
}

TEST_F(UnitSiteTest, ReportGate_CarriesTheMask) {
    Start();
    auto client = Online();
    // Reports wait for the client's first frame, so this exchange opens the way for the one below.
    client->SendFrame(Request(cmd::kUid, 1, 0, {0}, true));
    ASSERT_TRUE(client->ReadFrame());
    ASSERT_EQ(m_site->ReportGate(kJyr, 0x5), 1);
    const auto gate = client->ReadFrame();
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->command, cmd::kGate);
    EXPECT_EQ(gate->Word(0), 0x5u);
}

TEST_F(UnitSiteTest, CloseFaults_ClosingInBinaryOnResetAndOnDemand) {
    Start();
    ASSERT_TRUE(m_site->ApplyFault("close=binary"));
    {
        // The login and discovery still work, as the fault strikes only in binary mode.
        auto client = Online();
        client->SendFrame(UidQuery());
        EXPECT_TRUE(client->WaitClosed());
    }
    ASSERT_TRUE(m_site->ApplyFault("none"));
    ASSERT_TRUE(m_site->ApplyFault("close-on-reset"));
    {
        auto client = Online();
        client->SendFrame(Request(cmd::kReset, kDeviceAll, kDeviceAll, {0}));
        EXPECT_TRUE(client->WaitClosed());
    }
    auto client = Online();
    client->SendFrame(Request(cmd::kReset, kDeviceAll, kDeviceAll, {0}));
    EXPECT_FALSE(client->ReadFrame(kSiteQuietMs));  // a RESET is not answered
    m_site->CloseConnections();
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(UnitSiteTest, SilentInBinary_NoReplyButEverythingIsRecorded) {
    Start();
    ASSERT_TRUE(m_site->ApplyFault("silent=binary"));
    auto client = Online();
    // Taken once the client is online, so the waits below look only at frames received from here
    // on.
    const auto from = m_site->NextSequence();
    client->SendFrame(UidQuery());
    EXPECT_FALSE(client->ReadFrame(kSiteQuietMs));
    EXPECT_TRUE(m_site->WaitForFrame(cmd::kUid, 1000, 1, from));
    EXPECT_FALSE(m_site->WaitForFrame(cmd::kVer, 50, -1, from));
}

TEST_F(UnitSiteTest, Stop_WithAnOpenConnection_ClosesItAndIsIdempotent) {
    Start();
    auto client = Online();
    m_site->Stop();
    EXPECT_TRUE(client->WaitClosed());
    // A second Stop must do no harm, whether or not a connection was open at the first.
    m_site->Stop();
    EXPECT_EQ(m_site->ConnectionCount(), 0);
}

}  // namespace
}  // namespace sim
