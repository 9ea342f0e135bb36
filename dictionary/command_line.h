#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The words of a stored command line ("#10 GAIN 1 I 10 A"): cut at blanks, a run of blanks
// counting as one; no other character separates.
namespace dict {

inline constexpr std::size_t kLongestCommandWord = 255;

// The words of the line in order; none when a word is longer than kLongestCommandWord, as the
// editor takes such a line for no command rather than read its words into the wrong fields.
std::optional<std::vector<std::u16string_view>> SplitCommandLine(std::u16string_view line);

}  // namespace dict
