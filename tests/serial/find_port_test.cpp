#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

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

// A device on the pseudo-terminal's master: answers each probe line it reads with answer(n), n
// being how many probes the search has written by then (from 1); nothing when that is empty.
class ProbedDevice {
  public:
    ProbedDevice(const sim::PseudoTerminal& pty,
                 const ProbeCount& probes,
                 std::function<std::string(int)> answer)
        : m_pty(pty), m_probes(probes), m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

    ~ProbedDevice() {
        m_stop = true;
        m_thread.join();
    }

    // How many answers the device has written.
    int Answers() const { return m_answers; }

  private:
    void Run() {
        std::string received;
        while (!m_stop) {
            pollfd entry{.fd = m_pty.Master(), .events = POLLIN, .revents = 0};
            if (::poll(&entry, 1, 10) <= 0) {
                continue;
            }
            char buffer[256];
            const ssize_t count = ::read(m_pty.Master(), buffer, sizeof buffer);
            if (count <= 0) {
                continue;
            }
            received.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t at = received.find(kProbeLine); at != std::string::npos;
                 at = received.find(kProbeLine)) {
                received.erase(0, at + kProbeLine.size());
                const std::string answer = m_answer(m_probes());
                if (!answer.empty()) {
                    m_pty.Write(answer);
                    ++m_answers;
                }
            }
        }
    }

    const sim::PseudoTerminal& m_pty;
    const ProbeCount& m_probes;
    std::function<std::string(int)> m_answer;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answers{0};
    std::thread m_thread;
};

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
    explicit FindPortFixture(const Timing& timing)
        : serial(com::Make<QVXSerial>(platform::sync::RealClock(), timing)) {}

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

    // Whether bytes the device wrote come to the port after the search has left it: nobody read
    // them, and no purge dropped them. They may be on their way through the pseudo-terminal.
    bool AnswerLeftUnread() const {
        pollfd entry{pty.Slave(), POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(::test::kLoadedMachineMs)) > 0;
    }

    // The one port tried at every rate and none answering.
    std::vector<SerialEvent> NotFoundEvents() const {
        return {Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                Update(u"Unable to connect on " + Path(), QVXComm_EndDiscover),
                Update(u"No connection found", QVXComm_NotFoundDiscover)};
    }

    sim::PseudoTerminal pty;
    ProbeCount probes;
    ::test::ScopedEnv ports{"TESSARYN_SERIAL_PORTS", pty.SlavePath()};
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
    const ProbedDevice device(pty, probes, [](int) { return "\r\nCONNECTED\r\n"; });
    const BSTR found = Find({u"57600", u"38400", u"19200"});
    EXPECT_EQ(found, Path() + u":57600,N,8,1");
    EXPECT_EQ(
        sink->Events(),
        (std::vector<SerialEvent>{Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                                  Update(found, QVXComm_FoundDiscover),
                                  Update(u"Connected on " + found, QVXComm_EndDiscover)}));
    EXPECT_EQ(probes(), 1);
}

// The device answers the second probe only. A loaded machine may keep its thread from answering
// until the search has given up on the port: the answer then comes to the port after the search,
// unread, and such a run says nothing of the search, so it is run again. A search that had the
// answer in time and did not take it fails at once.
TEST_F(FindPortTest, AnsweredOnlyWithHandshake_SecondAttempt) {
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns; ++run) {
        const ProbeCount runProbes;
        const ProbedDevice device(
            pty, runProbes, [](int probe) { return probe == 2 ? "\rCONNECTED\r\n" : ""; });
        const BSTR found = Find({u"57600"});
        if (found != u"untouched" || (device.Answers() == 1 && !AnswerLeftUnread())) {
            EXPECT_EQ(found, Path() + u":57600,N,8,1,H");
            return;
        }
        ::tcflush(pty.Slave(), TCIFLUSH);
    }
    FAIL() << "the device answered after the search in each of " << kRuns << " runs";
}

TEST_F(FindPortTest, AnsweredAtASlowRate_TheKeypadsOwnRate) {
    const ProbedDevice device(pty, probes, [](int) { return "CONNECTED\r\n"; });
    EXPECT_EQ(Find({u"9600"}), Path() + u":38400,N,8,1,H");
}

TEST_F(FindPortUnansweredTest, AnsweredWithBlanks_NotFound) {
    const ProbedDevice device(pty, probes, [](int) { return "   \r\n"; });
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
