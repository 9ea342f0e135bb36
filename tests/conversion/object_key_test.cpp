/*
 * Pins the 64-bit keys that identify units, objects and filter bands: which arguments are
 * accepted, which byte each one lands in, and how the finished keys compare. It also checks the
 * translation from object model codes to the unit type codes used in records. Other tests rely on
 * these keys to index units, faders and filters.
 */
#include "conversion/settings/object_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Settings::MakeObjectKey;
using Settings::MakeUnitKey;

// One call of MakeObjectKey. An error of nullopt means the call must return; otherwise it holds
// the exact text of the exception.
struct KeyCase {
    std::array<std::int32_t, 7> arguments;  // leading, unit type, unit ID, object type, ...
    std::optional<std::string> error;
};

TEST(ObjectKey_Make, Ranges_AcceptedOrRefusedWithTheirText) {
    const KeyCase cases[] = {
        {{0, 255, 255, 58, 255, 4, 255}, std::nullopt},
        {{0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{0, 256, 0, 0, 0, 0, 0}, "Invalid unit type"},
        {{0, -1, 0, 0, 0, 0, 0}, "Invalid unit type"},
        {{0, 0, 256, 0, 0, 0, 0}, "Invalid unit ID"},
        {{0, 0, -1, 0, 0, 0, 0}, "Invalid unit ID"},
        {{0, 0, 0, 59, 0, 0, 0}, "Invalid object type"},
        {{0, 0, 0, -1, 0, 0, 0}, "Invalid object type"},
        {{0, 0, 0, 0, 256, 0, 0}, "Invalid object ID"},
        {{0, 0, 0, 0, 0, 1, 0}, "Invalid filter type"},
        {{0, 0, 0, 0, 0, 2, 0}, "Invalid filter type"},
        {{0, 0, 0, 0, 0, 3, 0}, "Invalid filter type"},
        {{0, 0, 0, 0, 0, 5, 0}, "Invalid filter type"},
        {{0, 0, 0, 0, 0, 4, 256}, "Invalid filter ID"},
        // The first failed test names the error.
        {{0, 256, 256, 59, 256, 5, 256}, "Invalid unit type"},
        {{0, 3, 2, 59, 256, 0, 0}, "Invalid object type"},
    };
    for (const KeyCase& c : cases) {
        const auto& a = c.arguments;
        SCOPED_TRACE(testing::PrintToString(a));
        // Both outcomes are checked: a call that returns must have no expected error, and a thrown
        // text never equals nullopt, so refusing a valid row fails too.
        try {
            MakeObjectKey(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            EXPECT_FALSE(c.error.has_value());
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::optional<std::string>(e.what()), c.error);
        }
    }
}

// From the top the bytes are leading, zero, unit type, unit ID, object type, object ID, filter
// type and filter ID. MakeUnitKey(3, 2) therefore equals an object key whose last four bytes are
// zero.
TEST(ObjectKey_Make, Bytes_MostSignificantFirst) {
    EXPECT_EQ(MakeUnitKey(3, 2), 0x0000030200000000u);
    EXPECT_EQ(MakeObjectKey(0, 3, 2, 5, 1, 0, 0), 0x0000030205010000u);
    EXPECT_EQ(MakeObjectKey(0, 3, 2, 5, 1, 4, 2), 0x0000030205010402u);
    // Only the leading byte's low 8 bits reach the key.
    EXPECT_EQ(MakeObjectKey(0x1AB, 3, 2, 0, 0, 0, 0), 0xAB00030200000000u);
}

// With the filter bytes lowest, even band 255 (ending 1001 04FF) stays below object 2 (ending 1002
// 0000), so ascending order keeps bands beside their owner.
TEST(ObjectKey_Make, Order_ByObjectThenBandsRightAfterTheirOwner) {
    const std::uint64_t owner = MakeObjectKey(0, 3, 2, 16, 1, 0, 0);
    const std::uint64_t band1 = MakeObjectKey(0, 3, 2, 16, 1, 4, 1);
    const std::uint64_t band255 = MakeObjectKey(0, 3, 2, 16, 1, 4, 255);
    const std::uint64_t next = MakeObjectKey(0, 3, 2, 16, 2, 0, 0);
    const std::uint64_t nextUnit = MakeUnitKey(3, 3);
    EXPECT_LT(owner, band1);
    EXPECT_LT(band1, band255);
    EXPECT_LT(band255, next);
    EXPECT_LT(next, nextUnit);
}

// The inputs 50 to 55 are the unit types ReadObjectFileName yields. Other codes give 0, including
// 3, which is itself a result.
TEST(ObjectKey_SettingsUnitType, ObjectModelCodes_RecordCodes) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {50, 3}, {51, 1}, {52, 2}, {53, 10}, {54, 13}, {55, 16}, {56, 0}, {49, 0}, {0, 0}, {3, 0}};
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(Settings::SettingsUnitType(code), expected) << code;
    }
}

}  // namespace
