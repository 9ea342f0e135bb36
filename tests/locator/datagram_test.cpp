/*
 * Runs CVDatagram endpoints over loopback sockets and checks how they open, receive, send and
 * close. Where a test has to see what an endpoint reports, a Recorder set as its callback stores
 * datagrams and progress events under a mutex, and the test thread waits on it. UdpPeer objects at
 * other loopback addresses send to the endpoint or collect what it sends. The host in the opening
 * text decides the peer: a broadcast address leaves it open, a unit's address fixes it.
 * SetCallback has to come before the open, because the first events are raised during that call.
 */
#include "locator/datagram.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "tests/sim/udp_peer.h"

namespace vt {
namespace {

using sim::test::kLoopback1;
using sim::test::kLoopback2;
using sim::test::kLoopback3;
using sim::test::kNotOurs;
using sim::test::UdpPeer;

// For WaitFor this is an upper bound and not a delay: the wait ends as soon as enough datagrams
// are there, so only a failing test spends the full five seconds.
constexpr int kWaitMs = 5000;
constexpr int kQuietMs = 100;  // how long a test listens for something that must not come

// Widens char by char without decoding, which is right for ASCII only. Where char is signed, a
// byte such as 0xE9 would become 0xFFE9, so text with such bytes must not go through here.
std::u16string Text(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Keeps every datagram and progress event an endpoint reports.
class Recorder final : public CVCommCallback {
  public:
    std::uint32_t Receive(CVComm&, const std::uint8_t* bytes, std::uint32_t length) override {
        std::lock_guard lock(m_mutex);
        // The bytes are copied, so a recorded datagram does not depend on how long the endpoint
        // keeps its buffer.
        m_datagrams.emplace_back(bytes, bytes + length);
        m_cv.notify_all();
        return length;
    }

    std::uint32_t OnReceive(CVComm&, const std::uint8_t*, std::uint32_t) override { return 0; }

    void OnStatus(CVComm&, std::uint16_t) override {}

    void OnCommEvent(CVComm&, std::uint16_t type, std::uint16_t code) override {
        std::lock_guard lock(m_mutex);
        // No notification here: WaitFor looks at the datagram count alone, and tests read the
        // events after the call that raised them.
        m_events.push_back({type, code});
    }

    // The datagrams received once `count` have come, or after the time-out.
    std::vector<std::vector<std::uint8_t>> WaitFor(std::size_t count, int timeoutMs = kWaitMs) {
        std::unique_lock lock(m_mutex);
        // A time-out is not an error here. The caller gets a copy of whatever has come, perhaps
        // nothing, and must check its size; more than `count` datagrams can also be in it.
        m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return m_datagrams.size() >= count;
        });
        return m_datagrams;
    }

