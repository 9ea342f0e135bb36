#pragma once

#include <cstdint>
#include <vector>

// Binary frames written down byte by byte, built by neither the service's packet code nor the
// simulator's framing, so that both are held to the same outside reference.
namespace test {

// "#30 GAIN 3 M -12.00 A": the gain of microphone 3 set to -12.00 dB, absolute, on device
// type 3, id 0.
inline std::vector<std::uint8_t> GainMicThreeFrame() {
    return {
        0x40,  // start
        0x00,  // port, high byte first as in every two-byte field
        0x00,
        0x20,  // flags: absolute
        0x03,  // device type
        0x00,  // device id
        0x00,  // command GAIN (18)
        0x12,
        0x00,  // one word
        0x01,
        0x41,  // checksum
        0x86,
        0x03,  // channel 3
        0x03,  // group M
        0xFB,  // -1200 (hundredths of a dB)
        0x50,
    };
}

}  // namespace test
