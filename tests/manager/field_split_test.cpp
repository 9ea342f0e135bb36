/*
 * Checks how SplitFields cuts a line into fields, at commas and blanks by default or at another
 * given separator.
 */
#include "manager/field_split.h"

#include <gtest/gtest.h>

namespace manager {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitFields, Cases) {
    // Blanks beside a comma belong to it, so "a , b" has two fields, but "a,,b" keeps an empty
    // one. Quotes do not group. "a\x01" stands apart because \x01b would be one escape.
    const std::pair<std::string_view, Fields> cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a , b ,c", {"a", "b", "c"}},
        {"  a,b", {"a", "b"}},
        {"a b\tc", {"a", "b", "c"}},
        {"a  \t b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a", ""}},
        {",a", {"", "a"}},
        {"a ,", {"a", ""}},
        {"\"a b\",c", {"\"a", "b\"", "c"}},
        {"a\x01"
         "b",
         {"a", "b"}},
        {"", {}},
        {"   ", {}},
        {"x", {"x"}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(SplitFields(line), expected) << '"' << line << '"';
    }
}

TEST(SplitFields, OtherSeparator) {
    EXPECT_EQ(SplitFields("/opt/2/lib", '/'), (Fields{"", "opt", "2", "lib"}));
}

}  // namespace
}  // namespace manager
