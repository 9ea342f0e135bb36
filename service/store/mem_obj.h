#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mem {

// One object record: the object's type, its four address indexes and the bytes its class
// serialises. A value type; a store keeps its own immutable copies (CMemObjCollection).
//
// Image form (little-endian): u32 type, u32 index 0..3, u32 length n, n data bytes, u32 byte sum
// of the data. The tag lives in memory only.
class CMemObj {
  public:
    static constexpr std::size_t kHeaderSize = 24;
    static constexpr std::size_t kImageOverhead = 28;

    CMemObj() = default;
    CMemObj(std::uint32_t type,
            std::uint32_t index0,
            std::uint32_t index1,
            std::uint32_t index2,
            std::uint32_t index3);

    std::uint32_t GetType() const { return m_type; }

    void SetType(std::uint32_t type) { m_type = type; }

    // Index of address level 0 to 3; level must be below 4.
    std::uint32_t GetIndex(int level) const { return m_index[static_cast<std::size_t>(level)]; }

    const std::array<std::uint32_t, 4>& GetIndexes() const { return m_index; }

    void SetKey(std::uint32_t index0,
                std::uint32_t index1,
                std::uint32_t index2,
                std::uint32_t index3);

    // For a clipboard record, the object type of the parent it was copied under.
    std::uint32_t GetTag() const { return m_tag; }

    void SetTag(std::uint32_t tag) { m_tag = tag; }

    std::size_t GetLength() const { return m_data.size(); }

    const std::uint8_t* GetData() const { return m_data.data(); }

    const std::vector<std::uint8_t>& GetBytes() const { return m_data; }

    // Takes the buffer, dropping the old data.
    void SetData(std::vector<std::uint8_t> data) { m_data = std::move(data); }

    void CopyData(const std::uint8_t* bytes, std::size_t length);

    // True when both hold the same data bytes; a missing record compares as equal.
    bool Compare(const CMemObj* other) const;

    // 32-bit sum of the data bytes, each taken unsigned.
    std::uint32_t GetByteSum() const;

    std::size_t GetImageSize() const { return m_data.size() + kImageOverhead; }

    // Writes the image at out; false, with nothing written, when capacity is below its size.
    bool WriteImage(std::uint8_t* out, std::size_t capacity) const;

    // Reads one record image from the first size bytes at image and sets used to its length.
    // False, leaving this record unchanged, when the header or the data does not lie within
    // size or the byte sum is wrong. The tag is cleared.
    bool ReadImage(const std::uint8_t* image, std::size_t size, std::size_t& used);

  private:
    std::uint32_t m_type = 0;
    std::uint32_t m_tag = 0;
    std::array<std::uint32_t, 4> m_index{};
    std::vector<std::uint8_t> m_data;
};

}  // namespace mem
