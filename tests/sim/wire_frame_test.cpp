/*
 * Checks the codec against a known frame, at its padding and odd-length edges, and by a round
 * trip. The known bytes matter because a fault that encoding and decoding share would still pass
 * the round trip.
 */
#include "tests/sim/wire_frame.h"

#include <gtest/gtest.h>

#include "tests/support/known_frames.h"

namespace sim {
namespace {

TEST(WireFrame_Encode, GainSetForMicrophoneThree_MatchesTheKnownBytes) {
    Frame frame;
    frame.deviceType = 3;
    frame.deviceId = 0;
    frame.command = 18;
    frame.SetWord(0, AddressWord(3, 3, -1200));
    EXPECT_EQ(EncodeFrame(frame), ::test::GainMicThreeFrame());
}

// Five bytes round up to two words, so 8 bytes follow the header; the count's low byte is at
// offset 9.
TEST(WireFrame_Encode, PayloadNotWholeWords_IsPaddedWithZeros) {
    Frame frame;
    frame.command = 64;
    frame.payload = {1, 2, 3, 4, 5};
    const auto bytes = EncodeFrame(frame);
    ASSERT_EQ(bytes.size(), kFrameHeaderSize + 8);
    EXPECT_EQ(bytes[9], 2);  // word count
    EXPECT_EQ(bytes[kFrameHeaderSize + 4], 5);
    EXPECT_EQ(bytes[kFrameHeaderSize + 5], 0);
}

TEST(WireFrame_Checksum, OddLength_IsZero) {
    const std::uint8_t bytes[] = {0x40, 1, 2};
    EXPECT_EQ(FrameChecksum(bytes, sizeof bytes), 0);
}

TEST(WireFrame_Decode, EncodedFrame_RoundTrips) {
    Frame frame;
    frame.port = 0x0100;
    frame.flags = kFlagQuery | kFlagAbsolute;
    frame.deviceType = 13;
    frame.deviceId = 7;
    frame.command = 156;
    frame.SetWord(0, 0xDEADBEEF);
    // Skipping word 1 grows the payload from 4 to 12 bytes, so word 1 must come back as zero.
    frame.SetWord(2, 42);
    const auto bytes = EncodeFrame(frame);
    const Frame back = DecodeFrame(bytes.data(), bytes.size());
    EXPECT_EQ(back.port, frame.port);
    EXPECT_EQ(back.flags, frame.flags);
    EXPECT_EQ(back.deviceType, 13);
    EXPECT_EQ(back.deviceId, 7);
    EXPECT_EQ(back.command, 156);
    EXPECT_EQ(back.Word(0), 0xDEADBEEFu);
    EXPECT_EQ(back.Word(1), 0u);
    EXPECT_EQ(back.Word(2), 42u);
    EXPECT_EQ(back.Word(3), 0u);  // past the end
}

// -6500 is 0xE69C in 16 bits, so the word is 0x0C02E69C; a sign extended to 32 bits would
// overwrite the upper two bytes.
TEST(WireFrame_Address, NegativeValue_KeepsChannelAndGroup) {
    Frame frame;
    frame.SetWord(0, AddressWord(12, 2, -6500));
    EXPECT_EQ(frame.Channel(), 12);
    EXPECT_EQ(frame.Group(), 2);
    EXPECT_EQ(frame.Value(), -6500);
}

}  // namespace
}  // namespace sim
