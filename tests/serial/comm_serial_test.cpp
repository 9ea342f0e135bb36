/*
 * Drives a serial transport over a pseudo-terminal: the test plays the device on one side, the
 * transport opens the other, and a handler records each report. Opening applies the settings named
 * in the open text, a reader thread then carries reads and queued writes, and closing puts the old
 * settings back. Without a reader, writes run on the caller's thread. Much of what is checked is
 * the order of reports, so tests clear the handler before the step they look at and wait for
 * reports made by the reader. The last tests close or destroy the transport from inside a report.
 */
#include "serial/comm_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "serial/received_text.h"
#include "tests/serial/recording_handler.h"
#include "tests/sim/pseudo_terminal.h"

namespace serial {
namespace {

using test::Kind;
using test::RecordingHandler;
using test::Report;
using test::Step;

// Takes the length from the string, so texts built with an explicit length keep their zero bytes.
std::vector<std::uint8_t> SentBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The size leaves out the string's final zero, so a zero seen on the other side is padding added
// by the transport.
eQVXCommError WriteText(CQVXCommSerial& transport, const std::string& text) {
    return transport.Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                           static_cast<std::int32_t>(text.size()));
}

// The terminal and the handler are fixture members, so they outlive the transports that the tests
// create as locals and that report to the handler until they are gone.
class CommSerialTest : public ::testing::Test {
  protected:
    // The open text is the port's path followed by speed, parity, data bits and stop bits, with an
    // optional flow control letter: H for hardware, S for software.
    std::string OpenText(const std::string& parts = ":57600,N,8,1") const {
        return pty.SlavePath() + parts;
    }

    // Settings belong to the terminal and not to one descriptor, so the fixture's own descriptor
    // shows what the transport set, even after the transport has closed its own.
    termios SlaveSettings() const {
        termios settings{};
        tcgetattr(pty.Slave(), &settings);
        return settings;
    }

    // Opens the port and starts the reader, then waits until the reader writes: from then on
    // it is past its start-up drain and everything the test sends is received.
    void OpenAndRun(CQVXCommSerial& transport) {
        ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
        ASSERT_EQ(transport.StartReaderThread(), QVXComm_NoError);
        // Four bytes, an even length, so no padding follows and the read below takes everything.
        ASSERT_EQ(WriteText(transport, "sync"), QVXComm_NoError);
        ASSERT_EQ(pty.Read(4), SentBytes("sync"));
        // The bytes can arrive before the write is reported. Without this wait the report could
        // come after Clear and be counted by the test itself.
        ASSERT_TRUE(handler.WaitFor(Kind::WriteText));
        handler.Clear();
    }

