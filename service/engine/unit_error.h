#pragma once

#include <cstdint>
#include <string>

// Error codes that units report for a command they could not carry out.
inline constexpr std::uint32_t kUnitErrorArgument = 0x80000005;

// The text of a unit error: a known code by its name, any other as "$" and the code in
// lower-case hexadecimal (a one-byte code from an error marker, for example).
std::string UnitErrorText(std::uint32_t code);

// Whether clients hear of the error: an argument error is not reported.
inline bool IsReportedUnitError(std::uint32_t code) {
    return code != kUnitErrorArgument;
}
