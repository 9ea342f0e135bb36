#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// A device on the pseudo-terminal's master: answers the n-th probe line (from 1) with
// answer(n), nothing when that is empty.
class ProbedDevice {
  public:
    ProbedDevice(const sim::PseudoTerminal& pty, std::function<std::string(int)> answer)
        : m_pty(pty), m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

    ~ProbedDevice() {
        m_stop = true;
        m_thread.join();
    }

    int Probes() const {
        std::lock_guard lock(m_mutex);
        return m_probes;
    }

    // The device may read the last probe after the search gave up on its answer.
    bool WaitForProbes(int count) const {
        std::unique_lock lock(m_mutex);
        return platform::sync::WaitUntil(
            platform::sync::RealClock(), lock, m_probed, ::test::kLoadedMachineMs, [&] {
                return m_probes >= count;
            });
    }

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
                const std::string answer = m_answer(CountProbe());
                if (!answer.empty()) {
                    m_pty.Write(answer);
                }
            }
        }
    }

    int CountProbe() {
        std::lock_guard lock(m_mutex);
        ++m_probes;
        m_probed.notify_all();
        return m_probes;
    }

    const sim::PseudoTerminal& m_pty;
    std::function<std::string(int)> m_answer;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_probed;
    int m_probes = 0;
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

    sim::PseudoTerminal pty;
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
    const ProbedDevice device(pty, [](int) { return "\r\nCONNECTED\r\n"; });
    const BSTR found = Find({u"57600", u"38400", u"19200"});
    EXPECT_EQ(found, Path() + u":57600,N,8,1");
    EXPECT_EQ(
        sink->Events(),
        (std::vector<SerialEvent>{Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                                  Update(found, QVXComm_FoundDiscover),
                                  Update(u"Connected on " + found, QVXComm_EndDiscover)}));
    EXPECT_EQ(device.Probes(), 1);
}

TEST_F(FindPortTest, AnsweredOnlyWithHandshake_SecondAttempt) {
    const ProbedDevice device(pty, [](int probe) { return probe == 2 ? "\rCONNECTED\r\n" : ""; });
    EXPECT_EQ(Find({u"57600"}), Path() + u":57600,N,8,1,H");
}

TEST_F(FindPortTest, AnsweredAtASlowRate_TheKeypadsOwnRate) {
    const ProbedDevice device(pty, [](int) { return "CONNECTED\r\n"; });
    EXPECT_EQ(Find({u"9600"}), Path() + u":38400,N,8,1,H");
}

TEST_F(FindPortUnansweredTest, AnsweredWithBlanks_NotFound) {
    const ProbedDevice device(pty, [](int) { return "   \r\n"; });
    EXPECT_EQ(Find({u"57600"}), u"untouched");
    EXPECT_EQ(
        sink->Events(),
        (std::vector<SerialEvent>{Update(u"Testing connection on " + Path(), QVXComm_BeginDiscover),
                                  Update(u"Unable to connect on " + Path(), QVXComm_EndDiscover),
                                  Update(u"No connection found", QVXComm_NotFoundDiscover)}));
    EXPECT_TRUE(device.WaitForProbes(2));
    EXPECT_EQ(device.Probes(), 2);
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
