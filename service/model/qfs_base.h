#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Numbers of the site's ConversionError.
namespace qfs {
inline constexpr std::int32_t kConversionWallPlate = 0;
inline constexpr std::int32_t kConversionIncomplete = 1;
inline constexpr std::int32_t kConversionPacket = 2;
inline constexpr std::int32_t kConversionUnknownUnit = 3;
inline constexpr std::int32_t kConversionInvalid = 4;
inline constexpr std::int32_t kConversionNoQvxNet = 5;
}  // namespace qfs

// What one field of an older record is: a block of bytes taken as they stand, a little-endian
// 16-bit value, a byte, or a narrow string stored as a 16-bit length and that many characters.
enum class OldFieldKind : std::uint8_t { Block, Word, Byte, String };

// One field of an older record in reading order; `size` is the room the field takes in the
// importer (for a string, its capacity with the terminator, so the stored length must stay
// below it).
struct OldField {
    OldFieldKind kind;
    std::uint16_t size;
};

// An importer of one record of the older document format. It reads the older record's fields
// one after the other into its own image, where each field has the room the field map gives it
// (a string ends in a zero there); a field that the record does not hold stays zero and marks
// the import incomplete. The object that made the importer then takes the values it needs.
class CQfsBase {
  public:
    virtual ~CQfsBase() = default;

    // Reads the older record; the bytes read.
    virtual int ConvertFromBuffer(const std::uint8_t* data, std::size_t length);
    // Writes the imported values over `record`, the object's stored image (in document order);
    // false when the importer has none to give.
    virtual bool ApplyTo(std::span<std::uint8_t> record);

    // Whether a field could not be read.
    bool IsIncomplete() const { return m_incomplete; }

  protected:
    // Reads `fields` from `data`; the bytes read.
    int ReadFields(std::span<const OldField> fields, const std::uint8_t* data, std::size_t length);

    std::span<const std::uint8_t> Image() const { return m_image; }

    // For a record that holds less than the importer needs, though every field it read fitted.
    void MarkIncomplete() { m_incomplete = true; }

    // Values of the image by their offset there; zero past the image.
    std::uint8_t Byte(std::size_t at) const;
    std::uint16_t Word(std::size_t at) const;
    // The zero-terminated text of a field of `size` bytes.
    std::string Text(std::size_t at, std::size_t size) const;

  private:
    std::vector<std::uint8_t> m_image;
    bool m_incomplete = false;
};
