/*
 * Runs the controller object against a simulated keypad and checks three things: how a reply line
 * becomes a command code, what each call returns and leaves in its out parameter, and which events
 * reach the listening sink. Tests that need a controller build their own ControllerFixture, which
 * joins controller, keypad and recording sink. Replies arrive on a reader thread, so tests that
 * look at events wait on the sink before they read its log.
 */
#include "serial/controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "platform/com/error_info.h"
#include "tests/serial/controller_fixture.h"

namespace serial {
namespace {

using test::ControllerFixture;
using test::kControllerError;
using test::SerialEvent;
using test::WithFaults;

TEST(ControllerReply, PiecesAndCodes) {
    struct Row {
        std::string_view line;
        eQVXController_CmdID reply;
    };

    // The fourth blank-separated piece decides the code, and its first letter is enough: "Proceed"
    // gives the same result as "P". Tabs, repeated blanks and the line end only separate pieces. A
    // line with three pieces, a lower-case name or a letter outside the reply set gives Unknown.
    const Row rows[] = {
        {"#.. PRGMWXC 1 P", QVXController_Proceed_ID},
        {"#** PRGMWXC 9 G", QVXController_Ack_ID},
        {"#.. PRGMWXC 1 E", QVXController_Error_ID},
        {"#.. PRGMWXC 1 1", QVXController_Upload_ID},
        {"#.. PRGMWXC 1 2", QVXController_Dnload_ID},
        {"\t#..  PRGMWXC\t1 Proceed\r\n", QVXController_Proceed_ID},
        {"#.. PRGMWXC 1", QVXController_Unknown_ID},
        {"#.. prgmwxc 1 P", QVXController_Unknown_ID},
        {"#.. PRGMWXC 1 V", QVXController_Unknown_ID},
        {"#.. UID", QVXController_Unknown_ID},
        {"", QVXController_Unknown_ID},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line));
        EXPECT_EQ(ParseControllerReply(row.line), row.reply);
    }
}

TEST(Controller, ProgramController_UnknownCommand_NotImplementedAndNothingSent) {
    ControllerFixture fixture;
    fixture.Connect();
    for (const eQVXController_CmdID command : {QVXController_Test_ID,
                                               QVXController_Resume_ID,
                                               QVXController_Heart_ID,
                                               QVXController_Error_ID}) {
        // Starts as Ack so that Unknown afterwards proves the refused call still wrote its out
        // parameter.
        eQVXController_CmdID response = QVXController_Ack_ID;
        EXPECT_EQ(fixture.Controller().ProgramController(command, &response), E_NOTIMPL);
        EXPECT_EQ(response, QVXController_Unknown_ID);
    }
    eQVXController_CmdID response;
    EXPECT_EQ(fixture.Controller().ProgramController(QVXController_Verify_ID, &response), S_OK);
    EXPECT_EQ(response, QVXController_Ack_ID);
    // Compares the keypad's whole record: a single V means that none of the four refused commands
    // reached it.
    EXPECT_EQ(fixture.Keypad().Commands(), "V");
}

TEST(Controller, Verify_AnsweredByErrorOrAck_True) {
    for (const bool factory : {false, true}) {
        sim::KeypadOptions options;
        options.configured = !factory;
        ControllerFixture fixture(options);
        fixture.Connect();
        // Starts false, so true can only come from the call; both keypad setups must count as
        // verified.
        VARIANT_BOOL verified = VARIANT_FALSE;
        EXPECT_EQ(fixture.Controller().get_VerifyController(&verified), S_OK);
        EXPECT_EQ(verified, VARIANT_TRUE);
    }
}

