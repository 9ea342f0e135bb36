#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "serial/baud_rate.h"
#include "serial/com_port.h"
#include "serial/port_probe.h"
#include "serial/serial_object.h"
#include "tests/serial/serial_sink.h"
#include "tests/sim/pseudo_terminal.h"
#include "tests/support/clock_floor.h"
#include "tests/support/temp_dir.h"

namespace serial {
namespace {

using test::SerialEvent;
using test::Update;

// The keypad controller's own probe and reply.
constexpr char16_t kProbe[] = u"\r\r\r>OK";
constexpr char16_t kReply[] = u"\rCONNECTED";
constexpr std::string_view kProbeLine = "\r\r\r>OK\r\n";

// Counts the probes the search writes from its making on. The search purges the port after each
// attempt, which on a pseudo-terminal drops a probe the device has not read yet; so the attempts
// are counted where the probes are written, never by the device.
class ProbeCount {
  public:
    int operator()() const { return static_cast<int>(ProbesWritten() - m_before); }

  private:
    std::uint64_t m_before = ProbesWritten();
};

using platform::sync::Tick;

// A probe the device read, on the clock of the search's patience.
struct HeardProbe {
    // How many probes the search had written when the device read this one.
    int probe = 0;
    // The device's look at the line before, which found the probe not yet there: the earliest
    // the probe can have come.
    Tick since = 0;
    // When the device wrote its answer; none when it gave none.
    std::optional<Tick> answeredAt;
};

// What the device did while it ran.
struct DeviceLog {
    std::vector<HeardProbe> heard;
    // The longest the device went between two looks at the line.
    Tick longestAwayMs = 0;

    int Answers() const {
        return static_cast<int>(std::ranges::count_if(
            heard, [](const HeardProbe& entry) { return entry.answeredAt.has_value(); }));
    }

    // How late the device was to the search's `probe`: how long after the probe can have come
    // it wrote its answer; for a probe it never answered, the longest it was away from the line,
    // which is how long the probe can have waited unread before the search dropped it.
    Tick LatenessTo(int probe) const {
        for (const HeardProbe& entry : heard) {
            if (entry.probe == probe && entry.answeredAt) {
                return *entry.answeredAt - entry.since;
            }
        }
        return longestAwayMs;
    }
};

// A device on the pseudo-terminal's master: answers each probe line it reads with answer(n), n
// being how many probes the search has written by then (from 1); nothing when that is empty.
// Keeps a log of what it read and wrote and when, on `clock`.
class ProbedDevice {
  public:
    ProbedDevice(const sim::PseudoTerminal& pty,
                 const ProbeCount& probes,
                 platform::sync::Clock& clock,
                 std::function<std::string(int)> answer)
        : m_pty(pty),
          m_probes(probes),
          m_clock(clock),
          m_answer(std::move(answer)),
          m_thread([this] { Run(); }) {}

    ~ProbedDevice() { Stop(); }

    // Stops the device, an answer it was writing written; what it did.
    const DeviceLog& Stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_log;
    }

  private:
    void Run() {
        std::string received;
        Tick lastLook = m_clock.Now();
        while (!m_stop) {
            received += ReadAvailable();
            const Tick look = m_clock.Now();
            m_log.longestAwayMs = std::max(m_log.longestAwayMs, look - lastLook);
            for (std::size_t at = received.find(kProbeLine); at != std::string::npos;
                 at = received.find(kProbeLine)) {
                received.erase(0, at + kProbeLine.size());
                Answer(lastLook);
            }
            lastLook = look;
        }
    }

    std::string ReadAvailable() const {
        pollfd entry{.fd = m_pty.Master(), .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, 10) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t count = ::read(m_pty.Master(), buffer, sizeof buffer);
        return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
    }

