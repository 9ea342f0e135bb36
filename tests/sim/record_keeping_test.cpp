// A unit keeps what it was told: channel sets change the records it serves, so a later pull of
// the record agrees with the set, and a written record answers the channel queries after it.

#include <gtest/gtest.h>

#include "service/store/byte_order.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/record_fields.h"
#include "tests/sim/sim_unit.h"
#include "tests/support/sim_units.h"

namespace sim {
namespace {

using test::Request;

using ::test::kMerq0;
// Has no record of its own: a set sent to this group lands in a microphone or line-input record.
constexpr std::uint8_t kGroupInput = 1;

// Hands frames straight to one unit, with no byte stream between. GoogleTest builds a new fixture
// object for each test, so each one starts from a fresh unit.
class RecordKeepingTest : public ::testing::Test {
  protected:
    // With no reply the expectation fails but the test goes on with an empty frame, so later
    // checks may fail as a consequence.
    Frame One(Frame request) {
        const auto replies = m_unit.Handle(request, m_faults);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? Frame{} : replies.front();
    }

    // Clearing the flags turns the value into a step that is added to the stored one.
    Frame Set(std::uint16_t command, std::vector<std::uint32_t> words, bool absolute = true) {
        Frame request = Request(command, kMerq0.deviceType, kMerq0.deviceId, std::move(words));
        if (!absolute) {
            request.flags = 0;
        }
        return One(request);
    }

    // The address word carries 0 as its value, so a nonzero result has to come from the unit.
    std::int16_t Query(std::uint16_t command, std::uint8_t group, std::uint8_t channel) {
        return One(Request(command,
                           kMerq0.deviceType,
                           kMerq0.deviceId,
                           {AddressWord(channel, group, 0)},
                           true))
            .Value();
    }

    // Gives -1 for an absent record or a slot that does not fit, so -1 is a poor choice for an
    // expected value.
    std::int16_t InRecord(std::uint8_t group, std::uint8_t channel, RecordSlot slot) const {
        const auto record = m_unit.Record(group, channel);
        EXPECT_TRUE(record);
        return record ? ReadSlot(*record, slot).value_or(-1) : -1;
    }

