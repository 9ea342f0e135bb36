/*
 * Runs a real DiscoveryResponder over loopback UDP for a site of two units and checks the bytes
 * that come back. The fixture starts the site and then the responder on a port chosen by the
 * kernel. Ask sends one request, gathers the expected number of replies and then listens briefly
 * for extras, so a surplus reply fails too. Between requests the tests change knobs and faults;
 * the last test works without the fixture and checks which hosts Start refuses.
 */
#include "tests/sim/discovery_responder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sim/udp_peer.h"
#include "tests/sim/unit_site.h"

namespace sim {
namespace {

constexpr UnitAddress kFoundJyr{1, 0};
constexpr UnitAddress kFoundMerq{3, 2};
constexpr int kQuietMs = 100;  // how long a test listens for something that must not come
constexpr int kWaitMs = 5000;

// Each shifted byte is widened to 32 unsigned bits first; a plain byte would be promoted to int,
// and one of 0x80 or more shifted by 24 would reach the sign bit.
std::uint32_t Be32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

std::uint32_t Loopback(std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (127u << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

class DiscoveryResponderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SiteOptions options;
        // Only the second unit is given a unique ID; the first keeps the one its site assigns,
        // which the tests expect to be 0x00010100.
        options.units = {{kFoundJyr}, {kFoundMerq, 0x0012ABCD}};
        m_site = std::make_unique<UnitSite>(std::move(options));
        ASSERT_TRUE(m_site->Start());
        m_responder = std::make_unique<DiscoveryResponder>(*m_site);
        std::string error;
        ASSERT_TRUE(m_responder->Start(&error)) << error;
    }

    void Send(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(m_peer.SendTo(m_responder->Address(), m_responder->Port(), bytes));
    }

    // Replies to one request, and then nothing more.
    std::vector<std::vector<std::uint8_t>> Ask(std::size_t expected) {
        Send({0x77, 0x04});
        std::vector<std::vector<std::uint8_t>> replies;
        while (replies.size() < expected) {
            std::vector<std::uint8_t> reply = m_peer.Receive(kWaitMs);
            // An empty result means the wait ran out, so a missing reply shows up in the caller's
            // size check instead of hanging the test.
            if (reply.empty()) {
                break;
            }
            replies.push_back(std::move(reply));
        }
        EXPECT_TRUE(m_peer.Receive(kQuietMs).empty());
        return replies;
    }

    // Returns quietly when the deadline passes, so the caller must check the outcome itself. The
    // responder notes a request only after answering it, so once the count is reached that request
    // is finished.
    void WaitForRequests(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (m_responder->RequestTimes().size() < count &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<UnitSite> m_site;
    // Declared after m_site so that it is destroyed first: the responder holds a reference to the
    // site and its thread may still be using it.
    std::unique_ptr<DiscoveryResponder> m_responder;
    test::UdpPeer m_peer{test::kLoopback1};
};

TEST_F(DiscoveryResponderTest, Request_EveryUnitRepliesWithItsFields) {
    EXPECT_EQ(m_responder->Address(), Loopback(0, 0, 2));
    const auto replies = Ask(2);
    ASSERT_EQ(replies.size(), 2u);
    const auto& jyr = replies[0];
    ASSERT_EQ(jyr.size(), kDiscoveryReplySize);
    EXPECT_EQ(jyr[0], 0x77);
    EXPECT_EQ(jyr[2], 0x02);  // 516 big-endian
    EXPECT_EQ(jyr[3], 0x04);
    EXPECT_EQ(jyr[4], 4);
    EXPECT_EQ(Be32(jyr, 8), Loopback(0, 1, 1));
    EXPECT_EQ(jyr[20], 1);
    EXPECT_EQ(jyr[21], 0);
    EXPECT_EQ(Be32(jyr, 24), 0x00010100u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&jyr[29])), "JYR-00");
    EXPECT_EQ(jyr[514], 0);
    const auto& merq = replies[1];
    EXPECT_EQ(Be32(merq, 8), Loopback(0, 3, 3));
    EXPECT_EQ(merq[20], 3);
    EXPECT_EQ(merq[21], 2);
    EXPECT_EQ(Be32(merq, 24), 0x0012ABCDu);
    EXPECT_EQ(m_responder->RepliesSent(), 2u);
}

TEST_F(DiscoveryResponderTest, AnythingButTheExactRequest_IsNotAnswered) {
    // Answers would come before those of the request that follows.
    Send({0x77, 0x04, 0x00});
    Send({0x77, 0x05});
    Send({0x77});
    EXPECT_EQ(Ask(2).size(), 2u);
    // The three malformed datagrams leave no time behind; only the request sent by Ask is
    // recorded.
    EXPECT_EQ(m_responder->RequestTimes().size(), 1u);
}

TEST_F(DiscoveryResponderTest, Knobs_ChangeAddressNameLinkAndProductCode) {
    DiscoveryKnobs knobs;
    knobs.address = Loopback(9, 9, 9);
    knobs.usbAddress = Loopback(9, 9, 10);
    // 600 bytes exceed the 475 of the name field, so byte 503 must hold the last 'N' while the USB
    // address at 504 stays intact.
    knobs.name = std::string(600, 'N');
    knobs.link = DiscoveryKnobs::Link::Both;
    knobs.productCode = 17;
    m_responder->SetKnobs(kFoundJyr, knobs);
    // The first unit answers once per link, Ethernet before USB, and the second unit once, which
    // makes three.
    const auto replies = Ask(3);
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : {replies[0], replies[1]}) {
        EXPECT_EQ(Be32(reply, 8), Loopback(9, 9, 9));
        EXPECT_EQ(Be32(reply, 504), Loopback(9, 9, 10));
        EXPECT_EQ(reply[20], 17);
        EXPECT_EQ(reply[503], 'N');  // the name fills its field, with no NUL
    }
    EXPECT_EQ(replies[0][514], 0);
    EXPECT_EQ(replies[1][514], 1);
}

TEST_F(DiscoveryResponderTest, Faults_ChangeWhatTheRepliesCarry) {
    struct Case {
        const char* fault;
        std::size_t replies;
        std::size_t size;
        std::size_t offset;  // of the byte checked, with its value
        std::uint8_t value;
    };

    // Each row picks a byte that its fault decides where it can: 515 is 0x0203, so byte 3 becomes
    // 0x03, and byte 11 ends the address, which would otherwise be 1 or 3. Repeating three times
    // for two units gives six replies.
    const Case cases[] = {
        {"discovery-family=2", 2, 516, 4, 2},
        {"discovery-length=515", 2, 516, 3, 0x03},
        {"discovery-size=515", 2, 515, 0, 0x77},
        {"discovery-size=517", 2, 517, 516, 0},
        {"discovery-zero-address", 2, 516, 11, 0},
        {"discovery-repeat=3", 6, 516, 0, 0x77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Faults add up from one call to the next, so the previous row's fault is cleared first.
        ASSERT_TRUE(m_site->ApplyFault("none"));
        ASSERT_TRUE(m_site->ApplyFault(c.fault));
        const auto replies = Ask(c.replies);
        ASSERT_EQ(replies.size(), c.replies);
        for (const auto& reply : replies) {
            ASSERT_EQ(reply.size(), c.size);
            EXPECT_EQ(reply[c.offset], c.value);
        }
    }
}

TEST_F(DiscoveryResponderTest, Silent_AnswersNothingButCountsTheRequest) {
    ASSERT_TRUE(m_site->ApplyFault("discovery-silent"));
    Send({0x77, 0x04});
    // The fault may be lifted only after the silent request has been handled; otherwise the
    // responder could read the cleared faults and answer it.
    WaitForRequests(1);
    ASSERT_TRUE(m_site->ApplyFault("none"));
    EXPECT_EQ(Ask(2).size(), 2u);
    // Both requests count, but the two replies come from the second one alone.
    EXPECT_EQ(m_responder->RequestTimes().size(), 2u);
    EXPECT_EQ(m_responder->RepliesSent(), 2u);
}

TEST(DiscoveryResponder_Start, OnlyLoopbackIPv4IsBound) {
    UnitSite site(SiteOptions{});
    for (const char* host : {"0.0.0.0", "192.0.2.1", "::1", "localhost", ""}) {
        ResponderOptions options;
        options.host = host;
        DiscoveryResponder responder(site, options);
        std::string error;
        EXPECT_FALSE(responder.Start(&error)) << host;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace sim
