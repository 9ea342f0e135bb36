/*
 * Turns a record into a self-checking byte image and back. WriteImage lays out key, length, data
 * and byte sum; ReadImage tests the lengths and the sum before it changes any member.
 * CMemObjCollection packs such images one behind another and steps through them by the length
 * returned in `used`.
 */
#include "service/store/mem_obj.h"

#include <algorithm>
#include <numeric>

#include "service/store/byte_order.h"

namespace mem {

namespace {

std::uint32_t ByteSum(const std::uint8_t* bytes, std::size_t length) {
    // The start value's type makes this an unsigned 32-bit sum, so long data wraps modulo 2^32 in
    // the same way on writing and reading.
    return std::accumulate(bytes, bytes + length, std::uint32_t{0});
}

}  // namespace

CMemObj::CMemObj(std::uint32_t type,
                 std::uint32_t index0,
                 std::uint32_t index1,
                 std::uint32_t index2,
                 std::uint32_t index3)
    : m_type(type), m_index{index0, index1, index2, index3} {}

void CMemObj::SetKey(std::uint32_t index0,
                     std::uint32_t index1,
                     std::uint32_t index2,
                     std::uint32_t index3) {
    m_index = {index0, index1, index2, index3};
}

void CMemObj::CopyData(const std::uint8_t* bytes, std::size_t length) {
    m_data.assign(bytes, bytes + length);
}

bool CMemObj::Compare(const CMemObj* other) const {
    // Type, indexes and tag play no part in the result.
    return other == nullptr || m_data == other->m_data;
}

std::uint32_t CMemObj::GetByteSum() const {
    return ByteSum(m_data.data(), m_data.size());
}

bool CMemObj::WriteImage(std::uint8_t* out, std::size_t capacity) const {
    if (capacity < GetImageSize()) {
        return false;
    }
    byte_order::StoreLe32(out, m_type);
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        byte_order::StoreLe32(out + 4 + 4 * i, m_index[i]);
    }
    byte_order::StoreLe32(out + 20, static_cast<std::uint32_t>(m_data.size()));
    std::copy(m_data.begin(), m_data.end(), out + kHeaderSize);
    // With 5 data bytes the sum goes to offset 29, behind the header (0 to 23) and the data (24 to
    // 28), and the image is 33 bytes long.
    byte_order::StoreLe32(out + kHeaderSize + m_data.size(), GetByteSum());
    return true;
}

bool CMemObj::ReadImage(const std::uint8_t* image, std::size_t size, std::size_t& used) {
    if (size < kHeaderSize) {
        return false;
    }
    const std::uint32_t length = byte_order::LoadLe32(image + 20);
    // In 64 bits: a length near 2^32 must not wrap past the end of the image.
    const std::uint64_t recordSize = std::uint64_t{length} + kImageOverhead;
    // A length of 0xFFFFFFFF gives 4294967323 here; in 32 bits it would be 27 and pass the test.
    if (recordSize > size) {
        return false;
    }
    const std::uint8_t* data = image + kHeaderSize;
    if (ByteSum(data, length) != byte_order::LoadLe32(data + length)) {
        return false;
    }
    m_type = byte_order::LoadLe32(image);
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        m_index[i] = byte_order::LoadLe32(image + 4 + 4 * i);
    }
    m_tag = 0;
    m_data.assign(data, data + length);
    used = static_cast<std::size_t>(recordSize);
    return true;
}

}  // namespace mem
