/*
 * Splits a field into three words and rebuilds it with one of them replaced.
 */
#include "keypad/value_words.h"

namespace keypad {

std::array<std::string, 3> SplitValueWords(std::string_view field) {
    std::array<std::string, 3> words;
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < words.size()) {
        while (at < field.size() && field[at] == ' ') {
            ++at;
        }
        if (at >= field.size()) {
            break;
        }
        std::string& word = words[count++];
        bool quoted = false;
        // A blank ends the word only outside quotes: 1 "a b" 2 gives 1, "a b" and 2. An unclosed
        // quote runs to the end.
        while (at < field.size() && (quoted || field[at] != ' ')) {
            if (field[at] == '"') {
                quoted = !quoted;
            }
            word += field[at++];
        }
    }
    return words;
}

std::string ReplaceValueWord(std::string_view field, int index, const std::string& word) {
    std::array<std::string, 3> words = SplitValueWords(field);
    // An index outside 0 to 2 throws std::out_of_range.
    words.at(static_cast<std::size_t>(index)) = word;
    return words[0] + " " + words[1] + " " + words[2];
}

}  // namespace keypad
