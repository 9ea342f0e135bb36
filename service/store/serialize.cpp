/*
 * Moves a record's fields one at a time between the caller's variables and a byte buffer, or only
 * adds up the room they need. Each public field member hands a step to Run, which skips it if the
 * target does not want the field, then books its result and handles its error. The steps share one
 * cursor and one remaining size, and the buffer carries no field tags, so a load must name the
 * same fields in the same order as the save. An error does not stop later calls; callers look at
 * the results or the error text.
 */
#include "service/store/serialize.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "service/store/byte_order.h"

namespace {

// Stops at capacity when there is no terminator, so the text is never read past its field.
std::size_t WideLength(const char16_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

QVXSerialize::QVXSerialize(SerialDirection direction,
                           SerialTarget target,
                           std::uint8_t* buffer,
                           std::size_t size,
                           std::string name)
    : QVXSerialize(
          direction, target, static_cast<const std::uint8_t*>(buffer), size, std::move(name)) {
    // The delegated constructor has set m_in to the same buffer; a non-null m_out is what permits
    // saving.
    m_out = buffer;
}

QVXSerialize::QVXSerialize(SerialDirection direction,
                           SerialTarget target,
                           const std::uint8_t* buffer,
                           std::size_t size,
                           std::string name)
    : m_direction(direction), m_target(target), m_name(std::move(name)), m_in(buffer) {
    // Measuring ignores size and never touches the buffer. In the other directions a null buffer
    // leaves 0 bytes remaining, so a field of one byte or more fails with kErrorBufferSize before
    // any pointer is used.
    if (direction == SerialDirection::Measure) {
        m_remaining = kMeasureRemaining;
    } else if (buffer != nullptr) {
        m_remaining = size;
    }
}

// Without this overload a literal nullptr would be ambiguous between the two pointer constructors.
QVXSerialize::QVXSerialize(SerialDirection direction,
                           SerialTarget target,
                           std::nullptr_t,
                           std::size_t size,
                           std::string name)
    : QVXSerialize(
          direction, target, static_cast<const std::uint8_t*>(nullptr), size, std::move(name)) {}

bool QVXSerialize::IsFieldActive(bool inDocuments, bool notForUnit) const {
    switch (m_target) {
        case SerialTarget::DOC:
        case SerialTarget::CLP:
            return inDocuments;
        case SerialTarget::QVX:
            return !notForUnit;
        case SerialTarget::GUI:
            break;
    }
    return false;
}

// Texts are appended and nothing here clears them, so they also outlast a restore by Run.
void QVXSerialize::ReportError(int code) {
    switch (code) {
        case kErrorBufferSize:
            m_errorText += "QVXSerialize ERROR: insufficient buffer size\n";
            break;
        case kErrorMemoryOperation:
            m_errorText += "QVXSerialize ERROR: invalid memory operation\n";
            break;
        case kErrorInvalidValue:
            m_errorText += "QVXSerialize ERROR: invalid value\n";
            break;
        default:
            break;
    }
}

template <typename Step>
int QVXSerialize::Run(bool inDocuments, bool notForUnit, bool restore, Step step) {
    if (!IsFieldActive(inDocuments, notForUnit)) {
        return 0;
    }
    // Taken before the step because a failing step may already have moved the cursor. The negative
    // code is added to the count too: a count of 10 becomes 9 after kErrorBufferSize, and goes
    // back to 10 only if restore is set.
    const Position before{m_cursor, m_remaining, m_count};
    const int result = step();
    m_count += result;
    if (result < 0) {
        ReportError(result);
        if (restore) {
            m_cursor = before.cursor;
            m_remaining = before.remaining;
            m_count = before.count;
        }
    }
    return result;
}

// Cursor and remaining change together, so their sum stays constant. There is no test here: load
// and save steps check the room first, as the unsigned subtraction would wrap.
void QVXSerialize::Advance(std::size_t size) {
    m_cursor += size;
    m_remaining -= size;
}

int QVXSerialize::SerialCopyBytes(void* field, std::size_t size, bool isBlock) {
    switch (m_direction) {
        case SerialDirection::Measure:
            Advance(size);
            return static_cast<int>(size);
        case SerialDirection::Load:
            if (m_remaining < size) {
                return kErrorBufferSize;
            }
            std::memcpy(field, ReadAt(), size);
            Advance(size);
            return static_cast<int>(size);
        case SerialDirection::Save:
            // Only a read-only buffer has m_in without m_out. With no buffer at all both are null,
            // and the size test below decides.
            if (m_out == nullptr && m_in != nullptr) {
                return kErrorMemoryOperation;
            }
            if (m_remaining < size) {
                return kErrorBufferSize;
            }
            std::memcpy(WriteAt(), field, size);
            Advance(size);
            // A saved block counts as 1 whatever its size, so after a save GetCursor, not
            // GetCount, tells how many bytes were written.
            return isBlock ? 1 : static_cast<int>(size);
    }
    return kErrorMemoryOperation;
}

template <typename T>
int QVXSerialize::SerializeValue(T& field) {
    using Bits = std::make_unsigned_t<T>;
    // Going through a local array of bytes fixes the order as little-endian by shifts alone: -2 as
    // a 16-bit value is 0xFFFE, written FE FF.
    std::uint8_t bytes[sizeof(T)] = {};
    if (m_direction == SerialDirection::Save) {
        const auto bits = static_cast<Bits>(field);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
    const int result = SerialCopyBytes(bytes, sizeof(T), false);
    // A failed load leaves the caller's field as it was.
    if (m_direction == SerialDirection::Load && result > 0) {
        Bits bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits = static_cast<Bits>(bits | (Bits{bytes[i]} << (8 * i)));
        }
        field = static_cast<T>(bits);
    }
    return result;
}

// Measure returns the size with the length word, while save and load return the text length alone:
// "abc" measures 5, but saving it moves the cursor by 5 and returns 3.
int QVXSerialize::SerializeCString(char* field, std::size_t capacity) {
    switch (m_direction) {
        case SerialDirection::Measure: {
            const std::size_t n = strnlen(field, capacity);
            Advance(n + 2);
            return static_cast<int>(n + 2);
        }
        case SerialDirection::Save: {
            const std::size_t n = strnlen(field, capacity);
            if (m_out == nullptr && m_in != nullptr) {
                return kErrorMemoryOperation;
            }
            if (m_remaining < n + 2) {
                return kErrorBufferSize;
            }
            byte_order::StoreLe16(WriteAt(), static_cast<std::uint16_t>(n));
            std::memcpy(WriteAt() + 2, field, n);
            Advance(n + 2);
            return static_cast<int>(n);
        }
        case SerialDirection::Load: {
            if (m_remaining < 2) {
                return kErrorBufferSize;
            }
            const std::size_t n = byte_order::LoadLe16(ReadAt());
            // The length word is consumed before it is checked, so a refused text leaves the
            // cursor 2 bytes on unless Run restores it.
            Advance(2);
            // A length equal to capacity is refused to keep room for the terminator: a field of 8
            // takes at most 7 bytes.
            if (n >= capacity || n > m_remaining) {
                return kErrorBufferSize;
            }
            std::memcpy(field, ReadAt(), n);
            field[n] = '\0';
            Advance(n);
            return static_cast<int>(n);
        }
    }
    return kErrorMemoryOperation;
}

int QVXSerialize::SerializeWString(char16_t* field, std::size_t capacity) {
    switch (m_direction) {
        case SerialDirection::Measure: {
            const std::size_t n = WideLength(field, capacity);
            Advance(2 * n + 2);
            return static_cast<int>(2 * n + 2);
        }
        case SerialDirection::Save: {
            const std::size_t n = WideLength(field, capacity);
            if (m_out == nullptr && m_in != nullptr) {
                return kErrorMemoryOperation;
            }
            if (m_remaining < 2 * n + 2) {
                return kErrorBufferSize;
            }
            // The stored length is in bytes but the result is in characters: three characters
            // store 6, take 8 bytes in all and return 3.
            byte_order::StoreLe16(WriteAt(), static_cast<std::uint16_t>(2 * n));
            for (std::size_t i = 0; i < n; ++i) {
                byte_order::StoreLe16(WriteAt() + 2 + 2 * i, field[i]);
            }
            Advance(2 * n + 2);
            return static_cast<int>(n);
        }
        case SerialDirection::Load: {
            if (m_remaining < 2) {
                return kErrorBufferSize;
            }
            const std::size_t bytes = byte_order::LoadLe16(ReadAt());
            Advance(2);
            // Compared in bytes, leaving room for the terminator: a field of 17 characters accepts
            // 32 bytes, which is 16 characters, and refuses 34.
            if (bytes >= 2 * capacity || bytes > m_remaining) {
                return kErrorBufferSize;
            }
            const std::size_t n = bytes / 2;
            for (std::size_t i = 0; i < n; ++i) {
                field[i] = static_cast<char16_t>(byte_order::LoadLe16(ReadAt() + 2 * i));
            }
            field[n] = u'\0';
            Advance(bytes);
            return static_cast<int>(n);
        }
    }
    return kErrorMemoryOperation;
}

// The bytes are copied as they lie in memory, with no byte order conversion, unlike the value and
// wide text members.
int QVXSerialize::SerializeBlock(bool inDocuments, bool notForUnit, void* field, std::size_t size) {
    return Run(inDocuments, notForUnit, true, [&] { return SerialCopyBytes(field, size, true); });
}

// A failed copy does not move the cursor, so keeping differs from restoring only in the count,
// which stays lowered by the error code.
int QVXSerialize::SerializeBlockKeep(bool inDocuments,
                                     bool notForUnit,
                                     void* field,
                                     std::size_t size) {
    return Run(inDocuments, notForUnit, false, [&] { return SerialCopyBytes(field, size, true); });
}

int QVXSerialize::SerializeLongField(bool inDocuments, bool notForUnit, std::uint32_t& field) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeLongField(bool inDocuments, bool notForUnit, std::int32_t& field) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeShortField(bool inDocuments, bool notForUnit, std::uint16_t& field) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeShortField(bool inDocuments, bool notForUnit, std::int16_t& field) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeByteField(bool inDocuments, bool notForUnit, std::uint8_t& field) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeValue(field); });
}

