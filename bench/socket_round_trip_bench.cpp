// Round trip of one 16-byte frame to an echo server on loopback: through CVSocket (written on
// the caller's thread, answered through the receive thread and an event, as the connection
// engine waits for a reply) and through a plain blocking socket, in the same run.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/event.h"
#include "service/link/socket.h"

namespace {

constexpr std::uint32_t kFrameSize = 16;
constexpr platform::sync::Tick kReplyWaitMs = 5000;

// Echoes every byte back on each connection it accepts, until it is destroyed.
class EchoServer {
  public:
    // The zeroed address leaves sin_port at 0, so bind takes a free port picked by the system and
    // getsockname reads it back for m_port. The acceptor thread starts last, when listener and
    // port are set.
    EchoServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    // Shutting the listener down makes the blocked accept4 fail, which ends AcceptLoop; once that
    // thread is joined, no connection or echo thread can be added. Shutting each connection down
    // then ends its blocked recv. The descriptors are closed only after the echo threads are
    // joined, so no thread can use a number the system has given out again.
    ~EchoServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_connections) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        for (std::thread& t : m_echoes) {
            t.join();
        }
        for (int fd : m_connections) {
            ::close(fd);
        }
        ::close(m_listener);
    }

    std::uint16_t Port() const { return m_port; }

  private:
    void AcceptLoop() {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            std::lock_guard lock(m_mutex);
            m_connections.push_back(fd);
            m_echoes.emplace_back([fd] { Echo(fd); });
        }
    }

    // Ends when the peer closes (recv gives 0), on an error, or when send takes fewer bytes than
    // were received. It leaves the descriptor open, as the destructor closes it.
    static void Echo(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0 || ::send(fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                return;
            }
        }
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_connections;
    std::vector<std::thread> m_echoes;
};

// Built on the first call and shared by both benchmarks, so they talk to the same echo threads'
// code; it is destroyed at program exit.
EchoServer& Server() {
    static EchoServer server;
    return server;
}

// Takes whole frames and sets the reply event for each, as the engine's receive path does.
class ReplyWaiter : public vt::CVCommCallback {
  public:
    std::uint32_t Receive(vt::CVComm&, const std::uint8_t*, std::uint32_t) override { return 0; }

    // Counts whole frames only: a length of 40 gives 2 frames, two Set calls and a return of 32,
    // so the 8 bytes of an unfinished frame are not reported as taken.
    std::uint32_t OnReceive(vt::CVComm&, const std::uint8_t*, std::uint32_t length) override {
        const std::uint32_t frames = length / kFrameSize;
        for (std::uint32_t i = 0; i < frames; ++i) {
            reply.Set();
        }
        return frames * kFrameSize;
    }

    void OnStatus(vt::CVComm&, std::uint16_t) override {}

    void OnCommEvent(vt::CVComm&, std::uint16_t, std::uint16_t) override {}

    // Auto-reset, so a successful wait uses up the signal and the next iteration has to wait for
    // its own reply. Two Set calls before a wait would count as one; the benchmark sends one frame
    // at a time.
    platform::sync::Event reply{platform::sync::EventReset::Auto};
};

void BM_CVSocketRoundTrip(benchmark::State& state) {
    // Declared before the socket, so it is destroyed after it and outlives the callback pointer.
    ReplyWaiter waiter;
    vt::CVSocket socket;
    socket.SetCallback(&waiter);
    const std::string text = "127.0.0.1:" + std::to_string(Server().Port());
    if (!socket.Open(std::u16string(text.begin(), text.end()))) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::uint8_t frame[kFrameSize] = {'@'};
    for (auto _ : state) {
        if (socket.Write(frame, kFrameSize) != static_cast<std::int32_t>(kFrameSize) ||
            !waiter.reply.Wait(platform::sync::RealClock(), kReplyWaitMs)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    socket.Close();
}

// Wall-clock time, since the calling thread's CPU time would leave out the wait for the other
// threads.
BENCHMARK(BM_CVSocketRoundTrip)->UseRealTime();

void BM_PlainSocketRoundTrip(benchmark::State& state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Server().Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("cannot connect");
        ::close(fd);
        return;
    }
    std::uint8_t frame[kFrameSize] = {'@'};
    for (auto _ : state) {
        if (::send(fd, frame, kFrameSize, MSG_NOSIGNAL) != kFrameSize) {
            state.SkipWithError("send failed");
            break;
        }
        std::uint32_t got = 0;
        // TCP may split the reply: after a first 10 bytes, got is 10 and the next recv asks for
        // the remaining 6 and stores them behind.
        while (got < kFrameSize) {
            const ssize_t n = ::recv(fd, frame + got, kFrameSize - got, 0);
            if (n <= 0) {
                state.SkipWithError("no reply");
                break;
            }
            got += static_cast<std::uint32_t>(n);
        }
    }
    ::close(fd);
}

BENCHMARK(BM_PlainSocketRoundTrip)->UseRealTime();

}  // namespace
