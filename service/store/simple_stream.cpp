/*
 * Keeps one run of bytes, either owned or a caller's, and moves a cursor over it as values are
 * read and written. Reads check what is left, through Take or GetRemaining, before they touch the
 * bytes; writes go through Reserve, which grows the size by way of Resize and GrowOwned. m_data
 * points at the bytes in both modes, and a non-empty m_owned is what marks them as owned, so the
 * two must change together. Failures end in Fail, whose code stays until the next failure or an
 * assignment.
 */
#include "service/store/simple_stream.h"

#include <algorithm>
#include <limits>

#include "platform/file/atomic_write.h"
#include "service/store/byte_order.h"

namespace vt {

namespace {

constexpr std::uint64_t kBlock = 1024;
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

}  // namespace

CVSimpleStream::CVSimpleStream(const CVSimpleStream& other) {
    CopyFrom(other.m_data, other.m_size);
}

CVSimpleStream& CVSimpleStream::operator=(const CVSimpleStream& other) {
    if (this != &other) {
        // The copy is made before this stream changes, so a failed allocation leaves it as it was.
        // After the swap m_data must be set anew, and the old buffer dies with copy.
        CVSimpleStream copy(other);
        m_owned.swap(copy.m_owned);
        m_data = m_owned.empty() ? nullptr : m_owned.data();
        m_size = copy.m_size;
        m_cursor = 0;
        m_reallocated = false;
        m_lastError = 0;
    }
    return *this;
}

bool CVSimpleStream::Fail(std::uint16_t code) {
    m_lastError = code;
    return false;
}

void CVSimpleStream::GrowOwned(std::uint32_t n, bool keep, bool zero) {
    // Above n in every case, so even n = 0 gives a non-empty buffer that counts as owned: 1000
    // gives 1024, 1024 gives 2048. 64 bits keep the sum from wrapping.
    std::uint64_t capacity = (std::uint64_t{n} / kBlock + 1) * kBlock;
    if (keep && !IsAttached() && m_owned.size() >= n) {
        // Bytes past the size can hold old data after a shrink: going from size 10 to 50 clears
        // bytes 10 to 49.
        if (zero && n > m_size) {
            std::fill(m_owned.begin() + m_size, m_owned.begin() + n, std::uint8_t{0});
        }
        return;
    }
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(capacity), 0);
    if (keep && m_data != nullptr) {
        std::copy_n(m_data, std::min(m_size, n), grown.begin());
    }
    const std::uint8_t* old = m_data;
    m_owned.swap(grown);
    m_data = m_owned.data();
    // The old block is still alive here, so the two addresses cannot coincide.
    m_reallocated = m_reallocated || (old != nullptr && old != m_data);
}

bool CVSimpleStream::Attach(std::uint8_t* data, std::uint32_t size) {
    m_owned.clear();
    m_owned.shrink_to_fit();
    m_data = data;
    m_size = data != nullptr ? size : 0;
    m_cursor = 0;
    return true;
}

bool CVSimpleStream::Resize(std::uint32_t n, bool keep, bool zero) {
    GrowOwned(n, keep, zero);
    m_size = n;
    m_cursor = std::min(m_cursor, m_size);
    return true;
}

bool CVSimpleStream::CopyFrom(const std::uint8_t* data, std::uint32_t n) {
    if (data == nullptr) {
        return Fail(kErrNoSource);
    }
    // data may point into this stream's own buffer, which Resize replaces, so the bytes are set
    // aside first.
    std::vector<std::uint8_t> copy(data, data + n);
    Resize(n, false, false);
    std::copy(copy.begin(), copy.end(), m_data);
    m_cursor = 0;
    return true;
}

bool CVSimpleStream::Reserve(std::uint32_t n) {
    if (GetRemaining() >= n) {
        return true;
    }
    if (IsAttached()) {
        return Fail(kErrCannotGrow);
    }
    // The size itself grows, to the end of the coming write: with size 10 and cursor 8, 4 bytes
    // make it 12.
    std::uint64_t needed = std::uint64_t{m_cursor} + n;
    if (needed > kMaxSize - kBlock) {
        return Fail(kErrCannotGrow);
    }
    return Resize(static_cast<std::uint32_t>(needed), true, true);
}