// When a shorter record ends before this field, a load returns kErrorBufferSize and leaves field
// alone, so set its default beforehand. Position and count are restored, yet the error text still
// gains a line.
int QVXSerialize::SerializeOptionalShort(bool inDocuments, bool notForUnit, std::int16_t& field) {
    return Run(inDocuments, notForUnit, true, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeOptionalByte(bool inDocuments, bool notForUnit, std::uint8_t& field) {
    return Run(inDocuments, notForUnit, true, [&] { return SerializeValue(field); });
}

int QVXSerialize::SerializeStringField(bool inDocuments,
                                       bool notForUnit,
                                       char* field,
                                       std::size_t capacity) {
    return Run(inDocuments, notForUnit, true, [&] { return SerializeCString(field, capacity); });
}

// After a refused length the cursor stays behind the length word, at the text itself, so the next
// field would be read from there.
int QVXSerialize::SerializeStringFieldKeep(bool inDocuments,
                                           bool notForUnit,
                                           char* field,
                                           std::size_t capacity) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeCString(field, capacity); });
}

// As with the narrow keeping form, a refused length word stays consumed.
int QVXSerialize::SerializeWideField(bool inDocuments,
                                     bool notForUnit,
                                     char16_t* field,
                                     std::size_t capacity) {
    return Run(inDocuments, notForUnit, false, [&] { return SerializeWString(field, capacity); });
}
