/*
 * Hands request frames straight to one simulated unit and checks both the frames it answers and
 * the state it keeps afterwards. Most tests go through One, which expects a single reply; the
 * record tests cut their data into numbered chunks with PutGetWrite and fill it with Pattern.
 * State builds up from call to call within a test, so the order of the requests matters there,
 * while each test starts with a fresh unit and no faults switched on. No socket or site takes
 * part.
 */
#include "tests/sim/sim_unit.h"

#include <gtest/gtest.h>

#include <numeric>

#include "service/store/byte_order.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"

namespace sim {
namespace {

using test::Request;

constexpr UnitAddress kUnitJyr{1, 2};
constexpr std::uint8_t kGroupMic = 3;

class SimUnitTest : public ::testing::Test {
  protected:
    // An empty answer fails the size check but does not end the test, so a blank frame is returned
    // instead of calling front() on an empty vector. The checks that follow then run on defined
    // values.
    Frame One(const Frame& request) {
        const auto replies = m_unit.Handle(request, m_faults);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? Frame{} : replies.front();
    }

    // Sets the gain of microphone channel 4, in hundredths of a dB. With the flags cleared the
    // unit takes the value as a step from the stored gain instead of as the new gain.
    Frame Gain(std::int16_t value, bool absolute = true) {
        Frame request = Request(cmd::kGain, 1, 2, {AddressWord(4, kGroupMic, value)});
        if (!absolute) {
            request.flags = 0;
        }
        return One(request);
    }

