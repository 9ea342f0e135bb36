/*
 * Turns an error code into text by a linear search of a constant table, with a hexadecimal form
 * for a code the table lacks.
 */
#include "service/engine/unit_error.h"

#include <cstdio>

namespace {

struct UnitErrorName {
    std::uint32_t code;
    const char* text;
};

// 0x80000009 has no entry, so it comes out as "$80000009".
constexpr UnitErrorName kUnitErrorNames[] = {
    {0x80000001, "Memory Error"},
    {0x80000002, "No Command Found"},
    {0x80000003, "Unknown Response"},
    {0x80000004, "Not Implemented"},
    {0x80000005, "Argument Error"},
    {0x80000006, "Unknown Command"},
    {0x80000007, "Bad Checksum"},
    {0x80000008, "Preset / Macro Error"},
    {0x8000000A, "Queue Error"},
    {0x8000000B, "Command Too Big"},
    {0x8000000C, "Password Error"},
    {0x8000000D, "Unit is Busy"},
    {0x8000000E, "K-Span is Busy"},
};

}  // namespace

std::string UnitErrorText(std::uint32_t code) {
    for (const UnitErrorName& name : kUnitErrorNames) {
        if (name.code == code) {
            return name.text;
        }
    }
    // "$", at most eight digits and the terminating null take 10 bytes, so 16 hold every 32-bit
    // code.
    char text[16];
    std::snprintf(text, sizeof(text), "$%x", code);
    return text;
}