bool CVSimpleStream::Take(std::uint32_t n) {
    if (m_data == nullptr || GetRemaining() < n) {
        return Fail(kErrShortRead);
    }
    return true;
}

bool CVSimpleStream::ReadU16(std::uint16_t& value) {
    if (!Take(2)) {
        return false;
    }
    value = byte_order::LoadBe16(m_data + m_cursor);
    m_cursor += 2;
    return true;
}

bool CVSimpleStream::ReadU32(std::uint32_t& value) {
    if (!Take(4)) {
        return false;
    }
    value = byte_order::LoadBe32(m_data + m_cursor);
    m_cursor += 4;
    return true;
}

bool CVSimpleStream::ReadString(char* buffer, std::uint32_t bufferLength) {
    if (buffer == nullptr) {
        return Fail(kErrNoTarget);
    }
    std::uint16_t length = 0;
    if (!ReadU16(length)) {
        return false;
    }
    // With a length of 10, 6 bytes left and a bufferLength of 4, 4 bytes are copied, the NUL goes
    // to index 4 and the cursor moves by 6.
    std::uint32_t available = std::min<std::uint32_t>(length, GetRemaining());
    std::uint32_t copied = std::min(available, bufferLength);
    std::copy_n(m_data + m_cursor, copied, buffer);
    buffer[copied] = '\0';
    m_cursor += available;
    return true;
}

std::uint32_t CVSimpleStream::Read(std::uint8_t* destination, std::uint32_t n) {
    if (destination == nullptr) {
        Fail(kErrNoTarget);
        return 0;
    }
    if (m_data == nullptr) {
        Fail(kErrNoSource);
        return 0;
    }
    std::uint32_t count = std::min(n, GetRemaining());
    std::copy_n(m_data + m_cursor, count, destination);
    m_cursor += count;
    return count;
}

bool CVSimpleStream::ReadExact(std::uint8_t* destination, std::uint32_t n) {
    // Checked up front, since Read would hand over a part and move the cursor.
    if (destination == nullptr || m_data == nullptr || GetRemaining() < n) {
        return Fail(kErrNoTarget);
    }
    return Read(destination, n) == n;
}

bool CVSimpleStream::WriteU16(std::uint16_t value) {
    if (!Reserve(2)) {
        return false;
    }
    byte_order::StoreBe16(m_data + m_cursor, value);
    m_cursor += 2;
    return true;
}

bool CVSimpleStream::WriteU32(std::uint32_t value) {
    if (!Reserve(4)) {
        return false;
    }
    byte_order::StoreBe32(m_data + m_cursor, value);
    m_cursor += 4;
    return true;
}

bool CVSimpleStream::WriteString(std::string_view text) {
    // The length travels in 16 bits; a longer text would be read back cut and misaligned.
    if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
        return Fail(kErrTextTooLong);
    }
    auto length = static_cast<std::uint16_t>(text.size());
    // Room for the length and the bytes is reserved at once, so WriteU16 cannot fail and no length
    // is left without its text; 65,535 + 2 does not wrap in 32 bits.
    if (!Reserve(length + 2u)) {
        return false;
    }
    WriteU16(length);
    std::copy(text.begin(), text.end(), m_data + m_cursor);
    m_cursor += length;
    return true;
}

bool CVSimpleStream::Write(const std::uint8_t* bytes, std::uint32_t n) {
    if (bytes == nullptr) {
        return Fail(kErrNoSource);
    }
    if (!Reserve(n)) {
        return false;
    }
    std::copy_n(bytes, n, m_data + m_cursor);
    m_cursor += n;
    return true;
}

bool CVSimpleStream::SaveToFile(const std::string& path, platform::file::Access access) {
    m_fileError = platform::file::WriteAtomically(
        path, std::span<const std::uint8_t>(m_data, m_size), access, &m_refusedLink);
    if (m_fileError) {
        return Fail(kErrFile);
    }
    m_cursor = m_size;
    return true;
}

bool CVSimpleStream::SetPosition(std::uint32_t position) {
    if (position > m_size) {
        return Fail(kErrPastEnd);
    }
    m_cursor = position;
    return true;
}

void CVSimpleStream::Reset() {
    m_owned.assign(kBlock, 0);
    m_data = m_owned.data();
    m_size = 0;
    m_cursor = 0;
}

}  // namespace vt
