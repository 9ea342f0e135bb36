/*
 * Checks a serializing context that steps through a buffer one field at a time, with the direction
 * deciding whether a call measures, saves or loads. Callers pass two marks with a field, and the
 * context's target decides from them whether the field takes part; if not, the call returns 0 and
 * nothing moves. The calls share a cursor, a remaining size, a running count and an error text, so
 * fields must be loaded in the order they were saved. After a failure some members put cursor,
 * remaining size and count back, while the keeping ones leave them changed, and much of the code
 * pins down which does which.
 */
#include "service/store/serialize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "service/store/byte_order.h"

namespace {

constexpr const char* kBufferText = "QVXSerialize ERROR: insufficient buffer size\n";
constexpr const char* kOperationText = "QVXSerialize ERROR: invalid memory operation\n";
constexpr const char* kValueText = "QVXSerialize ERROR: invalid value\n";

TEST(QVXSerialize_FieldActive, ByTargetAndMarks) {
    struct Case {
        SerialTarget target;
        bool inDocuments;
        bool notForUnit;
        bool active;
    };

    // DOC and CLP follow the first mark, while QVX takes a field only when the second is false.
    // GUI and the unknown target 9 are given true and false, a pair that is active for DOC, and
    // still take nothing.
    const Case cases[] = {
        {SerialTarget::DOC, true, true, true},
        {SerialTarget::DOC, false, false, false},
        {SerialTarget::CLP, true, true, true},
        {SerialTarget::CLP, false, false, false},
        {SerialTarget::QVX, true, true, false},
        {SerialTarget::QVX, false, false, true},
        {SerialTarget::GUI, true, false, false},
        {static_cast<SerialTarget>(9), true, false, false},
    };
    for (const Case& c : cases) {
        const QVXSerialize context(SerialDirection::Measure, c.target, nullptr, 0);
        EXPECT_EQ(context.IsFieldActive(c.inDocuments, c.notForUnit), c.active)
            << static_cast<int>(c.target) << c.inDocuments << c.notForUnit;
    }
}

TEST(QVXSerialize_Measure, CountsEveryFieldsSizeInTheBuffer) {
    QVXSerialize context(SerialDirection::Measure, SerialTarget::DOC, nullptr, 0, "record");
    // Measuring starts with an allowance of 0x0FFFFFFF although the size passed is 0 and the
    // buffer null, so a caller can learn the size needed before allocating.
    EXPECT_EQ(context.GetRemaining(), 0x0FFFFFFFu);
    std::uint8_t block[190] = {};
    std::uint32_t u32 = 0;
    std::int16_t i16 = 0;
    std::uint8_t u8 = 0;
    char text[32] = "Output 1";
    char16_t wide[17] = u"Mic 12";
    EXPECT_EQ(context.SerializeBlock(true, true, block, sizeof block), 190);
    EXPECT_EQ(context.SerializeLongField(true, false, u32), 4);
    EXPECT_EQ(context.SerializeShortField(true, false, i16), 2);
    EXPECT_EQ(context.SerializeOptionalByte(true, false, u8), 1);
    // A text is measured as a 2-byte length plus its characters without the terminator: 2 + 8 =
    // 10, whatever the size of the array.
    EXPECT_EQ(context.SerializeStringField(true, false, text, sizeof text), 10);
    // Wide text takes two bytes a character: 2 + 6 * 2 = 14.
    EXPECT_EQ(context.SerializeWideField(true, false, wide, 17), 14);
    EXPECT_EQ(context.SerializeBlock(false, true, block, sizeof block), 0);  // not for documents
    // While measuring, results are byte counts, so the count and the cursor agree at 221.
    EXPECT_EQ(context.GetCount(), 190 + 4 + 2 + 1 + 10 + 14);
    EXPECT_EQ(context.GetCursor(), 221u);
    EXPECT_EQ(context.GetRemaining(), 0x0FFFFFFFu - 221);
    EXPECT_EQ(context.GetName(), "record");
    EXPECT_TRUE(context.GetErrorText().empty());
}

TEST(QVXSerialize_SaveLoad, FieldsLittleEndianAndBack) {
    std::uint8_t block[3] = {7, 8, 9};
    std::uint32_t u32 = 0x11223344;
    std::int32_t i32 = -2;
    std::uint16_t u16 = 0xA1B2;
    std::int16_t gain = -6500;
    std::uint8_t u8 = 0xEE;
    char text[16] = "Lobby";
    char16_t wide[17] = u"Ring\u00e9";

    // The buffer is larger than needed and filled with 0xCC, a byte that occurs nowhere in the
    // expected image, so a skipped byte would show.
    std::vector<std::uint8_t> buffer(64, 0xCC);
    QVXSerialize save(SerialDirection::Save, SerialTarget::CLP, buffer.data(), buffer.size());
    // A saved block returns 1, not its 3 bytes; loading the same block below returns 3.
    EXPECT_EQ(save.SerializeBlock(true, true, block, sizeof block), 1);
    EXPECT_EQ(save.SerializeLongField(true, true, u32), 4);
    EXPECT_EQ(save.SerializeLongField(true, true, i32), 4);
    EXPECT_EQ(save.SerializeShortField(true, true, u16), 2);
    EXPECT_EQ(save.SerializeOptionalShort(true, true, gain), 2);
    EXPECT_EQ(save.SerializeByteField(true, true, u8), 1);
    EXPECT_EQ(save.SerializeStringFieldKeep(true, true, text, sizeof text), 5);
    EXPECT_EQ(save.SerializeWideField(true, true, wide, 17), 5);
    // When saving, the count is a sum of results and not a size: it reaches 24 while the cursor
    // stands at 35, since texts add their characters and the block adds 1. Use the cursor for the
    // number of bytes written.
    EXPECT_EQ(save.GetCount(), 1 + 4 + 4 + 2 + 2 + 1 + 5 + 5);
    const std::size_t used = save.GetCursor();
    // The narrow text takes 2 + 5 = 7 bytes and the wide one 2 + 5 * 2 = 12.
    EXPECT_EQ(used, 3u + 4 + 4 + 2 + 2 + 1 + 7 + 12);
    EXPECT_EQ(save.GetRemaining(), buffer.size() - used);

    const std::vector<std::uint8_t> expected = {
        7,    8,    9,                          // block
        0x44, 0x33, 0x22, 0x11,                 // u32
        0xFE, 0xFF, 0xFF, 0xFF,                 // -2
        0xB2, 0xA1,                             // u16
        0x9C, 0xE6,                             // -6500
        0xEE,                                   // byte
        5,    0,    'L',  'o',  'b', 'b', 'y',  // narrow text: length, no terminator
        10,   0,    'R',  0,    'i', 0,   'n', 0, 'g', 0, 0xE9, 0,  // wide text: byte length
    };
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + used), expected);

    std::uint8_t block2[3] = {};
    std::uint32_t u32b = 0;
    std::int32_t i32b = 0;
    std::uint16_t u16b = 0;
    std::int16_t gainb = 0;
    std::uint8_t u8b = 0;
    char textb[16];
    char16_t wideb[17];
    // Filled with 'x' so that the comparison with "Lobby" passes only if loading writes the
    // terminator, which isn't stored in the buffer.
    std::memset(textb, 'x', sizeof textb);
    const std::uint8_t* readOnly = buffer.data();
    // Loading accepts a pointer to const bytes. Only the bytes used are offered, so a remaining
    // size of 0 at the end proves that every field consumed exactly what saving wrote. CLP data
    // can be read back as DOC because both targets take these fields.
    QVXSerialize load(SerialDirection::Load, SerialTarget::DOC, readOnly, used);
    EXPECT_EQ(load.SerializeBlock(true, true, block2, sizeof block2), 3);
    load.SerializeLongField(true, true, u32b);
    load.SerializeLongField(true, true, i32b);
    load.SerializeShortField(true, true, u16b);
    load.SerializeOptionalShort(true, true, gainb);
    load.SerializeByteField(true, true, u8b);
    // Text saved by the keeping member is read by the restoring one: the two share a format and
    // differ in what a failure leaves behind.
    EXPECT_EQ(load.SerializeStringField(true, true, textb, sizeof textb), 5);
    EXPECT_EQ(load.SerializeWideField(true, true, wideb, 17), 5);
    EXPECT_EQ(load.GetRemaining(), 0u);
    EXPECT_EQ(std::memcmp(block, block2, 3), 0);
    EXPECT_EQ(u32b, u32);
    EXPECT_EQ(i32b, i32);
    EXPECT_EQ(u16b, u16);
    EXPECT_EQ(gainb, gain);
    EXPECT_EQ(u8b, u8);
    EXPECT_STREQ(textb, "Lobby");
    EXPECT_EQ(std::u16string(wideb), u"Ring\u00e9");
    EXPECT_TRUE(load.GetErrorText().empty());
}

