#pragma once

#include <array>
#include <string>
#include <string_view>

namespace keypad {

// The value arguments of a command line as a record keeps them: up to three words separated by
// blanks. Runs of blanks separate words; a part in double quotation marks stays one word, its
// quotes kept. A missing word is empty; words past the third are dropped.
std::array<std::string, 3> SplitValueWords(std::string_view field);

// `field` with word `index` (0 to 2) replaced by `word`, always rebuilt as word 0 + " " + word 1
// + " " + word 2.
std::string ReplaceValueWord(std::string_view field, int index, const std::string& word);

}  // namespace keypad