    sim::PseudoTerminal pty;
    RecordingHandler handler;
};

// The reports of a successful open, in order. They are also used as a count where a test needs to
// know how many reports an open adds.
const std::vector<Step> kOpenSteps = {
    {Kind::State, QVXComm_Opening}, {Kind::Error, 0}, {Kind::State, QVXComm_Open}};

TEST_F(CommSerialTest, OpenTexts_OpenThePortWithTheirSettings) {
    struct Row {
        std::string parts;
        speed_t speed;
        // Bits that must be set. A 0 asks nothing of that group of flags, since masking with 0
        // gives 0.
        tcflag_t cflagSet;
        tcflag_t iflagSet;
    };

    // In the second row the doubled separators act as one: the speed, parity, data bits and stop
    // bits are still found in their places.
    const Row rows[] = {
        {":57600,N,8,1", B57600, CS8, 0},
        // A pseudo-terminal keeps neither parity nor data bits: those are tested on the
        // settings alone.
        {"::38400,,E,,7,2", B38400, CSTOPB, 0},
        {":19200,N,8,1,H", B19200, CRTSCTS, 0},
        {":9600,N,8,1,S", B9600, 0, IXON | IXOFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.parts);
        CQVXCommSerial transport(handler);
        ASSERT_EQ(transport.Open(OpenText(row.parts)), QVXComm_NoError);
        EXPECT_EQ(transport.State(), QVXComm_Open);
        const termios settings = SlaveSettings();
        EXPECT_EQ(cfgetospeed(&settings), row.speed);
        EXPECT_EQ(settings.c_cflag & row.cflagSet, row.cflagSet);
        EXPECT_EQ(settings.c_iflag & row.iflagSet, row.iflagSet);
        // With VMIN at 0 a read does not insist on a minimum number of bytes, so it can return
        // empty-handed.
        EXPECT_EQ(settings.c_cc[VMIN], 0);
    }
}

TEST_F(CommSerialTest, OpenTexts_UnnamedStopBitsStayAsFound_CloseRestoresTheSettings) {
    termios before = SlaveSettings();
    // Gives the port settings that differ from what the open texts ask for, so that it can be seen
    // which ones are kept, changed and restored.
    before.c_cflag |= PARODD | CSTOPB;
    cfsetspeed(&before, B1200);
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &before), 0);
    const auto kept = static_cast<tcflag_t>(PARODD | CSTOPB);

    CQVXCommSerial lower(handler);
    // 3 is not a known number of stop bits, so that setting is left as found and the open still
    // succeeds. A small n is taken like N.
    ASSERT_EQ(lower.Open(OpenText(":9600,n,8,3")), QVXComm_NoError);
    termios open = SlaveSettings();
    EXPECT_EQ(open.c_cflag & kept, kept);
    EXPECT_EQ(cfgetospeed(&open), B9600);
    lower.Close();
    const termios closed = SlaveSettings();
    EXPECT_EQ(closed.c_cflag & kept, kept);
    // The speed is what proves the restore: it went from 1200 to 9600 and back, while the two
    // flags were the same all along.
    EXPECT_EQ(cfgetospeed(&closed), B1200);

    CQVXCommSerial half(handler);
    ASSERT_EQ(half.Open(OpenText(":9600,n,8,1.5")), QVXComm_NoError);
    // termios knows one or two stop bits, and 1.5 ends up as one, with CSTOPB cleared.
    EXPECT_EQ(SlaveSettings().c_cflag & CSTOPB, 0u);
}

TEST_F(CommSerialTest, OpenTexts_Failures) {
    {
        CQVXCommSerial transport(handler);
        // A text with too few parts is refused before anything happens: the state stays New and no
        // report is made.
        EXPECT_EQ(transport.Open(pty.SlavePath() + ":57600"), QVXComm_NoInit);
        EXPECT_EQ(transport.LastError(), QVXComm_NoInit);
        EXPECT_EQ(transport.State(), QVXComm_New);
        EXPECT_TRUE(handler.Reports().empty());
    }
    handler.Clear();
    {
        CQVXCommSerial transport(handler);
        // The text is complete but 57601 is not a speed the port can take. This shows only after
        // the port is open, so the reports include a full close. NoInit is reported on the way,
        // but the caller gets DCBError.
        EXPECT_EQ(transport.Open(pty.SlavePath() + ":57601,N,8,1"), QVXComm_DCBError);
        EXPECT_EQ(transport.State(), QVXComm_HasError);
        EXPECT_EQ(handler.Steps(),
                  (std::vector<Step>{{Kind::State, QVXComm_Opening},
                                     {Kind::Error, QVXComm_NoInit},
                                     {Kind::State, QVXComm_Closing},
                                     {Kind::Error, 0},
                                     {Kind::State, QVXComm_Closed},
                                     {Kind::Error, QVXComm_DCBError},
                                     {Kind::State, QVXComm_HasError}}));
    }
    handler.Clear();
    {
        CQVXCommSerial transport(handler);
        // The port could not be opened, so there is nothing to close and the Closing and Closed
        // reports are absent.
        EXPECT_EQ(transport.Open("/nonexistent/ttyX:57600,N,8,1"), QVXComm_NoOpen);
        EXPECT_EQ(transport.State(), QVXComm_HasError);
        EXPECT_EQ(handler.Steps(),
                  (std::vector<Step>{{Kind::State, QVXComm_Opening},
                                     {Kind::Error, QVXComm_NoOpen},
                                     {Kind::State, QVXComm_HasError}}));
    }
}

