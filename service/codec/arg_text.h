#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text forms of command arguments and addresses in text command lines. A value is the number
// that travels in the binary packet; size is the argument's byte size (1, 2 or 4; other sizes are
// read and written as 32-bit). Reading refuses (nullopt) trailing garbage and values that do not
// fit the argument; an empty text reads as a missing argument (0, or 128 for a ramp target).

// Group letters of text commands: 1 I, 2 O, 3 M, 4 G, 5 P, 6 E, 7 L, 8 A, 9 U, 10 Y, 11 X, 12 F,
// 13 S, 14 C, 15 N (0 is also written N), 16 T, 17 R, 18 D, 19 V, 20 B, 21 Q, 22 W; other codes
// '?'. Reading also takes K for 19 and lower case; unknown letters (and texts that are not one
// letter) give 0. For EREF (24) N reads as 0.
char GroupLetter(std::int32_t code);
std::int32_t GroupCode(std::string_view text, std::uint16_t command);

// Meter-type letters: 1 I, 2 A, 3 N, 4 G, 5 R, 6 E, 7 T, 8 D, 9 C, 10 M, 11 S, 12 B, 13 L.
// Reading also takes Y for 10 and Z for 11.
char MeterLetter(std::int32_t code);
std::int32_t MeterCode(std::string_view text);

// The channel of an address in its group's form: 255 is "*" (in group C the signed number -1);
// gating groups from 5 ('A') to 30, processing blocks from 1 ('A') to 26 and expansion-bus
// channels from 1 ('O') to 12 are letters; anything else a signed 8-bit decimal.
std::string FormatAddressField(std::int32_t channel, std::int32_t group);
std::optional<std::int32_t> ReadAddressField(std::string_view text, std::int32_t group);

// Unit address characters of a command line. Device types: 0-9 '0'-'9', 10-13 'A'-'D', 14 and
// 254 '.', 15 and 255 '*', 16-35 'G'-'Z', else '?'. Device ids: hexadecimal '0'-'F', 254 '.',
// 255 '*', else '?'.
char DeviceTypeChar(std::int32_t deviceType);
char DeviceIdChar(std::int32_t deviceId);
// Reading takes '1', '2', '3', 'A', 'D', 'G' (device types 1, 2, 3, 10, 13, 16), '.' (254) and
// '*' (255); a device id is one hexadecimal digit, '.' or '*'. Anything else is refused.
std::optional<std::uint8_t> ReadDeviceTypeChar(char c);
std::optional<std::uint8_t> ReadDeviceIdChar(char c);

// The text of an argument value by its kind (eArgType). Channel arguments (kinds 7, 22) are
// written in address form for group. Kinds without a value form (strings, absolute/relative,
// undefined, ...) give nullopt: their text is not written from a value.
std::optional<std::string> FormatArgValue(std::uint8_t kind,
                                          std::uint16_t size,
                                          std::uint32_t value,
                                          std::int32_t group);
// The value of an argument text by its kind; channel arguments are read for group, group
// letters for command. A text argument reads as the number it holds, else 0; kinds without a
// value form read as 0.
std::optional<std::uint32_t> ReadArgValue(std::uint8_t kind,
                                          std::uint16_t size,
                                          std::string_view text,
                                          std::int32_t group,
                                          std::uint16_t command);

// Decimal integers (optional sign) and decimal numbers in hundredths (rounded half away from
// zero), refused when empty, with anything but digits, or outside [min, max].
std::optional<std::int64_t> ReadDecimal(std::string_view text, std::int64_t min, std::int64_t max);
std::optional<std::int64_t> ReadHundredths(std::string_view text,
                                           std::int64_t min,
                                           std::int64_t max);
