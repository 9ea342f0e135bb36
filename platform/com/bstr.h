#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace com {

// The system's wide string (BSTR): UTF-16 code units, owning, freed by its destructor. A null
// BSTR and an empty one are the same value here, as COM treats them. May hold any code units,
// including zeros and unpaired surrogates, exactly as it was given.
using Bstr = std::u16string;

// Where and why a text is not well-formed.
struct UtfError {
    std::size_t offset = 0;  // index of the first offending code unit in the input
    std::string reason;      // e.g. "truncated sequence", "unpaired high surrogate"
};

// The project's conversions between UTF-8 (files, command lines, the registry, logs) and
// UTF-16 (BSTR, records on disk and on the wire). Characters above U+FFFF become surrogate
// pairs and back. Malformed input (invalid bytes, overlong forms, encoded surrogates, code
// points above U+10FFFF, truncated sequences; unpaired surrogates in UTF-16) gives none and,
// when `error` is given, the offset and reason of the first fault.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, UtfError* error = nullptr);

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16, UtfError* error = nullptr);

// The same, for text that is shown or logged rather than stored: every malformed part becomes
// U+FFFD, so the result is always well-formed.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);

std::string Utf16ToUtf8Lossy(std::u16string_view utf16);

}  // namespace com

using BSTR = com::Bstr;