    std::vector<CommEvent> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::vector<std::uint8_t>> m_datagrams;
    std::vector<CommEvent> m_events;
};

// Fails for every host, so that tests of the opening text do not depend on a name service.
std::optional<std::uint32_t> NoResolver(const std::string&) {
    return std::nullopt;
}

TEST(CVDatagram_Open, BroadcastHost_HasNoFixedPeerAndHandsOnEverySender) {
    const std::uint16_t port = sim::test::FreeLoopbackPort();
    Recorder recorder;
    // The list names the endpoint's own addresses, whose datagrams it drops. Empty means that no
    // sender is dropped as its own.
    CVDatagram endpoint(std::vector<std::uint32_t>{});
    endpoint.SetCallback(&recorder);
    ASSERT_TRUE(endpoint.Open(Text("255.255.255.255:" + std::to_string(port))));
    EXPECT_EQ(endpoint.GetState(), CommState::Open);
    EXPECT_EQ(endpoint.GetKind(), CVDatagram::kKindDatagram);
    EXPECT_EQ(endpoint.GetDestinationAddress(), 0u);
    EXPECT_EQ(endpoint.GetLocalAddress(), 0u);
    EXPECT_EQ(endpoint.GetTimeout(), 2000u);
    // Without a fixed peer an open endpoint has nowhere to write to and answers -1, unlike the 0
    // of an endpoint that is not open.
    EXPECT_EQ(endpoint.Write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
    UdpPeer a(kLoopback2);
    UdpPeer b(kLoopback3);
    ASSERT_TRUE(a.SendTo(kLoopback1, port, {1}));
    ASSERT_TRUE(b.SendTo(kLoopback1, port, {2}));
    EXPECT_EQ(recorder.WaitFor(2).size(), 2u);
    // The whole sequence is compared, so order counts. kEventResolving is absent because a numeric
    // host needs no resolver.
    const std::vector<CommEvent> expected = {
        kEventOpenBegins, kEventCreatingSocket, kEventConnecting};
    EXPECT_EQ(recorder.Events(), expected);
}

TEST(CVDatagram_Open, TextForms_OpenOrFailWithTheirReason) {
    const std::string port = std::to_string(sim::test::FreeLoopbackPort());

    struct Case {
        std::string text;
        bool opens;
        std::uint16_t error;
    };

    // A comma separates host and port as well as a colon, and text after a further colon is
    // ignored. A missing separator and an empty host both give kErrNoColon. A port that is zero,
    // not a number or above 65535, such as 70000, gives kErrSocket, as does a host that cannot be
    // resolved.
    const Case cases[] = {
        {"127.0.0.2:" + port, true, 0},
        {"127.0.0.2," + port, true, 0},
        {"127.0.0.2:," + port + ":ignored", true, 0},
        {"127.0.0.2", false, kErrNoColon},
        {":" + port, false, kErrNoColon},
        {"127.0.0.2:0", false, kErrSocket},
        {"127.0.0.2:70000", false, kErrSocket},
        {"127.0.0.2:p", false, kErrSocket},
        {"host\xE9:" + port, false, kErrSocket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CVDatagram endpoint(std::vector<std::uint32_t>{}, NoResolver);
        std::u16string text;
        for (const char ch : c.text) {
            // Going through unsigned char turns byte 0xE9 into U+00E9 whether or not char is
            // signed; Text would not guarantee that.
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(endpoint.OpenBound(text, kLoopback1), c.opens);
        EXPECT_EQ(endpoint.GetLastError(), c.error);
        if (c.opens) {
            EXPECT_EQ(endpoint.GetDestinationAddress(), kLoopback2);
            EXPECT_EQ(endpoint.GetPort(), std::stoi(port));
        } else {
            EXPECT_EQ(endpoint.GetState(), CommState::Closed);
        }
        // Close must succeed after a failed open too, so callers can close without looking at the
        // state.
        EXPECT_TRUE(endpoint.Close());
    }
}

TEST(CVDatagram_Open, HostNames_GoThroughTheResolver) {
    const std::string port = std::to_string(sim::test::FreeLoopbackPort());
    Recorder recorder;
    CVDatagram unresolvable(std::vector<std::uint32_t>{}, NoResolver);
    unresolvable.SetCallback(&recorder);
    EXPECT_FALSE(unresolvable.Open(Text("unit.invalid:" + port)));
    EXPECT_EQ(unresolvable.GetState(), CommState::Closed);
    EXPECT_EQ(unresolvable.GetLastError(), kErrSocket);
    // The sequence stops at resolving: an unknown host ends the open before any socket is created.
    const std::vector<CommEvent> expected = {kEventOpenBegins, kEventResolving};
    EXPECT_EQ(recorder.Events(), expected);

    std::string asked;
    CVDatagram resolved(std::vector<std::uint32_t>{}, [&](const std::string& host) {
        asked = host;
        return std::optional<std::uint32_t>(kLoopback2);
    });
    // The lambda writes to a local by reference and the test reads it right afterwards, so the
    // resolver has to run inside OpenBound. It receives the host without the port.
    ASSERT_TRUE(resolved.OpenBound(Text("unit.invalid:" + port), kLoopback1));
    EXPECT_EQ(asked, "unit.invalid");
    EXPECT_EQ(resolved.GetDestinationAddress(), kLoopback2);
}

TEST(CVDatagram_Open, SystemResolver_RefusesTextThatIsNoHostName) {
    // The cases are an empty name, an empty label between two dots, a space, a leading hyphen with
    // a semicolon, and a slash.
    for (const char* host : {"", "a..b", "bad host", "-x;rm", "a/b"}) {
        EXPECT_FALSE(ResolveHostIPv4(host)) << host;
    }
}

TEST(CVDatagram_OpenBound, AddressNotOurs_FailsClosedWithoutSocketAndClosesAgain) {
    Recorder recorder;
    CVDatagram endpoint(std::vector<std::uint32_t>{});
    endpoint.SetCallback(&recorder);
    const std::string text = "255.255.255.255:" + std::to_string(sim::test::FreeLoopbackPort());
    EXPECT_FALSE(endpoint.OpenBound(Text(text), kNotOurs));
    EXPECT_EQ(endpoint.GetState(), CommState::Closed);
    EXPECT_EQ(endpoint.GetLastError(), kErrSocket);
    // The open got as far as connecting before it failed, and the failure adds no closing event
    // after that.
    EXPECT_EQ(recorder.Events().back(), kEventConnecting);
    EXPECT_EQ(endpoint.SendTo(kLoopback2, reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
    EXPECT_FALSE(endpoint.SetBroadcast(true));
    EXPECT_TRUE(endpoint.Close());
    // A later open of a good address works.
    EXPECT_TRUE(endpoint.OpenBound(Text(text), kLoopback1));
}

TEST(CVDatagram_Receive, OwnAddressesAndOtherSendersThanTheFixedPeer_AreDropped) {
    const std::uint16_t port = sim::test::FreeLoopbackPort();
    UdpPeer own(kLoopback1);
    UdpPeer peer(kLoopback2);
    UdpPeer stranger(kLoopback3);

    Recorder openRecorder;
    // Here kLoopback1 counts as one of the endpoint's own addresses, so the datagram {1} sent from
    // it must vanish.
    CVDatagram open(std::vector<std::uint32_t>{kLoopback1});
    open.SetCallback(&openRecorder);
    ASSERT_TRUE(open.OpenBound(Text("255.255.255.255:" + std::to_string(port)), kLoopback1));
    // In order: only the last is handed on, so anything wrongly taken would show first.
    ASSERT_TRUE(own.SendTo(kLoopback1, port, {1}));
    ASSERT_TRUE(peer.SendTo(kLoopback1, port, {2}));
    auto got = openRecorder.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::vector<std::uint8_t>{2});
    // The port has to be free again before the second endpoint binds the same address and port.
    EXPECT_TRUE(open.Close());

    Recorder fixedRecorder;
    // The own-address list is empty this time, so only the fixed peer can be the reason why {3} is
    // dropped.
    CVDatagram fixed(std::vector<std::uint32_t>{});
    fixed.SetCallback(&fixedRecorder);
    ASSERT_TRUE(fixed.OpenBound(Text("127.0.0.2:" + std::to_string(port)), kLoopback1));
    ASSERT_TRUE(stranger.SendTo(kLoopback1, port, {3}));
    ASSERT_TRUE(peer.SendTo(kLoopback1, port, {4}));
    got = fixedRecorder.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::vector<std::uint8_t>{4});
}

TEST(CVDatagram_Receive, DatagramsArrivingTogether_AreAllHandedOnAtOnce) {
    const std::uint16_t port = sim::test::FreeLoopbackPort();
    Recorder recorder;
    CVDatagram endpoint(std::vector<std::uint32_t>{});
    endpoint.SetCallback(&recorder);
    ASSERT_TRUE(endpoint.OpenBound(Text("127.0.0.2:" + std::to_string(port)), kLoopback1));
    UdpPeer peer(kLoopback2);
    for (std::uint8_t i = 0; i < 32; ++i) {
        ASSERT_TRUE(peer.SendTo(kLoopback1, port, std::vector<std::uint8_t>(516, i)));
    }
    // Far less than the 8 s that one datagram per 250 ms would take.
    EXPECT_EQ(recorder.WaitFor(32, 2000).size(), 32u);
}

TEST(CVDatagram_Send, WriteGoesToTheFixedPeerAndSendToAnywhereOnThePort) {
    UdpPeer peer(kLoopback2);
    // SendTo takes an address but no port, so the second peer must listen on the same port number
    // as the first.
    UdpPeer other(kLoopback3, peer.Port());
    CVDatagram endpoint(std::vector<std::uint32_t>{});
    const std::u16string text = Text("127.0.0.2:" + std::to_string(peer.Port()));
    const std::uint8_t bytes[] = {0x77, 0x04};
    EXPECT_EQ(endpoint.Write(bytes, 2), 0);  // not open
    ASSERT_TRUE(endpoint.OpenBound(text, kLoopback1));
    EXPECT_TRUE(endpoint.SetBroadcast(true));
    EXPECT_EQ(endpoint.Write(bytes, 2), 2);
    EXPECT_EQ(peer.Receive(kWaitMs), std::vector<std::uint8_t>(bytes, bytes + 2));
    EXPECT_EQ(endpoint.SendTo(kLoopback3, bytes, 1), 1);
    EXPECT_EQ(other.Receive(kWaitMs), std::vector<std::uint8_t>{0x77});
    // Proves that the datagram for kLoopback3 did not go to the fixed peer as well.
    EXPECT_TRUE(peer.Receive(kQuietMs).empty());
}

TEST(CVDatagram_Close, EndsTheReceiveThreadAndEveryCountReturns) {
    // The counters cover the whole process, so the test compares with their values at the start
    // and not with zero.
    const std::int32_t comms = CVComm::InstanceCount();
    const std::int32_t threads = CVThread::InstanceCount();
    {
        // Declared before the endpoint and therefore destroyed after it, so the callback stays
        // valid until the endpoint is gone.
        Recorder recorder;
        CVDatagram endpoint(std::vector<std::uint32_t>{});
        endpoint.SetCallback(&recorder);
        const std::u16string text =
            Text("127.0.0.2:" + std::to_string(sim::test::FreeLoopbackPort()));
        ASSERT_TRUE(endpoint.OpenBound(text, kLoopback1));
        EXPECT_FALSE(endpoint.Open(text));  // refused while open
        EXPECT_EQ(endpoint.GetState(), CommState::Open);
        EXPECT_TRUE(endpoint.IsRunning());
        EXPECT_EQ(CVComm::InstanceCount(), comms + 1);
        EXPECT_EQ(CVThread::InstanceCount(), threads + 1);
        EXPECT_TRUE(endpoint.Close());
        EXPECT_FALSE(endpoint.IsRunning());
        EXPECT_EQ(endpoint.GetState(), CommState::Closed);
        EXPECT_EQ(recorder.Events().back(), kEventClosing);
        EXPECT_TRUE(endpoint.Close());
        // Left open on purpose: the counts below return only if the destructor ends the thread
        // without a call to Close.
        ASSERT_TRUE(endpoint.OpenBound(text, kLoopback1));  // and again
    }
    EXPECT_EQ(CVComm::InstanceCount(), comms);
    EXPECT_EQ(CVThread::InstanceCount(), threads);
}

}  // namespace
}  // namespace vt
