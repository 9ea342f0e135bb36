/*
 * These tests feed byte streams to the scanner and compare the items that come out. The split
 * tests cut one stream at every position, both ends included, and expect the same result each
 * time, which covers items that straddle two reads. The others aim at single rules: a wrong
 * checksum, an impossible header, an unfinished frame and an endless line. Frames come from
 * EncodeFrame and are then damaged at fixed offsets where a test needs a broken one.
 */
#include "tests/sim/input_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A small valid query; the tests recognise it after decoding by its command, 18.
Frame GainQuery() {
    Frame frame;
    frame.flags = kFlagQuery | kFlagAbsolute;
    frame.deviceType = 1;
    frame.command = 18;
    frame.SetWord(0, AddressWord(2, 2, 0));
    return frame;
}

// Feeds `stream` cut at `cut` and collects every item.
std::vector<InputItem> ScanSplit(const std::vector<std::uint8_t>& stream,
                                 std::size_t cut,
                                 bool binary) {
    InputScanner scanner;
    scanner.SetBinaryMode(binary);
    std::vector<InputItem> items;
    // Draining between the two feeds makes the scanner judge the first part alone, so an item
    // handed out too early would show up in the result.
    auto drain = [&] {
        while (auto item = scanner.Next()) {
            items.push_back(*item);
        }
    };
    scanner.Feed(stream.data(), cut);
    drain();
    scanner.Feed(stream.data() + cut, stream.size() - cut);
    drain();
    return items;
}

TEST(InputScanner_Text, LinesEndingInCrLfOrCrLf_SplitAtEveryByte_GiveTheSameLines) {
    // The third line is empty because the LF after "se@cret" already ended that line and the CR LF
    // behind it ends another. A cut between a CR and its LF must not add a sixth.
    const auto stream = Bytes("admin\r\nse@cret\n\r\nBinaryMode\r#.. UID\r");
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        const auto items = ScanSplit(stream, cut, false);
        ASSERT_EQ(items.size(), 5u) << "cut at " << cut;
        EXPECT_EQ(items[0].line, "admin");
        EXPECT_EQ(items[1].line, "se@cret");  // '@' is plain text before binary mode
        EXPECT_EQ(items[2].line, "");
        EXPECT_EQ(items[3].line, "BinaryMode");
        EXPECT_EQ(items[4].line, "#.. UID");
    }
}

TEST(InputScanner_Mixed, FramesLinesAndGarbage_SplitAtEveryByte_GiveTheSameItems) {
    // The leading CR LF yields no item in binary mode, nor does the LF that opens the tail below.
    std::vector<std::uint8_t> stream = Bytes("\r\n$time_t 17\r\n");
    const auto frame = EncodeFrame(GainQuery());
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), {0x01, 0x02});
    stream.insert(stream.end(), frame.begin(), frame.end());
    const auto tail = Bytes("\n#** GREPORT 0\n");
    stream.insert(stream.end(), tail.begin(), tail.end());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        std::vector<InputItem> items;
        // Garbage is counted in bytes, not items: a cut between 0x01 and 0x02 makes two pieces of
        // one byte, any other cut one piece of two.
        std::size_t garbage = 0;
        for (const InputItem& item : ScanSplit(stream, cut, true)) {
            if (item.kind == InputItem::Kind::Garbage) {
                garbage += item.bytes.size();
            } else {
                items.push_back(item);
            }
        }
        EXPECT_EQ(garbage, 2u) << "cut at " << cut;
        ASSERT_EQ(items.size(), 4u) << "cut at " << cut;
        EXPECT_EQ(items[0].line, "$time_t 17");
        EXPECT_EQ(items[1].kind, InputItem::Kind::Frame);
        EXPECT_EQ(items[1].frame.command, 18);
        EXPECT_EQ(items[1].bytes, frame);
        EXPECT_EQ(items[2].kind, InputItem::Kind::Frame);
        EXPECT_EQ(items[3].line, "#** GREPORT 0");
    }
}

TEST(InputScanner_Mixed, WrongChecksum_IsABadFrameAndTheNextFrameIsRead) {
    auto bad = EncodeFrame(GainQuery());
    // Byte 11 is the low byte of the checksum field, so flipping one bit spoils the match while
    // the length stays right and the frame can still be decoded.
    bad[11] ^= 1;
    const auto good = EncodeFrame(GainQuery());
    std::vector<std::uint8_t> stream = bad;
    stream.insert(stream.end(), good.begin(), good.end());
    const auto items = ScanSplit(stream, stream.size(), true);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, InputItem::Kind::BadFrame);
    EXPECT_EQ(items[0].frame.command, 18);
    EXPECT_EQ(items[1].kind, InputItem::Kind::Frame);
}

TEST(InputScanner_Mixed, ImpossibleHeader_DropsTheStartByteAndFindsTheFrameBehind) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };

    // Offset 8 is the high byte of the word count: 0x08 there makes at least 2048, whatever the
    // low byte holds.
    const Case cases[] = {
        {"port low byte not zero", 2, 1},
        {"word count above 2045", 8, 0x08},
    };
    for (const Case& c : cases) {
        auto broken = EncodeFrame(GainQuery());
        broken[c.offset] = c.value;
        const auto good = EncodeFrame(GainQuery());
        std::vector<std::uint8_t> stream = broken;
        stream.insert(stream.end(), good.begin(), good.end());
        const auto items = ScanSplit(stream, stream.size(), true);
        // What is left of the broken frame may come out as further items, so just the first and
        // the last are checked.
        ASSERT_FALSE(items.empty()) << c.name;
        EXPECT_EQ(items.front().kind, InputItem::Kind::Garbage) << c.name;
        EXPECT_EQ(items.front().bytes.size(), 1u) << c.name;
        EXPECT_EQ(items.back().kind, InputItem::Kind::Frame) << c.name;
    }
}

TEST(InputScanner_Mixed, IncompleteFrame_WaitsForTheRest) {
    const auto frame = EncodeFrame(GainQuery());
    InputScanner scanner;
    scanner.SetBinaryMode(true);
    scanner.Feed(frame.data(), frame.size() - 1);
    EXPECT_FALSE(scanner.Next());
    // An unchanged count shows that the failed attempt consumed nothing.
    EXPECT_EQ(scanner.Buffered(), frame.size() - 1);
    scanner.Feed(frame.data() + frame.size() - 1, 1);
    const auto item = scanner.Next();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, InputItem::Kind::Frame);
}

TEST(InputScanner_Text, EndlessLine_IsDroppedAsGarbage) {
    // One byte over the limit is the shortest line that gets dropped. Both modes are tried because
    // NextText and NextMixed each have their own length check.
    const std::string endless(InputScanner::kMaxLine + 1, 'x');
    for (bool binary : {false, true}) {
        InputScanner scanner;
        scanner.SetBinaryMode(binary);
        scanner.Feed(reinterpret_cast<const std::uint8_t*>(endless.data()), endless.size());
        const auto item = scanner.Next();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind, InputItem::Kind::Garbage);
        EXPECT_EQ(scanner.Buffered(), 0u);
    }
}

}  // namespace
}  // namespace sim
