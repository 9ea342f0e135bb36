/*
 * Drives the serial object against a pseudo terminal: calls go in at its interface, bytes are
 * checked at the far end of the terminal, and a sink records the events it raises. A connection is
 * created, opened, written to, closed and destroyed in that order, and the tests compare return
 * codes, the last error and the exact events, also for calls made out of turn. Further tests cover
 * the heartbeat, received text and the release of the object on its own reader thread. The baud
 * rate and port lists are tested at the end.
 */
#include "serial/serial_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/error_info.h"
#include "serial/baud_rate.h"
#include "serial/com_port.h"
#include "tests/serial/serial_sink.h"
#include "tests/sim/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace serial {
namespace {

using test::Error;
using test::SerialEvent;
using test::Update;

BSTR Wide(const std::string& text) {
    return com::Utf8ToUtf16Lossy(text);
}

std::vector<std::uint8_t> TextBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class SerialObjectTest : public ::testing::Test {
  protected:
    // Takes the clock as a parameter so that a derived fixture can run the same object on a fake
    // one.
    explicit SerialObjectTest(platform::sync::Clock& clock = platform::sync::RealClock())
        : serial(com::Make<QVXSerial>(clock)) {}

    // Error info outlives the object that set it, so it is cleared here to keep it from reaching
    // the next test.
    void TearDown() override { com::ClearErrorInfo(); }

    // The object has more than one interface, so the way to IUnknown is named through IQVXSerial.
    IUnknown* Unknown() const { return static_cast<IQVXSerial*>(serial.Get()); }

    // The part after the path can be replaced to make a text with other settings, or one with
    // parts missing.
    BSTR OpenText(const std::string& parts = ":38400,N,8,1,H") const {
        return Wide(pty.SlavePath() + parts);
    }

    eQVXCommError LastError() const {
        eQVXCommError error;
        serial->get_LastSerialConnectionError(&error);
        return error;
    }

    // Opens a new connection and waits until its reader writes: from then on what the test sends
    // is received, not drained.
    void OpenAndRun() {
        ASSERT_EQ(serial->CreateSerialConnection(), kCommSuccess);
        ASSERT_EQ(serial->Open(OpenText()), kCommSuccess);
        ASSERT_EQ(serial->writeText(u"sync"), kCommSuccess);
        // Reading the text at the far end proves that the port is open and written to, not just
        // that the call was accepted.
        ASSERT_EQ(pty.Read(4), TextBytes("sync"));
        // Handed over, then written by the reader.
        ASSERT_TRUE(sink->WaitFor("WriteText", 2));
        // Drops the events of opening, so a test that follows sees its own events alone.
        sink->Clear();
    }

    // Declared before the serial object, so it is still there when that object closes its port.
    sim::PseudoTerminal pty;
    com::ComPtr<QVXSerial> serial;
    com::ComPtr<test::RecordingSerialSink> sink = com::Make<test::RecordingSerialSink>();
    // Declared last: it needs a finished serial object and sink, and it is the first to go when
    // the test ends.
    test::Advised advised{Unknown(), _IQVXSerialEvents::kIid, sink.Get()};
};

// The last update carries the open text itself instead of the name of a state. A second Open on
// the same connection is refused without an event; the caller learns of it through the return
// code, the error info and the last error.
TEST_F(SerialObjectTest, Open_RaisesItsStepsAndTheOpenText) {
    ASSERT_EQ(serial->CreateSerialConnection(), kCommSuccess);
    EXPECT_EQ(serial->Open(OpenText()), kCommSuccess);
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Update(u"Opening", QVXComm_Opening),
                                        Error(u"No error", QVXComm_NoError),
                                        Update(u"Open", QVXComm_Open),
                                        Update(OpenText(), QVXComm_Opened)}));

    sink->Clear();
    EXPECT_EQ(serial->Open(OpenText()), MakeHresult(0x80040303u));
    EXPECT_TRUE(sink->Events().empty());
    const auto info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"Com port error");
    EXPECT_EQ(info->source, u"QVXSerial");
    EXPECT_EQ(info->iid, IQVXSerial::kIid);
    EXPECT_EQ(LastError(), QVXComm_InstanceStateError);
}

