/*
 * Drives CVSocket over real TCP connections on loopback. A raw listener supplies the port and the
 * peer descriptor, and the socket reports to a Recorder, which stores events and received bytes
 * under a mutex and wakes the waiting test. Tests on an established connection use the SocketTest
 * fixture and call Connect first; the others build their own listener and socket. Waits for the
 * other side are bounded by kWaitMs, while the connect time-out is tested on a fake clock.
 */
#include "service/link/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/link/timing.h"
#include "tests/support/full_listener.h"

namespace vt {
namespace {

using platform::sync::RealClock;
using platform::sync::Tick;

// Upper bound of every wait for something the other side of a loopback connection does.
constexpr Tick kWaitMs = 5000;

// Widens byte by byte, which is right for ASCII only; the addresses here hold nothing else.
std::u16string ToU16(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Address(std::string_view host, std::uint16_t port) {
    return ToU16(std::string(host) + ":" + std::to_string(port));
}

// The iterator has a descriptor of its own open while it counts, and that one is counted too. The
// number is therefore good for comparing two calls, not as an absolute count.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// A listening TCP socket on 127.0.0.1 with a port chosen by the system.
class LoopbackListener {
  public:
    // The port is left at 0 in the zeroed address, which makes bind choose a free one; getsockname
    // then reads the chosen port back into the same structure.
    LoopbackListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on loopback";
        }
        m_port = ntohs(address.sin_port);
    }

    ~LoopbackListener() { ::close(m_fd); }

    std::uint16_t Port() const { return m_port; }

    // The next connection, or -1 when none comes within the wait.
    int Accept() const {
        // accept4 alone would block for good if the connection never came, so poll bounds the wait
        // first.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kWaitMs)) != 1) {
            return -1;
        }
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

  private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// A port on loopback where nobody listens.
std::uint16_t ClosedPort() {
    // The port is read before the listener is destroyed at the end of the function. That closes
    // the descriptor, and a connect to the port is then refused.
    LoopbackListener listener;
    return listener.Port();
}

// Reads what arrives within the wait: up to `count` bytes, less when the peer closes.
std::string ReadFrom(int fd, std::size_t count) {
    // A time-out, an error and the peer's close all end the loop the same way, with the bytes read
    // so far. Callers judge by the size or content of the result.
    std::string data;
    while (data.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kWaitMs)) != 1) {
            break;
        }
        char buffer[4096];
        // Asking for no more than is still missing leaves later bytes in the socket for the next
        // call.
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof(buffer), count - data.size()), 0);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

bool SendAll(int fd, const std::string& data) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would
    // end the whole test process. A partial send counts as failure.
    return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// Keeps every report of a socket; `consume` decides how much of each offer is taken.
class Recorder : public CVCommCallback {
  public:
    // Takes nothing and records nothing, so bytes that went to this handler by mistake would never
    // show up as consumed.
    std::uint32_t Receive(CVComm&, const std::uint8_t*, std::uint32_t) override { return 0; }

    // Runs on the socket's receive thread. The offer number is the count of earlier offers, so the
    // first is 0. `consume` is called with the mutex held and must not call the recorder's own
    // locking methods, or it would deadlock.
    std::uint32_t OnReceive(CVComm&, const std::uint8_t* bytes, std::uint32_t length) override {
        std::lock_guard lock(m_mutex);
        std::string offer(reinterpret_cast<const char*>(bytes), length);
        const std::uint32_t taken = consume ? consume(m_offers.size(), offer) : length;
        m_offers.push_back(offer);
        m_consumed += offer.substr(0, taken);
        m_cv.notify_all();
        return taken;
    }

    void OnStatus(CVComm&, std::uint16_t) override {}

