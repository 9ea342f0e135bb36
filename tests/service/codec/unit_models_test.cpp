/*
 * Checks the unit model lookups against two tables written out by hand, both keyed by unit type 50
 * to 55. One table holds identities, which are looked up by unit type and by device type, and the
 * other holds channel counts. A separate test asks for values outside the tables. A new model
 * needs an identity row, since the table sizes are compared, and a count row if its counts are to
 * be checked.
 */
#include "service/codec/unit_models.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using unit_model::ChannelCounts;
using unit_model::FindUnitModel;
using unit_model::FindUnitModelByDeviceType;
using unit_model::UnitModel;

struct IdentityRow {
    std::int32_t unitType;
    std::uint8_t deviceType;
    char character;
    const char* typeName;
    const char* displayName;
    std::uint8_t maxDeviceId;
};

// The character is the device type written as one digit that runs on into letters: 3 gives '3', 10
// gives 'A', 13 gives 'D' and 16 gives 'G'.
constexpr IdentityRow kIdentities[] = {
    {50, 3, '3', "DovranceMerq", "Dovrance Merq", 7},
    {51, 1, '1', "DovranceJyr", "Dovrance Jyr", 7},
    {52, 2, '2', "DovrancePlux", "Dovrance Plux", 15},
    {53, 10, 'A', "DovranceQz", "Dovrance QZ", 7},
    {54, 13, 'D', "DovranceSarn", "Dovrance Sarn", 7},
    {55, 16, 'G', "DovranceMork", "Dovrance Mork", 7},
};

TEST(UnitModels, EachUnitType_FindsItsIdentity) {
    // Fails as soon as a model is added or removed without a matching row here.
    ASSERT_EQ(unit_model::UnitModels().size(), std::size(kIdentities));
    for (const IdentityRow& row : kIdentities) {
        SCOPED_TRACE(row.unitType);
        const UnitModel* model = FindUnitModel(row.unitType);
        // Must stop the test on null, because the checks below dereference the model.
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->deviceType, row.deviceType);
        EXPECT_EQ(model->unitCharacter, row.character);
        EXPECT_EQ(model->typeName, row.typeName);
        EXPECT_EQ(model->displayName, row.displayName);
        EXPECT_EQ(model->maxDeviceId, row.maxDeviceId);
        // Compares pointers, so both lookups have to lead to the very same entry, not to two equal
        // ones.
        EXPECT_EQ(FindUnitModelByDeviceType(row.deviceType), model);
    }
}

TEST(UnitModels, OtherValues_FindNothing) {
    // 49 and 56 lie just outside the known range of 50 to 55.
    for (std::int32_t type : {0, 22, 49, 56, -1}) {
        EXPECT_EQ(FindUnitModel(type), nullptr) << type;
    }
    for (std::uint32_t deviceType : {0u, 4u, 14u, 254u, 255u}) {
        EXPECT_EQ(FindUnitModelByDeviceType(deviceType), nullptr) << deviceType;
    }
    // CountsOf returns a reference even for an unknown type. The counts read here are zero, and
    // the first line is 1, which still equals mics + 1.
    const ChannelCounts& none = unit_model::CountsOf(22);
    EXPECT_EQ(none.mics, 0);
    EXPECT_EQ(none.macros, 0);
    EXPECT_EQ(none.firstLine, 1);
}

// mics, lines, first line, outputs, processing, gating, faders, virtual refs, telco rx, telco tx,
// phone book.
struct CountRow {
    std::int32_t unitType;
    // Compared by index, so the order must stay the same as in the array built by the count test.
    int counts[11];
};

constexpr CountRow kCounts[] = {
    {50, {4, 4, 5, 9, 4, 8, 4, 4, 1, 1, 1}},
    {51, {8, 4, 9, 12, 8, 8, 4, 4, 0, 0, 0}},
    {52, {0, 2, 1, 2, 0, 0, 0, 0, 1, 1, 1}},
    {53, {8, 4, 9, 0, 8, 8, 4, 0, 0, 0, 0}},
    {54, {8, 4, 9, 13, 8, 8, 4, 4, 1, 1, 1}},
    {55, {8, 4, 9, 12, 8, 8, 4, 4, 0, 0, 0}},
};

TEST(UnitModels, Counts_FollowTheModelTable) {
    for (const CountRow& row : kCounts) {
        SCOPED_TRACE(row.unitType);
        const ChannelCounts& c = unit_model::CountsOf(row.unitType);
        // Follows the column order of CountRow. The "column" number in a failure message is an
        // index into this list, so column 3 means outputs.
        const int actual[] = {c.mics,
                              c.lines,
                              c.firstLine,
                              c.outputs,
                              c.processing,
                              c.gating,
                              c.faders,
                              c.virtualRefs,
                              c.telcoRx,
                              c.telcoTx,
                              c.phoneBook};
        for (std::size_t i = 0; i < std::size(actual); ++i) {
            EXPECT_EQ(actual[i], row.counts[i]) << "column " << i;
        }
        // Every model: line inputs follow the microphones, and the shared kinds.
        EXPECT_EQ(c.firstLine, c.mics + 1);
        EXPECT_EQ(c.expansionAudio, 12);
        EXPECT_EQ(c.expansionRefs, 4);
        EXPECT_EQ(c.presets, 32);
        EXPECT_EQ(c.macros, 255);
        EXPECT_EQ(c.gpio, 1);
        EXPECT_EQ(c.signalGenerator, 1);
        EXPECT_EQ(c.timedEvents, 1);
        EXPECT_EQ(c.web, 1);
        EXPECT_EQ(c.matrix, 1);
        EXPECT_EQ(c.gpioPorts, 2);
    }
}

}  // namespace