TEST_F(SerialObjectTest, Failures_WithoutAConnection) {
    struct Row {
        const char* member;
        std::function<HRESULT()> call;
        // Whether the failure also comes as an event: the two writes raise one, while Open and
        // Close just return the code and set the last error.
        bool raises;
    };

    const std::uint8_t bytes[] = {1, 2};
    const Row rows[] = {
        {"Open", [&] { return serial->Open(OpenText()); }, false},
        {"Close", [&] { return serial->Close(u""); }, false},
        {"writeText", [&] { return serial->writeText(u"x"); }, true},
        {"writeBinary", [&] { return serial->writeBinary(bytes, 2); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        sink->Clear();
        EXPECT_EQ(row.call(), MakeHresult(0x80040301u));
        EXPECT_EQ(LastError(), QVXComm_NoInstance);
        EXPECT_EQ(sink->Events(),
                  row.raises ? std::vector<SerialEvent>{Error(u"No instance", QVXComm_NoInstance)}
                             : std::vector<SerialEvent>{});
    }
    // With nothing to destroy this is S_FALSE, which is still a success code.
    EXPECT_EQ(serial->DestroySerialConnection(), S_FALSE);
}

TEST_F(SerialObjectTest, Failures_OfAConnection) {
    ASSERT_EQ(serial->CreateSerialConnection(), kCommSuccess);
    sink->Clear();
    EXPECT_EQ(serial->CreateSerialConnection(), MakeHresult(0x80040302u));
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Error(u"Com port already open", QVXComm_InstanceExists)}));

    sink->Clear();
    // Two parts are too few for an open text. The connection does not go into its error state over
    // this: the next Open still tries its port and fails for a reason of its own.
    EXPECT_EQ(serial->Open(Wide(pty.SlavePath() + ":38400")), MakeHresult(0x80040204u));
    EXPECT_EQ(LastError(), QVXComm_NoInit);
    EXPECT_TRUE(sink->Events().empty());

    EXPECT_EQ(serial->Open(u"/nonexistent/ttyQ:38400,N,8,1"), MakeHresult(0x80040405u));
    EXPECT_EQ(LastError(), QVXComm_NoOpen);
    // A connection left in error opens no more until it is made anew.
    EXPECT_EQ(serial->Open(OpenText()), MakeHresult(0x80040303u));
    EXPECT_EQ(serial->DestroySerialConnection(), S_OK);
    ASSERT_EQ(serial->CreateSerialConnection(), kCommSuccess);
    EXPECT_EQ(serial->Open(OpenText()), kCommSuccess);
}

// The two writes fail differently on a closed connection. The text is turned down for the state
// alone. The binary data gets as far as finding no thread to write it, which puts the connection
// into its error state, so the next Open is refused until the connection has been made anew.
TEST_F(SerialObjectTest, WritesAfterClose) {
    OpenAndRun();
    ASSERT_EQ(serial->Close(u""), kCommSuccess);
    sink->Clear();
    EXPECT_EQ(serial->writeText(u"late"), MakeHresult(0x80040303u));
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Error(u"Com port error", QVXComm_InstanceStateError)}));

    sink->Clear();
    const std::uint8_t bytes[] = {'!', '!', 1, 2};
    EXPECT_EQ(serial->writeBinary(bytes, 4), MakeHresult(0x80040404u));
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Error(u"No comm thread exists", QVXComm_NoCommThd),
                                        Update(u"Error", QVXComm_HasError),
                                        Error(u"No comm thread exists", QVXComm_NoCommThd)}));
    EXPECT_EQ(serial->Open(OpenText()), MakeHresult(0x80040303u));
    EXPECT_EQ(serial->DestroySerialConnection(), S_OK);
    ASSERT_EQ(serial->CreateSerialConnection(), kCommSuccess);
    EXPECT_EQ(serial->Open(OpenText()), kCommSuccess);
}

