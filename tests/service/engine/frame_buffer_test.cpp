/*
 * Checks how a stream of bytes is cut into frames and error markers. Feed gives a fresh buffer the
 * bytes in pieces, Drain takes out what is complete after each piece, and the tests compare the
 * resulting texts and the count of bytes left. One test is a table of garbage, bad frames and cut
 * ends, one splits a stream at every offset, and one fills the buffer.
 */
#include "service/engine/frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/packet_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Cmd = packet_test::Cmd;
using packet_test::Frame;

// What a buffer yields, as a short text per item: "F<length>" for a frame, "E<code>" for a
// marker.
struct Yield {
    std::vector<std::string> items;
    std::size_t left = 0;
};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

void Drain(FrameBuffer& buffer, Yield& yield) {
    for (;;) {
        const FrameBuffer::Item item = buffer.Next();
        if (item.kind == FrameBuffer::Item::Kind::None) {
            break;
        }
        if (item.kind == FrameBuffer::Item::Kind::Frame) {
            yield.items.push_back("F" + std::to_string(item.length));
            // A frame has to be dropped by the caller, while a marker needs no such call.
            buffer.DropFrame(item);
        } else {
            yield.items.push_back("E" + std::to_string(item.code));
        }
    }
    // Overwritten at each call, so a Yield ends with the count after the last piece.
    yield.left = buffer.Size();
}

// Feeds the bytes in pieces cut at the given offsets, draining after each piece.
Yield Feed(const Bytes& bytes, const std::vector<std::size_t>& cuts = {}) {
    FrameBuffer buffer;
    Yield yield;
    std::size_t from = 0;
    // The cuts must rise and stay within the bytes, or end - from would wrap. The added end makes
    // the last piece, or the single one when there are no cuts.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (std::size_t end : ends) {
        EXPECT_EQ(buffer.Append(bytes.data() + from, end - from), end - from);
        Drain(buffer, yield);
        from = end;
    }
    return yield;
}

const Bytes kGainFrame = Frame(Cmd::kGain, {0x03020000}, {.port = 0x0100});
const Bytes kUid = Frame(Cmd::kUid, {0x00010300}, {.port = 0x0100});
const Bytes kMarker5 = {0x80, 0x00, 0x00, 0x05};

TEST(FrameBuffer, Table) {
    Bytes badChecksum = kGainFrame;
    badChecksum[kGainFrame.size() - 1] ^= 0xFF;
    // A '@' inside garbage whose "frame" is bad, with a real frame starting inside it.
    Bytes fakeStart = {'@', 0, 0, 0, 3, 0, 0, 18, 0, 1};

    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> items;
        std::size_t left;
    };

    // What may still become an item is kept: a 16-byte frame short of 3 leaves 13, and {1, 2,
    // 0x80, 0} loses its garbage and leaves 2.
    const Case cases[] = {
        {"two frames in one chunk", Join({kGainFrame, kUid}), {"F16", "F16"}, 0},
        {"garbage before a frame", Join({{1, 2, 3}, kGainFrame}), {"F16"}, 0},
        {"garbage with the error marker", Join({{9, 9}, kMarker5, {7}, kGainFrame}), {"E5", "F16"}, 0},
        {"marker after the last frame", Join({kGainFrame, kMarker5}), {"F16", "E5"}, 0},
        {"two markers", Join({kMarker5, {0x80, 0, 0, 7}}), {"E5", "E7"}, 0},
        {"0x80 that is no marker", Join({{0x80, 0x41, 0, 0, 3}, kGainFrame}), {"F16"}, 0},
        {"marker cut off at the end is kept", {1, 2, 0x80, 0}, {}, 2},
        {"0x80 then text is dropped", {0x80, 'a', 'b', 'c', 'd'}, {}, 0},
        {"garbage only", {1, 2, 3, 4}, {}, 0},
        {"bad checksum skipped byte by byte", Join({badChecksum, kUid}), {"F16"}, 0},
        {"frame inside a bad start", Join({fakeStart, kGainFrame}), {"F16"}, 0},
        {"frame cut short waits", Bytes(kGainFrame.begin(), kGainFrame.end() - 3), {}, 13},
    };
    for (const Case& c : cases) {
        const Yield yield = Feed(c.bytes);
        EXPECT_EQ(yield.items, c.items) << c.name;
        EXPECT_EQ(yield.left, c.left) << c.name;
    }
}

TEST(FrameBuffer, StreamSplitAtEveryBoundary_YieldsTheSame) {
    const Bytes stream = Join({{5, 5}, kGainFrame, kMarker5, kUid, {0x80, 0, 0, 9}, kGainFrame});
    const std::vector<std::string> expected = {"F16", "E5", "F16", "E9", "F16"};
    EXPECT_EQ(Feed(stream).items, expected);
    // The stream is 58 bytes long, which makes 57 splits, among them cuts inside a marker and
    // inside a frame, where the first part has to wait for the rest.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const Yield yield = Feed(stream, {cut});
        EXPECT_EQ(yield.items, expected) << "cut at " << cut;
        EXPECT_EQ(yield.left, 0u) << "cut at " << cut;
    }
}

TEST(FrameBuffer, Append_StopsAtCapacity) {
    FrameBuffer buffer;
    // Ten bytes more than fit: Append takes kCapacity of them, and the full buffer then takes 0.
    const Bytes big(FrameBuffer::kCapacity + 10, '@');
    EXPECT_EQ(buffer.Append(big.data(), big.size()), FrameBuffer::kCapacity);
    EXPECT_EQ(buffer.FillPercent(), 100u);
    EXPECT_EQ(buffer.Append(big.data(), 1), 0u);
}

}  // namespace