    void OnCommEvent(CVComm&, std::uint16_t type, std::uint16_t code) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back({type, code});
        m_cv.notify_all();
    }

    // Searches all events kept so far, so an event that arrived before the call satisfies the wait
    // as well.
    bool WaitForEvent(CommEvent event) {
        return WaitUntil([&] { return std::count(m_events.begin(), m_events.end(), event) > 0; });
    }

    bool WaitForConsumed(std::size_t count) {
        return WaitUntil([&] { return m_consumed.size() >= count; });
    }

    // Returns a copy made under the lock, since the receive thread may append at any moment.
    std::vector<CommEvent> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::vector<std::string> Offers() const {
        std::lock_guard lock(m_mutex);
        return m_offers;
    }

    std::string Consumed() const {
        std::lock_guard lock(m_mutex);
        return m_consumed;
    }

    // (offer number, offered bytes) -> bytes taken; everything when unset. Set before Open.
    std::function<std::uint32_t(std::size_t, const std::string&)> consume;

  private:
    // The predicate reads the members directly, so the lock is taken before the wait starts. It
    // must not use Events, Offers or Consumed, which lock the same mutex.
    template <class Predicate>
    bool WaitUntil(Predicate done) {
        std::unique_lock lock(m_mutex);
        return platform::sync::WaitUntil(RealClock(), lock, m_cv, kWaitMs, done);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<CommEvent> m_events;
    std::vector<std::string> m_offers;
    std::string m_consumed;
};

// What opening by a numeric address reports. There is no resolving event, and success adds none of
// its own, so a refused connect leaves the same list.
const std::vector<CommEvent> kOpened = {kEventOpenBegins, kEventCreatingSocket, kEventConnecting};

// An open socket with its peer, for the tests of an established connection.
class SocketTest : public ::testing::Test {
  protected:
    // The callback is set before Open so that the opening events are recorded too.
    void Connect() {
        socket.SetCallback(&recorder);
        ASSERT_TRUE(socket.Open(Address("127.0.0.1", listener.Port())));
        // The system completes the connection from the listen backlog, so Open can succeed before
        // anyone accepts.
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }

    // The socket is closed first, which joins its receive thread, so nothing is reported while the
    // peer and the members go away.
    void TearDown() override {
        socket.Close();
        if (peer >= 0) {
            ::close(peer);
        }
    }

    // Members are destroyed in reverse order: the socket goes before the recorder it points to.
    // Keep the recorder declared above the socket.
    LoopbackListener listener;
    Recorder recorder;
    CVSocket socket;
    int peer = -1;
};