TEST_F(SerialObjectTest, CloseThenOpen_ANewReaderWritesAgain) {
    OpenAndRun();
    ASSERT_EQ(serial->Close(u""), kCommSuccess);
    EXPECT_EQ(sink->Events(),
              (std::vector<SerialEvent>{Error(u"No error", QVXComm_NoError),
                                        Update(u"Closing", QVXComm_Closing),
                                        Error(u"No error", QVXComm_NoError),
                                        Update(u"Closed", QVXComm_Closed)}));
    // Closing a second time is an error of state, not a quiet success.
    EXPECT_EQ(serial->Close(u""), MakeHresult(0x80040303u));
    ASSERT_EQ(serial->Open(OpenText()), kCommSuccess);
    ASSERT_EQ(serial->writeText(u"again"), kCommSuccess);
    // Text goes out with a zero at its end: five letters and the zero make six bytes. The explicit
    // length keeps that zero in the expected string.
    EXPECT_EQ(pty.Read(6), TextBytes(std::string("again\0", 6)));
}

// The message passed to Close must reach the far end before the port is closed: "BYE", the line
// end and the closing zero are 3 + 2 + 1 = 6 bytes.
TEST_F(SerialObjectTest, Close_WritesItsMessageFirst) {
    OpenAndRun();
    ASSERT_EQ(serial->Close(u"BYE\r\n"), kCommSuccess);
    EXPECT_EQ(pty.Read(6), TextBytes(std::string("BYE\r\n\0", 6)));
    EXPECT_EQ(sink->Of("WriteText").size(), 1u);
}

TEST_F(SerialObjectTest, Destroy_ClosesAndForgetsTheHeartbeat) {
    OpenAndRun();
    serial->put_heartbeat(u"#.. UID");
    serial->put_HeartbeatOn(VARIANT_TRUE);
    // Called on an open connection, so it has to close the port itself; Closed is the last event
    // raised. The heartbeat text and its switch go back to empty and off.
    EXPECT_EQ(serial->DestroySerialConnection(), S_OK);
    EXPECT_EQ(sink->Events().back(), Update(u"Closed", QVXComm_Closed));
    BSTR text;
    serial->get_heartbeat(&text);
    EXPECT_EQ(text, u"");
    VARIANT_BOOL on;
    serial->get_HeartbeatOn(&on);
    EXPECT_EQ(on, VARIANT_FALSE);
    EXPECT_EQ(serial->DestroySerialConnection(), S_FALSE);
}

TEST_F(SerialObjectTest, Heartbeat_IsAnsweredAndSignalled) {
    OpenAndRun();
    serial->put_heartbeat(u"#.. UID");
    pty.Write("#.. uid\r\n");
    // Waits until the line has been handled. Without this, the check below could pass just because
    // nothing had come in yet.
    ASSERT_TRUE(sink->WaitFor("ReadText"));
    VARIANT_BOOL has = VARIANT_TRUE;
    serial->get_HasHeartbeat(&has);
    EXPECT_EQ(has, VARIANT_FALSE);

    sink->Clear();
    pty.Write("#.. UID\r\n");
    VARIANT_BOOL occurred = VARIANT_FALSE;
    // The result is in the second argument; the return code stays S_OK on a timeout too, as the
    // fake clock test shows.
    EXPECT_EQ(serial->WaitForHeartbeat(5000, &occurred), S_OK);
    EXPECT_EQ(occurred, VARIANT_TRUE);
    EXPECT_EQ(LastError(), QVXComm_NoError);
    serial->get_HasHeartbeat(&has);
    EXPECT_EQ(has, VARIANT_TRUE);
    // The answer is the heartbeat with a line end and a zero: 7 + 2 + 1 = 10 bytes.
    EXPECT_EQ(pty.Read(10), TextBytes(std::string("#.. UID\r\n\0", 10)));
    // The heartbeat is raised before its line, so once the line has come both events are in the
    // list.
    ASSERT_TRUE(sink->WaitFor("ReadText"));
    const auto events = sink->Events();
    const auto heartbeat =
        std::find(events.begin(), events.end(), SerialEvent{"Heartbeat", u"#.. UID", 0, {}});
    // The 9 is the number of bytes received, line end included, while the text comes without it.
    const auto line =
        std::find(events.begin(), events.end(), SerialEvent{"ReadText", u"#.. UID", 9, {}});
    ASSERT_NE(heartbeat, events.end());
    ASSERT_NE(line, events.end());
    // Both iterators point into the same copy of the list, so comparing them compares the order of
    // the events.
    EXPECT_LT(heartbeat, line);
}