TEST_F(CommSerialTest, Open_PortHeldByAnother_UnableToOpen) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // An flock belongs to the open file description, so a lock taken here also stands against
    // another open in the same process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    CQVXCommSerial transport(handler);
    EXPECT_EQ(transport.Open(OpenText()), QVXComm_NoOpen);
    ::close(other);

    CQVXCommSerial again(handler);
    ASSERT_EQ(again.Open(OpenText()), QVXComm_NoError);
    CQVXCommSerial second(handler);
    // A port held by another transport cannot be opened, while opening a transport twice has an
    // error of its own.
    EXPECT_EQ(second.Open(OpenText()), QVXComm_NoOpen);
    EXPECT_EQ(again.Open(OpenText()), QVXComm_AlreadyOpen);
}

TEST_F(CommSerialTest, Close_NeverOpened_ReportsNewThenClosed) {
    CQVXCommSerial transport(handler);
    // Closing a transport that was never opened succeeds. It reports New where an open one reports
    // Closing.
    EXPECT_EQ(transport.Close(), QVXComm_NoError);
    EXPECT_EQ(handler.Steps(),
              (std::vector<Step>{{Kind::Error, 0},
                                 {Kind::State, QVXComm_New},
                                 {Kind::Error, 0},
                                 {Kind::State, QVXComm_Closed}}));
}

TEST_F(CommSerialTest, OpenCloseReopen_ReportSequences) {
    CQVXCommSerial transport(handler);
    const std::vector<Step> closeSteps = {{Kind::Error, 0},
                                          {Kind::State, QVXComm_Closing},
                                          {Kind::Error, 0},
                                          {Kind::State, QVXComm_Closed}};

    ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
    EXPECT_EQ(handler.Steps(), kOpenSteps);
    handler.Clear();
    ASSERT_EQ(transport.Close(), QVXComm_NoError);
    EXPECT_EQ(handler.Steps(), closeSteps);

    // Reopened, a new reader writes and reads again.
    handler.Clear();
    ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
    EXPECT_EQ(handler.Steps(), kOpenSteps);
    handler.Clear();
    ASSERT_EQ(transport.StartReaderThread(), QVXComm_NoError);
    ASSERT_EQ(WriteText(transport, "once"), QVXComm_NoError);
    EXPECT_EQ(pty.Read(4), SentBytes("once"));
    ASSERT_TRUE(handler.WaitFor(Kind::WriteText));
    // Waits for the end of the write as well, so that the close does not cut into it.
    ASSERT_TRUE(handler.WaitForState(QVXComm_WriteComplete));
    ASSERT_EQ(transport.Close(), QVXComm_NoError);
    ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
    ASSERT_EQ(transport.StartReaderThread(), QVXComm_NoError);
    // Drops the reports of the first round, so that the WriteText awaited below can only be the
    // one for the second text.
    handler.Clear();
    ASSERT_EQ(WriteText(transport, "twice!"), QVXComm_NoError);
    EXPECT_EQ(pty.Read(6), SentBytes("twice!"));
    ASSERT_TRUE(handler.WaitFor(Kind::WriteText));
}

TEST_F(CommSerialTest, Write_OddLengthsGoOutPadded) {
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);
    // The text has 9 bytes, so 10 go out, and the report shows the same 10 with the zero.
    ASSERT_EQ(WriteText(transport, "#.. UID\r\n"), QVXComm_NoError);
    std::vector<std::uint8_t> expected = SentBytes("#.. UID\r\n");
    expected.push_back(0);
    EXPECT_EQ(pty.Read(10), expected);
    ASSERT_TRUE(handler.WaitFor(Kind::WriteText));
    EXPECT_EQ(handler.Of(Kind::WriteText)[0].bytes, expected);
    // Nothing more may follow: exactly one padding byte was sent.
    EXPECT_TRUE(pty.ReadFor(100).empty());
}

