/*
 * Pins down the unit type conversions by fixed examples: characters and names, positions within a
 * product line, membership, and the lists built from them. Several functions answer bad input with
 * an ordinary value instead of an error, so the cases include values out of range beside the good
 * ones. One test also compares the characters with the unit models of the service, which ties the
 * two tables together.
 */
#include "dictionary/unit_types.h"

#include <gtest/gtest.h>

#include <vector>

#include "dictionary/variant_list.h"
#include "service/codec/unit_models.h"

namespace dict {
namespace {

TEST(UnitTypeCharacters_Table, ToAndFromCharacters) {
    EXPECT_EQ(UnitTypeToChar(0), u"5");
    EXPECT_EQ(UnitTypeToChar(6), u"A");
    EXPECT_EQ(UnitTypeToChar(11), u"E");
    EXPECT_EQ(UnitTypeToChar(12), u".");
    // Types past either end, 13 and -1, both give "7" rather than an empty text.
    EXPECT_EQ(UnitTypeToChar(13), u"7");
    EXPECT_EQ(UnitTypeToChar(-1), u"7");
    EXPECT_EQ(UnitTypeFromChar(u'A'), 6);
    EXPECT_EQ(UnitTypeFromChar(u'a'), -1);
    EXPECT_EQ(UnitTypeFromChar(u'E'), 11);
    EXPECT_EQ(UnitTypeFromChar(u'.'), 12);
    // The text form differs from the single character form: it accepts a lower case "a" as 6 where
    // the character gives -1, and it answers 12 for "E" where the character gives 11. Empty text
    // gives 12 too.
    EXPECT_EQ(UnitTypeFromCharText(u"a"), 6);
    EXPECT_EQ(UnitTypeFromCharText(u""), 12);
    EXPECT_EQ(UnitTypeFromCharText(u"E"), 12);
    EXPECT_EQ(UnitTypeFromName(u"dovrance kasdre"), 8);
    EXPECT_EQ(UnitTypeFromName(u"Local"), 12);
    EXPECT_EQ(DictUnitTypeName(10), u"Dovrance Lumbrek");
    EXPECT_EQ(DictUnitTypeName(11), u"Local");
}

// The command lines the editors build address the unit models the service knows.
TEST(UnitTypeCharacters_ServiceModels, MatchTheServiceModelCharacters) {
    // The two arrays are paired by index, so type 6 goes with 'A'; a type added to one needs its
    // character at the same place in the other.
    const std::int32_t unitTypes[] = {3, 4, 5, 6, 7, 8};
    const char characters[] = {'1', '2', '3', 'A', 'D', 'G'};
    std::vector<char> serviceCharacters;
    for (const unit_model::UnitModel& model : unit_model::UnitModels()) {
        serviceCharacters.push_back(model.unitCharacter);
    }
    for (std::size_t i = 0; i < std::size(unitTypes); ++i) {
        EXPECT_EQ(UnitTypeToChar(unitTypes[i]), std::u16string(1, characters[i]));
        EXPECT_NE(std::find(serviceCharacters.begin(), serviceCharacters.end(), characters[i]),
                  serviceCharacters.end());
    }
}

TEST(UnitTypeIndex_Table, PositionsPerProductLine) {
    struct Case {
        std::int32_t line;
        std::int32_t unitType;
        std::int32_t position;
    };

    const Case cases[] = {
        {prodLine_All, 0, 0},
        {prodLine_All, 10, 10},
        {prodLine_All, 11, 0},
        {prodLine_All, 12, 12},
        {prodLine_QVX, 2, 2},
        {prodLine_QVX, 12, 3},
        {prodLine_QVX, 5, 0},
        {prodLine_Dovrance, 3, 0},
        {prodLine_Dovrance, 10, 7},
        {prodLine_Dovrance, 2, 0},
        {prodLine_Dovrance, 12, 11},
        {prodLine_Telco_All, 9, 5},
        {prodLine_Telco_All, 12, 6},
        {prodLine_Telco_QVX, 2, 1},
        {prodLine_Telco_QVX, 12, 2},
        {prodLine_Telco_Dovrance, 4, 0},
        {prodLine_Telco_Dovrance, 12, 6},
        {6, 3, 0},
        {-1, 12, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitTypeIndex(c.line, c.unitType), c.position) << c.line << " " << c.unitType;
    }
}

TEST(UnitTypeFromIndex_Table, UnitTypesPerProductLine) {
    struct Case {
        std::int32_t line;
        std::int32_t position;
        std::int32_t unitType;
    };

    const Case cases[] = {
        {prodLine_All, 11, 11},
        {prodLine_All, 12, 12},
        {prodLine_QVX, 2, 2},
        {prodLine_QVX, 3, 12},
        {prodLine_Dovrance, 0, 3},
        {prodLine_Dovrance, 7, 10},
        {prodLine_Dovrance, 8, 12},
        {prodLine_Telco_All, 5, 9},
        {prodLine_Telco_All, 6, 12},
        {prodLine_Telco_QVX, 1, 2},
        {prodLine_Telco_Dovrance, 3, 9},
        {prodLine_Telco_Dovrance, 4, 12},
        {prodLine_Dovrance, -1, 12},
        {7, 0, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitTypeFromIndex(c.line, c.position), c.unitType) << c.line << " " << c.position;
    }
}

TEST(ProductLines_Membership, LinesHoldTheirUnitTypesAndLocal) {
    EXPECT_TRUE(UnitInProdLine(11, prodLine_All));
    EXPECT_TRUE(UnitInProdLine(12, prodLine_Telco_QVX));
    EXPECT_FALSE(UnitInProdLine(3, prodLine_QVX));
    EXPECT_TRUE(UnitInProdLine(9, prodLine_Telco_Dovrance));
    EXPECT_FALSE(UnitInProdLine(0, 6));
    // Type 12 resolves to a type of the line itself, 5 or 3 here, while another type such as 7
    // comes back unchanged.
    EXPECT_EQ(ResolveLocalUnitType(prodLine_Telco_Dovrance, 12), 5);
    EXPECT_EQ(ResolveLocalUnitType(prodLine_Dovrance, 12), 3);
    EXPECT_EQ(ResolveLocalUnitType(prodLine_Dovrance, 7), 7);
    EXPECT_EQ(UnitTypeRange(9).count, 12u);
}

TEST(BuiltLists_AllLine, TwelveEntriesTheLastEmpty) {
    com::Variant list;
    EXPECT_EQ(BuildUnitTypeList(prodLine_All, list), 12u);
    EXPECT_EQ(VariantArrayItem(list, 10), u"I");
    EXPECT_EQ(VariantArrayItem(list, 11), u"");
    // The same variant is filled again, so the items read afterwards must come from the latest
    // call.
    EXPECT_EQ(BuildUnitNameList(prodLine_Telco_Dovrance, list), 4u);
    EXPECT_EQ(VariantArrayItem(list, 0), u"Dovrance Plux");
    EXPECT_EQ(BuildUnitTypeList(prodLine_Telco_All, list), 6u);
    EXPECT_EQ(VariantArrayItem(list, 5), u"H");
}

TEST(BuildDeviceIDList_UnitTypes, SeventeenOnPluxNoneBeyondTheTable) {
    com::Variant list;
    EXPECT_EQ(BuildDeviceIDList(4, list), 17u);
    // The count includes the closing "*", which sits at index 16 of 17.
    EXPECT_EQ(VariantArrayItem(list, 16), u"*");
    com::Variant none;
    EXPECT_EQ(BuildDeviceIDList(11, none), 0u);
    EXPECT_EQ(BuildDeviceIDList(12, none), 0u);
    EXPECT_EQ(BuildDeviceIDList(-1, none), 0u);
    // Calls that return 0 must leave the variant empty, which is why they get a fresh one instead
    // of the list filled above.
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(BuildDeviceIDList(0, list), 9u);
}

}  // namespace
}  // namespace dict
