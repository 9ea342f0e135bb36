// The connection engine against the simulated unit site on loopback: awaited GAIN sets with
// their echoes through the engine (called as the queue's worker calls it, and through the
// queue as an object sends), beside the same 16-byte frames and echoes over a plain blocking
// socket to the same site; and the time a connect to a site of 32 units takes.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/codec/command_numbers.h"
#include "service/codec/packet_owner.h"
#include "service/engine/protocol.h"
#include "service/idl/object_types.h"
#include "tests/sim/unit_site.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bounds each wait on the site, so that a lost reply ends in an error instead of a hang.
constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr std::uint8_t kGroupOutput = 2;

// A site that only counts: finishes, identity replies, and the packets' fates.
class CountingSite final : public IProtocolSite, public IPacketOwner {
  public:
    // Packets hold this link rather than the site itself. The destructor cuts it before the
    // members go, so a packet that outlives the site no longer reaches it.
    CountingSite() : m_link(std::make_shared<PacketOwnerLink>(*this)) {}

    ~CountingSite() { m_link->Cut(); }

    void FireAsyncUpdate(std::u16string_view, std::int32_t) override {}

    void FireAsyncFinish(eAsyncFinish code, std::u16string_view) override {
        Note([&] { m_finishes.push_back(code); });
    }

    void FireAsyncError(std::int32_t, std::u16string_view) override {
        Note([&] { ++m_errors; });
    }

    void FireAnimateComm() override {}

    void FireAsyncRequestUserPassword() override {}

    bool GetCredentials(std::u16string&, std::u16string&) override { return true; }

    void ReportAsyncError(std::u16string_view, std::int32_t) override {
        Note([&] { ++m_errors; });
    }

    // As the real site does: a site that comes online asks every unit for its identity.
    void SetConnected(bool on) override {
        // Needs SetEngine to have been called before the connect starts; without an engine no
        // query leaves and the count of identity replies stays at zero. Type and id both address
        // all devices, so one query brings a reply from each unit.
        if (on && m_engine != nullptr) {
            std::unique_ptr<CQVXBinPacket> query = CreateQueryPacket(cmd::kUid);
            query->SetDeviceType(kDeviceAll);
            query->SetDeviceId(kDeviceAll);
            m_engine->SendQVX(query, 2);
        }
    }

    bool IsResetPending() override { return false; }

    void ClearResetPending() override {}

    bool GetUnitComm(UnitAddress) override { return true; }

    void SetUnitComm(UnitAddress, bool) override {}

    bool HasUnitAt(UnitAddress) override { return true; }

    void SetUnitConnectedFlag(UnitAddress, bool) override {}

    std::vector<UnitAddress> ListUnitsInComm() override { return {}; }

    bool ReleaseSafetyMute(UnitAddress) override { return false; }

    void ReceivePacket(CQVXBinPacket& packet) override {
        // Gain echoes pass through here uncounted; the fate of a set is taken from its packet's
        // quality instead.
        if (packet.GetCommand() == cmd::kUid) {
            Note([&] { ++m_uids; });
        }
    }

    // The site is a member of Connection and not reference counted, so a reference is granted at
    // no cost and its release does nothing.
    bool TryAddRefOwner() override { return true; }

    void ReleaseOwner() override {}

    // Any quality other than QUALITY_CURRENT counts as a failure.
    void SetPacketQuality(std::int32_t quality) override {
        Note([&] { ++(quality == QUALITY_CURRENT ? m_delivered : m_failed); });
    }

    void SetEngine(CQVXProtocol* engine) { m_engine = engine; }

    const std::shared_ptr<PacketOwnerLink>& Link() const { return m_link; }

    // `done` runs with m_mutex held, so it may read the counts but must not call anything that
    // ends in Note, which would lock the same mutex again. Returns false when the limit passes
    // first.
    template <class Predicate>
    bool WaitFor(Predicate done) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, done);
    }

    // The getters take no lock of their own, because the predicates of WaitFor call them with the
    // mutex already held.
    std::size_t Finishes() const { return m_finishes.size(); }

    // Needs at least one finish, since back() of an empty vector is undefined; Open waits for the
    // first one before it asks.
    eAsyncFinish LastFinish() const { return m_finishes.back(); }

    int Uids() const { return m_uids; }

    int Delivered() const { return m_delivered; }

    int Failed() const { return m_failed + m_errors; }

  private:
    // Applies the change under the lock, so a waiter cannot miss it between its check and its
    // sleep. The notice follows after the unlock, so the woken thread does not run straight into a
    // held mutex.
    template <class Change>
    void Note(Change change) {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::shared_ptr<PacketOwnerLink> m_link;
    CQVXProtocol* m_engine = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<eAsyncFinish> m_finishes;
    int m_uids = 0;
    int m_delivered = 0;
    int m_failed = 0;
    int m_errors = 0;
};

