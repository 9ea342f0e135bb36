/*
 * Converts GUIDs to and from their braced text and hashes them for unordered containers. The
 * UTF-16 functions go through the narrow ones, so both widths accept and produce the same text.
 */
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/text/ascii.h"

namespace com {

std::optional<GUID> ParseGuid(std::u16string_view text) {
    const std::optional<std::string> narrow = platform::text::NarrowAscii(text);
    if (!narrow) {
        return std::nullopt;
    }
    return ParseGuid(std::string_view(*narrow));
}

std::string FormatGuid(const GUID& g) {
    // The extra char holds the terminator snprintf writes; the returned string leaves it out.
    char text[kGuidTextLength + 1];
    std::snprintf(text,
                  sizeof text,
                  "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3),
                  g.Data4[0],
                  g.Data4[1],
                  g.Data4[2],
                  g.Data4[3],
                  g.Data4[4],
                  g.Data4[5],
                  g.Data4[6],
                  g.Data4[7]);
    return std::string(text, kGuidTextLength);
}

std::u16string FormatGuidUtf16(const GUID& g) {
    const std::string narrow = FormatGuid(g);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace com

std::size_t std::hash<GUID>::operator()(const GUID& g) const noexcept {
    // Mixes exactly the fields operator== compares, so equal GUIDs hash equally; overflow just
    // wraps, as size_t is unsigned.
    std::size_t h = g.Data1;
    h = h * 31 + g.Data2;
    h = h * 31 + g.Data3;
    for (const std::uint8_t b : g.Data4) {
        h = h * 31 + b;
    }
    return h;
}
