/*
 * Assembles an object-store image in memory for tests: a header with magic and record count, then
 * the records, with all numbers little-endian. The setters and record calls return the builder and
 * can be chained, and Build puts the header in front of the record bytes gathered so far. Count,
 * byte sum and length are worked out unless a test supplies its own, and supplied values go in
 * unchecked.
 */
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "service/store/byte_order.h"

namespace test {

// Builds object-store images field by field, so that tests can write damaged ones.
class StoreImage {
  public:
    StoreImage& Magic(std::uint32_t magic) {
        m_magic = magic;
        return *this;
    }

    // Count written in the header; by default the number of records added.
    StoreImage& Count(std::uint32_t count) {
        m_count = count;
        m_countSet = true;
        return *this;
    }

    StoreImage& Record(std::uint32_t type,
                       std::uint32_t i0,
                       std::uint32_t i1,
                       std::uint32_t i2,
                       std::uint32_t i3,
                       const std::vector<std::uint8_t>& data) {
        return RecordWith(type, i0, i1, i2, i3, data, ByteSum(data), Length(data));
    }

    // A record whose byte sum or length field is given rather than computed.
    StoreImage& RecordWith(std::uint32_t type,
                           std::uint32_t i0,
                           std::uint32_t i1,
                           std::uint32_t i2,
                           std::uint32_t i3,
                           const std::vector<std::uint8_t>& data,
                           std::uint32_t sum,
                           std::uint32_t length) {
        // The length is the last parameter but is written before the data. With the sum behind it,
        // a record takes 6 * 4 + 4 = 28 bytes plus its data.
        for (std::uint32_t v : {type, i0, i1, i2, i3, length}) {
            Put32(v);
        }
        // Inserts all the data even if the given length says otherwise.
        m_records.insert(m_records.end(), data.begin(), data.end());
        Put32(sum);
        ++m_added;
        return *this;
    }

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> image(8);
        byte_order::StoreLe32(image.data(), m_magic);
        // A separate flag is needed so that Count(0) can be written above existing records.
        byte_order::StoreLe32(image.data() + 4, m_countSet ? m_count : m_added);
        image.insert(image.end(), m_records.begin(), m_records.end());
        return image;
    }

    static std::uint32_t ByteSum(const std::vector<std::uint8_t>& data) {
        // The typed start value keeps the sum in 32 unsigned bits, wrapping on overflow; bytes 1,
        // 2, 3 give 6.
        return std::accumulate(data.begin(), data.end(), std::uint32_t{0});
    }

  private:
    static std::uint32_t Length(const std::vector<std::uint8_t>& data) {
        return static_cast<std::uint32_t>(data.size());
    }

    void Put32(std::uint32_t v) {
        std::uint8_t bytes[4];
        byte_order::StoreLe32(bytes, v);
        m_records.insert(m_records.end(), bytes, bytes + 4);
    }

    std::uint32_t m_magic = 0xFF88FF88;
    std::uint32_t m_count = 0;
    bool m_countSet = false;
    std::uint32_t m_added = 0;
    std::vector<std::uint8_t> m_records;
};

// n bytes counting up from first.
inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 1) {
    std::vector<std::uint8_t> data(n);
    // Counts in a single byte, so 255 is followed by 0.
    std::iota(data.begin(), data.end(), first);
    return data;
}

}  // namespace test