TEST_F(CommSerialTest, Write_TwoTextsGoOutInTwoCycles) {
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);
    ASSERT_EQ(WriteText(transport, "first\r\n"), QVXComm_NoError);
    ASSERT_EQ(WriteText(transport, "second\r\n"), QVXComm_NoError);
    // Both writes are queued to the reader, which reports them in the order they were made.
    ASSERT_TRUE(handler.WaitFor(Kind::WriteText, 2));
    const auto writes = handler.Of(Kind::WriteText);
    // The first text has 7 bytes and gets a zero, the second has 8 and gets none, which makes 16
    // in all.
    EXPECT_EQ(writes[0].Text(), std::string("first\r\n\0", 8));
    EXPECT_EQ(writes[1].Text(), "second\r\n");
    // Each packet is written in a cycle of its own: Writing and WriteComplete for each.
    std::size_t writing = 0;
    for (const Step& step : handler.Steps()) {
        writing += step == Step{Kind::State, QVXComm_Writing} ? 1 : 0;
    }
    EXPECT_EQ(writing, 2u);
    EXPECT_EQ(pty.Read(16), SentBytes(std::string("first\r\n\0second\r\n", 16)));
}

TEST_F(CommSerialTest, Write_WithoutReader_SendsAtOnceAndReportsTheAnswer) {
    CQVXCommSerial transport(handler);
    ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
    // The answer is put in place first. With no reader, Write itself sends the text and picks up
    // the answer before it returns.
    pty.Write("OK\r\n");
    handler.Clear();
    ASSERT_EQ(WriteText(transport, "AT\r\n"), QVXComm_NoError);
    EXPECT_EQ(pty.Read(4), SentBytes("AT\r\n"));
    // No wait is needed, as the report was made during the call.
    ASSERT_EQ(handler.Of(Kind::ReadText).size(), 1u);
    EXPECT_EQ(handler.Of(Kind::ReadText)[0].Text(), "OK\r\n");
    EXPECT_EQ(handler.Steps().back(), (Step{Kind::State, QVXComm_Open}));
}

TEST_F(CommSerialTest, Write_NeverOpened_IsAWriteError) {
    CQVXCommSerial transport(handler);
    EXPECT_EQ(WriteText(transport, "lost"), QVXComm_WriteError);
    EXPECT_EQ(transport.LastError(), QVXComm_WriteError);
    EXPECT_EQ(transport.State(), QVXComm_HasError);
    // The error is the last report here, although the state has changed to HasError too.
    EXPECT_EQ(handler.Steps().back(), (Step{Kind::Error, QVXComm_WriteError}));
}

TEST_F(CommSerialTest, Write_AfterStop_Direct_AfterClose_NoReader) {
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);
    // A stopped reader leaves writes to the caller's thread.
    ASSERT_EQ(transport.StopReaderThread(), QVXComm_NoError);
    handler.Clear();
    // The bytes are sent within this call, so Writing is the first report after Clear.
    EXPECT_EQ(WriteText(transport, "xy"), QVXComm_NoError);
    EXPECT_EQ(handler.Steps().front(), (Step{Kind::State, QVXComm_Writing}));
    EXPECT_EQ(pty.Read(2), SentBytes("xy"));
    // A stopped reader can be started again on the port that is still open.
    ASSERT_EQ(transport.StartReaderThread(), QVXComm_NoError);
    ASSERT_EQ(WriteText(transport, "back"), QVXComm_NoError);
    EXPECT_EQ(pty.Read(4), SentBytes("back"));

    transport.Close();
    handler.Clear();
    // After a close the missing reader is the error, NoCommThd, whereas a transport that was never
    // opened gives WriteError.
    EXPECT_EQ(WriteText(transport, "x"), QVXComm_NoCommThd);
    EXPECT_EQ(
        handler.Steps(),
        (std::vector<Step>{{Kind::Error, QVXComm_NoCommThd}, {Kind::State, QVXComm_HasError}}));
    CQVXCommSerial never(handler);
    EXPECT_EQ(never.StopReaderThread(), QVXComm_NoCommThd);
}