// Made before the serial object that runs on it.
struct AutoClock {
    // Moves on its own: the reader's pauses and the heartbeat wait pass at once.
    platform::sync::FakeClock clock{0, true};
};

// Bases are built from left to right and destroyed in reverse, so with AutoClock listed first the
// clock also outlives the serial object that refers to it.
class SerialObjectFakeClockTest : protected AutoClock, public SerialObjectTest {
  protected:
    SerialObjectFakeClockTest() : SerialObjectTest(clock) {}
};

TEST_F(SerialObjectFakeClockTest, WaitForHeartbeat_NothingComes_TimesOutOnTheClock) {
    OpenAndRun();
    serial->put_heartbeat(u"#.. UID");
    const platform::sync::Tick start = clock.Now();
    // Starts as true, so the false expected below must have been written by the call.
    VARIANT_BOOL occurred = VARIANT_TRUE;
    EXPECT_EQ(serial->WaitForHeartbeat(11000, &occurred), S_OK);
    EXPECT_EQ(occurred, VARIANT_FALSE);
    EXPECT_EQ(LastError(), QVXComm_NoHeartbeat);
    // At least and not exactly: the reader's pauses move the same clock on as well.
    EXPECT_GE(clock.Now() - start, 11000);
}

TEST_F(SerialObjectTest, ReceivedText_ThroughTheCodePage_EndsAtAZero) {
    OpenAndRun();
    // The z ends the hex escape, which would otherwise take in further hex digits. The byte 0x93
    // becomes a curly opening quote, while 0x80 keeps its value as U+0080.
    pty.Write(std::string("a\x93z\x80\r\n", 6));
    ASSERT_TRUE(sink->WaitFor("ReadText"));
    EXPECT_EQ(sink->Of("ReadText")[0].text, u"a\u201Cz\u0080");
    sink->Clear();
    // Seven bytes with a zero in the middle: the text stops at "ab", nothing is raised for "cd",
    // and the count still covers the whole chunk.
    pty.Write(std::string("ab\0cd\r\n", 7));
    ASSERT_TRUE(sink->WaitFor("ReadText"));
    ASSERT_EQ(sink->Of("ReadText").size(), 1u);
    EXPECT_EQ(sink->Of("ReadText")[0].text, u"ab");
    EXPECT_EQ(sink->Of("ReadText")[0].value, 7);
}

