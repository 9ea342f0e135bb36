/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and appending it in the
 * other encoding. Both decoders report a step: a code point with the units it took, or a reason
 * with the units to skip. The strict conversions stop at the first reason, while the lossy ones
 * put a replacement character in its place and go on. Each step is at least one unit long, even
 * after an error, so the loops end on any input.
 */
#include "platform/com/bstr.h"

#include <cstdint>

namespace com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One step of decoding: the code point and the bytes it took, or the reason and the length of
// the maximal ill-formed part (at least one byte), which the lossy form replaces as one.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t length = 0;
    const char* error = nullptr;
};

// The index must lie inside the text. The lead byte fixes the length and the allowed range of the
// second byte; the remaining bytes need only be continuation bytes.
Utf8Step DecodeUtf8At(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) {
        return {b0, 1, nullptr};
    }
    if (b0 < 0xC0) {
        return {0, 1, "unexpected continuation byte"};
    }
    // 0xC0 and 0xC1 could only encode values below 0x80, which have a one-byte form.
    if (b0 < 0xC2) {
        return {0, 1, "overlong encoding"};
    }
    // Lead bytes from 0xF5 up would start values above U+10FFFF or are no lead bytes at all.
    if (b0 > 0xF4) {
        return {0, 1, "invalid byte"};
    }
    const std::size_t n = b0 < 0xE0 ? 2 : (b0 < 0xF0 ? 3 : 4);
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    // Set for just the four lead bytes that narrow the range, so it is not null when the range
    // test below fails on a continuation byte.
    const char* narrowed = nullptr;
    if (b0 == 0xE0) {
        lo = 0xA0;
        narrowed = "overlong encoding";
    } else if (b0 == 0xED) {
        hi = 0x9F;
        narrowed = "encoded surrogate";
    } else if (b0 == 0xF0) {
        lo = 0x90;
        narrowed = "overlong encoding";
    } else if (b0 == 0xF4) {
        hi = 0x8F;
        narrowed = "code point above U+10FFFF";
    }
    // Keeps the payload bits of the lead byte: for three bytes the mask is 0xFF >> 4 = 0x0F, so
    // 0xE2 gives 2.
    char32_t cp = b0 & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) {
            return {0, k, "truncated sequence"};
        }
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        const bool continuation = b >= 0x80 && b <= 0xBF;
        // Only the lead byte is consumed, and the next byte is decoded afresh as an unexpected
        // continuation. The lossy form thus turns ED A0 80 into three replacement characters.
        if (k == 1 && continuation && (b < lo || b > hi)) {
            return {0, 1, narrowed};
        }
        // The k bytes accepted so far form one fault and the offending byte is kept for the next
        // step: E2 82 41 becomes one replacement character followed by "A".
        if (!continuation) {
            return {0, k, "truncated sequence"};
        }
        // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, n, nullptr};
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // The remaining 20 bits are split in two halves: U+1F600 leaves 0xF600, whose upper ten bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Picks the shortest form, which the decoder above requires: U+00E9 becomes C3 A9. The code point
// must be valid, as no range is checked here.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Works as Utf8Step does, with the length counted in 16-bit units.
struct Utf16Step {
    char32_t codePoint = 0;
    std::size_t length = 0;
    const char* error = nullptr;
};

Utf16Step DecodeUtf16At(std::u16string_view s, std::size_t i) {
    const char16_t u = s[i];
    if (u < 0xD800 || u > 0xDFFF) {
        return {u, 1, nullptr};
    }
    if (u >= 0xDC00) {
        return {0, 1, "unpaired low surrogate"};
    }
    // Only the high surrogate is consumed, so the unit after it is still decoded on its own.
    if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) {
        return {0, 1, "unpaired high surrogate"};
    }
    // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                        (static_cast<char32_t>(s[i + 1]) - 0xDC00);
    return {cp, 2, nullptr};
}

void SetError(UtfError* error, std::size_t offset, const char* reason) {
    if (error) {
        error->offset = offset;
        error->reason = reason;
    }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, UtfError* error) {
    std::u16string out;
    // Enough for the whole result: a UTF-8 byte never yields more than one UTF-16 unit, and four
    // bytes yield two.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Step step = DecodeUtf8At(utf8, i);
        if (step.error) {
            SetError(error, i, step.error);
            return std::nullopt;
        }
        AppendUtf16(out, step.codePoint);
        i += step.length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16, UtfError* error) {
    std::string out;
    // Only a starting size, since one unit can need three bytes; the string grows as required.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        const Utf16Step step = DecodeUtf16At(utf16, i);
        if (step.error) {
            SetError(error, i, step.error);
            return std::nullopt;
        }
        AppendUtf8(out, step.codePoint);
        i += step.length;
    }
    return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Step step = DecodeUtf8At(utf8, i);
        // The code point of a failed step is 0 and must not be appended.
        AppendUtf16(out, step.error ? kReplacement : step.codePoint);
        i += step.length;
    }
    return out;
}

std::string Utf16ToUtf8Lossy(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        const Utf16Step step = DecodeUtf16At(utf16, i);
        AppendUtf8(out, step.error ? kReplacement : step.codePoint);
        i += step.length;
    }
    return out;
}

}  // namespace com
