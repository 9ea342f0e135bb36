#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Range lists: the text form in which the dictionary gives admitted values, channels and device
// ids. A list is items cut at ","; an item is "lo|hi" of two integers (every integer between),
// of two decimal numbers (the two bounds only) or of two characters (every character between),
// or a single item taken as it stands; "*" means all. Pure functions, safe on any thread.
namespace dict {

// A list of members joined by "," and how many there are.
struct ExpandedList {
    std::u16string text;
    std::size_t count = 0;
};

// The text as a decimal integer: blanks, a sign and digits, read as far as they go; no integer
// when it holds a letter or one of ~`!@#$%^&*()_=<>?:;,."/|{} or when its value does not fit
// 32 bits.
std::optional<std::int32_t> TextToInteger(std::u16string_view text);

// Leading blanks, an optional sign and the digits that follow, as far as they go ("12ab" is 12,
// "x" 0); none when the value leaves 32 bits.
std::optional<std::int32_t> LeadingInteger(std::u16string_view text);
// The text as a decimal number: one or two parts around "." that are each integers.
std::optional<double> TextToFloat(std::u16string_view text);

// Every member of the list, in order.
ExpandedList ExpandRangeList(std::u16string_view list);

// "%.1f" of lo, or "%.1f,%.1f" of lo and hi; nothing when hi lies below lo.
ExpandedList FormatValueRange(double lo, double hi);

// The members of the expanded list; members not shorter than `itemWidth` are left out.
std::vector<std::u16string> SplitList(std::u16string_view list, std::size_t itemWidth = 256);

// The list for display: items as they stand, "|" shown as "-" and "," as ", ".
std::u16string FormatRangeList(std::u16string_view list);

// Appends to the comma list `target` each of `members` it lacks; a final "*" of the target moves
// behind the new members. Answers the number of members of the result.
std::size_t MergeChannelLists(std::span<const std::u16string> members, std::u16string& target);

// True when the expanded list has a member equal to the text (case-sensitive).
bool ListHasMember(std::u16string_view list, std::u16string_view text);

// Number of non-empty pieces of the text cut at any of the delimiters.
std::size_t CountTokens(std::u16string_view text, std::u16string_view delimiters);

// The pieces of the text cut at `separator`, empty ones skipped.
std::vector<std::u16string_view> SplitText(std::u16string_view text, char16_t separator);

// ASCII text as UTF-16.
std::u16string Widen(std::string_view ascii);

// The text with a-z as A-Z; other characters unchanged.
std::u16string ToUpperAscii(std::u16string_view text);

// Equal ignoring the case of ASCII letters.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace dict
