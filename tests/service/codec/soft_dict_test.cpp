/*
 * Checks how CQVXSoftDict updates a unit: it queries the version, and an older answer makes it
 * send the table image as one block. CapturingUnit keeps the packets it accepts so that the tests
 * can inspect them. The last test asks for the image from eight threads and expects a single
 * buffer.
 */
#include "service/codec/soft_dict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "service/codec/command_numbers.h"

namespace {

struct Sent {
    std::unique_ptr<CQVXBinPacket> packet;
    int priority;
};

class CapturingUnit : public CQVXSoftDict::Unit {
  public:
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        if (!accept) {
            // A refused packet is not moved from, so it stays with the caller.
            return false;
        }
        sent.push_back({std::move(packet), priority});
        return true;
    }

    bool accept = true;
    std::vector<Sent> sent;
};

std::unique_ptr<CQVXBinPacket> VersionReply(std::uint32_t version) {
    std::unique_ptr<CQVXBinPacket> reply = CreateSetPacket(cmd::kDver, 0);
    reply->SetArg(0, version);
    return reply;
}

std::vector<std::uint8_t> TableImage() {
    // Serialize writes into room that already exists, so the buffer starts at the estimate and is
    // then cut to the bytes written.
    std::vector<std::uint8_t> image(CommandTable().GetSizeEstimate());
    std::size_t written = 0;
    EXPECT_TRUE(CommandTable().Serialize(image, written));
    image.resize(written);
    return image;
}

TEST(SoftDict, QueryUnitVersion_SendsDverQueryAtPriority1) {
    CQVXSoftDict dict;
    CapturingUnit unit;
    EXPECT_TRUE(dict.QueryUnitVersion(unit));
    ASSERT_EQ(unit.sent.size(), 1u);
    EXPECT_EQ(unit.sent[0].packet->GetCommand(), cmd::kDver);
    EXPECT_TRUE(unit.sent[0].packet->IsQuery());
    EXPECT_EQ(unit.sent[0].priority, 1);

    unit.accept = false;
    EXPECT_FALSE(dict.QueryUnitVersion(unit));
}

TEST(SoftDict, OnUnitVersion_OlderUnitGetsTheImageInOneBlock) {
    struct Case {
        std::uint32_t version;
        bool sent;
    };

    for (const Case& c : {Case{0, true}, Case{7, true}, Case{8, false}, Case{9, false}}) {
        SCOPED_TRACE(c.version);
        CQVXSoftDict dict;
        CapturingUnit unit;
        // True does not mean that something was sent: versions 8 and 9 also return it, with no
        // packet.
        EXPECT_TRUE(dict.OnUnitVersion(unit, *VersionReply(c.version)));
        ASSERT_EQ(unit.sent.size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            continue;
        }
        const CQVXBinPacket& block = *unit.sent[0].packet;
        EXPECT_EQ(unit.sent[0].priority, 1);
        EXPECT_EQ(block.GetCommand(), cmd::kPutGet);
        EXPECT_FALSE(block.IsQuery());
        EXPECT_EQ(block.GetChannel(), 0);
        EXPECT_EQ(block.GetGroup(), 18);
        EXPECT_EQ(GetChunkCount(block.GetRawData().size()), 1u);
        EXPECT_EQ(block.GetRawData().size(), 5964u);
        EXPECT_EQ(block.GetRawData(), TableImage());
    }
}

TEST(SoftDict, Image_FirstCallsFromEightThreadsBuildOneImage) {
    CQVXSoftDict dict;
    std::vector<const std::uint8_t*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
        threads.emplace_back([&dict, &seen, i] { seen[i] = dict.Image().data(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::uint8_t* data : seen) {
        // Addresses are compared because a second image with equal contents would otherwise go
        // unseen.
        EXPECT_EQ(data, seen[0]);
    }
    EXPECT_EQ(dict.Image().size(), CommandTable().GetImageSize());
}

}  // namespace
