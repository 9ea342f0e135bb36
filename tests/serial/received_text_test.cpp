/*
 * Feeds chunks of bytes to the text receiver and records what it passes on. A chunk is cut into
 * lines; a line that equals the heartbeat text is reported as a heartbeat first and then as a line
 * like the others. The same receiver also keeps the signal that WaitForHeartbeat waits for.
 */
#include "serial/received_text.h"

#include <gtest/gtest.h>

#include "serial/comm_serial.h"
#include "tests/serial/recording_handler.h"

namespace serial {
namespace {

// Puts both kinds of call into one list of strings, so their order relative to each other can be
// checked.
struct Lines final : ReceivedText::Sink {
    void OnHeartbeat(std::string_view line, eQVXCommError result) override {
        events.push_back("heartbeat " + std::string(line) + " " + std::to_string(result));
    }

    void OnLine(std::string_view line, std::int32_t count) override {
        events.push_back(std::string(line) + " " + std::to_string(count));
    }

    std::vector<std::string> events;
};

class ReceivedTextTest : public ::testing::Test {
  protected:
    void Receive(const std::string& chunk) {
        text.Receive(transport,
                     reinterpret_cast<const std::uint8_t*>(chunk.data()),
                     static_cast<std::int32_t>(chunk.size()));
    }

    test::RecordingHandler handler;
    // Never opened: an echo written through it fails with QVXComm_WriteError.
    CQVXCommSerial transport{handler};
    // Declared before text, which is built with a reference to it.
    Lines lines;
    ReceivedText text{lines};
};

TEST_F(ReceivedTextTest, Lines_CutAtCrAndLf_EndAtTheFirstZero) {
    // The length is given because the literal holds a zero: 17 bytes up to it, the zero itself,
    // and 6 after it make 24. That count, the size of the whole chunk, comes with each line.
    Receive(std::string("one\r\n\r\ntwo\rthree\n\0four\r\n", 24));
    EXPECT_EQ(lines.events, (std::vector<std::string>{"one 24", "two 24", "three 24"}));
    lines.events.clear();
    Receive("\r\n\n");
    EXPECT_TRUE(lines.events.empty());
}

TEST_F(ReceivedTextTest, Heartbeat_MatchesTheWholeLineWithItsCase) {
    Receive("#.. UID\r\n");
    EXPECT_EQ(lines.events, (std::vector<std::string>{"#.. UID 9"}));
    EXPECT_FALSE(text.HasHeartbeat());

    text.SetHeartbeatText("#.. UID");
    lines.events.clear();
    // The chunk is 9 + 10 + 9 = 28 bytes. A different case or a leading blank prevents a match, so
    // just the last line is a heartbeat; the 13 is the result of its failed echo.
    Receive("#.. uid\r\n #.. UID\r\n#.. UID\r\n");
    EXPECT_EQ(lines.events,
              (std::vector<std::string>{
                  "#.. uid 28", " #.. UID 28", "heartbeat #.. UID 13", "#.. UID 28"}));
    EXPECT_TRUE(text.HasHeartbeat());
    platform::sync::FakeClock clock(0, true);
    // The signal is already set, so a wait of zero succeeds.
    EXPECT_TRUE(text.WaitForHeartbeat(clock, 0));

    text.Forget();
    text.ResetSignal();
    EXPECT_FALSE(text.HasHeartbeat());
    EXPECT_EQ(text.HeartbeatText(), "");
    EXPECT_FALSE(text.WaitForHeartbeat(clock, 11000));
    // The failed wait used up its full time on the fake clock.
    EXPECT_EQ(clock.Now(), 11000);
}

}  // namespace
}  // namespace serial
