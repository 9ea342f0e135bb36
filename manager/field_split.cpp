/*
 * Cuts a line into fields in one forward pass, with blanks or a separator as the boundary.
 */
#include "manager/field_split.h"

namespace manager {

namespace {

// Blanks and control characters (every byte up to the space).
bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < line.size() && IsSpace(line[i])) {
            ++i;
        }
    };
    skipSpaces();
    while (i < line.size()) {
        const std::size_t start = i;
        // May take no characters when the line is at a separator; that is how an empty field
        // arises.
        while (i < line.size() && !IsSpace(line[i]) && line[i] != separator) {
            ++i;
        }
        fields.emplace_back(line.substr(start, i - start));
        skipSpaces();
        if (i < line.size() && line[i] == separator) {
            ++i;
            skipSpaces();
            // The loop would end here without a field after the last separator. "a, b,," gives
            // "a", "b" and two empty fields.
            if (i == line.size()) {
                fields.emplace_back();
            }
        }
    }
    return fields;
}

}  // namespace manager