    SimUnit m_unit{kMerq0, 0x00010300};
    Faults m_faults;
};

// Group, channel, command, value set, where it lands in the record.
TEST_F(RecordKeepingTest, ChannelSets_LandInTheRecordThatAPullReads) {
    struct Case {
        std::uint8_t group;
        std::uint8_t channel;
        std::uint16_t command;
        std::int16_t value;
        RecordSlot slot;
    };

    // Line input 6 is a valid channel because line inputs are numbered after the microphones. The
    // negative values check that the sign survives the two-byte slot.
    const Case cases[] = {
        {kGroupOutput, 3, cmd::kGain, -1200, {39, 2}},
        {kGroupOutput, 3, cmd::kMute, 1, {38, 1}},
        {kGroupMic, 2, cmd::kGain, 650, {39, 2}},
        {kGroupLineInput, 6, cmd::kMax, 1000, {41, 2}},
        {kGroupFader, 1, cmd::kMin, -4000, {43, 2}},
        {kGroupTelcoRx, 1, cmd::kMute, 1, {38, 1}},
        {kGroupProcBlock, 4, cmd::kGain, -300, {39, 2}},
    };
    // Looks at the record and at the query answer, so the two cannot drift apart unnoticed.
    for (const Case& c : cases) {
        Set(c.command, {AddressWord(c.channel, c.group, c.value)});
        EXPECT_EQ(InRecord(c.group, c.channel, c.slot), c.value) << CommandName(c.command);
        EXPECT_EQ(Query(c.command, c.group, c.channel), c.value) << CommandName(c.command);
    }
}

TEST_F(RecordKeepingTest, TogglesStepsAndLimitsAreStoredAsTheirResult) {
    // A mute value of 2 toggles. The record has to hold the outcome, 1 and then 0, and not the 2
    // that was sent.
    Set(cmd::kMute, {AddressWord(1, kGroupOutput, 2)});
    EXPECT_EQ(InRecord(kGroupOutput, 1, {38, 1}), 1);
    Set(cmd::kMute, {AddressWord(1, kGroupOutput, 2)});
    EXPECT_EQ(InRecord(kGroupOutput, 1, {38, 1}), 0);

    // The minimum travels in the address word and the maximum in the word after it, yet the record
    // holds the maximum first, at 41, and the minimum at 43.
    Set(cmd::kMinMax, {AddressWord(1, kGroupOutput, -3000), 600});
    EXPECT_EQ(InRecord(kGroupOutput, 1, {43, 2}), -3000);
    EXPECT_EQ(InRecord(kGroupOutput, 1, {41, 2}), 600);
    // +10 dB from 0 is held at the new maximum.
    Set(cmd::kGain, {AddressWord(1, kGroupOutput, 1000)}, false);
    EXPECT_EQ(InRecord(kGroupOutput, 1, {39, 2}), 600);
}

// Group I names a microphone up to the model's last one, then a line input.
TEST_F(RecordKeepingTest, GroupInput_ReachesTheMicrophoneOrLineInputRecord) {
    // Inputs 4 and 5 lie on either side of the boundary between microphones and line inputs. The
    // line input keeps its running number 5 in its own group and does not restart at 1.
    Set(cmd::kGain, {AddressWord(4, kGroupInput, -500)});
    Set(cmd::kGain, {AddressWord(5, kGroupInput, -700)});
    EXPECT_EQ(InRecord(kGroupMic, 4, {39, 2}), -500);
    EXPECT_EQ(InRecord(kGroupLineInput, 5, {39, 2}), -700);
}

TEST_F(RecordKeepingTest, Label_RenamesTheChannelAndBothSidesOfABusChannel) {
    // "Desk" and then zeros, two characters a word.
    const std::vector<std::uint32_t> desk = {0x00440065, 0x0073006B, 0, 0, 0, 0, 0, 0};
    // Builds nine words: the address, whose value field picks the side of a bus channel, and the
    // eight words of the name.
    auto label = [&](std::uint8_t group, std::uint8_t channel, std::int16_t side) {
        std::vector<std::uint32_t> words{AddressWord(channel, group, side)};
        words.insert(words.end(), desk.begin(), desk.end());
        Set(cmd::kLabel, words);
    };
    label(kGroupOutput, 2, 0);
    label(kGroupBusAudio, 1, 1);
    const auto output = m_unit.Record(kGroupOutput, 2);
    ASSERT_TRUE(output);
    EXPECT_EQ(ReadName(*output, {4, kNameBytes}), desk);
    const auto bus = m_unit.Record(kGroupBusAudio, 1);
    ASSERT_TRUE(bus);
    EXPECT_EQ(ReadName(*bus, {4 + kNameBytes, kNameBytes}), desk) << "to the bus";
    EXPECT_NE(ReadName(*bus, {4, kNameBytes}), desk) << "from the bus keeps its name";

    // The query has the same nine words as the set, address first and zeros after it; the name
    // comes back from word 1 on.
    Frame query = Request(cmd::kLabel, kMerq0.deviceType, kMerq0.deviceId, {}, true);
    for (std::size_t i = 0; i < 9; ++i) {
        query.SetWord(i, i == 0 ? AddressWord(2, kGroupOutput, 0) : 0);
    }
    const Frame answer = One(query);
    for (std::size_t i = 0; i < desk.size(); ++i) {
        EXPECT_EQ(answer.Word(1 + i), desk[i]) << i;
    }
}

TEST_F(RecordKeepingTest, WrittenRecord_AnswersTheQueriesThatFollow) {
    // Leaves -1200 in the unit first, so that the -600 answered below can only come from the
    // record written over it.
    Set(cmd::kGain, {AddressWord(2, kGroupOutput, -1200)});
    std::vector<std::uint8_t> record = *m_unit.Record(kGroupOutput, 2);
    byte_order::StoreBe16(&record[39], static_cast<std::uint16_t>(-600));
    record[38] = 1;
    m_unit.SetRecord(kGroupOutput, 2, record);
    EXPECT_EQ(Query(cmd::kGain, kGroupOutput, 2), -600);
    EXPECT_EQ(Query(cmd::kMute, kGroupOutput, 2), 1);
}

TEST_F(RecordKeepingTest, CrosspointLevel_IsKeptInTheMatrixTable) {
    const MatrixMap map = MatrixMapOf(kMerq0.deviceType);
    // Row and column indices differ, so a table addressed with the two swapped would fail the
    // test.
    const auto [rowGroup, rowChannel] = map.rows[1];
    const auto [columnGroup, columnChannel] = map.columns[2];
    // Each side goes out as channel and then group, the reverse of the pairs in the map.
    const std::uint32_t crosspoint = std::uint32_t{rowChannel} << 24 |
                                     std::uint32_t{rowGroup} << 16 |
                                     std::uint32_t{columnChannel} << 8 | columnGroup;
    auto level = [&] {
        const auto table = m_unit.Record(kGroupMatrix, 0);
        // The table runs row by row with three bytes a crosspoint; the final 1 skips the state
        // byte to reach the level.
        const std::size_t at = (1 * map.columns.size() + 2) * 3 + 1;
        return static_cast<std::int16_t>(byte_order::LoadBe16(&table->at(at)));
    };
    Set(cmd::kMtrxLvl, {crosspoint, static_cast<std::uint32_t>(-900)});
    EXPECT_EQ(level(), -900);
    // Sent as a step: -900 - 6000 would be -6900, which lies below the floor of -6000.
    Set(cmd::kMtrxLvl, {crosspoint, static_cast<std::uint32_t>(-6000)}, false);
    EXPECT_EQ(level(), -6000) << "a step is held at the lowest level";
}

}  // namespace
}  // namespace sim
