#pragma once

#include <span>
#include <string_view>

#include "platform/com/hresult.h"

namespace serial {

struct CommErrorEntry {
    std::string_view text;
    HRESULT result;
    std::string_view name;
};

struct CommStateEntry {
    std::string_view text;
    std::string_view name;
};

// Indexed by the error and state numbers.
std::span<const CommErrorEntry> CommErrorTable();
std::span<const CommStateEntry> CommStateTable();

}  // namespace serial