// Lets the last reference go from inside an event, on the thread that is still delivering the
// chunk. The object must live until the delivery is over and then close its port without waiting
// for the very thread it runs on.
TEST(SerialObjectLifetime, LastReleaseOnItsOwnReaderThread_NothingUsedAfterFree) {
    sim::PseudoTerminal pty;
    const auto sink = com::Make<test::RecordingSerialSink>();
    com::ComPtr<QVXSerial> created = com::Make<QVXSerial>();
    {
        // Connected without keeping the connection point, which would keep the object.
        com::ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            static_cast<IConnectionPointContainer*>(created.Get())
                ->FindConnectionPoint(_IQVXSerialEvents::kIid, point.ReleaseAndGetAddressOf()),
            S_OK);
        // The cookie is not kept, as the sink stays connected until the object goes.
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    }
    ASSERT_EQ(created->CreateSerialConnection(), kCommSuccess);
    ASSERT_EQ(created->Open(Wide(pty.SlavePath() + ":38400,N,8,1")), kCommSuccess);
    ASSERT_EQ(created->writeText(u"sync"), kCommSuccess);
    ASSERT_EQ(pty.Read(4), TextBytes("sync"));

    // The sink holds the only reference and lets it go on the reader thread. What the step
    // uses lives with it: the reader may still run it after the test has ended.
    auto only = std::make_shared<std::atomic<IQVXSerial*>>(created.Detach());
    sink->Then([only](const SerialEvent& event) {
        if (event.kind == "ReadText") {
            // Two ReadText events will come. The exchange gives the pointer to the first and null
            // to the second, so the reference is released once.
            if (IQVXSerial* serial = only->exchange(nullptr)) {
                serial->Release();
            }
        }
    });
    // Sent as one write, so that the release happens at the first line with the second still to
    // come.
    pty.Write("one\r\ntwo\r\n");
    // The whole chunk is still delivered, then the object closes its port as it goes.
    ASSERT_TRUE(sink->WaitFor("ReadText", 2));
    EXPECT_EQ(sink->Of("ReadText")[1].text, u"two");
    EXPECT_TRUE(sink->WaitForEvent(Update(u"Closed", QVXComm_Closed)));
}

TEST(BaudRateList, RemoveAndWalk) {
    const auto rates = com::Make<QVXBaudRate>();
    for (const char16_t* rate : {u"57600", u"38400", u"19200"}) {
        rates->AddBaudRate(rate);
    }
    // Removing a rate that is not in the list changes nothing and gives S_FALSE.
    EXPECT_EQ(rates->RemoveBaudRate(u"115200"), S_FALSE);
    EXPECT_EQ(rates->RemoveBaudRate(u"38400"), S_OK);
    LONG count;
    rates->get_Count(&count);
    EXPECT_EQ(count, 2);
    // Starts the walk from the first entry. The rates come in the order they were added, without
    // the removed one, and an empty text marks the end.
    rates->Reset();
    BSTR rate;
    rates->GetNextBaudRate(&rate);
    EXPECT_EQ(rate, u"57600");
    rates->GetNextBaudRate(&rate);
    EXPECT_EQ(rate, u"19200");
    rates->GetNextBaudRate(&rate);
    EXPECT_EQ(rate, u"");
    rates->RemoveAll();
    rates->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST(ComPortList, NamedPorts_OnlyThoseThatOpen) {
    sim::PseudoTerminal pty;
    ::test::TempDir dir;
    // Set before the list is made. It names two ports, parted by a comma, of which the second does
    // not exist, so the list should hold one.
    const ::test::ScopedEnv ports("TESSARYN_SERIAL_PORTS",
                                  pty.SlavePath() + "," + (dir.Path() / "ttyMissing").string());
    const auto list = com::Make<QVXComPort>();
    LONG count;
    list->get_Count(&count);
    EXPECT_EQ(count, 1);
    BSTR port;
    list->GetNextComPort(&port);
    EXPECT_EQ(port, Wide(pty.SlavePath()));
    // Asks twice past the end: the walk stays there and does not start over until Reset.
    for (int i = 0; i < 2; ++i) {
        list->GetNextComPort(&port);
        EXPECT_EQ(port, u"");
    }
    list->Reset();
    list->GetNextComPort(&port);
    EXPECT_EQ(port, Wide(pty.SlavePath()));
}

}  // namespace
}  // namespace serial
