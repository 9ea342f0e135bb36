/*
 * Checks a byte stream that writes numbers in big-endian order and texts behind a 16-bit length.
 * Reads and writes share one position, so a test that reads back what it wrote calls Clear first,
 * which rewinds and keeps the data; Reset drops the data as well. The stream either owns memory
 * that grows or works in a caller's attached buffer of fixed size. Failed calls return false, or 0
 * from Read, and leave a code for GetLastError.
 */
#include "service/store/simple_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using vt::CVSimpleStream;

// Copies all the data, wherever the position stands.
std::vector<std::uint8_t> Bytes(const CVSimpleStream& s) {
    return {s.GetData(), s.GetData() + s.GetSize()};
}

TEST(CVSimpleStream, NumbersAndTexts_RoundTripBigEndian) {
    CVSimpleStream s;
    ASSERT_TRUE(s.WriteU16(0x1234));
    ASSERT_TRUE(s.WriteU32(0xA1B2C3D4));
    ASSERT_TRUE(s.WriteString("Room"));
    const std::uint8_t raw[] = {9, 8};
    ASSERT_TRUE(s.Write(raw, 2));
    EXPECT_EQ(Bytes(s),
              (std::vector<std::uint8_t>{
                  0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0, 4, 'R', 'o', 'o', 'm', 9, 8}));

    // Only rewinds: the 14 bytes written stay and are read from the start.
    s.Clear();
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    // One byte more than the 10 passed to ReadString, because that limit doesn't include the
    // terminator.
    std::array<char, 11> text{};
    std::array<std::uint8_t, 2> tail{};
    ASSERT_TRUE(s.ReadU16(u16));
    ASSERT_TRUE(s.ReadU32(u32));
    ASSERT_TRUE(s.ReadString(text.data(), 10));
    ASSERT_TRUE(s.ReadExact(tail.data(), 2));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_STREQ(text.data(), "Room");
    EXPECT_EQ(tail, (std::array<std::uint8_t, 2>{9, 8}));
    EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(CVSimpleStream, Reads_PastTheEndFailWithoutMoving) {
    const std::uint8_t three[] = {1, 2, 3};
    CVSimpleStream s;
    ASSERT_TRUE(s.CopyFrom(three, 3));
    // Starts at 7 to show that a failed read leaves the caller's value alone.
    std::uint32_t u32 = 7;
    EXPECT_FALSE(s.ReadU32(u32));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrShortRead);
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(s.GetPosition(), 0u);
    std::array<std::uint8_t, 4> out{};
    EXPECT_FALSE(s.ReadExact(out.data(), 4));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrNoTarget);
    // Unlike ReadExact, Read hands over what there is: 3 of the 4 bytes, then 0 at the end.
    EXPECT_EQ(s.Read(out.data(), 4), 3u);
    EXPECT_EQ(s.Read(out.data(), 4), 0u);
    EXPECT_EQ(s.Read(nullptr, 1), 0u);
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrNoTarget);

    CVSimpleStream empty;
    EXPECT_EQ(empty.Read(out.data(), 1), 0u);
    EXPECT_EQ(empty.GetLastError(), CVSimpleStream::kErrNoSource);
    std::uint16_t u16 = 0;
    EXPECT_FALSE(empty.ReadU16(u16));
}

TEST(CVSimpleStream, ReadString_CutsToTheBufferAndSkipsTheRest) {
    CVSimpleStream s;
    ASSERT_TRUE(s.WriteString("0123456789"));
    ASSERT_TRUE(s.WriteU16(0xBEEF));
    s.Clear();
    std::array<char, 5> text{};
    // Stores 4 of the 10 characters and the terminator, then skips the other 6, so the number that
    // follows is still read correctly.
    ASSERT_TRUE(s.ReadString(text.data(), 4));
    EXPECT_STREQ(text.data(), "0123");
    std::uint16_t after = 0;
    ASSERT_TRUE(s.ReadU16(after));
    EXPECT_EQ(after, 0xBEEF);
    EXPECT_FALSE(s.ReadString(nullptr, 4));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrNoTarget);
}

TEST(CVSimpleStream, ReadString_LengthBeyondTheDataTakesWhatRemains) {
    // The length says 0x0020, or 32, but 2 bytes follow. That isn't a failure: the text becomes
    // "ab" and the stream stands at its end.
    const std::uint8_t bytes[] = {0x00, 0x20, 'a', 'b'};
    CVSimpleStream s;
    ASSERT_TRUE(s.CopyFrom(bytes, 4));
    std::array<char, 41> text{};
    ASSERT_TRUE(s.ReadString(text.data(), 40));
    EXPECT_STREQ(text.data(), "ab");
    EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(CVSimpleStream, AttachedBuffer_IsWrittenInPlaceButNeverGrows) {
    std::array<std::uint8_t, 6> buffer{};
    CVSimpleStream s;
    ASSERT_TRUE(s.Attach(buffer.data(), 6));
    ASSERT_TRUE(s.WriteU32(0x01020304));
    // Needs 4 bytes where 2 are left. Nothing is written and the position stays at 4, which is why
    // the 2-byte write below still fits.
    EXPECT_FALSE(s.WriteU32(0x05060708));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrCannotGrow);
    ASSERT_TRUE(s.WriteU16(0x0506));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.GetData(), buffer.data());
}

