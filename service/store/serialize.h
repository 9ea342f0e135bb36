#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a class's Serialize does with its record.
enum class SerialDirection : int { Measure = 0, Load = 1, Save = 2 };

// Who the record is for: the fields marked for it take part.
enum class SerialTarget : int { GUI = 0, QVX = 1, DOC = 2, CLP = 3 };

// The record serializer: one context per call of a class's Serialize, which measures, loads or
// saves its fields one after the other at a cursor in a caller's buffer. Multi-byte values are
// written little-endian, the byte order of documents.
//
// Each field member returns its step's result and adds it to the count: the field's size in the
// buffer (measure, load), the size or 1 for a block (save), 0 for a field not active for the
// target, or a negative error code. An error writes its text to the error text; members that
// "restore" then put cursor, remaining and count back as they were before the step, the others
// keep what the failed step left. Not thread-safe; the buffer is not owned.
class QVXSerialize {
  public:
    static constexpr int kErrorBufferSize = -1;
    static constexpr int kErrorMemoryOperation = -2;
    static constexpr int kErrorInvalidValue = -3;
    // What is left of the buffer while measuring.
    static constexpr std::size_t kMeasureRemaining = 0x0FFFFFFF;

    // buffer holds size bytes to load from or save into; none when measuring.
    QVXSerialize(SerialDirection direction,
                 SerialTarget target,
                 std::uint8_t* buffer,
                 std::size_t size,
                 std::string name = {});
    // A buffer that may only be read: a save step gives kErrorMemoryOperation.
    QVXSerialize(SerialDirection direction,
                 SerialTarget target,
                 const std::uint8_t* buffer,
                 std::size_t size,
                 std::string name = {});
    QVXSerialize(SerialDirection direction,
                 SerialTarget target,
                 std::nullptr_t,
                 std::size_t size,
                 std::string name = {});

    // For DOC and CLP a field takes part when inDocuments is set, for QVX when notForUnit is
    // clear; for GUI never.
    bool IsFieldActive(bool inDocuments, bool notForUnit) const;

    // size bytes; restores after an error / keeps.
    int SerializeBlock(bool inDocuments, bool notForUnit, void* field, std::size_t size);
    int SerializeBlockKeep(bool inDocuments, bool notForUnit, void* field, std::size_t size);
    // 4, 2 and 1 bytes; keep after an error.
    int SerializeLongField(bool inDocuments, bool notForUnit, std::uint32_t& field);
    int SerializeLongField(bool inDocuments, bool notForUnit, std::int32_t& field);
    int SerializeShortField(bool inDocuments, bool notForUnit, std::uint16_t& field);
    int SerializeShortField(bool inDocuments, bool notForUnit, std::int16_t& field);
    int SerializeByteField(bool inDocuments, bool notForUnit, std::uint8_t& field);
    // A field that older records may lack: restores after an error.
    int SerializeOptionalShort(bool inDocuments, bool notForUnit, std::int16_t& field);
    int SerializeOptionalByte(bool inDocuments, bool notForUnit, std::uint8_t& field);
    // Narrow text in a field of capacity bytes (terminator included): u16 length n, then n
    // bytes. A loaded length of capacity or more, or past the buffer, is refused.
    int SerializeStringField(bool inDocuments, bool notForUnit, char* field, std::size_t capacity);
    int SerializeStringFieldKeep(bool inDocuments,
                                 bool notForUnit,
                                 char* field,
                                 std::size_t capacity);
    // Wide text in a field of capacity characters: u16 byte length 2n, then n characters; keeps.
    int SerializeWideField(bool inDocuments,
                           bool notForUnit,
                           char16_t* field,
                           std::size_t capacity);

    // Writes the text of an error code (-1, -2, -3) to the error text; other codes write nothing.
    void ReportError(int code);

    SerialDirection GetDirection() const { return m_direction; }

    SerialTarget GetTarget() const { return m_target; }

    const std::string& GetName() const { return m_name; }

    std::size_t GetCursor() const { return m_cursor; }

    std::size_t GetRemaining() const { return m_remaining; }

    int GetCount() const { return m_count; }

    const std::string& GetErrorText() const { return m_errorText; }

  private:
    struct Position {
        std::size_t cursor;
        std::size_t remaining;
        int count;
    };

    template <typename Step>
    int Run(bool inDocuments, bool notForUnit, bool restore, Step step);

    int SerialCopyBytes(void* field, std::size_t size, bool isBlock);
    template <typename T>
    int SerializeValue(T& field);
    int SerializeCString(char* field, std::size_t capacity);
    int SerializeWString(char16_t* field, std::size_t capacity);
    void Advance(std::size_t size);

    const std::uint8_t* ReadAt() const { return m_in + m_cursor; }

    std::uint8_t* WriteAt() const { return m_out + m_cursor; }

    SerialDirection m_direction;
    SerialTarget m_target;
    std::string m_name;
    const std::uint8_t* m_in = nullptr;
    std::uint8_t* m_out = nullptr;
    std::size_t m_cursor = 0;
    std::size_t m_remaining = 0;
    int m_count = 0;
    std::string m_errorText;
};
