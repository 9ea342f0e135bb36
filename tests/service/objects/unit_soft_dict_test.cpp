/*
 * Checks when a unit asks for the soft dictionary version and when it answers a reported version
 * by sending the table. Pull and Push trigger the unit's own transfers, Receive feeds it a report,
 * and the fake site keeps the resulting packets in sent for inspection. The list accumulates, so
 * it is emptied before each step whose packets are counted or ordered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "service/codec/command_numbers.h"
#include "service/codec/soft_dict.h"
#include "tests/service/objects/unit_fixture.h"

namespace {

using namespace unittest;

// A unit with the soft dictionary (or without it), its packets captured by the fake site.
struct SoftDictFixture : Fixture {
    explicit SoftDictFixture(bool withDict = true) : Fixture(ID_QVXQarUnit, 2, With::PresetsOnly) {
        if (withDict) {
            // The guard's scope ends with this block, so it is released before SetComm runs.
            CQVXBaseObj::Guard guard(*unit);
            unit->SetSoftDict(dict);
        }
        SetComm(true);
    }

    void Pull() {
        CQVXBaseObj::Guard guard(*unit);
        site->sent.clear();
        unit->ReceiveComm(false, false);
    }

    void Push() {
        CQVXBaseObj::Guard guard(*unit);
        site->sent.clear();
        unit->SendComm(false, false);
    }

    // Initialised before the constructor body runs, so SetSoftDict gets a live object. Sharing it
    // lets a test compare the sent bytes with Image().
    std::shared_ptr<CQVXSoftDict> dict = std::make_shared<CQVXSoftDict>();
};

TEST(UnitSoftDict, PullAndPush_AskForTheVersionLast) {
    SoftDictFixture f;
    f.Pull();
    std::vector<std::uint16_t> pulled = f.site->Commands();
    // Stops the test on a short list, where size() - 2 would wrap around and index out of range.
    ASSERT_GE(pulled.size(), 2u);
    EXPECT_EQ(pulled[pulled.size() - 2], cmd::kSftyMute);
    EXPECT_EQ(pulled.back(), cmd::kDver);
    EXPECT_TRUE(f.site->sent.back().packet->IsQuery());
    EXPECT_EQ(f.site->sent.back().priority, 1);
    EXPECT_EQ(f.site->sent.back().packet->GetDeviceType(), ObjectTypeToDeviceType(ID_QVXQarUnit));
    EXPECT_EQ(f.site->sent.back().packet->GetDeviceId(), 2);

    f.Push();
    std::vector<std::uint16_t> pushed = f.site->Commands();
    ASSERT_GE(pushed.size(), 2u);
    EXPECT_EQ(pushed[pushed.size() - 2], cmd::kPreset);
    EXPECT_EQ(pushed.back(), cmd::kDver);
}

TEST(UnitSoftDict, WithoutDictionary_NoVersionQuery) {
    SoftDictFixture f(false);
    f.Pull();
    // Without a dictionary the pull ends at the command that otherwise comes just before the
    // version query; the push below does the same with kPreset.
    EXPECT_EQ(f.site->Commands().back(), cmd::kSftyMute);
    f.Push();
    EXPECT_EQ(f.site->Commands().back(), cmd::kPreset);
    // A version report is still accepted when there is no dictionary to compare it with.
    EXPECT_TRUE(f.Receive(*f.Report(cmd::kDver, 7)));
}

TEST(UnitSoftDict, VersionReply_OlderUnitReceivesTheTable) {
    struct Case {
        std::uint32_t version;
        bool sent;
    };

    // The boundary is version 8: a unit reporting 7 is sent the table, while an equal 8 or a newer
    // 9 gets nothing.
    for (const Case& c : {Case{7, true}, Case{8, false}, Case{9, false}}) {
        SCOPED_TRACE(c.version);
        SoftDictFixture f;
        f.site->sent.clear();
        EXPECT_TRUE(f.Receive(*f.Report(cmd::kDver, c.version)));
        // Also protects the access to sent[0] below.
        ASSERT_EQ(f.site->sent.size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            continue;
        }
        const Sent& sent = f.site->sent[0];
        EXPECT_EQ(sent.priority, 1);
        EXPECT_EQ(sent.packet->GetCommand(), cmd::kPutGet);
        EXPECT_EQ(sent.packet->GetChannel(), 0);
        EXPECT_EQ(sent.packet->GetGroup(), 18);
        EXPECT_EQ(sent.packet->GetDeviceId(), 2);
        const std::span<const std::uint8_t> image = f.dict->Image();
        // The whole image travels as the raw data of a single packet.
        EXPECT_EQ(sent.packet->GetRawData(), std::vector<std::uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(image.size(), 5964u);
        // Sending the table must not mark the unit as changed.
        EXPECT_FALSE(f.Dirty());
    }
}

}  // namespace
