/*
 * A fixed-size byte array is filled at hard-coded offsets: a 32-byte head, eight key blocks of 240
 * bytes and a checksum text at the end. The constructor writes the head, Key fills one block from
 * four field groups, and Checksum must come last because later changes to the bytes before it are
 * not followed. Default runs that sequence for a complete image.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

// The keypad's configuration image as the keypad itself lays it out, written field by field from
// its byte list, without the serial library's code: the simulated keypad's images, and what the
// library's tests compare with.
namespace sim {

struct CommandFields {
    char unitType = '3';
    char deviceId = '*';
    std::string_view name = {};
    std::string_view channel = {};
    std::string_view group = {};
    std::string_view options = {};
};

struct ResponseFields {
    char unitType = '3';
    char deviceId = '*';
    std::string_view name = {};
    std::string_view channel = {};
    std::string_view group = {};
    std::string_view value = {};
    std::string_view lcdText = {};
};

class KeypadImage {
  public:
    // 32 + 8 * 240 = 1952 bytes of content, then 6 for the checksum text.
    static constexpr std::size_t kSize = 1958;

    KeypadImage() {
        Text(0, "!!");
        Text(2, "7A6");
        Text(8, "USERDATA");
        bytes[30] = '3';
        bytes[31] = '*';
    }

    // `k` must be 0 to 7: block 0 starts at 32, block 7 at 1712 and ends at 1952, where the
    // checksum begins. The valid flag is the number 1 or 0, while the two bytes after it are digit
    // characters.
    void Key(std::size_t k,
             bool valid,
             const CommandFields& press,
             const CommandFields& release,
             const ResponseFields& active,
             const ResponseFields& inactive) {
        const std::size_t block = 32 + 240 * k;
        bytes[block] = valid ? 1 : 0;
        bytes[block + 1] = '0';
        bytes[block + 2] = static_cast<std::uint8_t>('0' + k);
        Command(block + 8, press);
        Command(block + 68, release);
        Response(block + 128, active);
        Response(block + 184, inactive);
    }

    // The text is the two's complement of the 16-bit sum, in hex without leading zeros: a sum of
    // 0x1234 gives "EDCC", 0xFFF0 gives "10".
    void Checksum() {
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < 1952; ++i) {
            sum = static_cast<std::uint16_t>(sum + bytes[i]);
        }
        // Negating promotes to int, so the inner cast cuts the result back to 16 bits; without it
        // %X would print eight digits.
        char text[8];
        std::snprintf(
            text, sizeof text, "%X", static_cast<unsigned>(static_cast<std::uint16_t>(-sum)));
        // Clearing first keeps digits of an earlier, longer checksum from staying behind a shorter
        // one.
        std::fill(bytes.begin() + 1952, bytes.end(), 0);
        Text(1952, text);
    }

    // The image of a new packet.
    static KeypadImage Default() {
        KeypadImage image;
        image.Key(0,
                  true,
                  {.name = "MUTE", .channel = "*", .group = "M", .options = "2"},
                  {},
                  {.deviceId = '0', .name = "MUTE", .channel = "*", .group = "M", .value = "1"},
                  {.name = "MUTE", .channel = "*", .group = "M", .value = "0"});
        image.Key(1,
                  true,
                  {.name = "RAMP", .channel = "8", .group = "O", .options = "6 20"},
                  {.name = "RAMP", .channel = "8", .group = "O", .options = "0"},
                  {.deviceId = '0', .name = "GAIN", .channel = "8", .group = "O"},
                  {});
        image.Key(2,
                  true,
                  {.name = "RAMP", .channel = "8", .group = "O", .options = "-6 -30"},
                  {.name = "RAMP", .channel = "8", .group = "O", .options = "0"},
                  {.deviceId = '0', .name = "GAIN", .channel = "8", .group = "O"},
                  {});
        // Unused keys are not blank: their digit, unit type and device characters are still
        // written and count in the checksum.
        for (std::size_t k = 3; k < 8; ++k) {
            image.Key(k, false, {}, {}, {.deviceId = '0'}, {});
        }
        image.Checksum();
        return image;
    }

    // Neither a terminator nor a length check is added. Short text relies on the zeros already
    // there, and long text runs into the next field.
    void Text(std::size_t offset, std::string_view text) {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    std::array<std::uint8_t, kSize> bytes{};

  private:
    // The offsets leave 16 bytes for the name, 4 for the channel, 6 for the group and 32 for the
    // options, 60 in total with the two leading characters.
    void Command(std::size_t at, const CommandFields& f) {
        bytes[at] = static_cast<std::uint8_t>(f.unitType);
        bytes[at + 1] = static_cast<std::uint8_t>(f.deviceId);
        Text(at + 2, f.name);
        Text(at + 18, f.channel);
        Text(at + 22, f.group);
        Text(at + 28, f.options);
    }

    // This matches Command up to the group; then come 8 bytes for the value and 20 for the display
    // text, 56 in total.
    void Response(std::size_t at, const ResponseFields& f) {
        bytes[at] = static_cast<std::uint8_t>(f.unitType);
        bytes[at + 1] = static_cast<std::uint8_t>(f.deviceId);
        Text(at + 2, f.name);
        Text(at + 18, f.channel);
        Text(at + 22, f.group);
        Text(at + 28, f.value);
        Text(at + 36, f.lcdText);
    }
};

}  // namespace sim
