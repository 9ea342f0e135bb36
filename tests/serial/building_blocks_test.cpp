/*
 * Tests the small parts the serial code is built from: packets padded to even length, their queue,
 * a list that splits and joins text, hex conversion, fixed-size text fields and a file stream.
 * Most checks sit at an edge, such as empty input, a full field, a cursor past the end or a second
 * close. The list and the stream keep state between calls, so the order of the checks inside a
 * test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "serial/comm_file_stream.h"
#include "serial/comm_packet.h"
#include "serial/comm_serial_list.h"
#include "serial/hex_text.h"
#include "tests/support/temp_dir.h"

namespace serial {
namespace {

// Length() includes the padding, so the result can be one byte longer than what the packet was
// made from.
std::vector<std::uint8_t> Bytes(const CQVXCommPacket& packet) {
    return {packet.Data(), packet.Data() + packet.Length()};
}

TEST(CommPacket_Padding, OddLengthsGetOneZeroByte) {
    const std::vector<std::uint8_t> data(128, 0x5A);
    EXPECT_EQ(CQVXCommPacket(data.data(), 0).Length(), 0);
    EXPECT_EQ(CQVXCommPacket(nullptr, 5).Length(), 0);
    EXPECT_EQ(CQVXCommPacket(data.data(), -3).Length(), 0);
    EXPECT_EQ(Bytes(CQVXCommPacket(data.data(), 1)), (std::vector<std::uint8_t>{0x5A, 0}));
    EXPECT_EQ(Bytes(CQVXCommPacket(data.data(), 128)), data);
    const std::string text = "#.. PRGMWXC 1 V\r\n";
    const CQVXCommPacket line(reinterpret_cast<const std::uint8_t*>(text.data()),
                              static_cast<std::int32_t>(text.size()));
    // The text has 17 bytes, so one zero is added and sits at index 17.
    ASSERT_EQ(line.Length(), 18);
    EXPECT_EQ(line.Data()[17], 0);
}

TEST(CommPacketQueue_Order, FirstInFirstOut) {
    CQVXCommPacketQueue queue;
    const std::uint8_t a[] = {'a', 'a'};
    const std::uint8_t b[] = {'b'};
    // Push takes over the packet and returns the new size of the queue.
    EXPECT_EQ(queue.Push(std::make_unique<CQVXCommPacket>(a, 2)), 1u);
    EXPECT_EQ(queue.Push(std::make_unique<CQVXCommPacket>(b, 1)), 2u);
    EXPECT_EQ(queue.Pop()->Data()[0], 'a');
    EXPECT_EQ(queue.Size(), 1u);
    queue.Clear();
    EXPECT_EQ(queue.Size(), 0u);
    // An empty queue gives a null pointer, so the result of Pop must be checked before use.
    EXPECT_EQ(queue.Pop(), nullptr);
}

std::vector<std::string> Items(CQVXCommSerialList& list) {
    std::vector<std::string> items;
    list.Reset();
    // GetNext marks the end with an empty string, so the walk would also stop at a stored empty
    // item.
    for (std::string item = list.GetNext(); !item.empty(); item = list.GetNext()) {
        items.push_back(item);
    }
    return items;
}

TEST(CommSerialList_Parse, CutsAtEverySeparatorAndDropsEmptyPieces) {
    CQVXCommSerialList list;
    EXPECT_EQ(list.Parse("COM1:57600,N,8,1,H", ":,"), 6u);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"COM1", "57600", "N", "8", "1", "H"}));
    // Parse adds to the list and returns how many pieces this call added: 6, then 0, then 2, which
    // makes 8 in all.
    EXPECT_EQ(list.Parse("::,,:", ":,"), 0u);
    EXPECT_EQ(list.Count(), 6u);
    EXPECT_EQ(list.Parse("x::y,,", ":,"), 2u);
    EXPECT_EQ(list.Count(), 8u);

    CQVXCommSerialList words;
    EXPECT_EQ(words.GetSeparator(), " ");
    EXPECT_EQ(words.Parse("  a  b "), 2u);
}

TEST(CommSerialList_Join, JoinsUpToTheEndOrTheFirstEmptyItem) {
    CQVXCommSerialList list(",");
    EXPECT_EQ(list.Join(), "");
    list.Add("A");
    list.Add("B");
    list.Add("C");
    EXPECT_EQ(list.Join(), "A,B,C");
    EXPECT_EQ(list.Join(" + "), "A + B + C");
    // The empty item ends the joined text, so D is in the list but does not show up.
    list.Add("");
    list.Add("D");
    EXPECT_EQ(list.Join(), "A,B,C");
}

TEST(CommSerialList_Cursor, RemoveAndWalk) {
    CQVXCommSerialList list;
    list.Parse("57600 38400 19200");
    EXPECT_FALSE(list.Remove("115200"));
    // A search that finds nothing leaves the cursor past the end, where Current is empty and Next
    // fails.
    EXPECT_EQ(list.Current(), "");
    EXPECT_FALSE(list.Next());
    // The search begins at the front again although the cursor was past the end, and a hit leaves
    // the cursor on the item that followed the removed one.
    EXPECT_TRUE(list.Remove("38400"));
    EXPECT_EQ(list.Current(), "19200");
    EXPECT_EQ(list.Count(), 2u);

    list.Reset();
    EXPECT_EQ(list.GetNext(), "57600");
    EXPECT_EQ(list.GetNext(), "19200");
    EXPECT_EQ(list.GetNext(), "");
    EXPECT_EQ(list.GetNext(), "");
    list.Reset();
    EXPECT_TRUE(list.RemoveCurrent());
    EXPECT_EQ(list.Current(), "19200");
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.RemoveCurrent());
}

TEST(HexText_DigitValue, KeypadRules) {
    // Upper-case letters go on past F by the same sum: 'I' is 73 - 65 + 10 = 18. 'g' is not folded
    // to upper case as 'a' to 'f' are, and the same sum gives 103 - 65 + 10 = 48. The other
    // characters listed count as 0.
    const std::pair<char, int> rows[] = {{'0', 0},
                                         {'9', 9},
                                         {'a', 10},
                                         {'A', 10},
                                         {'f', 15},
                                         {'F', 15},
                                         {'.', 0},
                                         {'*', 0},
                                         {'G', 16},
                                         {'I', 18},
                                         {':', 0},
                                         {'@', 0},
                                         {'g', 48},
                                         {'\x80', 0},
                                         {'\xFF', 0}};
    for (const auto& [c, value] : rows) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(HexDigitValue(c), value);
    }
}

TEST(HexText_DigitChar, DigitsThenLettersFromA) {
    EXPECT_EQ(HexDigitChar(0), '0');
    EXPECT_EQ(HexDigitChar(9), '9');
    EXPECT_EQ(HexDigitChar(10), 'A');
    EXPECT_EQ(HexDigitChar(15), 'F');
    EXPECT_EQ(HexDigitChar(16), 'G');
    // 0x10A is 266, and 266 modulo 256 is 10, hence 'A'.
    EXPECT_EQ(HexDigitChar(0x10A), 'A');
    for (int value = 0; value < 36; ++value) {
        EXPECT_EQ(HexDigitValue(HexDigitChar(value)), value);
    }
}

TEST(HexText_TextToInt, FirstCharacterMostSignificant) {
    // 7 * 256 + 10 * 16 + 6 = 1958. The second argument is an upper limit: with 10 the text simply
    // ends first.
    EXPECT_EQ(HexTextToInt("7A6", 3), 1958u);
    EXPECT_EQ(HexTextToInt("FFFF", 4), 65535u);
    EXPECT_EQ(HexTextToInt("FFFF", 2), 255u);
    EXPECT_EQ(HexTextToInt("7A6", 10), 1958u);
    EXPECT_EQ(HexTextToInt("", 3), 0u);
}

TEST(HexText_FixedField, AFilledFieldKeepsItsTerminatingZero) {
    std::uint8_t field[16];
    // Filled with a non-zero value, so that bytes left untouched cannot pass for cleared ones.
    std::fill(std::begin(field), std::end(field), 0xEE);
    // Sixteen characters leave no room for the final zero, so the whole field is cleared instead
    // of holding a cut text. Fifteen fit.
    CopyFixedField(field, "0123456789ABCDEF");
    EXPECT_TRUE(std::all_of(std::begin(field), std::end(field), [](auto b) { return b == 0; }));
    CopyFixedField(field, "0123456789ABCDE");
    EXPECT_EQ(FieldText(field), "0123456789ABCDE");
    EXPECT_EQ(field[15], 0);
    CopyFixedField(field, "");
    EXPECT_EQ(FieldText(field), "");

    std::uint8_t checksum[6];
    EXPECT_EQ(FormatFixedField(checksum, "%X", 1958), 3);
    EXPECT_EQ(FieldText(checksum), "7A6");
    // Six digits and a zero need 7 bytes. The length of the full text is still returned, so a
    // result equal to or above the field size means that nothing was stored.
    EXPECT_EQ(FormatFixedField(checksum, "%X", 0x123456), 6);
    EXPECT_EQ(FieldText(checksum), "");
}

TEST(CommFileStream_Failures, EachFailureHasItsError) {
    ::test::TempDir dir;
    const auto path = (dir.Path() / "five.bin").string();
    // The temporary stream is closed at the end of this statement, so the five bytes are in the
    // file before it is opened below.
    std::ofstream(path, std::ios::binary) << "12345";

    CQVXCommFileStream stream;
    EXPECT_EQ(stream.Open(), -1);
    EXPECT_EQ(stream.LastError(), QVXComm_OpenStringErr);

    stream.SetName((dir.Path() / "missing.bin").string(), "rb");
    EXPECT_EQ(stream.Open(), -1);
    EXPECT_EQ(stream.LastError(), QVXComm_NoOpen);

    stream.SetName(path, "rb");
    ASSERT_EQ(stream.Open(), 0);
    EXPECT_EQ(stream.Open(), -1);
    EXPECT_EQ(stream.LastError(), QVXComm_AlreadyOpen);

    std::uint8_t bytes[8];
    EXPECT_EQ(stream.Read(bytes, 3), 3);
    // Two bytes are left, and a request for three is then an error, not a short read.
    EXPECT_EQ(stream.Read(bytes, 3), -1);
    EXPECT_EQ(stream.LastError(), QVXComm_ReadError);
    stream.Close();
    // A second Close must do no harm.
    stream.Close();
    EXPECT_EQ(stream.Read(bytes, 1), -1);
}

}  // namespace
}  // namespace serial
