/*
 * Turns UTF-16 or 8-bit text into escaped wide text. Both entry functions feed Append one code
 * point at a time, and Append alone picks entity, plain character or replacement.
 */
#include "conversion/settings/xml_text.h"

namespace Settings {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsXmlCharacter(char32_t c) {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    return !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void Append(std::wstring& out, char32_t c) {
    switch (c) {
        case '&':
            out += L"&amp;";
            break;
        case '<':
            out += L"&lt;";
            break;
        case '>':
            out += L"&gt;";
            break;
        case '"':
            out += L"&quot;";
            break;
        case '\'':
            out += L"&apos;";
            break;
        default:
            // Code points above U+FFFF need a 32-bit wchar_t to survive this cast.
            out += static_cast<wchar_t>(IsXmlCharacter(c) ? c : kReplacement);
            break;
    }
}

}  // namespace

std::wstring EscapeWideText(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look ahead, so a high surrogate at the very end goes on
        // alone.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        Append(out, c);
    }
    return out;
}

std::wstring EscapeNarrowText(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const char byte : text) {
        // Without unsigned char, a signed 0xE9 would widen to 0xFFFFFFE9 and be replaced.
        Append(out, static_cast<unsigned char>(byte));
    }
    return out;
}

}  // namespace Settings