TEST_F(CommSerialTest, Read_ChunksSortedIntoTextAndBinary) {
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);

    struct Row {
        std::string bytes;
        Kind kind;
    };

    // A chunk is binary if it begins with "!!" and has more than three bytes. "!!a" is too short,
    // and in "x!!abc" the mark is not at the start. Zero bytes do not end a chunk, so the last row
    // counts as 5 bytes.
    const Row rows[] = {
        {"!!ab", Kind::ReadBinary},
        {"!!a", Kind::ReadText},
        {"x!!abc", Kind::ReadText},
        {std::string("!!\0\0\0", 5), Kind::ReadBinary},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        handler.Clear();
        pty.Write(SentBytes(row.bytes));
        ASSERT_TRUE(handler.WaitFor(row.kind));
        EXPECT_EQ(handler.Of(row.kind)[0].bytes, SentBytes(row.bytes));
        // Waits until the cycle is over, so that its last state is not recorded after the next
        // row's Clear.
        ASSERT_TRUE(handler.WaitForState(QVXComm_Open));
        EXPECT_EQ(handler.Steps().front(), (Step{Kind::State, QVXComm_ReadComplete}));
    }
}

TEST_F(CommSerialTest, Read_FullTextChunk_KeepsItsLastByte) {
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);
    // Fills the receive buffer to its last byte. The 'Z' differs from the rest, so a final zero
    // written over the end of the chunk would be noticed.
    std::string full(CQVXCommSerial::kReceiveSize - 1, 'a');
    full += 'Z';
    pty.Write(full);
    ASSERT_TRUE(handler.WaitFor(Kind::ReadText));
    const Report chunk = handler.Of(Kind::ReadText)[0];
    // For a text report, value is the number of bytes in the chunk.
    ASSERT_EQ(chunk.value, 4096);
    EXPECT_EQ(chunk.bytes.back(), 'Z');
}

TEST_F(CommSerialTest, Read_HeartbeatLines_AreEchoedAndCounted) {
    // The callbacks run on the reader thread while the test reads the lists on its own, so the
    // mutex guards them on both sides.
    struct Lines final : ReceivedText::Sink {
        void OnHeartbeat(std::string_view line, eQVXCommError result) override {
            std::lock_guard lock(mutex);
            heartbeats.emplace_back(line);
            results.push_back(result);
        }

        void OnLine(std::string_view line, std::int32_t count) override {
            std::lock_guard lock(mutex);
            lines.emplace_back(std::string(line), count);
        }

        std::mutex mutex;
        std::vector<std::string> heartbeats;
        std::vector<eQVXCommError> results;
        std::vector<std::pair<std::string, std::int32_t>> lines;
    } lines;

    ReceivedText text(lines);
    text.SetHeartbeatText("#.. UID");
    handler.Then([&](CQVXCommSerial& transport, const Report& report) {
        if (report.kind == Kind::ReadText) {
            // The received text writes its echo through the transport while the read is still
            // being reported, so Write must work when called from the reader's own thread.
            text.Receive(transport, report.bytes.data(), report.value);
        }
    });
    CQVXCommSerial transport(handler);
    OpenAndRun(transport);

    // Two lines of 9 bytes arrive as one chunk of 18. Each is echoed as a write of its own and
    // padded to 10, which gives 20 bytes. The count passed to OnLine is 18 for both lines: the
    // size of the chunk, not of the line.
    pty.Write("#.. UID\r\n#.. UID\r\n");
    const auto echoes = pty.Read(20);
    EXPECT_EQ(echoes, SentBytes(std::string("#.. UID\r\n\0#.. UID\r\n\0", 20)));
    ASSERT_TRUE(handler.WaitFor(Kind::WriteText, 2));
    std::lock_guard lock(lines.mutex);
    EXPECT_EQ(lines.heartbeats, (std::vector<std::string>{"#.. UID", "#.. UID"}));
    EXPECT_EQ(lines.results, (std::vector<eQVXCommError>{QVXComm_NoError, QVXComm_NoError}));
    EXPECT_EQ(
        lines.lines,
        (std::vector<std::pair<std::string, std::int32_t>>{{"#.. UID", 18}, {"#.. UID", 18}}));
    EXPECT_TRUE(text.HasHeartbeat());
}

