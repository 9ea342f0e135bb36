/*
 * Checks the version helpers: the configured version of a device type, its packing into one
 * integer, and the mismatch text.
 */
#include "service/objects/unit_base.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnitBase, ConfiguredVersion_OnlyForTheSixModels) {
    for (std::int32_t type = 50; type <= 55; ++type) {
        VersionTriple version;
        GetConfiguredVersion(type, version);
        // Packs to 65536 + 256 + 5 = 65797, version 1.1.5.
        EXPECT_EQ(PackVersion(version), (1 * 256 + 1) * 256 + 5) << type;
    }
    // Type 22 has no configured version, so the caller's triple must stay untouched.
    VersionTriple kept{9, 8, 7};
    GetConfiguredVersion(22, kept);
    EXPECT_EQ(PackVersion(kept), (9 * 256 + 8) * 256 + 7);
}

// 0xFF counts as -1, so a leading 0xFF gives -1 * 256 * 256 = -65536.
TEST(UnitBase, PackVersion_TakesEachByteAsSigned) {
    EXPECT_EQ(PackVersion({0, 0, 0xFF}), -1);
    EXPECT_EQ(PackVersion({0xFF, 0, 0}), -65536);
}

TEST(UnitBase, VersionMismatch_OnlyWhenTheMajorNumbersDiffer) {
    VersionTriple configured;
    GetConfiguredVersion(51, configured);
    std::u16string text;
    EXPECT_FALSE(FormatVersionMismatch(configured, {1, 4, 9}, "Dovrance Jyr", text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(FormatVersionMismatch(configured, {2, 0, 1}, "Dovrance Jyr", text));
    EXPECT_EQ(text,
              u"This Dovrance Jyr has a version of 2.0.1, while Dovrance Software is configured to "
              u"work with 1.1.5.");
}

}  // namespace