    // The unit number comes back in two places, the UID answer and the default settings record,
    // and both tests compare against this value.
    SimUnit m_unit{kUnitJyr, 0x0001A2B3};
    Faults m_faults;
};

// The request goes to every device, yet the reply must name the unit that answers, type 1 and id
// 2, and not repeat the address asked.
TEST_F(SimUnitTest, Reply_CarriesTheUnitsOwnAddressReplyPortAndAbsoluteFlag) {
    const Frame reply = One(Request(cmd::kUid, kDeviceAll, kDeviceAll, {0}, true));
    EXPECT_EQ(reply.port, kReplyPort);
    EXPECT_EQ(reply.port & 0xFF, 0);
    EXPECT_EQ(reply.flags, kFlagAbsolute);
    EXPECT_EQ(reply.deviceType, 1);
    EXPECT_EQ(reply.deviceId, 2);
    EXPECT_EQ(reply.command, cmd::kUid);
    EXPECT_EQ(reply.Word(0), 0x0001A2B3u);
}

TEST_F(SimUnitTest, IdentityQueries_AnswerVersionAndDictionaryVersion) {
    m_unit.SetVersion(2, 0, 1);
    m_unit.SetDictionaryVersion(7);
    // The version packs into one word as major, minor and build, one byte each: 2, 0, 1 gives
    // 0x020001.
    EXPECT_EQ(One(Request(cmd::kVer, 254, 254, {0}, true)).Word(0), 0x020001u);
    EXPECT_EQ(One(Request(cmd::kDver, 1, 2, {0}, true)).Word(0), 7u);
}

// A query for a value that was never set is still answered, with the channel and group it asked
// for and a default: 0 for the gain, 2000 (20 dB) for the maximum.
TEST_F(SimUnitTest, Query_BeforeAnySet_GivesDefaultsWithTheAskedAddress) {
    const Frame reply = One(Request(cmd::kGain, 1, 2, {AddressWord(4, kGroupMic, 0)}, true));
    EXPECT_EQ(reply.WordCount(), 1u);
    EXPECT_EQ(reply.Channel(), 4);
    EXPECT_EQ(reply.Group(), kGroupMic);
    EXPECT_EQ(reply.Value(), 0);
    const Frame max = One(Request(cmd::kMax, 1, 2, {AddressWord(4, kGroupMic, 0)}, true));
    EXPECT_EQ(max.Value(), 2000);
}

TEST_F(SimUnitTest, Set_IsEchoedFiledAndAnsweredToTheNextQuery) {
    const Frame echo = Gain(-1200);
    EXPECT_EQ(echo.command, cmd::kGain);
    EXPECT_EQ(echo.Value(), -1200);
    EXPECT_EQ(echo.Channel(), 4);
    // The last part of the key is 0 because a gain is found by group and channel alone. The stored
    // word holds the address as well as the value, as the request carried it.
    const auto stored = m_unit.Words({cmd::kGain, kGroupMic, 4, 0});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(0), AddressWord(4, kGroupMic, -1200));
    EXPECT_EQ(One(Request(cmd::kGain, 1, 2, {AddressWord(4, kGroupMic, 0)}, true)).Value(), -1200);
}

TEST_F(SimUnitTest, RelativeGain_IsAddedAndClampedToTheChannelLimits) {
    Gain(1800);
    EXPECT_EQ(Gain(500, false).Value(), 2000);  // +5 dB on 18 dB with the maximum at 20 dB
    // The minimum travels in the value half of the address word and the maximum in a word of its
    // own. The step of -3000 from at most 2000 ends at -1000 or below, so the new minimum is the
    // answer; 250 more gives -750.
    One(Request(cmd::kMinMax, 1, 2, {AddressWord(4, kGroupMic, -1000), 1000}));
    EXPECT_EQ(Gain(-3000, false).Value(), -1000);
    EXPECT_EQ(Gain(250, false).Value(), -750);
    EXPECT_EQ(One(Request(cmd::kMax, 1, 2, {AddressWord(4, kGroupMic, 0)}, true)).Value(), 1000);
}

// Value 2 means toggle. The echo holds the state that results, 0 or 1, so a client never has to
// work out a toggle itself: from the initial 0 the first toggle gives 1, the second 0.
TEST_F(SimUnitTest, ToggleMute_IsResolvedInTheEcho) {
    const auto mute = [&](std::int16_t value) {
        return One(Request(cmd::kMute, 1, 2, {AddressWord(1, 2, value)})).Value();
    };
    EXPECT_EQ(mute(2), 1);
    EXPECT_EQ(mute(2), 0);
    EXPECT_EQ(mute(1), 1);
    EXPECT_EQ(mute(2), 0);
}

TEST_F(SimUnitTest, SafetyMute_SetToggleAndQuery) {
    EXPECT_EQ(One(Request(cmd::kSftyMute, 255, 255, {1})).Word(0), 1u);
    EXPECT_EQ(m_unit.SafetyMute(), 1);
    EXPECT_EQ(One(Request(cmd::kSftyMute, 255, 255, {2})).Word(0), 0u);
    EXPECT_EQ(One(Request(cmd::kSftyMute, 1, 2, {0}, true)).Word(0), 0u);
}

// A gain set has exactly one word, so the second word makes the request invalid. The error carries
// the failed command in the upper half of word 0 and the code in word 1, and the store must stay
// untouched.
TEST_F(SimUnitTest, WordCountOtherThanTheTables_IsAnArgumentError) {
    const Frame error = One(Request(cmd::kGain, 1, 2, {AddressWord(4, kGroupMic, 0), 0}));
    EXPECT_EQ(error.command, cmd::kError);
    EXPECT_EQ(error.Word(0), std::uint32_t{cmd::kGain} << 16);
    EXPECT_EQ(error.Word(1), kErrorArgument);
    EXPECT_FALSE(m_unit.Words({cmd::kGain, kGroupMic, 4, 0}));
}

TEST_F(SimUnitTest, ResetAndUnknownCommand_NothingOrAnUnknownCommandError) {
    // A RESET has no reply, so this calls Handle directly; One would report the missing frame as a
    // failure.
    EXPECT_TRUE(m_unit.Handle(Request(cmd::kReset, 255, 255, {0}), m_faults).empty());
    const Frame error = One(Request(200, 1, 2, {0}));
    EXPECT_EQ(error.command, cmd::kError);
    EXPECT_EQ(error.Word(0), 200u << 16);
    EXPECT_EQ(error.Word(1), kErrorUnknownCommand);
}

// PUTGET write of `data` to (group, channel) in chunks as the service sends them.
std::vector<Frame> PutGetWrite(std::uint8_t group,
                               std::uint8_t channel,
                               const std::vector<std::uint8_t>& data) {
    std::vector<Frame> chunks;
    // Rounds up so that a partly filled last chunk counts: 20000 bytes give (20000 + 8167) / 8168
    // = 3 chunks, of 8168, 8168 and 3664 bytes. Empty data gives no chunk at all.
    const auto count = static_cast<std::uint32_t>((data.size() + kChunkSize - 1) / kChunkSize);
    for (std::uint32_t k = 1; k <= count; ++k) {
        Frame frame = Request(cmd::kPutGet, 1, 2, {AddressWord(channel, group, 0), count, k});
        // Chunk numbers start at 1 on the wire, so the offset into the data uses k - 1.
        const std::size_t begin = (k - 1) * kChunkSize;
        const std::size_t end = std::min(data.size(), begin + kChunkSize);
        frame.payload.insert(frame.payload.end(),
                             data.begin() + static_cast<std::ptrdiff_t>(begin),
                             data.begin() + static_cast<std::ptrdiff_t>(end));
        chunks.push_back(frame);
    }
    return chunks;
}

// Bytes count up from 7 and wrap after 255. As 8168 is not a multiple of 256, the second chunk
// starts at 239 and not at 7, so chunks joined in the wrong order do not compare equal.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    std::iota(data.begin(), data.end(), std::uint8_t{7});
    return data;
}

