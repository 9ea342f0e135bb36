// The expansion references panel's rules without a display.

#include "console/processing/refs/expansion_refs_presenter.h"

#include <gtest/gtest.h>

#include "service/idl/object_types.h"

namespace processing {
namespace {

using P = ExpansionRefsPresenter;

TEST(ExpansionRefsPresenterTest, ItemsMapToOutputRefsAndBackByUnitType) {
    struct Case {
        int unitType;
        int item;
        std::optional<int> outputRef;
    };

    // On ID_QVXTykUnit the items are not contiguous in stored refs: items 0 to 8 give refs 1 to 9,
    // then item 9 jumps to 13 and item 12 gives 16. The other mapped types simply add one, so item
    // 9 of ID_QVXQarUnit is ref 10.
    const Case cases[] = {
        {ID_QVXTykUnit, 0, 1},
        {ID_QVXTykUnit, 8, 9},
        {ID_QVXTykUnit, 9, 13},  // its tenth item: the first virtual reference
        {ID_QVXTykUnit, 12, 16},
        {ID_QVXQarUnit, 9, 10},
        {ID_QVXQarUnit, 0, 1},
        {ID_QVXPluxUnit, 3, 4},
        {ID_DovranceSarnUnit, 12, 13},
        {ID_DovranceMorkUnit, 19, 20},
        {ID_DovranceQZUnit, 0, std::nullopt},
        {ID_QVXQarUnit, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::OutputRefOfItem(c.unitType, c.item), c.outputRef)
            << c.unitType << " item " << c.item;
        // The way back is checked only where a ref exists, since an empty optional must not be
        // dereferenced.
        if (c.outputRef) {
            EXPECT_EQ(P::ItemOfOutputRef(c.unitType, *c.outputRef), c.item)
                << c.unitType << " ref " << *c.outputRef;
        }
    }
}

TEST(ExpansionRefsPresenterTest, StoredRefsNoItemStandsForSelectNothing) {
    // Refs 10 to 12 fall in the gap between item 8 (ref 9) and item 9 (ref 13).
    for (const int ref : {10, 11, 12, 0, -3}) {
        EXPECT_EQ(P::ItemOfOutputRef(ID_QVXTykUnit, ref), std::nullopt) << ref;
    }
    EXPECT_EQ(P::ItemOfOutputRef(ID_QVXQarUnit, 0), std::nullopt);
    EXPECT_EQ(P::ItemOfOutputRef(ID_DovranceQZUnit, 3), std::nullopt);
    EXPECT_EQ(P::ItemOfOutputRef(ID_QVXQarUnit, 11), 10);
}

TEST(ExpansionRefsPresenterTest, OffersEveryUnitTypeButFiftyThree) {
    for (int type = 48; type <= 57; ++type) {
        // The loop runs two past each end of 50 to 55 to catch a range that is too wide.
        const bool offered = type >= 50 && type <= 55 && type != 53;
        EXPECT_EQ(P::OffersUnitType(type), offered) << type;
    }
}

TEST(ExpansionRefsPresenterTest, OutputItemsFallBackToNumberedNames) {
    // An empty name takes its own one-based position, and virtual references count again from 1.
    EXPECT_EQ(P::OutputItems({"Lobby", "", "PA"}, {"", "Room"}),
              (QStringList{"Lobby", "Output 2", "PA", "Virtual Ref 1", "Room"}));
    EXPECT_TRUE(P::OutputItems({}, {}).isEmpty());
}

}  // namespace
}  // namespace processing