// One failing step of every member: its error text and whether the context is put back.
struct ErrorCase {
    const char* name;
    SerialDirection direction;
    // Size the context is told; the allocation behind it is 8 bytes larger.
    std::size_t bufferSize;
    // Calls one member on the context. The lambdas hold the fields by reference, so all cases work
    // on the same objects.
    std::function<int(QVXSerialize&)> step;
    // -1 when the buffer is too small, -2 when the operation isn't possible.
    int result;
    const char* text;
    // True when a failure must leave cursor, remaining size and count as they were before the
    // call.
    bool restores;
    std::size_t cursorAfterKeep;  // cursor left by a keeping member (from 0)
};

// Values shared by the error cases. Both texts hold 6 characters, and the sizes in the table are
// chosen around that: narrow needs 2 + 6 = 8 bytes and wide 2 + 12 = 14.
struct Fields {
    std::uint8_t block[190] = {};
    std::uint32_t u32 = 1;
    std::uint16_t u16 = 1;
    std::int16_t i16 = 1;
    std::uint8_t u8 = 1;
    char text[8] = "abcdef";
    char16_t wide[8] = u"abcdef";
};

// Runs each failing step on a fresh context and compares result, error text and the state left
// behind. The save cases for text come after failed loads into the same arrays, so they also rely
// on those loads leaving the text in place.
TEST(QVXSerialize_Errors, EachMember_TextAndRestoreOrKeep) {
    Fields f;
    // A value that the members accept as no direction, to reach their invalid-operation result.
    const auto bad = static_cast<SerialDirection>(3);
    // Sizes sit just below what a step needs: 3 bytes for a long, 7 for a narrow save of 8, 13 for
    // a wide save of 14. In the loads with 4 bytes the length can be read, but only 2 bytes remain
    // for the text. The keeping members then stay at 2, behind the length, while the restoring one
    // goes back to 0. The wide save stays at 0, so its room is checked before the length is
    // counted as written.
    const ErrorCase cases[] = {
        {"block load past the end",
         SerialDirection::Load,
         100,
         [&](QVXSerialize& c) { return c.SerializeBlock(true, true, f.block, 190); },
         -1,
         kBufferText,
         true,
         0},
        {"block save past the end",
         SerialDirection::Save,
         100,
         [&](QVXSerialize& c) { return c.SerializeBlock(true, true, f.block, 190); },
         -1,
         kBufferText,
         true,
         0},
        {"block keep",
         SerialDirection::Load,
         100,
         [&](QVXSerialize& c) { return c.SerializeBlockKeep(true, true, f.block, 190); },
         -1,
         kBufferText,
         false,
         0},
        {"long",
         SerialDirection::Load,
         3,
         [&](QVXSerialize& c) { return c.SerializeLongField(true, true, f.u32); },
         -1,
         kBufferText,
         false,
         0},
        {"short",
         SerialDirection::Save,
         1,
         [&](QVXSerialize& c) { return c.SerializeShortField(true, true, f.u16); },
         -1,
         kBufferText,
         false,
         0},
        {"optional short",
         SerialDirection::Load,
         1,
         [&](QVXSerialize& c) { return c.SerializeOptionalShort(true, true, f.i16); },
         -1,
         kBufferText,
         true,
         0},
        {"byte",
         SerialDirection::Load,
         0,
         [&](QVXSerialize& c) { return c.SerializeByteField(true, true, f.u8); },
         -1,
         kBufferText,
         false,
         0},
        {"optional byte",
         SerialDirection::Save,
         0,
         [&](QVXSerialize& c) { return c.SerializeOptionalByte(true, true, f.u8); },
         -1,
         kBufferText,
         true,
         0},
        {"text longer than what is left",
         SerialDirection::Load,
         4,
         [&](QVXSerialize& c) { return c.SerializeStringField(true, true, f.text, 8); },
         -1,
         kBufferText,
         true,
         0},
        {"text keep moves past its length",
         SerialDirection::Load,
         4,
         [&](QVXSerialize& c) { return c.SerializeStringFieldKeep(true, true, f.text, 8); },
         -1,
         kBufferText,
         false,
         2},
        {"text without room for its length",
         SerialDirection::Load,
         1,
         [&](QVXSerialize& c) { return c.SerializeStringField(true, true, f.text, 8); },
         -1,
         kBufferText,
         true,
         0},
        {"text save",
         SerialDirection::Save,
         7,
         [&](QVXSerialize& c) { return c.SerializeStringField(true, true, f.text, 8); },
         -1,
         kBufferText,
         true,
         0},
        {"wide text keeps",
         SerialDirection::Load,
         4,
         [&](QVXSerialize& c) { return c.SerializeWideField(true, true, f.wide, 8); },
         -1,
         kBufferText,
         false,
         2},
        {"wide save",
         SerialDirection::Save,
         13,
         [&](QVXSerialize& c) { return c.SerializeWideField(true, true, f.wide, 8); },
         -1,
         kBufferText,
         false,
         0},
        {"block, bad direction",
         bad,
         200,
         [&](QVXSerialize& c) { return c.SerializeBlock(true, true, f.block, 4); },
         -2,
         kOperationText,
         true,
         0},
        {"long, bad direction",
         bad,
         200,
         [&](QVXSerialize& c) { return c.SerializeLongField(true, true, f.u32); },
         -2,
         kOperationText,
         false,
         0},
        {"text, bad direction",
         bad,
         200,
         [&](QVXSerialize& c) { return c.SerializeStringField(true, true, f.text, 8); },
         -2,
         kOperationText,
         true,
         0},
        {"wide, bad direction",
         bad,
         200,
         [&](QVXSerialize& c) { return c.SerializeWideField(true, true, f.wide, 8); },
         -2,
         kOperationText,
         false,
         0},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded texts say they are 6 bytes (12 for wide) long.
        std::vector<std::uint8_t> buffer(c.bufferSize + 8, 0);
        if (buffer.size() >= 2) {
            // Compares pointers, not characters; this works because the table and this line use
            // the same constant. Cases with a bad direction get length 0.
            byte_order::StoreLe16(buffer.data(), c.text == kBufferText ? 6 : 0);
            // The case name selects the wide length, so a new case that loads wide text needs
            // "wide" in its name.
            if (std::string(c.name).find("wide") != std::string::npos) {
                byte_order::StoreLe16(buffer.data(), 12);
            }
        }
        QVXSerialize context(c.direction, SerialTarget::DOC, buffer.data(), c.bufferSize);
        std::uint8_t first = 0;
        ASSERT_GE(context.SerializeOptionalByte(false, true, first), 0);  // inactive: nothing
        EXPECT_EQ(c.step(context), c.result);
        EXPECT_EQ(context.GetErrorText(), c.text);
        if (c.restores) {
            EXPECT_EQ(context.GetCursor(), 0u);
            EXPECT_EQ(context.GetRemaining(), c.bufferSize);
            EXPECT_EQ(context.GetCount(), 0);
        } else {
            // Only the text loads advance before failing, by the 2 bytes of their length; the
            // other keeping cases expect 0.
            EXPECT_EQ(context.GetCursor(), c.cursorAfterKeep);
            EXPECT_EQ(context.GetRemaining(), c.bufferSize - c.cursorAfterKeep);
            // Cursor and count behave differently here: a keeping member leaves its negative
            // result in the count, so a count that started at 0 becomes -1 or -2.
            EXPECT_EQ(context.GetCount(), c.result);
        }
    }
}

