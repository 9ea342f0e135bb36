/*
 * Builds and checks the fixed header and the checksum of a configuration image held as raw bytes.
 * A new image gets its header first, then its key blocks from the caller, and its checksum last,
 * because the checksum covers all the bytes before its own field.
 */
#include "serial/controller_image.h"

#include <algorithm>

#include "serial/hex_text.h"

namespace serial::image {

namespace {

constexpr std::string_view kMark = "USERDATA";

std::span<const std::uint8_t> Field(std::span<const std::uint8_t> image,
                                    std::size_t offset,
                                    std::size_t width) {
    return image.subspan(offset, width);
}

std::uint32_t HexFieldValue(std::span<const std::uint8_t> field) {
    const std::string_view text = FieldText(field);
    return HexTextToInt(text, text.size());
}

}  // namespace

// Added to the sum of the bytes, the result gives 0 in 16 bits: a sum of 0x1234 gives 0xEDCC, and
// no bytes give 0.
std::uint16_t ControllerImageChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum = static_cast<std::uint16_t>(sum + byte);
    }
    return static_cast<std::uint16_t>(-sum);
}

void WriteControllerImageChecksum(std::span<std::uint8_t, kSize> image) {
    const std::uint16_t checksum = ControllerImageChecksum(std::span(image).first(kChecksumField));
    FormatFixedField(image.subspan(kChecksumField, kChecksumWidth), "%X", checksum);
}

bool IsControllerImageStart(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == '!' && bytes[1] == '!';
}

bool ValidateControllerImage(std::span<const std::uint8_t> image) {
    // The size test comes first because the fields below are cut at fixed offsets; bytes past the
    // 1,958th are ignored.
    if (image.size() < kSize || !IsControllerImageStart(image)) {
        return false;
    }
    if (HexFieldValue(Field(image, kLengthField, kLengthWidth)) != kSize ||
        FieldText(Field(image, kMarkField, kMarkWidth)) != kMark) {
        return false;
    }
    // Both sides are cut to 16 bits, so higher bits of the stored value do not count.
    const auto stored =
        static_cast<std::int16_t>(HexFieldValue(Field(image, kChecksumField, kChecksumWidth)));
    const auto computed =
        static_cast<std::int16_t>(ControllerImageChecksum(image.first(kChecksumField)));
    return stored == computed;
}

void WriteImageHeader(std::span<std::uint8_t, kSize> image) {
    // This also clears the key blocks and the old checksum text.
    std::fill(image.begin(), image.end(), 0);
    image[0] = '!';
    image[1] = '!';
    FormatFixedField(image.subspan(kLengthField, kLengthWidth), "%X", static_cast<unsigned>(kSize));
    CopyFixedField(image.subspan(kMarkField, kMarkWidth), kMark);
    image[kDialTypeId] = '3';
    image[kDialDeviceId] = '*';
}

}  // namespace serial::image
