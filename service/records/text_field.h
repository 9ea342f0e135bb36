#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Narrow text fields of packed records: read up to the terminator, never past the field, and
// stored only whole.
namespace unit_settings {

// A text field as a string, read up to its first zero or its capacity, whichever comes first.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') {
        ++n;
    }
    return std::string_view(field, n);
}

// Stores text and a terminator when it fits (at most N - 1 characters); false, changing
// nothing, otherwise. The rest of the field is zeroed.
template <std::size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
    if (text.size() >= N) {
        return false;
    }
    std::fill(field, field + N, '\0');
    std::copy(text.begin(), text.end(), field);
    return true;
}

}  // namespace unit_settings
