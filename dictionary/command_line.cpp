/*
 * Cuts a command line at blanks into views of the caller's text, so the words are valid only while
 * that text lives.
 */
#include "dictionary/command_line.h"

#include <algorithm>

namespace dict {

std::optional<std::vector<std::u16string_view>> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(u' ', at);
        if (start == std::u16string_view::npos) {
            break;
        }
        // The last word has no blank after it; clamping npos to the line's length gives its true
        // end and then stops the loop.
        const std::size_t end = std::min(line.find(u' ', start), line.size());
        if (end - start > kLongestCommandWord) {
            return std::nullopt;
        }
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace dict
