#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/idl/property_ord.h"

class CQVXBinPacket;

// The property model every device class follows: range tests with their texts, values in
// hundredths of a dB, the on/off/toggle argument of received packets, and the checks of text
// and address properties. A refused value is a RangeError; the put returns 0x80040202 with its
// text and changes nothing.

struct RangeError {
    std::u16string text;
};

// Refused when hi < lo ("Lower boundary is greater then upper boundary.") or value outside
// [lo, hi] ("Value must be between lo and hi." with both bounds as decimal integers).
std::optional<RangeError> CheckRange(std::int32_t value, std::int32_t lo, std::int32_t hi);
std::optional<RangeError> CheckRangeShort(std::int16_t value, std::int16_t lo, std::int16_t hi);
// Whether a real value can be put at all: NaN and the infinities never can, whatever the range.
// Every check of a real-valued put asks this first.
bool IsRealValue(double value);
// Real values (dB and the like) compared in hundredths; the bounds are written with two
// significant digits (-65, 20, -1e+02). A value that is no real value gets the same text.
std::optional<RangeError> CheckRangeReal(double value, double lo, double hi);
// lo <= value <= hi compared as given (not in hundredths), for a real value only.
bool InRealRange(double value, double lo, double hi);

// x times 100, rounded half away from zero, limited to 16 bits.
std::int16_t ToHundredthsShort(double x);

// What applying a received packet to a field did.
struct PacketApply {
    bool handled = false;
    bool changed = false;
};

// Applies the packet's value (argIndex -1) or argument word argIndex to an on/off field. A
// value of 2 on an on/off/toggle argument toggles: it becomes 1 unless the field was 1, and
// the resolved value is written back into the packet.
PacketApply ApplyOnOffArgByte(CQVXBinPacket& packet, int argIndex, std::uint8_t& field);
PacketApply ApplyOnOffArgShort(CQVXBinPacket& packet, int argIndex, std::int16_t& field);

// Reads n wide characters from the packet's argument words from argIndex into a field of at
// least n + 1 characters, terminated.
PacketApply UpdateWideFieldFromPacket(const CQVXBinPacket& packet,
                                      std::size_t argIndex,
                                      std::size_t n,
                                      char16_t* field);

// Reads a narrow text of n bytes from the packet's argument words from argIndex (never past
// them) into a field of n + 1 bytes, zero-filled behind the text.
PacketApply UpdateAnsiFieldFromPacket(const CQVXBinPacket& packet,
                                      std::size_t argIndex,
                                      std::size_t n,
                                      char* field);
// A 32-bit field from argument word argIndex (-1: the packet's value), with the on/off/toggle
// rule of ApplyOnOffArgByte.
PacketApply UpdateNumberFieldFromPacket(CQVXBinPacket& packet, int argIndex, std::uint32_t& field);

// An IPv4 address in network byte order from dotted text shorter than 16 characters; refused
// ("Too many characters.", "Invalid IP Address.") for anything else, 255.255.255.255, and an
// address other than 0.0.0.0 that is no host address.
std::optional<RangeError> ParseIPAddressText(std::string_view text,
                                             bool allowZeroEnds,
                                             std::uint32_t& address);
// First and last byte not 255, and not 0 unless allowZeroEnds; address in network byte order.
bool IsValidHostAddress(std::uint32_t address, bool allowZeroEnds);
std::u16string GetIPAddressText(std::uint32_t address);

// An e-mail text: shorter than 42 characters ("Email address is too long.") and, when not
// empty, holding "@" and "." ("Email address is invalid.").
std::optional<RangeError> CheckEmailText(std::u16string_view text);
// A stored e-mail text as a wide string; refused above 41 characters.
std::optional<RangeError> GetEmailText(const char* field, std::u16string& text);