TEST_F(SimUnitTest, PutGetWriteOfThreeChunks_EchoesEachHeadAndStoresTheRecord) {
    const auto data = Pattern(20000);
    const auto chunks = PutGetWrite(13, 5, data);
    ASSERT_EQ(chunks.size(), 3u);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        const Frame echo = One(chunks[k - 1]);
        EXPECT_EQ(echo.command, cmd::kPutGet);
        EXPECT_EQ(echo.WordCount(), 3u);
        EXPECT_EQ(echo.Word(0), AddressWord(5, 13, 0));
        EXPECT_EQ(echo.Word(1), 3u);
        EXPECT_EQ(echo.Word(2), k);
        // The record must not be visible while its upload is incomplete; it appears with the third
        // chunk and not before.
        EXPECT_EQ(m_unit.Record(13, 5).has_value(), k == 3);
    }
    EXPECT_EQ(m_unit.Record(13, 5), data);
}

TEST_F(SimUnitTest, PutGetReadOfALongRecord_GivesEachChunkWithTheTotal) {
    const auto data = Pattern(20000);
    m_unit.SetRecord(13, 5, data);
    std::vector<std::uint8_t> read;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // The request claims a total of 1, but the reply states the record's real total, 3, so a
        // reader can learn the length from its first chunk.
        const Frame reply = One(Request(cmd::kPutGet, 1, 2, {AddressWord(5, 13, 0), 1, k}, true));
        EXPECT_EQ(reply.Word(0), AddressWord(5, 13, 0));
        EXPECT_EQ(reply.Word(1), 3u);
        EXPECT_EQ(reply.Word(2), k);
        // The first 12 bytes are the three head words; record data starts after them.
        read.insert(read.end(), reply.payload.begin() + 12, reply.payload.end());
    }
    EXPECT_EQ(read, data);
    const Frame beyond = One(Request(cmd::kPutGet, 1, 2, {AddressWord(5, 13, 0), 3, 4}, true));
    EXPECT_EQ(beyond.command, cmd::kError);
    EXPECT_EQ(beyond.Word(1), kErrorArgument);
}

// After chunk 1 the unit expects chunk 2, so chunk 3 is refused and no record appears. A chunk
// count of 0 is refused as well.
TEST_F(SimUnitTest, PutGetWriteOutOfOrder_IsAnArgumentErrorAndStoresNothing) {
    const auto chunks = PutGetWrite(13, 5, Pattern(20000));
    One(chunks[0]);
    const Frame error = One(chunks[2]);
    EXPECT_EQ(error.command, cmd::kError);
    EXPECT_EQ(error.Word(0), std::uint32_t{cmd::kPutGet} << 16);
    EXPECT_EQ(error.Word(1), kErrorArgument);
    EXPECT_FALSE(m_unit.Record(13, 5));
    Frame noChunks = chunks[0];
    noChunks.SetWord(1, 0);
    EXPECT_EQ(One(noChunks).command, cmd::kError);
}

TEST_F(SimUnitTest, DictionaryUpload_MakesItsVersionTheUnitsOwn) {
    m_unit.SetDictionaryVersion(7);
    std::vector<std::uint8_t> image(5964, 0);
    // Byte 3 of the image is where the unit reads the new version. The image fits into one chunk,
    // so the version changes with that single write.
    image[3] = 8;
    for (const Frame& chunk : PutGetWrite(kGroupDictionary, 0, image)) {
        One(chunk);
    }
    EXPECT_EQ(m_unit.DictionaryVersion(), 8);
}

// Numbers are loaded byte by byte from fixed offsets, some of them odd, such as 41, so no struct
// may be laid over the record. The name is read up to its first zero byte.
TEST_F(SimUnitTest, DefaultSettingsRecord_HoldsTheUnitsIdentityInNetworkOrder) {
    const auto record = m_unit.Record(kGroupUnit, 0);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->size(), kSettingsRecordSize);
    EXPECT_EQ(byte_order::LoadBe32(record->data()), kSettingsRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->data() + 4)), "JYR-02")
        << "named as installed";
    EXPECT_EQ(byte_order::LoadBe32(record->data() + 20), 0x0001A2B3u);
    EXPECT_EQ(record->at(24), 2);
    EXPECT_EQ(byte_order::LoadBe32(record->data() + 41), 57600u);
    EXPECT_EQ(record->at(141), 8);
}

