#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file/atomic_write.h"

namespace vt {

// A byte buffer with a cursor for building and reading byte images (records, firmware files,
// web pages). Numbers are kept big-endian; a text is a 16-bit length and its bytes, without a
// NUL. The buffer is either owned (and grows) or a caller's buffer that is attached and never
// grows. Every read and write is checked against the size; a failing operation changes nothing,
// returns false (or 0 bytes) and leaves its code in GetLastError(). Not shared between threads.
class CVSimpleStream {
  public:
    static constexpr std::uint16_t kErrCannotGrow = 1001;   // attached buffer, or above 4 GiB
    static constexpr std::uint16_t kErrShortRead = 1002;    // fewer bytes left than asked
    static constexpr std::uint16_t kErrNoSource = 1003;     // no buffer or no source data
    static constexpr std::uint16_t kErrNoTarget = 1004;     // no destination, or short exact read
    static constexpr std::uint16_t kErrPastEnd = 1008;      // position beyond the size
    static constexpr std::uint16_t kErrTextTooLong = 1009;  // text longer than 65,535 bytes
    static constexpr std::uint16_t kErrFile = 1010;         // the file could not be written

    CVSimpleStream() = default;
    // A copy of the other stream's data and size, cursor 0, always owned.
    CVSimpleStream(const CVSimpleStream& other);
    CVSimpleStream& operator=(const CVSimpleStream& other);

    // Uses the caller's buffer without owning it (it must outlive the stream); cursor 0.
    bool Attach(std::uint8_t* data, std::uint32_t size);
    // Size becomes n in an owned buffer (capacity the multiple of 1,024 above n); with keep the
    // old bytes stay (an attached buffer is copied), with zero new bytes are zeroed.
    bool Resize(std::uint32_t n, bool keep, bool zero);
    // A fresh owned copy of n bytes.
    bool CopyFrom(const std::uint8_t* data, std::uint32_t n);
    // Room for n more bytes after the cursor, growing an owned buffer.
    bool Reserve(std::uint32_t n);

    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    // Reads the 16-bit length and that many bytes (as many as remain); copies at most
    // bufferLength of them and a NUL into buffer (which holds bufferLength + 1 bytes) and
    // moves past the whole text.
    bool ReadString(char* buffer, std::uint32_t bufferLength);
    // Up to n bytes; the count copied, 0 at the end or on failure.
    std::uint32_t Read(std::uint8_t* destination, std::uint32_t n);
    // Exactly n bytes or nothing.
    bool ReadExact(std::uint8_t* destination, std::uint32_t n);

    bool WriteU16(std::uint16_t value);
    bool WriteU32(std::uint32_t value);
    bool WriteString(std::string_view text);
    bool Write(const std::uint8_t* bytes, std::uint32_t n);

    // Replaces the file at path with the data, whole or not at all (platform::file::
    // WriteAtomically) with the given access; the cursor ends at the size. A failure leaves
    // kErrFile, the system's error in GetFileError() and, where the link rule refused the
    // save, the link refused in GetRefusedLink().
    bool SaveToFile(const std::string& path,
                    platform::file::Access access = platform::file::Access::Default);

    std::error_code GetFileError() const { return m_fileError; }

    const std::filesystem::path& GetRefusedLink() const { return m_refusedLink; }

    bool SetPosition(std::uint32_t position);

    std::uint32_t GetPosition() const { return m_cursor; }

    std::uint32_t GetSize() const { return m_size; }

    std::uint32_t GetRemaining() const { return m_cursor < m_size ? m_size - m_cursor : 0; }

    const std::uint8_t* GetData() const { return m_data; }

    // True when an owned buffer was moved by growing.
    bool WasReallocated() const { return m_reallocated; }

    bool IsAttached() const { return m_data != nullptr && m_owned.empty(); }

    std::uint16_t GetLastError() const { return m_lastError; }

    // Cursor to 0; the data stays.
    void Clear() { m_cursor = 0; }

    // A new owned, zeroed buffer of 1,024 bytes; size and cursor 0.
    void Reset();

  private:
    bool Fail(std::uint16_t code);
    bool Take(std::uint32_t n);
    void GrowOwned(std::uint32_t n, bool keep, bool zero);

    std::vector<std::uint8_t> m_owned;  // empty while a caller's buffer is attached
    std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_cursor = 0;
    bool m_reallocated = false;
    std::uint16_t m_lastError = 0;
    std::error_code m_fileError;
    std::filesystem::path m_refusedLink;
};

}  // namespace vt