    void Answer(Tick since) {
        HeardProbe& heard = m_log.heard.emplace_back(
            HeardProbe{.probe = m_probes(), .since = since, .answeredAt = std::nullopt});
        const std::string answer = m_answer(heard.probe);
        if (!answer.empty()) {
            m_pty.Write(answer);
            heard.answeredAt = m_clock.Now();
        }
    }

    const sim::PseudoTerminal& m_pty;
    const ProbeCount& m_probes;
    platform::sync::Clock& m_clock;
    std::function<std::string(int)> m_answer;
    std::atomic<bool> m_stop{false};
    // Written by the device's thread only, read once it has stopped.
    DeviceLog m_log;
    std::thread m_thread;
};

// The run of a search told in the failure of a test.
std::string Account(int probesWritten, const DeviceLog& log, Tick patienceMs) {
    std::ostringstream text;
    text << "the search wrote " << probesWritten << " probe(s); the device read "
         << log.heard.size() << " and answered " << log.Answers() << "; ";
    const auto answered = std::ranges::find_if(
        log.heard, [](const HeardProbe& entry) { return entry.answeredAt.has_value(); });
    if (answered != log.heard.end()) {
        text << "it answered probe " << answered->probe << " " << log.LatenessTo(answered->probe)
             << " ms after it can have come";
    } else {
        text << "it was away from the line " << log.longestAwayMs << " ms at most";
    }
    text << " (the search's patience: " << patienceMs << " ms)";
    return text.str();
}

// Where the device answers, a read waits for its answer as long as a loaded machine may take to
// pass it on; each silence that ends a read costs as much. Where it stays silent or says
// nothing that counts, the keypad's own wait does.
constexpr Timing kPatientTiming = [] {
    Timing timing = kTiming;
    timing.probeReadWaitMs = ::test::kLoadedMachineMs;
    return timing;
}();

class FindPortFixture : public ::testing::Test {
  protected:
    explicit FindPortFixture(const Timing& timing) : serial(com::Make<QVXSerial>(clock, timing)) {}

    BSTR Find(std::initializer_list<const char16_t*> baudRates) {
        const auto ports = com::Make<QVXComPort>();
        const auto rates = com::Make<QVXBaudRate>();
        for (const char16_t* rate : baudRates) {
            rates->AddBaudRate(rate);
        }
        BSTR openString = u"untouched";
        EXPECT_EQ(serial->FindSerialPort(ports.Get(), rates.Get(), kProbe, kReply, &openString),
                  S_OK);
        return openString;
    }

    BSTR Path() const { return com::Utf8ToUtf16Lossy(pty.SlavePath()); }

    // The one port tried at every rate and none answering.
    std::vector<SerialEvent> NotFoundEvents() const {
        return {Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                Update(u"Unable to connect on " + Path(), QVXComm_EndDiscover),
                Update(u"No connection found", QVXComm_NotFoundDiscover)};
    }

    sim::PseudoTerminal pty;
    ProbeCount probes;
    ::test::ScopedEnv ports{"TESSARYN_SERIAL_PORTS", pty.SlavePath()};
    // The search's reads wait in real time, and so the device keeps its log.
    platform::sync::Clock& clock = platform::sync::RealClock();
    com::ComPtr<QVXSerial> serial;
    com::ComPtr<test::RecordingSerialSink> sink = com::Make<test::RecordingSerialSink>();
    test::Advised advised{
        static_cast<IQVXSerial*>(serial.Get()), _IQVXSerialEvents::kIid, sink.Get()};
};

class FindPortTest : public FindPortFixture {
  protected:
    FindPortTest() : FindPortFixture(kPatientTiming) {}
};

class FindPortUnansweredTest : public FindPortFixture {
  protected:
    FindPortUnansweredTest() : FindPortFixture(kTiming) {}
};

TEST_F(FindPortTest, NoPorts_OnlyNoConnectionFound) {
    const ::test::ScopedEnv none("TESSARYN_SERIAL_PORTS", "");
    EXPECT_EQ(Find({u"57600"}), u"untouched");
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Update(u"No connection found", QVXComm_NotFoundDiscover)}));
}

