/*
 * Tests how binary packets are compared while they wait, get recorded or meet a reply. MergeInto
 * lets a newer packet update a waiting one in place, CQVXBinPacketCollection builds lists with one
 * packet per target or one after the last, and MatchesReply decides whether an incoming packet
 * answers a sent one. Make() and Address() build the packets for all of them, and tables of cases
 * carry most of the rules, each row with the outcome it must have.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/bin_packet_collection.h"
#include "tests/support/packet_test_support.h"

namespace {

namespace Cmd = packet_test::Cmd;
using packet_test::kGroupI;
using packet_test::kGroupM;
using packet_test::kGroupO;
using packet_test::kGroupU;

// A packet as an object builds it: a query or an absolute set to unit 3/0 with its words.
std::unique_ptr<CQVXBinPacket> Make(std::uint16_t command,
                                    bool query,
                                    std::vector<std::uint32_t> words) {
    // Absolute sets are the default here. A test that wants a step calls SetAbsolute(false) on the
    // result.
    auto packet = query ? CreateQueryPacket(command) : CreateSetPacket(command, 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A word that does not fit the command is reported here, so a mistake in a case table does
        // not look like a wrong merge result.
        EXPECT_TRUE(packet->SetArg(i, words[i])) << "word " << i << " of command " << command;
    }
    return packet;
}

std::uint32_t Address(std::uint8_t channel, std::uint8_t group, std::uint16_t value) {
    // Packs the first argument word: channel in the top byte, group in the next, value in the low
    // half. Address(4, 13, 1) gives 0x040D0001. The widening to 32 bits comes before the shift, so
    // a channel of 128 or more does not reach the sign bit of an int.
    return (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) | value;
}

struct MergeCase {
    const char* name;
    std::uint16_t command;
    bool query;
    std::vector<std::uint32_t> waiting;  // the older packet, queued first
    std::vector<std::uint32_t> newer;
    // The return value expected from MergeInto. It also selects which packet the waiting one has
    // to equal afterwards.
    bool merged;
};

// The merge rule of the send queue: a newer packet merges into a waiting one only when the
// waiting one can stand for both, and then carries the newer words (last writer wins).
TEST(BinPacket_MergeInto, RuleTable) {
    const MergeCase cases[] = {
        {"GAIN sets, same channel",
         Cmd::kGain,
         false,
         {Address(3, kGroupM, 100)},
         {Address(3, kGroupM, 200)},
         true},
        {"GAIN sets, other channel",
         Cmd::kGain,
         false,
         {Address(3, kGroupM, 100)},
         {Address(4, kGroupM, 200)},
         false},
        {"GAIN sets, group I and M are not folded",
         Cmd::kGain,
         false,
         {Address(3, kGroupI, 100)},
         {Address(3, kGroupM, 200)},
         false},
        {"GAIN sets, wildcard group is not folded",
         Cmd::kGain,
         false,
         {Address(3, 255, 100)},
         {Address(3, kGroupM, 200)},
         false},
        {"GAIN queries, group I answers for M",
         Cmd::kGain,
         true,
         {Address(3, kGroupI, 0)},
         {Address(3, kGroupM, 0)},
         true},
        {"MUTE sets", Cmd::kMute, false, {Address(2, kGroupO, 1)}, {Address(2, kGroupO, 0)}, true},
        {"COMPRESS sets carry every word",
         Cmd::kCompress,
         false,
         {Address(1, 5, 4), 0x00100020, 7},
         {Address(1, 5, 4), 0x00110021, 9},
         true},
        {"LVL with other value",
         Cmd::kLvl,
         false,
         {Address(1, kGroupM, 1)},
         {Address(1, kGroupM, 2)},
         false},
        {"LVL with equal value",
         Cmd::kLvl,
         false,
         {Address(1, kGroupM, 1)},
         {Address(1, kGroupM, 1)},
         true},
        {"FILTER other band",
         Cmd::kFilter,
         false,
         {Address(1, kGroupO, 0x0102), 1, 2},
         {Address(1, kGroupO, 0x0202), 3, 4},
         false},
        {"FILTER same band",
         Cmd::kFilter,
         false,
         {Address(1, kGroupO, 0x0102), 1, 2},
         {Address(1, kGroupO, 0x0105), 3, 4},
         true},
        {"FILTSEL keeps its place",
         Cmd::kFiltSel,
         false,
         {Address(1, kGroupO, 0x0100)},
         {Address(1, kGroupO, 0x0100)},
         false},
        {"PUTGET sets, same chunk",
         Cmd::kPutGet,
         false,
         {Address(1, kGroupO, 0), 1, 1},
         {Address(1, kGroupO, 0), 1, 1},
         true},
        {"PUTGET sets, other chunk",
         Cmd::kPutGet,
         false,
         {Address(1, kGroupO, 0), 2, 1},
         {Address(1, kGroupO, 0), 2, 2},
         false},
        {"PUTGET site values never folded",
         Cmd::kPutGet,
         false,
         {Address(2, kGroupU, 0), 1, 1},
         {Address(2, kGroupU, 0), 1, 1},
         false},
        {"DIAL never folded", Cmd::kDial, false, {Address(1, 17, 0)}, {Address(1, 17, 0)}, false},
        {"MINMAX",
         Cmd::kMinMax,
         false,
         {Address(1, kGroupO, 10), 20},
         {Address(1, kGroupO, 11), 21},
         true},
        {"AGCSET",
         Cmd::kAgcSet,
         false,
         {Address(1, kGroupM, 1), 2},
         {Address(1, kGroupM, 3), 4},
         true},
        {"MTRX other crosspoint", Cmd::kMtrx, false, {0x01030202, 1}, {0x02030202, 1}, false},
        {"MTRX same crosspoint", Cmd::kMtrx, false, {0x01030202, 1}, {0x01030202, 0}, true},
        {"MTRXLVL same crosspoint",
         Cmd::kMtrxLvl,
         false,
         {0x01030202, 100},
         {0x01030202, 200},
         true},
        {"PRGSTRING other string", Cmd::kPrgString, false, {1, 0}, {2, 0}, false},
        {"SFTYMUTE never folded", Cmd::kSftyMute, false, {1}, {1}, false},
        {"TIMELOCALE", Cmd::kTimeLocale, false, {1, 2}, {3, 4}, true},
    };
    for (const MergeCase& c : cases) {
        auto waiting = Make(c.command, c.query, c.waiting);
        const auto newer = Make(c.command, c.query, c.newer);
        // Taken before the merge, because MergeInto changes the waiting packet in place.
        const std::vector<std::uint8_t> waitingBefore = waiting->Serialize();
        EXPECT_EQ(newer->MergeInto(waiting.get()), c.merged) << c.name;
        if (c.merged && !c.query) {
            EXPECT_EQ(waiting->Serialize(), newer->Serialize()) << c.name << ": newest data";
        } else {
            EXPECT_EQ(waiting->Serialize(), waitingBefore) << c.name << ": waiting untouched";
        }
    }
}

// Query and set share the PUTGET address, so only their direction tells them apart. Merging either
// way would lose a write or leave a read unanswered.
TEST(BinPacket_MergeInto, AQueryNeverMakesASetRedundant) {
    auto query = CreateBlockQueryPacket(1, kGroupO, 1, 1);
    const std::vector<std::uint8_t> record(190, 0x5A);
    auto set = CreateBlockSetPacket(1, kGroupO, 1, record.data(), record.size(), kPutGetChunkSize);
    EXPECT_FALSE(set->MergeInto(query.get()));
    EXPECT_FALSE(query->MergeInto(set.get()));
    EXPECT_TRUE(query->IsQuery());
    // The record length of 190 is no multiple of 4, so this also shows that the raw data comes
    // back without padding.
    EXPECT_EQ(set->GetRawData(), record);
}

TEST(BinPacket_MergeInto, NewerPutGetRecordReplacesTheWaitingOne) {
    const std::vector<std::uint8_t> older(190, 0x11);
    const std::vector<std::uint8_t> newer(190, 0x22);
    auto waiting =
        CreateBlockSetPacket(1, kGroupO, 1, older.data(), older.size(), kPutGetChunkSize);
    auto next = CreateBlockSetPacket(1, kGroupO, 1, newer.data(), newer.size(), kPutGetChunkSize);
    // Here both records have the same address and chunk, so the waiting one can carry the newer
    // bytes and the older write is never sent.
    ASSERT_TRUE(next->MergeInto(waiting.get()));
    EXPECT_EQ(waiting->GetRawData(), newer);
}

TEST(BinPacket_MergeInto, RefusesStepsValueSetTargetsAndOtherUnits) {
    auto step = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    // Makes the packet relative. Absolute sets can replace each other because the last one wins,
    // but steps add up.
    step->SetAbsolute(false);
    auto secondStep = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    secondStep->SetAbsolute(false);
    EXPECT_FALSE(secondStep->MergeInto(step.get())) << "two steps of +1 dB must both arrive";

    auto captured = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    // A waiting packet with this mark must keep its value, although command, channel and unit are
    // the same as in the newer one.
    captured->MarkValueSet();
    const auto fresh = Make(Cmd::kGain, false, {Address(1, kGroupO, 300)});
    EXPECT_FALSE(fresh->MergeInto(captured.get()));
    EXPECT_EQ(captured->GetValue(), 100);

    auto otherUnit = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    otherUnit->SetDeviceId(1);
    EXPECT_FALSE(fresh->MergeInto(otherUnit.get()));
    auto otherCommand = Make(Cmd::kMute, false, {Address(1, kGroupO, 1)});
    EXPECT_FALSE(fresh->MergeInto(otherCommand.get()));
    // A null target is refused like a mismatch, so callers may pass the result of a failed search.
    EXPECT_FALSE(fresh->MergeInto(nullptr));
}

// In contrast to MergeInto, marked packets are replaced here: both GAIN packets carry the
// value-set mark and the newer one still takes over.
TEST(BinPacketCollection, AddOrReplaceKeepsOnePacketPerTargetWithTheNewestData) {
    CQVXBinPacketCollection list;
    auto first = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    first->MarkValueSet();
    list.AddOrReplace(std::move(first));
    list.AddOrReplace(Make(Cmd::kMute, false, {Address(1, kGroupO, 1)}));
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0)->GetCommand(), Cmd::kMute);  // new targets go to the front

    auto newer = Make(Cmd::kGain, false, {Address(1, kGroupO, 300)});
    newer->MarkValueSet();
    // The GAIN from before sits at index 1, pushed back by MUTE. Replacing it must not move it to
    // the front, or the order of the list would change with each update.
    list.AddOrReplace(std::move(newer));
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(1)->GetCommand(), Cmd::kGain);  // in the old one's place
    EXPECT_EQ(list.GetAt(1)->GetValue(), 300);
    // Two packets with one word each: 2 * (12 + 4) bytes.
    EXPECT_EQ(list.GetTotalWireSize(), 32u);
}

// Meant for sequences where order matters. Only a packet that directly follows one for the same
// target replaces it.
TEST(BinPacketCollection, AppendOrReplaceLastOnlyLooksAtTheLast) {
    CQVXBinPacketCollection list;
    list.AppendOrReplaceLast(Make(Cmd::kGain, false, {Address(1, kGroupO, 100)}));
    list.AppendOrReplaceLast(Make(Cmd::kMute, false, {Address(1, kGroupO, 1)}));
    // The first entry has the same target, but MUTE lies between them, so this one is appended.
    list.AppendOrReplaceLast(Make(Cmd::kGain, false, {Address(1, kGroupO, 200)}));
    ASSERT_EQ(list.GetCount(), 3u);
    // Now the last entry is a GAIN for the same target, so the count stays at 3 and only the value
    // changes.
    list.AppendOrReplaceLast(Make(Cmd::kGain, false, {Address(1, kGroupO, 300)}));
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(2)->GetValue(), 300);

    auto step = Make(Cmd::kGain, false, {Address(1, kGroupO, 100)});
    step->SetAbsolute(false);
    // The copy has to be made before the move below empties the pointer it reads from.
    auto secondStep = std::make_unique<CQVXBinPacket>(*step);
    list.AppendOrReplaceLast(std::move(step));
    list.AppendOrReplaceLast(std::move(secondStep));
    EXPECT_EQ(list.GetCount(), 5u) << "recorded steps all stay";
}

TEST(BinPacketCollection, PositionsOwnershipAndRemoval) {
    // The live count covers all packets in the process, so the test measures against its starting
    // value and not against 0.
    const std::int32_t before = CQVXBinPacket::GetLiveCount();
    {
        CQVXBinPacketCollection list;
        // A null packet is refused, so the list holds none and a null from GetAt can only mean a
        // position past the end.
        EXPECT_FALSE(list.InsertAt(0, nullptr));
        // A position past the end is accepted and appends. The three inserts then give the
        // channels 2, 3, 1.
        EXPECT_TRUE(list.InsertAt(5, Make(Cmd::kGain, false, {Address(1, kGroupO, 1)})));
        EXPECT_TRUE(list.InsertAt(0, Make(Cmd::kGain, false, {Address(2, kGroupO, 2)})));
        EXPECT_TRUE(list.InsertAt(1, Make(Cmd::kGain, false, {Address(3, kGroupO, 3)})));
        ASSERT_EQ(list.GetCount(), 3u);
        EXPECT_EQ(list.GetAt(0)->GetChannel(), 2);
        EXPECT_EQ(list.GetAt(1)->GetChannel(), 3);
        EXPECT_EQ(list.GetAt(2)->GetChannel(), 1);
        EXPECT_EQ(list.GetAt(3), nullptr);
        EXPECT_TRUE(list.RemoveAt(1));
        // After the removal two packets remain, so index 2 has just become invalid.
        EXPECT_FALSE(list.RemoveAt(2));
        EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before + 2);
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before);
        // Left in the list on purpose: the end of the block must free it through the list's
        // destructor, which the last check confirms.
        list.InsertAt(0, Make(Cmd::kGain, false, {Address(1, kGroupO, 1)}));
    }
    EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before);
}

// The sent packet is always a GAIN, so only its unit and first word vary. The reply may differ in
// command as well.
struct ReplyCase {
    const char* name;
    std::uint8_t sentType, sentId;
    std::uint32_t sentWord;
    std::uint16_t replyCommand;
    std::uint8_t replyType, replyId;
    std::uint32_t replyWord;
    bool matches;
};

TEST(BinPacket_MatchesReply, Table) {
    const ReplyCase cases[] = {
        {"same address",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         0,
         Address(3, kGroupM, 5),
         true},
        {"sent to every unit id, any id answers",
         3,
         255,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         6,
         Address(3, kGroupM, 0),
         true},
        {"sent to every unit type",
         255,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         10,
         0,
         Address(3, kGroupM, 0),
         true},
        {"other unit id",
         3,
         1,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         2,
         Address(3, kGroupM, 0),
         false},
        {"other unit type",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         1,
         0,
         Address(3, kGroupM, 0),
         false},
        {"other command",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kMute,
         3,
         0,
         Address(3, kGroupM, 0),
         false},
        {"other channel",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         0,
         Address(4, kGroupM, 0),
         false},
        {"group I answers M",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         0,
         Address(3, kGroupI, 0),
         true},
        {"group O does not answer M",
         3,
         0,
         Address(3, kGroupM, 0),
         Cmd::kGain,
         3,
         0,
         Address(3, kGroupO, 0),
         false},
    };
    for (const ReplyCase& c : cases) {
        auto sent = Make(Cmd::kGain, false, {c.sentWord});
        sent->SetDeviceType(c.sentType);
        sent->SetDeviceId(c.sentId);
        auto reply = Make(c.replyCommand, false, {c.replyWord});
        reply->SetDeviceType(c.replyType);
        reply->SetDeviceId(c.replyId);
        EXPECT_EQ(sent->MatchesReply(*reply), c.matches) << c.name;
    }
}

// The order of the operands matters: call it on the sent packet and pass the reply, because
// wildcards are read differently on the two sides.
TEST(BinPacket_MatchesReply, IsNotSymmetricForWildcards) {
    auto sent = Make(Cmd::kGain, false, {Address(3, kGroupM, 0)});
    sent->SetDeviceId(2);
    auto broadcast = Make(Cmd::kGain, false, {Address(3, kGroupM, 0)});
    broadcast->SetDeviceId(254);
    EXPECT_TRUE(sent->MatchesReply(*broadcast));  // other's 254 matches anything
    broadcast->SetDeviceId(254);
    EXPECT_FALSE(broadcast->MatchesReply(*sent));  // this one's 254 matches only 254

    auto preset = Make(Cmd::kPreset, false, {Address(0, 13, 1)});
    auto presetReply = Make(Cmd::kPreset, false, {Address(4, 13, 1)});
    EXPECT_TRUE(preset->MatchesReply(*presetReply));  // preset 0 stands for any

    // The two pin words differ only in their upper half, 4 against 5. That is enough to make them
    // different targets.
    auto pin = Make(Cmd::kPgpio, false, {0x00040100});
    auto otherPin = Make(Cmd::kPgpio, false, {0x00050100});
    EXPECT_FALSE(pin->MatchesReply(*otherPin));
    EXPECT_TRUE(pin->MatchesReply(*Make(Cmd::kPgpio, false, {0x00040100})));
}

}  // namespace
