#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The layout of the keypad's 1,958-byte configuration image and the checks of a whole image.
namespace serial::image {

inline constexpr std::size_t kSize = 1958;
inline constexpr std::size_t kLengthField = 2;  // the size as upper-case hexadecimal text
inline constexpr std::size_t kLengthWidth = 6;
inline constexpr std::size_t kMarkField = 8;  // "USERDATA"
inline constexpr std::size_t kMarkWidth = 16;
inline constexpr std::size_t kDialTypeId = 30;
inline constexpr std::size_t kDialDeviceId = 31;
inline constexpr std::size_t kKeyBlocks = 32;
inline constexpr std::size_t kKeyCount = 8;
inline constexpr std::size_t kChecksumField = 1952;  // hexadecimal text of the checksum
inline constexpr std::size_t kChecksumWidth = 6;

// One key's block: its valid-entry byte, its index as two hexadecimal digit characters, five
// bytes the library only carries, and its four records.
inline constexpr std::size_t kKeyBlockSize = 240;
inline constexpr std::size_t kKeyValid = 0;
inline constexpr std::size_t kKeyIndexHigh = 1;
inline constexpr std::size_t kKeyIndexLow = 2;
inline constexpr std::size_t kPressCommand = 8;
inline constexpr std::size_t kReleaseCommand = 68;
inline constexpr std::size_t kActiveResponse = 128;
inline constexpr std::size_t kInactiveResponse = 184;
inline constexpr std::size_t kCommandSize = 60;
inline constexpr std::size_t kResponseSize = 56;

constexpr std::size_t KeyBlockOffset(std::size_t key) {
    return kKeyBlocks + kKeyBlockSize * key;
}

// The two's complement, kept to 16 bits, of the 16-bit sum of the bytes.
std::uint16_t ControllerImageChecksum(std::span<const std::uint8_t> bytes);

// Writes the checksum of the bytes before its field, as "%X", into its field.
void WriteControllerImageChecksum(std::span<std::uint8_t, kSize> image);

// The bytes start with the image's mark "!!".
bool IsControllerImageStart(std::span<const std::uint8_t> bytes);

// True for a whole image: the mark, its length text worth 1,958, "USERDATA", and a checksum
// text that matches (both taken as signed 16-bit values).
bool ValidateControllerImage(std::span<const std::uint8_t> image);

// Zeroes the image and writes its header: the mark, the length, "USERDATA", dial unit type '3'
// and dial device id '*' (all devices). The keys and the checksum are the caller's.
void WriteImageHeader(std::span<std::uint8_t, kSize> image);

}  // namespace serial::image
