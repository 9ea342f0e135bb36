#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/hex.h"

// A class, interface, type-library or application id. The values of the system's own ids are
// facts of the system and are written exactly as given, in their braced text form.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using CLSID = GUID;
using IID = GUID;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

namespace com {

// Length of the braced text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
inline constexpr std::size_t kGuidTextLength = 38;

// Parses the braced text form, hexadecimal digits in either letter case. Anything else (no
// braces, wrong length, misplaced hyphens, a non-hexadecimal digit, leading or trailing
// characters) gives none.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}' ||
        text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    GUID g;
    const auto field = [text](std::size_t pos, std::size_t digits) {
        return platform::text::ParseHexDigits(text.substr(pos, digits));
    };
    const std::optional<std::uint32_t> data1 = field(1, 8);
    const std::optional<std::uint32_t> data2 = field(10, 4);
    const std::optional<std::uint32_t> data3 = field(15, 4);
    if (!data1 || !data2 || !data3) {
        return std::nullopt;
    }
    g.Data1 = *data1;
    g.Data2 = static_cast<std::uint16_t>(*data2);
    g.Data3 = static_cast<std::uint16_t>(*data3);
    constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::optional<std::uint32_t> byte = field(kBytePos[i], 2);
        if (!byte) {
            return std::nullopt;
        }
        g.Data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return g;
}

// The same for UTF-16 text (a BSTR); a character outside ASCII gives none.
std::optional<GUID> ParseGuid(std::u16string_view text);

// An id written in the source: a malformed text does not compile.
consteval GUID MakeGuid(std::string_view text) {
    const std::optional<GUID> g = ParseGuid(text);
    if (!g) {
        throw "malformed GUID text";
    }
    return *g;
}

// The braced text form in upper-case hexadecimal digits, as the registry keys are written.
std::string FormatGuid(const GUID& g);

std::u16string FormatGuidUtf16(const GUID& g);

}  // namespace com

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept;
};