TEST_F(CommSerialTest, CloseFromReaderReport_ReturnsAndTheReaderIsJoinedLater) {
    CQVXCommSerial transport(handler);
    std::atomic<bool> closed{false};
    handler.Then([&](CQVXCommSerial& t, const Report& report) {
        // The exchange lets just the first text close the port. Close runs on the reader thread
        // here, and a thread cannot join itself, so it must return with the join still to be done.
        if (report.kind == Kind::ReadText && !closed.exchange(true)) {
            EXPECT_EQ(t.Close(), QVXComm_NoError);
        }
    });
    OpenAndRun(transport);
    pty.Write("bye\r\n");
    ASSERT_TRUE(handler.WaitForState(QVXComm_Closed));
    EXPECT_EQ(transport.State(), QVXComm_Closed);

    // The next caller joins the stopped reader; the port opens again.
    handler.Then(nullptr);
    // Opening and starting again must work although the earlier reader ended from inside its own
    // report.
    ASSERT_EQ(transport.Open(OpenText()), QVXComm_NoError);
    ASSERT_EQ(transport.StartReaderThread(), QVXComm_NoError);
    ASSERT_EQ(WriteText(transport, "again!"), QVXComm_NoError);
    EXPECT_EQ(pty.Read(6), SentBytes("again!"));
}

TEST_F(CommSerialTest, DestroyFromReaderReport_EndsQuietly) {
    // Held by a pointer so that the report below can destroy it.
    auto transport = std::make_unique<CQVXCommSerial>(handler);
    std::mutex mutex;
    std::condition_variable cv;
    bool destroyed = false;
    handler.Then([&](CQVXCommSerial&, const Report& report) {
        if (report.kind == Kind::ReadText) {
            std::lock_guard lock(mutex);
            // Destroys the transport on its own reader thread. When the report returns, the object
            // is gone, so the reader may not touch its members any more. The flag is set after the
            // destructor and under the mutex, so the test cannot go on before destruction is
            // complete.
            transport.reset();
            destroyed = true;
            cv.notify_all();
        }
    });
    OpenAndRun(*transport);
    pty.Write("bye\r\n");
    std::unique_lock lock(mutex);
    // If the transport is already gone, the predicate is true at once and a notification sent
    // earlier is not missed.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return destroyed; }));
    const std::size_t reports = handler.Reports().size();
    // The port was closed, so it opens again, and the gone transport reports nothing more.
    CQVXCommSerial next(handler);
    handler.Then(nullptr);
    EXPECT_EQ(next.Open(OpenText()), QVXComm_NoError);
    // The open adds its three reports, so any further one would have come from the destroyed
    // transport.
    EXPECT_EQ(handler.Reports().size(), reports + kOpenSteps.size());
}

TEST_F(CommSerialTest, Destroy_WithParkedReader_Returns) {
    auto transport = std::make_unique<CQVXCommSerial>(handler);
    OpenAndRun(*transport);
    // Stopping the reader leaves the port open, so the destructor still has to end the thread and
    // close the port. The Closed report shows that it did.
    ASSERT_EQ(transport->StopReaderThread(), QVXComm_NoError);
    transport.reset();
    EXPECT_TRUE(handler.WaitForState(QVXComm_Closed));
}

}  // namespace
}  // namespace serial
