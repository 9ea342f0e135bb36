/*
 * Checks the fixed mapping between a unit's type and device ID and its slot in the site's table,
 * in both directions. It also holds the slot ranges against the unit models, so the two tables
 * cannot drift apart.
 */
#include "service/objects/site_unit_table.h"

#include <gtest/gtest.h>

#include <set>

#include "service/codec/unit_models.h"

namespace {

// Each type owns a run of slots that starts where the previous one ends. Type 52 has 16 IDs and
// the others 8, so 52 starts at 16, 53 at 32 and 54 at 40, which puts 54 with ID 3 in slot 43. An
// address outside the runs gives -1.
TEST(SiteUnitTable, UnitSlotIndex_Table) {
    struct Case {
        std::int32_t type;
        std::int32_t id;
        int slot;
    };

    const Case cases[] = {
        {50, 0, 0},
        {50, 7, 7},
        {50, 8, -1},
        {51, 0, 8},
        {52, 0, 16},
        {52, 15, 31},
        {52, 16, -1},
        {53, 7, 39},
        {53, 8, -1},
        {54, 3, 43},
        {55, 7, 55},
        {56, 0, -1},
        {49, 0, -1},
        {-1, 0, -1},
        {-2, 0, -1},
        {50, -1, -1},
        {254, 254, -1},
        {255, 255, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(site_units::UnitSlotIndex(c.type, c.id), c.slot) << c.type << "," << c.id;
    }
}

TEST(SiteUnitTable, AddressOfSlot_InvertsSlotIndex_56Addresses) {
    std::set<int> slots;
    // Starts one below the table and ends one past it, so both ends are tried. Slots without an
    // address must lie outside the addressable ones.
    for (int slot = -1; slot <= site_units::kSlotCount; ++slot) {
        const auto address = site_units::AddressOfSlot(slot);
        if (!address) {
            EXPECT_TRUE(slot < 0 || slot >= site_units::kAddressableSlots) << slot;
            continue;
        }
        EXPECT_EQ(site_units::UnitSlotIndex(address->unitType, address->deviceId), slot);
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(site_units::kAddressableSlots));
}

TEST(SiteUnitTable, SlotRanges_CoverEachModelsDeviceIds) {
    ASSERT_EQ(site_units::SlotRanges().size(), unit_model::UnitModels().size());
    for (const site_units::SlotRange& range : site_units::SlotRanges()) {
        const unit_model::UnitModel* model = unit_model::FindUnitModel(range.unitType);
        ASSERT_NE(model, nullptr) << range.unitType;
        // Device IDs start at 0, so a highest ID of 7 needs 8 slots.
        EXPECT_EQ(range.idCount, model->maxDeviceId + 1) << range.unitType;
    }
}

// Types 53 and 54 keep their number in older records; the others have a different one there.
TEST(SiteUnitTable, OlderRecordTypes) {
    EXPECT_EQ(site_units::OlderRecordType(50), 28);
    EXPECT_EQ(site_units::OlderRecordType(51), 22);
    EXPECT_EQ(site_units::OlderRecordType(52), 25);
    EXPECT_EQ(site_units::OlderRecordType(53), 53);
    EXPECT_EQ(site_units::OlderRecordType(54), 54);
    EXPECT_EQ(site_units::OlderRecordType(55), 6);
}

}  // namespace
