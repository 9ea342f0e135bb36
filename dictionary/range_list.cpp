/*
 * Turns range-list text into its members and offers the small text helpers for that work.
 * SplitText cuts a list at commas, ExpandRangeList cuts each item at "|", and ExpandItem reads the
 * item as integer, then decimal, then single character, then plain text; the first reading that
 * fits decides. Members gather in an ExpandedList, whose text and count grow together. Splitting
 * and lookup expand the list first and cut the result at commas again. No state is kept between
 * calls.
 */
#include "dictionary/range_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace dict {
namespace {

// Characters that rule out an integer wherever they stand. Plus and minus are absent because they
// may be signs; "." is present, so "1.5" fails as an integer and goes on to the decimal reading.
constexpr std::u16string_view kRefusedPunctuation = u"~`!@#$%^&*()_=<>?:;,.\"/|{}";

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

char16_t LowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string OneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return Widen(text);
}

// The count, not the text, decides whether a comma is due, so the two must change together.
void Append(ExpandedList& out, std::u16string_view member) {
    if (out.count > 0) {
        out.text += u',';
    }
    out.text += member;
    ++out.count;
}

void AppendAll(ExpandedList& out, const ExpandedList& members) {
    // An item without members, such as "5|3", must not leave a stray comma behind.
    if (members.count == 0) {
        return;
    }
    if (out.count > 0) {
        out.text += u',';
    }
    out.text += members.text;
    out.count += members.count;
}

// The members of one item "first" or "first|second".
ExpandedList ExpandItem(std::u16string_view first, std::optional<std::u16string_view> second) {
    ExpandedList out;
    // Integers are tried first because TextToFloat accepts them too and would turn "3" into "3.0".
    // Once the first bound is an integer, a second one that is not, as in "1|A", gives no members.
    if (const auto lo = TextToInteger(first)) {
        if (!second) {
            Append(out, Widen(std::to_string(*lo)));
        } else if (const auto hi = TextToInteger(*second)) {
            // The 64-bit counter can step past an upper bound of 2147483647, which ends the loop
            // without overflow.
            for (std::int64_t v = *lo; v <= *hi; ++v) {
                Append(out, Widen(std::to_string(v)));
            }
        }
        return out;
    }
    if (const auto lo = TextToFloat(first)) {
        const auto hi = second ? TextToFloat(*second) : std::nullopt;
        // A missing or unreadable second bound falls back to the first and gives one member;
        // "0.5|3" gives "0.5,3.0".
        return FormatValueRange(*lo, hi.value_or(*lo));
    }
    if (first.size() == 1) {
        // Characters compare by their low byte.
        const int from = first[0] & 0xFF;
        // Only the first character of the second bound counts. "A|F" runs from 65 to 70 and gives
        // six members; "*" gives itself.
        const int to = (second && !second->empty()) ? ((*second)[0] & 0xFF) : from;
        for (int c = from; c <= to; ++c) {
            Append(out, std::u16string(1, static_cast<char16_t>(c)));
        }
        return out;
    }
    // Longer text is one literal member and its second bound is dropped: "AB|AD" gives "AB".
    Append(out, first);
    return out;
}

}  // namespace

std::optional<std::int32_t> LeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t magnitude = 0;
    // One above the largest 32-bit value, so that -2147483648 can still be read; the positive
    // 2147483648 is refused after the loop. Checking after each digit keeps the 64-bit magnitude
    // from overflowing.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> TextToInteger(std::u16string_view text) {
    // The whole text is checked before any digit is read, so "12ab" is refused here although
    // LeadingInteger reads 12. A text without digits that passes, even an empty one, reads as 0.
    for (const char16_t c : text) {
        const char16_t lower = LowerAscii(c);
        if ((lower >= u'a' && lower <= u'z') ||
            kRefusedPunctuation.find(c) != std::u16string_view::npos) {
            return std::nullopt;
        }
    }
    return LeadingInteger(text);
}

