/*
 * Loads an older record into a flat image whose layout comes from a field map, then serves values
 * from it by offset. ReadFields must run before the accessors return anything but zero or empty
 * text. The base conversions do nothing, leaving the real work to derived importers.
 */
#include "service/model/qfs_base.h"

#include <algorithm>
#include <cstring>

#include "service/store/serialize.h"

int CQfsBase::ConvertFromBuffer(const std::uint8_t* /*data*/, std::size_t /*length*/) {
    return 0;
}

bool CQfsBase::ApplyTo(std::span<std::uint8_t> /*record*/) {
    return false;
}

int CQfsBase::ReadFields(std::span<const OldField> fields,
                         const std::uint8_t* data,
                         std::size_t length) {
    std::size_t total = 0;
    for (const OldField& field : fields) {
        total += field.size;
    }
    // The image is sized and zeroed up front, so its layout depends on the map alone and not on
    // how much the record holds.
    m_image.assign(total, 0);
    QVXSerialize serializer(SerialDirection::Load, SerialTarget::DOC, data, length);
    std::uint8_t* at = m_image.data();
    for (const OldField& field : fields) {
        int read = 0;
        switch (field.kind) {
            case OldFieldKind::Block:
                read = serializer.SerializeBlock(true, false, at, field.size);
                break;
            case OldFieldKind::Word: {
                std::int16_t value = 0;
                read = serializer.SerializeOptionalShort(true, false, value);
                // Kept little-endian in the image, as the record had it.
                const auto bits = static_cast<std::uint16_t>(value);
                // Two bytes are written whatever the map says, so a Word entry needs a size of at
                // least 2.
                at[0] = static_cast<std::uint8_t>(bits & 0xFF);
                at[1] = static_cast<std::uint8_t>(bits >> 8);
                break;
            }
            case OldFieldKind::Byte:
                read = serializer.SerializeOptionalByte(true, false, *at);
                break;
            case OldFieldKind::String:
                read = serializer.SerializeStringField(
                    true, false, reinterpret_cast<char*>(at), field.size);
                break;
        }
        // A failed read may have left part of a value, so the field is cleared. The position still
        // advances by the full size, keeping later fields at their mapped offsets.
        if (read < 0) {
            m_incomplete = true;
            std::memset(at, 0, field.size);
        }
        at += field.size;
    }
    return serializer.GetCount();
}

std::uint8_t CQfsBase::Byte(std::size_t at) const {
    return at < m_image.size() ? m_image[at] : 0;
}

std::uint16_t CQfsBase::Word(std::size_t at) const {
    // Bytes 0x34, 0x12 give 0x1234; at the image's last byte the high half reads as zero.
    return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8));
}

std::string CQfsBase::Text(std::size_t at, std::size_t size) const {
    if (at >= m_image.size()) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(m_image.data() + at);
    // The search is limited to the field and to the image, so text without a terminator ends
    // there.
    return std::string(begin, strnlen(begin, std::min(size, m_image.size() - at)));
}
