/*
 * Tests ScanFrame, which looks for the next packet in a byte buffer and reports a result, the
 * bytes to skip before it and its length. The first test feeds single buffers, one per outcome.
 * The second runs the loop a stream reader needs, dropping bytes as each result demands, and shows
 * that the frames found do not depend on where the stream was cut.
 */
#include "service/codec/frame_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "service/store/byte_order.h"
#include "tests/support/packet_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Cmd = packet_test::Cmd;
using packet_test::Frame;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

struct ScanCase {
    const char* name;
    Bytes bytes;
    FrameScanResult result;
    // Bytes in front of the start. They can be dropped whatever the result is.
    std::size_t skip;
    // Set only for a whole frame. It stays 0 for Incomplete and Bad, so the caller must not use it
    // to move on.
    std::size_t length;
};

TEST(FrameScan, Table) {
    // One argument word makes a 16-byte frame: 12 bytes of header and 4 of data.
    const Bytes gain = Frame(Cmd::kGain, {0x03030000}, {.port = 0x0200});
    Bytes badChecksum = gain;
    // Byte 15 is the last data byte, so the header stays intact and only the sum over the packet
    // is off.
    badChecksum[15] ^= 0xFF;
    Bytes portLowByte = gain;
    portLowByte[2] = 1;
    Bytes hugeCount = gain;
    // The word count sits at offset 8. The buffer is far shorter than this count asks for, yet the
    // result must be Bad and not Incomplete, or a reader would wait for bytes that may never come.
    byte_order::StoreBe16(hugeCount.data() + 8, kMaxWordCount + 1);

    const ScanCase cases[] = {
        {"empty", {}, FrameScanResult::NoStart, 0, 0},
        {"garbage only", {1, 2, 3, 0x80}, FrameScanResult::NoStart, 4, 0},
        {"a frame", gain, FrameScanResult::Frame, 0, 16},
        {"garbage then a frame", Join({{9, 9, 9}, gain}), FrameScanResult::Frame, 3, 16},
        {"two frames, the first found", Join({gain, gain}), FrameScanResult::Frame, 0, 16},
        {"header cut", Bytes(gain.begin(), gain.begin() + 11), FrameScanResult::Incomplete, 0, 0},
        {"words cut", Bytes(gain.begin(), gain.end() - 1), FrameScanResult::Incomplete, 0, 0},
        {"bad checksum", badChecksum, FrameScanResult::Bad, 0, 0},
        {"port low byte set", portLowByte, FrameScanResult::Bad, 0, 0},
        {"word count above 2045", hugeCount, FrameScanResult::Bad, 0, 0},
    };
    for (const ScanCase& c : cases) {
        const FrameScan scan = ScanFrame(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(scan.result, c.result) << c.name;
        EXPECT_EQ(scan.skip, c.skip) << c.name;
        EXPECT_EQ(scan.length, c.length) << c.name;
    }
}

// Feeds a stream of frames with garbage between them in pieces split at every byte boundary and
// checks that the same frames come out.
TEST(FrameScan, StreamSplitAtEveryBoundaryYieldsTheSameFrames) {
    // The garbage holds 0x40, the start byte '@', so the scan meets a false start and has to
    // recover from it.
    const Bytes stream = Join({{0x11, 0x40, 0x22},
                               Frame(Cmd::kGain, {0x03030000}),
                               {0x80, 0, 0, 5},
                               Frame(Cmd::kUid, {0x0001A2B3}, {.port = 0x0100}),
                               Frame(Cmd::kLvlQuery, {2, 0x01030000, 0, 0x02030000, 0})});
    auto drain = [](Bytes& buffer, std::vector<Bytes>& frames) {
        for (;;) {
            const FrameScan scan = ScanFrame(buffer.data(), buffer.size());
            if (scan.result == FrameScanResult::NoStart) {
                buffer.clear();
                return;
            }
            // Done before the result is looked at, so an incomplete frame is left at the front of
            // the buffer, ready for the next bytes.
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(scan.skip));
            if (scan.result == FrameScanResult::Incomplete) {
                return;
            }
            if (scan.result == FrameScanResult::Bad) {
                // Bad comes with length 0, so the loop must step over the false start itself.
                // Without this erase it would find the same spot forever. One byte is enough and
                // cannot swallow a real frame close behind.
                buffer.erase(buffer.begin());
                continue;
            }
            frames.emplace_back(buffer.begin(),
                                buffer.begin() + static_cast<std::ptrdiff_t>(scan.length));
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(scan.length));
        }
    };
    std::vector<Bytes> whole;
    Bytes buffer = stream;
    drain(buffer, whole);
    ASSERT_EQ(whole.size(), 3u);

    // Both parts are never empty, and the cuts fall inside headers, data and garbage alike.
    for (std::size_t split = 1; split < stream.size(); ++split) {
        std::vector<Bytes> frames;
        Bytes pending(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(split));
        drain(pending, frames);
        // The rest goes behind whatever the first drain left over, as a second read from a socket
        // would.
        pending.insert(
            pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(split), stream.end());
        drain(pending, frames);
        EXPECT_EQ(frames, whole) << "split at " << split;
    }
}

}  // namespace