TEST_F(SimUnitTest, DefaultOutputRecords_ExistForTheModelsOutputsOnly) {
    const auto first = m_unit.Record(kGroupOutput, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), kOutputRecordSize);
    EXPECT_EQ(byte_order::LoadBe16(first->data() + 4), 'O');
    // The loader returns an unsigned value; the cast brings back the sign, 0xE69C becoming -6500.
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(first->data() + 43)), -6500);
    EXPECT_TRUE(m_unit.Record(kGroupOutput, 12));
    EXPECT_FALSE(m_unit.Record(kGroupOutput, 13));
    SimUnit merq({3, 0}, 1);
    const auto speaker = merq.Record(kGroupOutput, 9);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(speaker->data() + 39)), -1000);
}

// Reading a record the unit does not hold is no error: the reply is a bare head with a total of 1.
// Asking past the end of a held record is an error instead.
TEST_F(SimUnitTest, PutGetReadOfAnUnheldRecord_IsOneChunkWithoutData) {
    const Frame reply =
        One(Request(cmd::kPutGet, 1, 2, {AddressWord(1, kGroupUnit, 0), 1, 1}, true));
    EXPECT_EQ(reply.Channel(), 1);
    EXPECT_EQ(reply.WordCount(), 3u);
    EXPECT_EQ(reply.Word(1), 1u);
}

// The count is passed apart from the entries so that a query can claim more than it carries. Each
// entry takes two words, the address and a zero that the reply replaces with the level.
Frame LevelQuery(const std::vector<std::array<std::uint32_t, 3>>& entries, std::uint32_t count) {
    Frame frame = Request(cmd::kLvlQuery, 1, 2, {count}, true);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& [channel, group, kind] = entries[k];
        // Channel in the top byte, group in the next, meter kind in the lower half: channel 4,
        // group 3, kind 0 gives 0x04030000.
        frame.SetWord(1 + 2 * k, (channel << 24) | (group << 16) | kind);
        frame.SetWord(2 + 2 * k, 0);
    }
    return frame;
}

TEST_F(SimUnitTest, LevelQuery_AnswersEachEntryWithItsLevel) {
    m_unit.SetLevel(kGroupOutput, 3, 1, -2000);
    const Frame reply = One(LevelQuery({{3, kGroupOutput, 1}, {4, kGroupMic, 0}}, 2));
    EXPECT_EQ(reply.command, cmd::kLvlQuery);
    ASSERT_EQ(reply.WordCount(), 5u);
    EXPECT_EQ(reply.Word(0), 2u);
    EXPECT_EQ(reply.Word(1), (3u << 24) | (std::uint32_t{kGroupOutput} << 16) | 1u);
    EXPECT_EQ(static_cast<std::int32_t>(reply.Word(2)), -2000);
    EXPECT_EQ(reply.Word(3), (4u << 24) | (std::uint32_t{kGroupMic} << 16));
    // No level was set for this microphone and the living signal is off, so it reads 0.
    EXPECT_EQ(reply.Word(4), 0u);
}

TEST_F(SimUnitTest, LevelQueryWithMoreEntriesThanItHolds_IsAnArgumentError) {
    for (std::uint32_t count : {3u, 256u}) {
        const Frame reply = One(LevelQuery({{3, kGroupOutput, 1}}, count));
        EXPECT_EQ(reply.command, cmd::kError) << count;
        EXPECT_EQ(reply.Word(1), kErrorArgument) << count;
    }
}

// The faults change only the count the reply claims. The level reply still has its three real
// words, so a client that trusts the count would read past the end.
TEST_F(SimUnitTest, ChunkAndCountFaults_ClaimTheImpossibleCounts) {
    m_faults.putgetChunkCount = 0xFFFFFFFFu;
    m_faults.levelCount = 0x7FFFFFFFu;
    EXPECT_EQ(One(Request(cmd::kPutGet, 1, 2, {AddressWord(0, kGroupUnit, 0), 1, 1}, true)).Word(1),
              0xFFFFFFFFu);
    const Frame levels = One(LevelQuery({{3, kGroupOutput, 1}}, 1));
    EXPECT_EQ(levels.Word(0), 0x7FFFFFFFu);
    EXPECT_EQ(levels.WordCount(), 3u);
}

// A report is filed without an answer, and the next query must return it just like a value set by
// a command.
TEST_F(SimUnitTest, Report_IsFiledAsTheUnitsOwnValue) {
    Frame report;
    report.command = cmd::kGain;
    report.SetWord(0, AddressWord(4, kGroupMic, 300));
    m_unit.ApplyReport(report);
    EXPECT_EQ(One(Request(cmd::kGain, 1, 2, {AddressWord(4, kGroupMic, 0)}, true)).Value(), 300);
}

}  // namespace
}  // namespace sim
