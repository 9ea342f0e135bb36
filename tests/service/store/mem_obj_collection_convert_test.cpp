#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "service/store/mem_obj_collection.h"

// Lookups with the rules of documents in the older format.
namespace {

using mem::CMemObj;
using mem::CMemObjCollection;

constexpr std::uint32_t kSite = 5;
constexpr std::uint32_t kUnitA = 28;
constexpr std::uint32_t kUnitB = 22;
constexpr std::uint32_t kChild = 9;
constexpr std::uint32_t kGpio = 15;

struct Entry {
    std::uint32_t type;
    std::uint32_t i0;
    std::uint32_t i1;
    std::uint8_t id;  // the record's only data byte
};

// Fills store so that its list reads entries from the head down, as a loaded document does.
void FillFromHead(CMemObjCollection& store, std::initializer_list<Entry> entries) {
    std::vector<Entry> list(entries);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CMemObj record(it->type, it->i0, it->i1, 0, 0);
        record.SetData({it->id});
        store.Add(std::move(record));
    }
    store.SetModified(true);
}

int FindId(CMemObjCollection& store,
           std::uint32_t type,
           int level,
           std::uint32_t i0,
           std::uint32_t i1,
           bool convert = true) {
    const auto found = store.Find(type, level, i0, i1, 0, 0, convert);
    return found ? found->GetData()[0] : 0;
}

TEST(ObjectStore_Convert, ChildLookup_WalksFromTheUnitFoundAndEndsAtTheNextUnit) {
    CMemObjCollection store;
    FillFromHead(store,
                 {{kSite, 0, 0, 1},
                  {kUnitA, 0, 0, 2},
                  {kChild, 0, 1, 3},
                  {kChild, 0, 2, 4},
                  {kUnitB, 1, 0, 5},
                  {kChild, 1, 1, 6}});
    // From the head the walk ends at the first unit.
    EXPECT_EQ(FindId(store, kChild, -1, 1, 1), 0);
    EXPECT_EQ(FindId(store, kChild, -1, 1, 1, false), 6);

    EXPECT_EQ(FindId(store, kUnitA, -1, 0, 0), 2);  // a unit: the whole list, and the cursor
    EXPECT_EQ(FindId(store, kChild, -1, 1, 1), 0);  // unit B's child lies past unit B
    EXPECT_EQ(FindId(store, kChild, 1, 7, 2), 4);
    // A child found does not become the cursor: the one before it is still found.
    EXPECT_EQ(FindId(store, kChild, 1, 7, 1), 3);

    EXPECT_EQ(FindId(store, kUnitB, -1, 1, 0), 5);
    EXPECT_EQ(FindId(store, kChild, 1, 7, 1), 6);
    EXPECT_EQ(FindId(store, kChild, 1, 7, 2), 0);  // wrapping ends at the site's first unit
}

TEST(ObjectStore_Convert, SiteRecord_LookedUpFromTheHead) {
    CMemObjCollection store;
    FillFromHead(store,
                 {{kSite, 0, 0, 1}, {kUnitA, 0, 0, 2}, {kChild, 0, 1, 3}, {kUnitB, 1, 0, 4}});
    EXPECT_EQ(FindId(store, kUnitA, -1, 0, 0), 2);
    EXPECT_EQ(FindId(store, kSite, -1, 0, 0), 1);
    EXPECT_EQ(FindId(store, 6, -1, 0, 0), 0);
}

TEST(ObjectStore_Convert, IndexOneMismatch_AcceptedForSomeTypesOnly) {
    for (std::uint32_t type : {7u, 18u, 20u, 27u, 31u, 8u, 19u, 30u}) {
        SCOPED_TRACE(type);
        CMemObjCollection store;
        FillFromHead(store, {{kUnitA, 0, 0, 1}, {type, 0, 5, 2}});
        const bool free = type == 7 || type == 18 || type == 20 || type == 27 || type == 31;
        EXPECT_EQ(FindId(store, type, -1, 0, 9), free ? 2 : 0);
        EXPECT_EQ(FindId(store, type, -1, 0, 9, false), 0);
        EXPECT_EQ(FindId(store, type, -1, 1, 5), 0);  // index 0 still counts
    }
}

void FillGpioUnit(CMemObjCollection& store) {
    CMemObj unit(kUnitA, 0, 0, 0, 0);
    unit.SetData({100});
    for (std::uint8_t pin = 28; pin >= 1; --pin) {
        CMemObj record(kGpio, 0, pin, 0, 0);
        record.SetData({pin});
        store.Add(std::move(record));
    }
    store.Add(std::move(unit));
    store.SetModified(true);
}

std::vector<int> LookUpPins(CMemObjCollection& store, int first, int last) {
    std::vector<int> found;
    for (int pin = first; pin <= last; ++pin) {
        found.push_back(FindId(store, kGpio, -1, 0, static_cast<std::uint32_t>(pin)));
    }
    return found;
}

TEST(ObjectStore_Convert, GpioPins_FirstFourOfEverySixteenLookupsShiftedByTwelve) {
    CMemObjCollection store;
    FillGpioUnit(store);
    ASSERT_EQ(FindId(store, kUnitA, -1, 0, 0), 100);
    EXPECT_EQ(LookUpPins(store, 1, 16),
              (std::vector<int>{13, 14, 15, 16, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(LookUpPins(store, 1, 5), (std::vector<int>{13, 14, 15, 16, 5}));
    // A lookup that finds no record leaves the counter alone.
    EXPECT_EQ(FindId(store, kGpio, -1, 0, 40), 0);
    EXPECT_EQ(LookUpPins(store, 6, 6), (std::vector<int>{6}));
    EXPECT_EQ(FindId(store, kGpio, -1, 0, 6, false), 6);
}

TEST(ObjectStore_Convert, GpioCounter_StartsAgainWithEveryImport) {
    const std::vector<int> expected{13, 14, 15, 16, 5, 6};
    CMemObjCollection store;
    FillGpioUnit(store);
    FindId(store, kUnitA, -1, 0, 0);
    EXPECT_EQ(LookUpPins(store, 1, 6), expected);

    // The next document opened into the store maps its pins the same way.
    store.Clear();
    FillGpioUnit(store);
    FindId(store, kUnitA, -1, 0, 0);
    EXPECT_EQ(LookUpPins(store, 1, 6), expected);

    // Each store counts for itself.
    CMemObjCollection other;
    FillGpioUnit(other);
    FindId(other, kUnitA, -1, 0, 0);
    EXPECT_EQ(LookUpPins(other, 1, 6), expected);
}

}  // namespace