TEST(CVSimpleStream, AttachedEmptyBuffer_IsNotTakenOver) {
    std::array<std::uint8_t, 1> buffer{0x55};
    {
        // The inner scope destroys the stream while the buffer is still alive, so the last check
        // also covers the destructor. An attached size of 0 must not make the stream fall back to
        // memory of its own.
        CVSimpleStream s;
        ASSERT_TRUE(s.Attach(buffer.data(), 0));
        EXPECT_TRUE(s.IsAttached());
        EXPECT_FALSE(s.WriteU16(1));
        EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrCannotGrow);
    }
    EXPECT_EQ(buffer[0], 0x55);
}

TEST(CVSimpleStream, SetPosition_UpToTheSize) {
    CVSimpleStream s;
    ASSERT_TRUE(s.WriteU32(1));
    // The position just behind the last byte is allowed; 5 is refused and leaves the position at
    // 4.
    EXPECT_TRUE(s.SetPosition(4));
    EXPECT_FALSE(s.SetPosition(5));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrPastEnd);
    EXPECT_EQ(s.GetPosition(), 4u);
}

TEST(CVSimpleStream, Resize_RoundsCapacityAndKeepsData) {
    CVSimpleStream s;
    ASSERT_TRUE(s.WriteU16(0xABCD));
    // The second argument decides whether old bytes survive: true keeps 0xAB here, false below
    // leaves 0 in its place. The size becomes exactly what was asked for.
    ASSERT_TRUE(s.Resize(3000, true, true));
    EXPECT_EQ(s.GetSize(), 3000u);
    EXPECT_EQ(s.GetData()[0], 0xAB);
    EXPECT_EQ(s.GetData()[2999], 0);
    ASSERT_TRUE(s.Resize(10, false, true));
    EXPECT_EQ(s.GetSize(), 10u);
    EXPECT_EQ(s.GetData()[0], 0);
}

TEST(CVSimpleStream, Growth_MovesTheBufferAndKeepsTheBytes) {
    CVSimpleStream s;
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Multiplying by 7 runs through all 256 byte values before repeating, and 500 isn't a
        // multiple of 256, so a block copied from the wrong offset would show.
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (std::size_t at = 0; at < data.size(); at += 500) {
        ASSERT_TRUE(s.Write(data.data() + at, 500));
    }
    EXPECT_EQ(Bytes(s), data);
    // Growth may move the data, so a pointer from GetData must not be kept across writes.
    EXPECT_TRUE(s.WasReallocated());
}

TEST(CVSimpleStream, NullSources_AreRefused) {
    CVSimpleStream s;
    EXPECT_FALSE(s.Write(nullptr, 3));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrNoSource);
    EXPECT_FALSE(s.CopyFrom(nullptr, 3));
    EXPECT_EQ(s.GetSize(), 0u);
}

TEST(CVSimpleStream, TextLongerThanItsLengthField_IsRefused) {
    CVSimpleStream s;
    std::string text(70000, 'x');
    // 70000 exceeds the 65535 that a 16-bit length can hold. The call is refused before the length
    // goes out, so the size stays 0.
    EXPECT_FALSE(s.WriteString(text));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrTextTooLong);
    EXPECT_EQ(s.GetSize(), 0u);
}

TEST(CVSimpleStream, CopyAndReset) {
    CVSimpleStream s;
    ASSERT_TRUE(s.WriteString("abc"));
    // The copy has its own memory and starts at position 0 although the source stands at 5, so
    // resetting the source leaves its 5 bytes intact.
    CVSimpleStream copy(s);
    EXPECT_EQ(Bytes(copy), Bytes(s));
    EXPECT_EQ(copy.GetPosition(), 0u);
    EXPECT_NE(copy.GetData(), s.GetData());
    s.Reset();
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.GetPosition(), 0u);
    EXPECT_EQ(Bytes(copy).size(), 5u);
}

TEST(CVSimpleStream, SaveToFile_WritesEveryByteAndReplacesTheFile) {
    test::TempDir dir;
    std::string path = (dir.Path() / "image.bin").string();
    {
        std::ofstream old(path);
        old << "previous content that is longer than the new one";
    }
    CVSimpleStream s;
    std::vector<std::uint8_t> data(25000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_TRUE(s.Write(data.data(), static_cast<std::uint32_t>(data.size())));
    // The position is at the end after writing, yet all 25000 bytes are saved.
    ASSERT_TRUE(s.SaveToFile(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> read((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(read, data);
    // Saving doesn't create a missing directory.
    EXPECT_FALSE(s.SaveToFile((dir.Path() / "missing" / "x.bin").string()));
    EXPECT_EQ(s.GetLastError(), CVSimpleStream::kErrFile);
}

}  // namespace