TEST(CVSocket_Open, AddressTextTable) {
    LoopbackListener listener;
    const std::uint16_t port = listener.Port();

    struct Case {
        std::u16string text;
        bool opens;
        std::uint16_t error;
        std::vector<CommEvent> events;
        // GetFailureText afterwards.
        std::string why;
    };

    // The events show how far each open got. A text that fails to parse stops after the first
    // event, a name that does not resolve after the second, and a refused connect reaches the
    // last. A missing colon has its own error code; the other failures share kErrSocket and differ
    // in the failure text. 70000 is refused because a port ends at 65535, and "23x" because of the
    // character after the digits.
    const std::vector<Case> cases = {
        {Address("127.0.0.1", port), true, 0, kOpened, ""},
        {Address("localhost", port),
         true,
         0,
         {kEventOpenBegins, kEventResolving, kEventCreatingSocket, kEventConnecting},
         ""},
        {u"127.0.0.1", false, kErrNoColon, {kEventOpenBegins}, "no port after the address"},
        {Address("no such host!", port),
         false,
         kErrSocket,
         {kEventOpenBegins},
         "not a valid host name"},
        // Never asked of a name server.
        {Address("Unit.Invalid", port),
         false,
         kErrSocket,
         {kEventOpenBegins, kEventResolving},
         "the name does not resolve (names under .invalid never do)"},
        {u"127.0.0.1:abc", false, kErrSocket, {kEventOpenBegins}, "not a valid address and port"},
        {u"127.0.0.1:23x", false, kErrSocket, {kEventOpenBegins}, "not a valid address and port"},
        {u"127.0.0.1:70000", false, kErrSocket, {kEventOpenBegins}, "not a valid address and port"},
        {u"127.0.0.1:", false, kErrSocket, {kEventOpenBegins}, "not a valid address and port"},
        {Address("127.0.0.1", ClosedPort()), false, kErrSocket, kOpened, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Recorder recorder;
        CVSocket socket;
        socket.SetCallback(&recorder);
        // Counted before Open so that a failed open can be shown to have closed each descriptor it
        // made, above all in the refused row, where a socket already existed.
        const std::size_t descriptors = OpenDescriptors();
        EXPECT_EQ(socket.Open(c.text), c.opens);
        EXPECT_EQ(socket.GetLastError(), c.error);
        EXPECT_EQ(socket.GetFailureText(), c.why);
        EXPECT_EQ(recorder.Events(), c.events);
        if (c.opens) {
            EXPECT_EQ(socket.GetState(), CommState::Open);
            const int peer = listener.Accept();
            EXPECT_GE(peer, 0);
            EXPECT_TRUE(socket.Close());
            ::close(peer);
        } else {
            EXPECT_EQ(socket.GetState(), CommState::Closed);
            EXPECT_EQ(OpenDescriptors(), descriptors);
        }
    }
}

// Gives a waiting connect up once its clock has reached a time.
class AbandoningRecorder final : public Recorder {
  public:
    AbandoningRecorder(platform::sync::Clock& clock, Tick at) : m_clock(clock), m_at(at) {}

    // Reads the same fake clock that the socket waits on, so the moment of giving up does not
    // depend on real time.
    bool IsOpenAbandoned() override { return m_clock.Now() >= m_at; }

  private:
    platform::sync::Clock& m_clock;
    Tick m_at;
};

// A host that neither accepts nor refuses: the connect is given up on the socket's clock, after
// the connect time-out, or sooner when the callback abandons it; the socket opens again later.
TEST(CVSocket_Open, HostThatNeverAccepts_GivenUpOnTheClock) {
    // The time is looked at once per poll step, so giving up may come late, but by less than one
    // step. The abandoned row must end at 500 or later and before 500 plus the step.
    const Tick timeout = core::kTiming.connectTimeoutMs;
    const Tick step = core::kTiming.pollStepMs;

    struct Case {
        const char* name;
        Tick abandonAfter;  // of the clock, from the start
        Tick givenUpAfter;
        const char* why;
    };

    // The first row puts the abandon time at ten time-outs, so only the time-out can end that
    // connect. Its text spells out 3 s, while the times follow kTiming: a change of the constant
    // needs a change here.
    const Case cases[] = {
        {"time-out", timeout * 10, timeout, "no answer within 3 s"},
        {"abandoned", 500, 500, "the connect was given up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FullListener silent;
        // With true, waiting itself moves the fake time forward, so the connect times out without
        // a real delay.
        platform::sync::FakeClock clock(0, true);
        AbandoningRecorder recorder(clock, c.abandonAfter);
        CVSocket socket(clock);
        socket.SetCallback(&recorder);
        EXPECT_FALSE(socket.Open(Address("127.0.0.1", silent.Port())));
        EXPECT_EQ(socket.GetLastError(), kErrSocket);
        EXPECT_EQ(socket.GetFailureText(), c.why);
        EXPECT_EQ(socket.GetState(), CommState::Closed);
        EXPECT_GE(clock.Now(), c.givenUpAfter);
        EXPECT_LT(clock.Now(), c.givenUpAfter + step);

        // In the abandoned row the clock has already reached 500, so the recorder still answers
        // that the open is abandoned. The open must succeed all the same, because a listening
        // loopback port takes the connect without a wait.
        LoopbackListener listener;
        EXPECT_TRUE(socket.Open(Address("127.0.0.1", listener.Port())));
        socket.Close();
    }
}

TEST_F(SocketTest, Open_RefusedWhileOpen) {
    Connect();
    // The second open must fail without harming the first connection, which stays open.
    EXPECT_FALSE(socket.Open(Address("127.0.0.1", listener.Port())));
    EXPECT_EQ(socket.GetState(), CommState::Open);
}

TEST(CVSocket_Close, NeverOpenedIsTrueAndQuiet) {
    Recorder recorder;
    CVSocket socket;
    socket.SetCallback(&recorder);
    // With nothing to close, Close succeeds and sends no closing event, and Write answers 0 where
    // one might expect a negative error.
    EXPECT_TRUE(socket.Close());
    EXPECT_TRUE(recorder.Events().empty());
    const std::uint8_t byte = 1;
    EXPECT_EQ(socket.Write(&byte, 1), 0);
}

TEST_F(SocketTest, PeerClose_ReportsClosingThenClosedOnce) {
    Connect();
    ::close(peer);
    // Marks the descriptor as closed, so TearDown does not close the same number again after it
    // may have been reused.
    peer = -1;
    ASSERT_TRUE(recorder.WaitForEvent(kEventClosedByThread));
    EXPECT_EQ(socket.GetState(), CommState::Closed);
    // The receive thread has already closed the connection. This Close still returns true and must
    // add no second closing event to the list below.
    EXPECT_TRUE(socket.Close());
    std::vector<CommEvent> expected = kOpened;
    expected.push_back(kEventClosing);
    expected.push_back(kEventClosedByThread);
    EXPECT_EQ(recorder.Events(), expected);
    const std::uint8_t byte = 1;
    EXPECT_EQ(socket.Write(&byte, 1), 0);
}

TEST_F(SocketTest, PeerClose_SocketOpensAgain) {
    Connect();
    ::close(peer);
    // Waits until the receive thread has finished its own close. An Open before that could be
    // refused, as the socket would still count as open.
    ASSERT_TRUE(recorder.WaitForEvent(kEventClosedByThread));
    ASSERT_TRUE(socket.Open(Address("127.0.0.1", listener.Port())));
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const std::uint8_t bytes[3] = {'a', 'b', 'c'};
    EXPECT_EQ(socket.Write(bytes, 3), 3);
    EXPECT_EQ(ReadFrom(peer, 3), "abc");
}

TEST_F(SocketTest, LocalClose_ReportsOnlyClosing) {
    Connect();
    EXPECT_TRUE(socket.Close());
    std::vector<CommEvent> expected = kOpened;
    // Here kEventClosedByThread must be missing: it belongs to a close that the receive thread
    // found out about, not to one the owner asked for.
    expected.push_back(kEventClosing);
    EXPECT_EQ(recorder.Events(), expected);  // the receive thread is joined: nothing follows
    EXPECT_EQ(socket.GetState(), CommState::Closed);
    EXPECT_EQ(ReadFrom(peer, 1), "");  // the peer sees the end
    const std::uint8_t byte = 1;
    EXPECT_EQ(socket.Write(&byte, 1), 0);
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(recorder.Events(), expected);
}

TEST_F(SocketTest, Receive_PartlyConsumedBytesAreOfferedAgainFirst) {
    // The first offer gives up at most 5 bytes and later ones everything. If all 12 bytes arrive
    // at once, "01234" is taken, and the second offer must begin with the seven left over,
    // "56789AB".
    recorder.consume = [](std::size_t offer, const std::string& bytes) {
        return static_cast<std::uint32_t>(offer == 0 ? std::min<std::size_t>(5, bytes.size())
                                                     : bytes.size());
    };
    Connect();
    const std::string sent = "0123456789AB";
    ASSERT_TRUE(SendAll(peer, sent));
    // Waiting for the consumed count, not for a number of offers, keeps the test independent of
    // how TCP splits the data.
    ASSERT_TRUE(recorder.WaitForConsumed(sent.size()));
    EXPECT_EQ(recorder.Consumed(), sent);
    const std::vector<std::string> offers = recorder.Offers();
    ASSERT_GE(offers.size(), 2u);
    EXPECT_EQ(offers[1].substr(0, 7), sent.substr(5, 7));
}

TEST_F(SocketTest, Receive_FullBufferThatIsNeverConsumedEndsTheConnection) {
    // Nothing is ever taken, so the unread bytes pile up and each offer grows. Once the buffer is
    // full no more can be read, and the connection ends with kErrStalled. The 1000 bytes beyond
    // the buffer size make sure that it fills, and the last offer must be the whole buffer.
    recorder.consume = [](std::size_t, const std::string&) { return 0u; };
    Connect();
    ASSERT_TRUE(SendAll(peer, std::string(CVSocket::kReceiveBufferUsed + 1000, 'x')));
    ASSERT_TRUE(recorder.WaitForEvent(kEventClosedByThread));
    EXPECT_EQ(socket.GetLastError(), kErrStalled);
    EXPECT_EQ(recorder.Offers().back().size(), CVSocket::kReceiveBufferUsed);
}

TEST_F(SocketTest, Write_LargeFrameGoesOutWhole) {
    Connect();
    // One mebibyte is meant to exceed what the system accepts in one send, so Write has to carry
    // on after partial sends.
    std::string frame(1 << 20, '\0');
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // The pattern repeats only after 256 bytes, as 7 is odd, so a piece that is lost, doubled
        // or shifted by less than that shows in the comparison.
        frame[i] = static_cast<char>(i * 7);
    }
    std::string received;
    // The peer must be drained while Write runs. Without a reader the buffers between both ends
    // would fill and Write could not finish.
    std::thread reader([&] { received = ReadFrom(peer, frame.size()); });
    const std::int32_t n = socket.Write(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                        static_cast<std::uint32_t>(frame.size()));
    reader.join();
    EXPECT_EQ(n, static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(received, frame);
}

TEST_F(SocketTest, Write_FromAnotherThreadWhileClosingNeverSendsAfterClose) {
    Connect();
    std::atomic<bool> stopDraining{false};
    // Keeps the connection from filling up, so the writer does not get stuck. ReadFrom collects up
    // to 4096 bytes per pass and returns an empty string once the closed connection has been read
    // out, which ends the loop.
    std::thread drain([&] {
        while (!stopDraining.load() && !ReadFrom(peer, 4096).empty()) {
        }
    });
    std::atomic<int> frames{0};
    std::thread writer([&] {
        const std::uint8_t frame[16] = {};
        // The first Write that does not send the whole frame ends the loop. After Close that must
        // happen, or the join below would never return.
        while (socket.Write(frame, sizeof(frame)) == static_cast<std::int32_t>(sizeof(frame))) {
            ++frames;
        }
    });
    // A hundred frames prove that the writer is in full flow, so Close really meets a concurrent
    // Write.
    while (frames.load() < 100) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(socket.Close());
    writer.join();
    stopDraining = true;
    drain.join();
    const std::uint8_t frame[16] = {};
    EXPECT_EQ(socket.Write(frame, sizeof(frame)), 0);
}

TEST_F(SocketTest, EchoRoundTrip) {
    Connect();
    const std::uint8_t frame[16] = {'@', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    ASSERT_EQ(socket.Write(frame, sizeof(frame)), 16);
    const std::string got = ReadFrom(peer, 16);
    ASSERT_EQ(got.size(), 16u);
    // The test plays the echoing peer itself, sending back exactly what it read, so one pass
    // covers both directions. Sizes are given explicitly, since the bytes are not text.
    ASSERT_TRUE(SendAll(peer, got));
    ASSERT_TRUE(recorder.WaitForConsumed(16));
    EXPECT_EQ(recorder.Consumed(), std::string(reinterpret_cast<const char*>(frame), 16));
}

TEST(CVSocket_Attach, TakesOverAConnectedSocketAndDetachHandsItBack) {
    LoopbackListener listener;
    // The client end is a plain descriptor, so CVSocket owns the accepted end only and the test
    // can watch the connection from outside.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const int accepted = listener.Accept();
    ASSERT_GE(accepted, 0);

    Recorder recorder;
    CVSocket socket;
    socket.SetCallback(&recorder);
    // The address passed in is kept and handed back by Detach; the port comparison below checks
    // just that.
    ASSERT_TRUE(socket.Attach(accepted, address));
    EXPECT_EQ(socket.GetState(), CommState::Open);
    ASSERT_TRUE(SendAll(client, "hello"));
    ASSERT_TRUE(recorder.WaitForConsumed(5));
    EXPECT_EQ(recorder.Consumed(), "hello");

    int handed = -1;
    sockaddr_in peer{};
    // Detach ends the receiving like a local close but leaves the connection up. It returns the
    // same descriptor number, which the test must close from then on.
    EXPECT_TRUE(socket.Detach(handed, peer, true));
    EXPECT_EQ(handed, accepted);
    EXPECT_EQ(peer.sin_port, address.sin_port);
    EXPECT_EQ(socket.GetState(), CommState::Closed);
    // Attaching reports no opening events, so the closing event from Detach is the only one.
    EXPECT_EQ(recorder.Events(), std::vector<CommEvent>{kEventClosing});
    // The socket is the caller's now and still connected.
    ASSERT_TRUE(SendAll(handed, "back"));
    EXPECT_EQ(ReadFrom(client, 4), "back");
    ::close(handed);
    ::close(client);
}

}  // namespace
}  // namespace vt
