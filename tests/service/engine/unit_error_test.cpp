/*
 * Runs a table of unit error codes through the text lookup and the reported test. A code with no
 * text of its own appears as "$" and lowercase hex without leading zeros: 0xAB gives "$ab", 5
 * gives "$5".
 */
#include "service/engine/unit_error.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitErrorText, Table) {
    struct Case {
        std::uint32_t code;
        const char* text;
        bool reported;
    };

    const Case cases[] = {
        {0x80000001, "Memory Error", true},
        {0x80000005, "Argument Error", false},
        {0x80000006, "Unknown Command", true},
        {0x80000008, "Preset / Macro Error", true},
        {0x80000009, "$80000009", true},
        {0x8000000E, "K-Span is Busy", true},
        {5, "$5", true},
        {0xAB, "$ab", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitErrorText(c.code), c.text) << c.code;
        EXPECT_EQ(IsReportedUnitError(c.code), c.reported) << c.code;
    }
}

}  // namespace