TEST(Controller, Verify_Unanswered_FalseAfterTwoSecondsOfTheClock) {
    platform::sync::FakeClock clock(0, true);
    ControllerFixture fixture(WithFaults({"silent=verify"}), clock);
    fixture.Open();
    // Taken after Open, so that time spent opening is not counted towards the 2000 ms.
    const platform::sync::Tick start = clock.Now();
    VARIANT_BOOL verified = VARIANT_TRUE;
    // Silence is not a failed call: the result stays S_OK, and the outcome shows in the false
    // value and in LastError.
    EXPECT_EQ(fixture.Controller().get_VerifyController(&verified), S_OK);
    EXPECT_EQ(verified, VARIANT_FALSE);
    EXPECT_EQ(fixture.LastError(), QVXComm_ControllerErr);
    EXPECT_GE(clock.Now() - start, 2000);
}

TEST(Controller, EverySerialEventPassedOn_ResponseBeforeItsLine) {
    ControllerFixture fixture;
    fixture.Connect();
    VARIANT_BOOL verified;
    fixture.Controller().get_VerifyController(&verified);
    // The reply wakes the caller before the reader thread raises its Response and line; the
    // write below raises its events on this thread, so it waits until the reply's own line is
    // out (the heartbeat's line came earlier).
    const SerialEvent replyLine{"ReadText", u"#.. PRGMWXC 1 G", 17, {}};
    ASSERT_TRUE(fixture.Sink().WaitForEvent(replyLine));
    const std::uint8_t bytes[] = {'h', 'i'};
    EXPECT_EQ(fixture.Controller().writeBinary(bytes, 2), kCommSuccess);
    ASSERT_TRUE(fixture.Sink().WaitFor("WriteBinary"));
    ASSERT_TRUE(fixture.Sink().WaitFor("ReadText", 2));

    for (const char* kind :
         {"Update", "Error", "Heartbeat", "WriteText", "WriteBinary", "Response", "ReadText"}) {
        EXPECT_FALSE(fixture.Sink().Of(kind).empty()) << kind;
    }
    // A copy, so the iterators below stay valid even if the sink records more events meanwhile.
    const auto events = fixture.Sink().Events();
    const auto response = std::find(
        events.begin(), events.end(), SerialEvent{"Response", {}, QVXController_Ack_ID, {}});
    ASSERT_NE(response, events.end());
    // Guards the dereference below, in case the Response is the last event recorded.
    ASSERT_NE(response + 1, events.end());
    // The line must follow its Response directly; an event from the write landing between them
    // would break this, hence the wait before writing.
    EXPECT_EQ(*(response + 1), replyLine);
}

TEST(Controller, BlockingMemberOnTheReaderThread_FailsAtOnce) {
    ControllerFixture fixture;
    fixture.Connect();
    // The callback holds its own shares of the promise and flag, so they outlive this test body if
    // a failed assertion leaves it early.
    auto result = std::make_shared<std::promise<HRESULT>>();
    auto called = std::make_shared<std::atomic<bool>>(false);
    QVXController* controller = &fixture.Controller();
    fixture.Sink().Then([controller, result, called](const SerialEvent& event) {
        // The flag is set before the call, so a later or nested ReadText cannot set the promise a
        // second time, which would throw.
        if (event.kind == "ReadText" && !called->exchange(true)) {
            result->set_value(controller->SyncFromController());
        }
    });
    // The heartbeat's line raises the ReadText that runs the callback on the reader thread.
    fixture.Keypad().SendHeartbeat();
    auto future = result->get_future();
    // The time limit turns a call that blocks its own reader thread into a test failure instead of
    // an endless wait.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(future.get(), kControllerError);
    fixture.Sink().Then(nullptr);
    EXPECT_EQ(fixture.LastError(), QVXComm_ControllerErr);
}

TEST(Controller, Find_OnlySerial) {
    ControllerFixture fixture;
    // A marker value: the refused search must leave the caller's string as it was.
    BSTR openString = u"kept";
    EXPECT_EQ(fixture.Controller().Find(QVXComm_TCP, &openString), E_NOTIMPL);
    EXPECT_EQ(openString, u"kept");
}

}  // namespace
}  // namespace serial
