/*
 * Checks what CVComm does by itself, without a real transport. A recording subclass supplies Open,
 * Close and Write, so the text that WriteString picks shows up in the overridden Write. Data,
 * status and events handed to the channel are followed into a recording callback. Each test builds
 * its own channel, so no state passes between them.
 */
#include "service/link/comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// A channel that keeps what is written to it.
class RecordingComm : public CVComm {
  public:
    bool Open(std::u16string_view) override { return true; }

    bool Close() override { return true; }

    // Reports the full length as written, so the result of WriteString can be compared with the
    // size of the expected text. Calls are counted besides the bytes because an empty write and no
    // write leave the same text.
    std::int32_t Write(const std::uint8_t* bytes, std::uint32_t length) override {
        ++writes;
        written.append(reinterpret_cast<const char*>(bytes), length);
        return static_cast<std::int32_t>(length);
    }

    int writes = 0;
    std::string written;
};

TEST(CVComm_WriteString, StopsAtTheFirstNulWithinTheMaximum) {
    struct Case {
        std::string text;  // may hold NULs
        std::uint32_t maxLength;
        std::string expected;
        int writes;
    };

    // The maximum limits the search for a NUL, not the output: with "abcdef" and 3 the first three
    // characters hold no NUL, so all six go out. The two texts with an inner NUL are built with
    // their length, since construction from a plain literal would stop at it.
    const std::vector<Case> cases = {
        {std::string("abc\0def", 7), 7, "abc", 1},
        {std::string("\0abc", 4), 4, "", 0},
        {"abcdef", 3, "abcdef", 1},  // no NUL within the maximum: up to the terminating NUL
        {"abcdef", 0, "abcdef", 1},
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        RecordingComm comm;
        const std::int32_t n = comm.WriteString(c.text.c_str(), c.maxLength);
        EXPECT_EQ(comm.written, c.expected) << c.text;
        EXPECT_EQ(n, static_cast<std::int32_t>(c.expected.size()));
        EXPECT_EQ(comm.writes, c.writes);
    }
}

struct RecordingCallback : CVCommCallback {
    std::uint32_t Receive(CVComm&, const std::uint8_t*, std::uint32_t length) override {
        datagrams += length;
        return length;
    }

    std::uint32_t OnReceive(CVComm&, const std::uint8_t*, std::uint32_t length) override {
        stream += length;
        return length;
    }

    void OnStatus(CVComm&, std::uint16_t code) override { status = code; }

    void OnCommEvent(CVComm&, std::uint16_t type, std::uint16_t code) override {
        events.push_back({type, code});
    }

    std::uint32_t datagrams = 0;
    std::uint32_t stream = 0;
    std::uint16_t status = 0;
    std::vector<CommEvent> events;
};

TEST(CVComm_Callback, BaseHandsDataToTheDatagramHandlerAndIsQuietWithoutACallback) {
    RecordingComm comm;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    // Without a callback no byte is taken, hence 0, and the event has nowhere to go.
    EXPECT_EQ(comm.OnReceive(bytes, 4), 0u);
    comm.OnEvent(kEventClosing);

    RecordingCallback callback;
    comm.SetCallback(&callback);
    EXPECT_EQ(comm.OnReceive(bytes, 4), 4u);
    comm.OnStatus(7);
    comm.OnEvent(kEventClosing);
    EXPECT_EQ(callback.datagrams, 4u);
    EXPECT_EQ(callback.stream, 0u);
    EXPECT_EQ(callback.status, 7);
    EXPECT_EQ(callback.events, std::vector<CommEvent>{kEventClosing});
}

TEST(CVComm_State, ClosedWithNoErrorAfterConstruction) {
    RecordingComm comm;
    EXPECT_EQ(comm.GetState(), CommState::Closed);
    EXPECT_EQ(comm.GetLastError(), 0);
    EXPECT_EQ(comm.GetKind(), CVComm::kKindComm);
    EXPECT_EQ(comm.GetTimeout(), 1000u);
}

}  // namespace
}  // namespace vt
