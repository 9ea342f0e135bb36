#pragma once

#include <string>
#include <string_view>

// Texts of the settings document as the wide characters (code points) the archive writes.
namespace Settings {

// Ampersand, less-than, greater-than, double quote and apostrophe become their entities; a
// surrogate pair becomes one code point. What XML 1.0 cannot carry (C0 controls other than tab,
// LF and CR, a lone surrogate, U+FFFE and U+FFFF) becomes U+FFFD, so every document stays
// readable.
std::wstring EscapeWideText(std::u16string_view text);

// The same for an 8-bit text, each byte taken as the code point of the same number.
std::wstring EscapeNarrowText(std::string_view text);

}  // namespace Settings