// The login has to match the one that Open and PlainClient use. With `units` at 1 the site holds
// just type 2 with id 0, the type the gain sets address; 32 gives 16, 8 and 8, and a larger number
// still gives 32.
sim::SiteOptions Site(std::size_t units) {
    sim::SiteOptions options;
    options.login = {"admin", "secret", 'A'};
    // Up to 16 Plux (device type 2), then eight each of Merq (3) and Jyr (1).
    for (std::uint8_t id = 0; id < 16 && options.units.size() < units; ++id) {
        options.units.push_back({{2, id}});
    }
    for (const std::uint8_t type : {3, 1}) {
        for (std::uint8_t id = 0; id < 8 && options.units.size() < units; ++id) {
            options.units.push_back({{type, id}});
        }
    }
    return options;
}

// An engine connected to a running simulated site.
struct Connection {
    explicit Connection(std::size_t units) : sim(Site(units)) {}

    // Engine and site must know each other before StartConnect, because the callbacks can come
    // from then on. Returns false if the simulated site does not start, no finish comes within the
    // limit, or the finish is not ASYNCFINISH_OPEN.
    bool Open() {
        if (!sim.Start()) {
            return false;
        }
        engine.SetSite(&site);
        site.SetEngine(&engine);
        engine.SetConnectionParams(u"127.0.0.1", sim.Port(), u"admin", u"secret");
        engine.StartConnect();
        return site.WaitFor([this] { return site.Finishes() >= 1; }) &&
               site.LastFinish() == ASYNCFINISH_OPEN;
    }

    // Detaches the site while all members still exist. They then go in reverse order: the engine
    // first, then the site it called, and last the simulated site it was connected to.
    ~Connection() { engine.SetSite(nullptr); }

    sim::UnitSite sim;
    CountingSite site;
    CQVXProtocol engine;
};

std::unique_ptr<CQVXBinPacket> GainSet(std::uint8_t deviceType, std::int16_t value) {
    auto packet = CreateSetPacket(cmd::kGain, 0);
    packet->SetAddress(1, kGroupOutput, value);
    packet->SetDeviceType(deviceType);
    return packet;
}