TEST(QVXSerialize_Errors, Load190BytesFrom100_TextAndContextAsBefore) {
    std::vector<std::uint8_t> buffer(100, 1);
    std::uint8_t field[190] = {};
    std::uint32_t head = 0;
    QVXSerialize context(SerialDirection::Load, SerialTarget::DOC, buffer.data(), buffer.size());
    // Moves the context off its start, so that restoring can be told apart from resetting to 0.
    ASSERT_EQ(context.SerializeLongField(true, true, head), 4);
    // 190 bytes are wanted and 96 are left. The call fails as a whole: the cursor stays at 4 and
    // the field isn't filled with the part that was available.
    EXPECT_EQ(context.SerializeBlock(true, true, field, sizeof field), -1);
    EXPECT_EQ(context.GetErrorText(), kBufferText);
    EXPECT_EQ(context.GetCursor(), 4u);
    EXPECT_EQ(context.GetRemaining(), 96u);
    EXPECT_EQ(context.GetCount(), 4);
    EXPECT_EQ(field[0], 0);
}

// Takes the limit from the destination and not from the buffer: 38 bytes follow the length, so 8
// narrow or 16 wide bytes are there to read but leave no place for the terminator. Wide lengths
// are in bytes, so 14 means 7 characters.
TEST(QVXSerialize_Errors, TextLengthsBeyondTheField_Refused) {
    struct Case {
        const char* name;
        std::uint16_t length;
        bool wide;
        int result;
    };

    // A field of 8 characters holds at most 7 and the terminator.
    const Case cases[] = {
        {"narrow 7", 7, false, 7},
        {"narrow 8", 8, false, -1},
        {"narrow 0xFFFF", 0xFFFF, false, -1},
        {"wide 14 bytes", 14, true, 7},
        {"wide 16 bytes", 16, true, -1},
        {"wide 0xFFFF", 0xFFFF, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling with 'a' leaves no zero in the data, so a measured length of 7 shows that
        // loading wrote the terminator itself.
        std::vector<std::uint8_t> buffer(40, 'a');
        byte_order::StoreLe16(buffer.data(), c.length);
        char text[8];
        char16_t wide[8];
        QVXSerialize context(
            SerialDirection::Load, SerialTarget::DOC, buffer.data(), buffer.size());
        const int result = c.wide ? context.SerializeWideField(true, true, wide, 8)
                                  : context.SerializeStringField(true, true, text, 8);
        EXPECT_EQ(result, c.result);
        if (result > 0) {
            EXPECT_EQ(c.wide ? std::char_traits<char16_t>::length(wide) : std::strlen(text), 7u);
        }
    }
}

TEST(QVXSerialize_Errors, SaveIntoReadOnlyBufferAndValueCheck_TheirTexts) {
    const std::vector<std::uint8_t> buffer(16, 0);
    std::uint32_t value = 5;
    // The const vector hands over a pointer to const bytes, and saving through it is refused with
    // -2, although 16 bytes would be room enough.
    QVXSerialize context(SerialDirection::Save, SerialTarget::DOC, buffer.data(), buffer.size());
    EXPECT_EQ(context.SerializeLongField(true, true, value), -2);
    // Messages are appended in the order they occur, so the value text follows the one from the
    // failed save. The code -4 adds nothing.
    context.ReportError(QVXSerialize::kErrorInvalidValue);
    context.ReportError(-4);
    EXPECT_EQ(context.GetErrorText(), std::string(kOperationText) + kValueText);
}

TEST(QVXSerialize_Target, InactiveFieldsTakeNoPart) {
    std::vector<std::uint8_t> buffer(8, 0);
    std::uint32_t value = 0x01020304;
    QVXSerialize unit(SerialDirection::Save, SerialTarget::QVX, buffer.data(), buffer.size());
    // An inactive field returns 0, which isn't an error, and leaves the cursor for the next field;
    // the active one after it therefore starts at byte 0 and ends at 4.
    EXPECT_EQ(unit.SerializeLongField(true, true, value), 0);  // the document-only record
    EXPECT_EQ(unit.SerializeLongField(false, false, value), 4);
    EXPECT_EQ(unit.GetCursor(), 4u);
    QVXSerialize gui(SerialDirection::Save, SerialTarget::GUI, buffer.data(), buffer.size());
    EXPECT_EQ(gui.SerializeLongField(true, false, value), 0);
    EXPECT_EQ(gui.GetCount(), 0);
}

}  // namespace