TEST_F(FindPortTest, AnsweredAtTheFirstRate_FirstAttempt) {
    const ProbedDevice device(pty, probes, clock, [](int) { return "\r\nCONNECTED\r\n"; });
    const BSTR found = Find({u"57600", u"38400", u"19200"});
    EXPECT_EQ(found, Path() + u":57600,N,8,1");
    EXPECT_EQ(
        sink->Events(),
        (std::vector<SerialEvent>{Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                                  Update(found, QVXComm_FoundDiscover),
                                  Update(u"Connected on " + found, QVXComm_EndDiscover)}));
    EXPECT_EQ(probes(), 1);
}

// The device answers the second probe only. A loaded machine may keep its thread from reading
// the probe or from answering it until the search has given up on the port; such a run says
// nothing of the search, so it is run again. A device that answered within the search's patience,
// or was never away from the line that long, answered in time: a search that did not take the
// answer fails at once.
TEST_F(FindPortTest, AnsweredOnlyWithHandshake_SecondAttempt) {
    constexpr int kRuns = 5;
    constexpr Tick kPatienceMs = kPatientTiming.probeReadWaitMs;
    std::string lastRun;
    for (int run = 1; run <= kRuns; ++run) {
        const ProbeCount runProbes;
        ProbedDevice device(
            pty, runProbes, clock, [](int probe) { return probe == 2 ? "\rCONNECTED\r\n" : ""; });
        const BSTR found = Find({u"57600"});
        const DeviceLog& log = device.Stop();
        if (found != u"untouched") {
            EXPECT_EQ(found, Path() + u":57600,N,8,1,H");
            return;
        }
        lastRun = Account(runProbes(), log, kPatienceMs);
        ASSERT_GT(log.LatenessTo(2), kPatienceMs)
            << "run " << run << " found nothing though the device was in time: " << lastRun;
        ::tcflush(pty.Slave(), TCIFLUSH);
    }
    FAIL() << "the device was later than the search's patience in each of " << kRuns
           << " runs; in the last, " << lastRun;
}

TEST_F(FindPortTest, AnsweredAtASlowRate_TheKeypadsOwnRate) {
    const ProbedDevice device(pty, probes, clock, [](int) { return "CONNECTED\r\n"; });
    EXPECT_EQ(Find({u"9600"}), Path() + u":38400,N,8,1,H");
}

TEST_F(FindPortUnansweredTest, AnsweredWithBlanks_NotFound) {
    const ProbedDevice device(pty, probes, clock, [](int) { return "   \r\n"; });
    EXPECT_EQ(Find({u"57600"}), u"untouched");
    EXPECT_EQ(sink->Events(), NotFoundEvents());
    EXPECT_EQ(probes(), 2);
}

// Nothing reads the line, so each attempt's purge drops its probe unread; both still count.
TEST_F(FindPortUnansweredTest, ProbesNeverRead_NotFoundAfterBothAttempts) {
    EXPECT_EQ(Find({u"57600"}), u"untouched");
    EXPECT_EQ(sink->Events(), NotFoundEvents());
    EXPECT_EQ(probes(), 2);
}

TEST(ProbeReply, TrimmedChunkBeginsWithTheTrimmedReply) {
    struct Row {
        std::string_view chunk;
        std::string_view reply;
        bool matches;
    };

    const Row rows[] = {
        {"\r\nCONNECTED\r\n", "\rCONNECTED", true},
        {"CONNECTED to keypad", "CONNECTED", true},
        {"connected", "CONNECTED", false},
        {"   \r\n", "\rCONNECTED", false},
        {"", "\rCONNECTED", false},
        {"anything", " \r ", false},
        {std::string_view("CON\0NECTED", 10), "CONNECTED", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.chunk));
        EXPECT_EQ(ProbeReplyMatches(row.chunk, row.reply), row.matches);
    }
}

}  // namespace
}  // namespace serial
