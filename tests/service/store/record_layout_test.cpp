/*
 * Checks the record functions that work from a table of fields instead of code written for one
 * struct. A packed sample record and its table are declared first, and static assertions show
 * which tables count as well formed. The tests then fill the sample with defaults, look for the
 * first field out of range, and swap multi-byte fields to network order and back. Most of them
 * start from the same helper, which returns a freshly initialised sample, so a change made in one
 * case can't reach another.
 */
#include "service/store/record_layout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "service/store/byte_order.h"
#include "service/store/stored_command.h"

namespace {

// A record shaped like a channel's: size, name, gains, switches, a 32-bit value, an opaque
// stretch and two stored commands.
#pragma pack(push, 1)

struct sSample {
    // With packing, name starts at byte 4, gain at 38, nodes at 41, delay at 47 and actions at 57.
    // Several multi-byte fields are therefore unaligned, which the record functions must cope
    // with.
    std::uint32_t size;
    char16_t name[17];
    std::int16_t gain;
    std::uint8_t mute;
    std::int16_t nodes[3];
    std::uint32_t delay;
    std::uint8_t mode;
    std::uint8_t spare[5];
    sStoredCommand actions[2];
};

#pragma pack(pop)

// Entries follow the order of the struct, because a table out of order isn't well formed. For a
// gain the second argument is the default and the third the number of elements; a value takes its
// default, then its lowest and highest value.
constexpr record::Field kSampleFields[] = {
    record::RecordSize(sizeof(sSample)),
    record::Name(),
    record::Gain(offsetof(sSample, gain), -1200),
    record::Switch(offsetof(sSample, mute), 1),
    record::Gain(offsetof(sSample, nodes), 100, 3),
    record::Value(offsetof(sSample, delay), record::FieldKind::U32, 40000, 0, 0x10000000),
    record::Value(offsetof(sSample, mode), record::FieldKind::U8, 0, 0, 2),
    record::Opaque(offsetof(sSample, spare), 5),
    record::Sub(offsetof(sSample, actions), kStoredCommandLayout, 2),
};
constexpr record::Layout kSampleLayout{sizeof(sSample), kSampleFields};
static_assert(record::IsWellFormed(kSampleLayout));

// Tables that describe no record.
constexpr record::Field kOverlapping[] = {record::RecordSize(8), record::Gain(3)};
// The size takes bytes 0 to 3, so a gain at byte 3 overlaps it.
static_assert(!record::IsWellFormed({8, kOverlapping}));
constexpr record::Field kOutside[] = {record::RecordSize(8), record::Gain(7)};
// A two-byte gain at 7 would need byte 8, one past a record of 8 bytes.
static_assert(!record::IsWellFormed({8, kOutside}));
constexpr record::Field kUnordered[] = {record::Gain(4), record::RecordSize(8)};
static_assert(!record::IsWellFormed({8, kUnordered}));
constexpr record::Field kDefaultOutOfRange[] = {record::Gain(0, 2100)};
// Gains run from -6500 to 2000, and a default must lie in its own field's range.
static_assert(!record::IsWellFormed({2, kDefaultOutOfRange}));
constexpr record::Field kRangeTooWide[] = {record::Value(0, record::FieldKind::U8, 0, 0, 256)};
// A U8 can't hold 256, so the upper limit has to fit the field's type too.
static_assert(!record::IsWellFormed({1, kRangeTooWide}));
constexpr record::Field kNamePastEnd[] = {record::RecordSize(37), record::Name()};
// The name takes 34 bytes from byte 4 and ends at 38, so 37 is one too short. The same table
// passes at 38 although its size entry still says 37: that value isn't compared with the layout's
// size.
static_assert(!record::IsWellFormed({37, kNamePastEnd}));
static_assert(record::IsWellFormed({38, kNamePastEnd}));

// Fills the sample with 0xAB first, so a byte that Initialise left alone would show up where a
// test expects zero. EXPECT is used because ASSERT can't stand in a function that returns a value.
sSample Initialised() {
    sSample sample;
    std::memset(&sample, 0xAB, sizeof sample);
    EXPECT_TRUE(record::Initialise(kSampleLayout, record::AsBytes(sample)));
    return sample;
}

TEST(RecordLayout_Initialise, SizeDefaultsAndZeroElsewhere) {
    const sSample sample = Initialised();
    // The unary plus makes a copy of the packed member; the macro takes references, which must not
    // be bound to unaligned fields.
    EXPECT_EQ(+sample.size, sizeof(sSample));
    EXPECT_EQ(+sample.name[0], 0);
    EXPECT_EQ(+sample.gain, -1200);
    EXPECT_EQ(+sample.mute, 1);
    EXPECT_EQ(+sample.nodes[0], 100);
    EXPECT_EQ(+sample.nodes[2], 100);
    EXPECT_EQ(+sample.delay, 40000u);
    EXPECT_EQ(+sample.spare[4], 0);
    EXPECT_EQ(+sample.actions[1].type, '@');
    EXPECT_EQ(+sample.actions[1].deviceId, 254);
    EXPECT_EQ(+sample.actions[1].wordCount, 1);
    EXPECT_TRUE(record::IsValid(kSampleLayout, record::AsBytes(sample)));

    // One byte too few is refused before anything is written, so the first byte keeps its 0xAB.
    std::vector<std::uint8_t> shortBuffer(sizeof(sSample) - 1, 0xAB);
    EXPECT_FALSE(record::Initialise(kSampleLayout, shortBuffer));
    EXPECT_EQ(shortBuffer[0], 0xAB);
}

TEST(RecordLayout_Validate, FirstFieldOutsideItsRange) {
    struct Case {
        const char* name;
        void (*change)(sSample&);
        std::optional<std::size_t> invalidAt;
    };

    // The expected value is the byte offset of the bad field, or of the bad element in an array:
    // the third node gives 41 + 4 = 45. A size may exceed the record's but not fall below it. With
    // two errors the lower offset wins, whichever was set first.
    const Case cases[] = {
        {"defaults", [](sSample&) {}, std::nullopt},
        {"size below the record's", [](sSample& s) { s.size = sizeof(sSample) - 1; }, 0},
        {"size above the record's", [](sSample& s) { s.size = 4000; }, std::nullopt},
        {"gain -6500", [](sSample& s) { s.gain = -6500; }, std::nullopt},
        {"gain -6501", [](sSample& s) { s.gain = -6501; }, offsetof(sSample, gain)},
        {"gain 2001", [](sSample& s) { s.gain = 2001; }, offsetof(sSample, gain)},
        {"switch 2", [](sSample& s) { s.mute = 2; }, offsetof(sSample, mute)},
        {"third node", [](sSample& s) { s.nodes[2] = 3000; }, offsetof(sSample, nodes) + 4},
        {"u32 above its range", [](sSample& s) { s.delay = 0x10000001; }, offsetof(sSample, delay)},
        {"mode 2", [](sSample& s) { s.mode = 2; }, std::nullopt},
        {"mode 3", [](sSample& s) { s.mode = 3; }, offsetof(sSample, mode)},
        {"name and opaque bytes unchecked",
         [](sSample& s) {
             s.name[0] = 0xFFFF;
             s.spare[0] = 0xFF;
         },
         std::nullopt},
        {"two errors: the first",
         [](sSample& s) { s.mode = 9, s.gain = 9999; },
         offsetof(sSample, gain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSample sample = Initialised();
        c.change(sample);
        EXPECT_EQ(record::FindInvalidField(kSampleLayout, record::AsBytes(sample)), c.invalidAt);
    }
    // A buffer shorter than the record yields its own length as the offset, here 20, and not the
    // start of a field.
    const sSample sample = Initialised();
    EXPECT_EQ(record::FindInvalidField(kSampleLayout, std::span(record::AsBytes(sample)).first(20)),
              20u);
}

TEST(RecordLayout_Swap, MultiByteFieldsToNetworkOrderAndBack) {
    sSample sample = Initialised();
    sample.name[0] = u'A';
    sample.name[1] = u'B';
    sample.name[2] = 0;
    sample.name[3] = u'C';  // after the terminator: keeps its order
    sample.gain = -1200;
    sample.delay = 0x01020304;
    sample.spare[0] = 0x12;
    sample.spare[1] = 0x34;
    sample.actions[0].port = 0x0102;
    sample.actions[0].argument = 0xFF030001;
    const sSample host = sample;

    ASSERT_TRUE(record::Swap(kSampleLayout, record::AsBytes(sample)));
    // A view of the sample itself, not a copy, so it shows the swapped bytes.
    const auto bytes = record::AsBytes(std::as_const(sample));
    EXPECT_EQ(byte_order::LoadBe32(bytes.data()), sizeof(sSample));
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + 4), u'A');
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + 6), u'B');
    EXPECT_EQ(byte_order::LoadLe16(bytes.data() + 10), u'C');
    // -1200 as 16 bits is 65536 - 1200 = 64336, or 0xFB50.
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + offsetof(sSample, gain)), 0xFB50);
    EXPECT_EQ(bytes[offsetof(sSample, mute)], 1);
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + offsetof(sSample, nodes) + 2), 100);
    EXPECT_EQ(byte_order::LoadBe32(bytes.data() + offsetof(sSample, delay)), 0x01020304u);
    EXPECT_EQ(bytes[offsetof(sSample, spare)], 0x12);
    EXPECT_EQ(bytes[offsetof(sSample, spare) + 1], 0x34);
    const std::size_t action = offsetof(sSample, actions);
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + action + 1), 0x0102);
    EXPECT_EQ(byte_order::LoadBe32(bytes.data() + action + 12), 0xFF030001u);
    // The second command starts 16 bytes after the first, and its word count lies 8 bytes into it.
    EXPECT_EQ(byte_order::LoadBe16(bytes.data() + action + 16 + 8), 1);  // second word count

    // Swapping twice must give back the same bytes. This works for names because a zero unit reads
    // as zero in either order, so both passes stop at the same terminator and leave 'C' alone.
    ASSERT_TRUE(record::Swap(kSampleLayout, record::AsBytes(sample)));
    EXPECT_EQ(std::memcmp(&sample, &host, sizeof sample), 0);

    std::vector<std::uint8_t> shortBuffer(10, 1);
    EXPECT_FALSE(record::Swap(kSampleLayout, shortBuffer));
    EXPECT_EQ(shortBuffer, std::vector<std::uint8_t>(10, 1));
}

}  // namespace