// The identity replies to the site's query come first; sends keep a quiet period after them,
// which is waited out here so that it does not fall into the first measured round trip.
void SettleAfterIdentity(Connection& connection) {
    // One reply is enough here, as the callers connect to a single unit. If none comes, the run
    // goes on after the limit.
    connection.site.WaitFor([&] { return connection.site.Uids() >= 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
}

void BM_EngineSetEcho(benchmark::State& state) {
    Connection connection(1);
    if (!connection.Open()) {
        state.SkipWithError("cannot connect");
        return;
    }
    SettleAfterIdentity(connection);
    std::int16_t value = 0;
    for (auto _ : state) {
        // The value changes with each set, and after 99 comes 0, so no set repeats the one before
        // it.
        auto packet = GainSet(2, value++ % 100);
        if (!connection.engine.SyncSendQVX(packet)) {
            state.SkipWithError("set not delivered");
            break;
        }
    }
    // Each iteration moves a 16-byte frame out and its 16-byte echo back.
    state.SetBytesProcessed(state.iterations() * 32);
}

// Much of a round trip is spent waiting or on other threads, which the CPU time of this thread
// would leave out.
BENCHMARK(BM_EngineSetEcho)->UseRealTime();

void BM_EngineSetEchoQueued(benchmark::State& state) {
    Connection connection(1);
    if (!connection.Open()) {
        state.SkipWithError("cannot connect");
        return;
    }
    SettleAfterIdentity(connection);
    std::int16_t value = 0;
    int sent = 0;
    for (auto _ : state) {
        auto packet = GainSet(2, value++ % 100);
        // The link is how the packet's quality gets back to the site; Delivered counts nothing
        // else.
        packet->SetOwner(connection.site.Link());
        if (!connection.engine.SendQVX(packet, 2)) {
            state.SkipWithError("not queued");
            break;
        }
        ++sent;
        // Waiting until the count catches up keeps one set in flight at a time, so this measures a
        // round trip and not how fast the queue fills.
        if (!connection.site.WaitFor([&] { return connection.site.Delivered() >= sent; })) {
            state.SkipWithError("set not delivered");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 32);
}

BENCHMARK(BM_EngineSetEchoQueued)->UseRealTime();

// A blocking client that logs in by hand and then exchanges frames.
class PlainClient {
  public:
    explicit PlainClient(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // After two seconds of silence recv fails, which turns a missing prompt or echo into an
        // error instead of a hang.
        const timeval limit{2, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        // The chain runs from left to right and stops at the first step that fails. Its last step
        // waits for the whole line with its line end, so that no text is left in front of the
        // first binary echo.
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
               ReadUntil("user: ") && Send("admin\r\n") && ReadUntil("pass: ") &&
               Send("secret\r\n") && ReadUntil("Authenticated") && Send("\r\nBinaryMode\r\n") &&
               ReadUntil("Binary Mode Engaged\r\n");
    }

    ~PlainClient() { ::close(m_fd); }

    bool Ok() const { return m_ok; }

    // A partial send counts as a failure. MSG_NOSIGNAL makes a closed connection an error result
    // instead of a signal that would end the process.
    bool Send(std::string_view bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // TCP may deliver an echo in pieces, so this reads on until `length` bytes are there; an end
    // of stream, an error or the timeout gives false.
    bool Read(std::uint8_t* out, std::size_t length) {
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n = ::recv(m_fd, out + got, length - got, 0);
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    // Gathers the pieces, since a prompt may be split between two reads. A match also drops
    // whatever came after it, so the login has to go one prompt at a time.
    bool ReadUntil(std::string_view text) {
        while (m_text.find(text) == std::string::npos) {
            char buffer[256];
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return false;
            }
            m_text.append(buffer, static_cast<std::size_t>(n));
        }
        m_text.clear();
        return true;
    }

    int m_fd = -1;
    bool m_ok = false;
    std::string m_text;
};

void BM_PlainTcpSetEcho(benchmark::State& state) {
    sim::UnitSite sim(Site(1));
    if (!sim.Start()) {
        state.SkipWithError("no site");
        return;
    }
    PlainClient client(sim.Port());
    if (!client.Ok()) {
        state.SkipWithError("cannot log in");
        return;
    }
    std::int16_t value = 0;
    std::uint8_t echo[32];
    for (auto _ : state) {
        // The frame is built and serialized inside the loop, as the engine's runs also build
        // theirs. The echo is read by length alone and not compared.
        std::vector<std::uint8_t> frame = GainSet(2, value++ % 100)->Serialize();
        if (!client.Send(
                std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size())) ||
            !client.Read(echo, frame.size())) {
            state.SkipWithError("no echo");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 32);
}

BENCHMARK(BM_PlainTcpSetEcho)->UseRealTime();

// From the connect request to the connect's end (login and text discovery), and on to the
// identity replies of all 32 units to the binary query the site sends when it comes online.
void BM_ConnectThirtyTwoUnits(benchmark::State& state) {
    double identifiedMs = 0;
    for (auto _ : state) {
        Connection connection(32);
        // Open also starts the simulated site, so that start is inside the measured time, while
        // building and destroying the connection is not.
        const auto start = Clock::now();
        if (!connection.Open()) {
            state.SkipWithError("cannot connect");
            break;
        }
        const auto open = Clock::now();
        // Counts replies, not distinct units; 32 are expected because the one query addresses all
        // units.
        if (!connection.site.WaitFor([&] { return connection.site.Uids() >= 32; })) {
            state.SkipWithError("not every unit answered");
            break;
        }
        const auto identified = Clock::now();
        // The manual time, in seconds, ends at the open; the identity replies go into the counter
        // alone.
        state.SetIterationTime(std::chrono::duration<double>(open - start).count());
        identifiedMs += std::chrono::duration<double, std::milli>(identified - start).count();
    }
    // The sum is divided by hand: five runs with a total of 600 ms show as 120.
    state.counters["all_32_identified_ms"] =
        benchmark::Counter(identifiedMs / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ConnectThirtyTwoUnits)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
