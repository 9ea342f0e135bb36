/*
 * Reads older presets and macros, whose variable-length content shifts everything behind it.
 * ConvertFromBuffer must run first: it finds the content length, and Content and Description
 * compute their offsets from it. Names and pin masks lie in the fixed head.
 */
#include "service/objects/qfs_convert_content.h"

#include <array>

#include "service/records/macro_record.h"
#include "service/records/preset_record.h"

namespace {

constexpr std::size_t kDescriptionField = 256;
constexpr std::uint16_t kPresetHead = 32;
constexpr std::uint16_t kMacroHead = 27;
constexpr std::size_t kNameField = 27;
constexpr std::size_t kPinHighAt = 27;
constexpr std::size_t kPinLowAt = 29;

}  // namespace

// The length is stored low byte first behind the head. For a preset, bytes 0x2C 0x01 at 32 and 33
// mean 300, so the content starts at 34 and the description at 334. A buffer too short to hold the
// length counts as having no content.
int CQfsConvertContent::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    // The content's length places the fields after it.
    m_contentLength =
        data != nullptr && length >= m_headSize + 2u
            ? static_cast<std::uint16_t>(data[m_headSize] | (data[m_headSize + 1] << 8))
            : 0;
    const std::array<OldField, 5> fields = {{
        {OldFieldKind::Block, m_headSize},
        {OldFieldKind::Word, 2},
        {OldFieldKind::Block, m_contentLength},
        {OldFieldKind::String, kDescriptionField},
        {OldFieldKind::Byte, 1},
    }};
    const int read = ReadFields(fields, data, length);
    // The oversized length is kept, not clamped, so that Description still looks behind the whole
    // content; Content returns nothing in that case.
    if (m_contentLength > m_maxContent) {
        MarkIncomplete();
    }
    return read;
}

std::span<const std::uint8_t> CQfsConvertContent::Content() const {
    if (m_contentLength > m_maxContent) {
        return {};
    }
    // A view into the image, not a copy.
    return Image().subspan(m_headSize + 2u, m_contentLength);
}

std::string CQfsConvertContent::Description() const {
    return Text(m_headSize + 2u + m_contentLength, kDescriptionField);
}

CQfsConvertPreset::CQfsConvertPreset()
    : CQfsConvertContent(kPresetHead, preset_record::kMaxContent) {}

std::string CQfsConvertPreset::Name() const {
    return Text(0, kNameField);
}

std::uint16_t CQfsConvertPreset::PinHigh() const {
    return Word(kPinHighAt);
}

std::uint16_t CQfsConvertPreset::PinLow() const {
    return Word(kPinLowAt);
}

CQfsConvertMacro::CQfsConvertMacro() : CQfsConvertContent(kMacroHead, macro_record::kMaxContent) {}

std::string CQfsConvertMacro::Name() const {
    return Text(0, kNameField);
}
