/*
 * Builds wire frames for packet tests from plain numbers, so that a test states a command, its
 * argument words and, where it matters, the header fields. Frame lays these out high byte first
 * and completes the word count and checksum itself. The constants supply values for the command
 * field and for the group byte inside an argument word.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/store/byte_order.h"

// Command numbers and group codes the packet tests use, and a writer of wire frames by field.
namespace packet_test {

namespace Cmd {
// Frame writes the command into bytes 6 and 7, so kGain, 18, becomes 00 12 in hex.
inline constexpr std::uint16_t kAamb = 1;
inline constexpr std::uint16_t kCompress = 7;
inline constexpr std::uint16_t kDfltm = 11;
inline constexpr std::uint16_t kFilter = 14;
inline constexpr std::uint16_t kGain = 18;
inline constexpr std::uint16_t kLabel = 26;
inline constexpr std::uint16_t kLvl = 29;
inline constexpr std::uint16_t kTimeLocale = 34;
inline constexpr std::uint16_t kMtrx = 39;
inline constexpr std::uint16_t kMtrxLvl = 40;
inline constexpr std::uint16_t kMute = 41;
inline constexpr std::uint16_t kPreset = 46;
inline constexpr std::uint16_t kPrgString = 47;
inline constexpr std::uint16_t kRefSel = 48;
inline constexpr std::uint16_t kUid = 55;
inline constexpr std::uint16_t kPgpio = 62;
inline constexpr std::uint16_t kPutGet = 64;
inline constexpr std::uint16_t kMtrx2 = 65;
inline constexpr std::uint16_t kError = 66;
inline constexpr std::uint16_t kReset = 67;
inline constexpr std::uint16_t kFiltSel = 68;
inline constexpr std::uint16_t kAgcSet = 96;
inline constexpr std::uint16_t kDial = 104;
inline constexpr std::uint16_t kMinMax = 123;
inline constexpr std::uint16_t kSftyMute = 135;
inline constexpr std::uint16_t kLvlQuery = 156;
}  // namespace Cmd

// A group code fills one byte of an argument word: in 0x0303FB50 the second 03 is kGroupM.
inline constexpr std::uint8_t kGroupI = 1;
inline constexpr std::uint8_t kGroupO = 2;
inline constexpr std::uint8_t kGroupM = 3;
inline constexpr std::uint8_t kGroupG = 4;
inline constexpr std::uint8_t kGroupP = 5;
inline constexpr std::uint8_t kGroupE = 6;
inline constexpr std::uint8_t kGroupL = 7;
inline constexpr std::uint8_t kGroupU = 9;
inline constexpr std::uint8_t kGroupC = 14;
inline constexpr std::uint8_t kGroupR = 17;

// The defaults suit a test that cares only about command and words; one about addressing changes
// just the fields it needs.
struct FrameFields {
    std::uint16_t port = 0;
    std::uint8_t flags = kFlagAbsolute;
    std::uint8_t deviceType = 3;
    std::uint8_t deviceId = 0;
};

// A frame of command with the given argument words, its word count and checksum filled in.
inline std::vector<std::uint8_t> Frame(std::uint16_t command,
                                       std::initializer_list<std::uint32_t> words,
                                       FrameFields fields = {}) {
    std::vector<std::uint8_t> bytes(kPacketHeaderSize + 4 * words.size());
    bytes[0] = kPacketStart;
    byte_order::StoreBe16(bytes.data() + 1, fields.port);
    bytes[3] = fields.flags;
    bytes[4] = fields.deviceType;
    bytes[5] = fields.deviceId;
    byte_order::StoreBe16(bytes.data() + 6, command);
    byte_order::StoreBe16(bytes.data() + 8, static_cast<std::uint16_t>(words.size()));
    std::size_t offset = kPacketHeaderSize;
    // The word 0x0303FB50 goes out as 03 03 FB 50: channel 3, group 3, then -1200 in 16-bit two's
    // complement.
    for (std::uint32_t word : words) {
        byte_order::StoreBe32(bytes.data() + offset, word);
        offset += 4;
    }
    // Stored last, because the checksum is taken over the finished frame, while its own two bytes
    // still hold the vector's initial zeros.
    byte_order::StoreBe16(bytes.data() + 10, PacketChecksum(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace packet_test