std::optional<double> TextToFloat(std::u16string_view text) {
    // Empty parts are skipped, so ".5" and "5." have one part each and are accepted, while "."
    // alone has none and is refused.
    const std::vector<std::u16string_view> parts = SplitText(text, u'.');
    if (parts.empty() || parts.size() > 2) {
        return std::nullopt;
    }
    for (const std::u16string_view part : parts) {
        if (!TextToInteger(part)) {
            return std::nullopt;
        }
    }
    // Every character is now a blank, sign, digit or "." (any other would have been refused
    // unless it lies beyond ASCII, which ends the number).
    std::string narrow;
    // Blanks and the sign are taken off by hand because std::from_chars skips no blanks and
    // accepts no plus. "-0.5" is parsed as 0.5 and negated at the end.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == u'.'); ++i) {
        narrow.push_back(static_cast<char>(text[i]));
    }
    double value = 0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return negative ? -value : value;
}

ExpandedList ExpandRangeList(std::u16string_view list) {
    ExpandedList out;
    for (const std::u16string_view item : SplitText(list, u',')) {
        const std::size_t bar = item.find(u'|');
        // Without a bar the position is npos and substr takes the whole item. "0|7,*" expands to
        // the eight digits and "*", nine members.
        const std::u16string_view first = item.substr(0, bar);
        std::optional<std::u16string_view> second;
        if (bar != std::u16string_view::npos) {
            second = item.substr(bar + 1);
        }
        AppendAll(out, ExpandItem(first, second));
    }
    return out;
}

ExpandedList FormatValueRange(double lo, double hi) {
    ExpandedList out;
    if (hi < lo) {
        return out;
    }
    Append(out, OneDecimal(lo));
    // The bounds are compared before rounding: equal bounds give one member, while 1.01 and 1.04
    // give "1.0,1.0".
    if (hi > lo) {
        Append(out, OneDecimal(hi));
    }
    return out;
}

std::vector<std::u16string> SplitList(std::u16string_view list, std::size_t itemWidth) {
    const ExpandedList expanded = ExpandRangeList(list);
    std::vector<std::u16string> members;
    members.reserve(expanded.count);
    for (const std::u16string_view member : SplitText(expanded.text, u',')) {
        if (member.size() < itemWidth) {
            // Members are copied because the views point into the local expanded text, which ends
            // with this call.
            members.emplace_back(member);
        }
    }
    return members;
}

// Works on the unexpanded items, so "0|7,*" is shown as "0-7, *".
std::u16string FormatRangeList(std::u16string_view list) {
    std::u16string out;
    for (const std::u16string_view item : SplitText(list, u',')) {
        if (!out.empty()) {
            out += u", ";
        }
        for (const char16_t c : item) {
            out += c == u'|' ? u'-' : c;
        }
    }
    return out;
}

std::size_t MergeChannelLists(std::span<const std::u16string> members, std::u16string& target) {
    std::vector<std::u16string> result;
    for (const std::u16string_view member : SplitText(target, u',')) {
        // Copied because the target, which the views point into, is cleared and rebuilt below.
        result.emplace_back(member);
    }
    const bool hadWildCard = !result.empty() && result.back() == u"*";
    if (hadWildCard) {
        result.pop_back();
    }
    for (const std::u16string& member : members) {
        // The search also covers members just added, so a duplicate within the new members goes in
        // once. Case matters.
        if (std::find(result.begin(), result.end(), member) == result.end()) {
            result.push_back(member);
        }
    }
    target.clear();
    for (const std::u16string& member : result) {
        if (!target.empty()) {
            target += u',';
        }
        target += member;
    }
    return result.size();
}

// Integers compare in their expanded form, so "5" is found in "0|9" but "05" is not. "*" matches
// only the text "*", and a decimal range only its two bounds.
bool ListHasMember(std::u16string_view list, std::u16string_view text) {
    const ExpandedList expanded = ExpandRangeList(list);
    for (const std::u16string_view member : SplitText(expanded.text, u',')) {
        if (member == text) {
            return true;
        }
    }
    return false;
}

std::size_t CountTokens(std::u16string_view text, std::u16string_view delimiters) {
    std::size_t count = 0;
    bool inToken = false;
    for (const char16_t c : text) {
        const bool delimiter = delimiters.find(c) != std::u16string_view::npos;
        // A token is counted at its first character, so "a,,b" cut at "," counts two.
        if (!delimiter && !inToken) {
            ++count;
        }
        inToken = !delimiter;
    }
    return count;
}

std::vector<std::u16string_view> SplitText(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> pieces;
    std::size_t start = 0;
    // After the last piece, start becomes size + 1 and ends the loop. The pieces are views into
    // the text, which must outlive them.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string ToUpperAscii(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 32);
        }
    }
    return upper;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    // The sizes must be compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

}  // namespace dict
