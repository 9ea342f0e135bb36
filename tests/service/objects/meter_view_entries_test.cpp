/*
 * Exercises a table of 64 meter entries with indexes from 1 to 64: lookup, the two kinds of
 * removal, the stored form and the import of older unit types. Removing one entry closes the gap,
 * while removing a unit leaves holes. The stored form is a little-endian 32-bit count followed by
 * 20 bytes an entry, and the helpers build it by hand or through a measuring and a saving pass.
 * Loading replaces the whole table or, when refused, leaves it as it was.
 */
#include "service/objects/meter_view_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "service/store/byte_order.h"
#include "service/store/serialize.h"

namespace {

// The field between channel and meter type is set to zero, because SameEntry compares all bytes of
// the struct.
sMeterViewEntry Entry(std::uint32_t unitType,
                      std::uint32_t deviceId,
                      std::uint32_t group,
                      std::uint16_t channel,
                      std::uint32_t meterType) {
    return {unitType, deviceId, group, channel, 0, meterType};
}

// False when Get returned nothing, as for an index out of range. An empty place within range does
// return an entry, one of zeros.
bool SameEntry(const std::optional<sMeterViewEntry>& a, const sMeterViewEntry& b) {
    return a && std::memcmp(&*a, &b, sizeof(b)) == 0;
}

// Serializes twice: the first pass has no buffer and only counts the bytes, the second fills a
// buffer of exactly that size.
std::vector<std::uint8_t> Save(MeterViewEntries& entries) {
    QVXSerialize measure(SerialDirection::Measure, SerialTarget::DOC, nullptr, 0);
    entries.Serialize(measure);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(measure.GetCount()));
    QVXSerialize save(SerialDirection::Save, SerialTarget::DOC, bytes.data(), bytes.size());
    EXPECT_GT(entries.Serialize(save), 0);
    return bytes;
}

// Passes on the result of Serialize, which is positive on success and negative when the bytes are
// refused.
int Load(MeterViewEntries& entries, const std::vector<std::uint8_t>& bytes) {
    QVXSerialize load(SerialDirection::Load, SerialTarget::DOC, bytes.data(), bytes.size());
    return entries.Serialize(load);
}

// A stored form with `count` in its count word and `entries` entries of unit type 50 + k.
std::vector<std::uint8_t> StoredForm(std::uint32_t count, std::size_t entries) {
    // Entry k starts at 4 + 20 * k and has only its unit type set. StoredForm(3, 3) gives 64 bytes
    // with unit types 50, 51 and 52. The count is a separate argument so that it can disagree with
    // the bytes present.
    std::vector<std::uint8_t> bytes(4 + 20 * entries);
    byte_order::StoreLe32(bytes.data(), count);
    for (std::size_t k = 0; k < entries; ++k) {
        byte_order::StoreLe32(bytes.data() + 4 + 20 * k, static_cast<std::uint32_t>(50 + k));
    }
    return bytes;
}

class MeterViewEntriesTest : public ::testing::Test {
  protected:
    // Five entries in use: outputs 1 to 5 of unit (50, 0), entry 4 of unit (51, 1).
    void FillFive() {
        // Group and meter type are the same throughout, so within unit (50, 0) the channel alone
        // tells entries apart.
        for (std::uint16_t i = 1; i <= 5; ++i) {
            ASSERT_TRUE(m_entries.Set(i, Entry(i == 4 ? 51 : 50, i == 4 ? 1 : 0, 2, i, 1)));
        }
    }

    MeterViewEntries m_entries;
};

// Indexes start at 1, so both 0 and 65 lie just outside and are refused by reading as well as by
// writing.
TEST_F(MeterViewEntriesTest, Index_OneTo64) {
    EXPECT_FALSE(m_entries.Set(0, Entry(50, 0, 2, 1, 1)));
    EXPECT_FALSE(m_entries.Set(65, Entry(50, 0, 2, 1, 1)));
    EXPECT_FALSE(m_entries.Get(0));
    EXPECT_FALSE(m_entries.Get(65));
    EXPECT_TRUE(m_entries.Set(64, Entry(50, 0, 2, 1, 1)));
    EXPECT_TRUE(m_entries.IsInUse(64));
    EXPECT_FALSE(m_entries.IsInUse(63));
    EXPECT_FALSE(m_entries.IsInUse(65));
}

TEST_F(MeterViewEntriesTest, Find_FirstMatchWithGroupClasses) {
    m_entries.Set(2, Entry(52, 3, 3, 4, 9));
    m_entries.Set(5, Entry(52, 3, 7, 4, 9));
    EXPECT_EQ(m_entries.Find(Entry(52, 3, 3, 4, 9)), 2u);
    EXPECT_EQ(m_entries.Find(Entry(52, 3, 1, 4, 9)), 2u);  // any input
    // Group 255 is answered with index 2, the lower of two entries that differ only in their
    // group.
    EXPECT_EQ(m_entries.Find(Entry(52, 3, 255, 4, 9)), 2u);
    // Group 7 is not taken for group 3, so the search passes over index 2.
    EXPECT_EQ(m_entries.Find(Entry(52, 3, 7, 4, 9)), 5u);
    EXPECT_FALSE(m_entries.Find(Entry(52, 3, 2, 4, 9)));
    EXPECT_FALSE(m_entries.Find(Entry(52, 4, 3, 4, 9)));
    EXPECT_FALSE(m_entries.Find(Entry(52, 3, 3, 4, 10)));
}

TEST_F(MeterViewEntriesTest, Remove_LaterEntriesMoveForward) {
    FillFive();
    // Removes index 3, so old entry 4 moves to 3, old entry 5 moves to 4, and place 5 is filled
    // with zeros.
    EXPECT_TRUE(m_entries.Remove(Entry(50, 0, 2, 3, 1)));
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(m_entries.IsInUse(i)) << i;
    }
    EXPECT_FALSE(m_entries.IsInUse(5));
    EXPECT_TRUE(SameEntry(m_entries.Get(3), Entry(51, 1, 2, 4, 1)));
    EXPECT_TRUE(SameEntry(m_entries.Get(4), Entry(50, 0, 2, 5, 1)));
    EXPECT_TRUE(SameEntry(m_entries.Get(5), Entry(0, 0, 0, 0, 0)));
    EXPECT_FALSE(m_entries.Remove(Entry(50, 0, 2, 3, 1)));
}

// Index 64 has no later entry to move into it, so it has to be emptied on its own.
TEST_F(MeterViewEntriesTest, Remove_TheLastEntryEmptiesIt) {
    m_entries.Set(64, Entry(50, 0, 2, 1, 1));
    EXPECT_TRUE(m_entries.Remove(Entry(50, 0, 2, 1, 1)));
    EXPECT_FALSE(m_entries.IsInUse(64));
}

TEST_F(MeterViewEntriesTest, RemoveUnit_LeavesHolesInPlace) {
    FillFive();
    // Clears 1, 2, 3 and 5 but keeps the entry of unit (51, 1) at index 4. The second call returns
    // false because nothing is left to remove.
    EXPECT_TRUE(m_entries.RemoveUnit(50, 0));
    EXPECT_FALSE(m_entries.IsInUse(1));
    EXPECT_FALSE(m_entries.IsInUse(3));
    EXPECT_TRUE(SameEntry(m_entries.Get(4), Entry(51, 1, 2, 4, 1)));
    EXPECT_FALSE(m_entries.RemoveUnit(50, 0));
}

TEST_F(MeterViewEntriesTest, Serialize_RoundTripKeepsHolesAndPositions) {
    FillFive();
    m_entries.RemoveUnit(51, 1);
    m_entries.Set(64, Entry(55, 7, 17, 2, 5));
    const std::vector<std::uint8_t> bytes = Save(m_entries);
    // All 64 places are written whether used or not: 4 + 64 * 20 = 1284 bytes. That is how the
    // hole at 4 and the entry at 64 keep their positions.
    ASSERT_EQ(bytes.size(), 4u + 64 * 20);
    EXPECT_EQ(byte_order::LoadLe32(bytes.data()), 64u);

    MeterViewEntries loaded;
    loaded.Set(4, Entry(53, 1, 2, 9, 2));  // overwritten by the load
    EXPECT_GT(Load(loaded, bytes), 0);
    for (std::size_t i = 1; i <= 64; ++i) {
        EXPECT_TRUE(SameEntry(loaded.Get(i), *m_entries.Get(i))) << i;
    }
}

TEST_F(MeterViewEntriesTest, Serialize_FewerEntriesEmptyTheRest) {
    m_entries.Set(10, Entry(50, 0, 2, 1, 1));
    // With three entries stored, index 3 gets unit type 50 + 2 = 52, and everything from 4 on is
    // emptied, including the earlier entry at 10.
    EXPECT_GT(Load(m_entries, StoredForm(3, 3)), 0);
    EXPECT_EQ(m_entries.Get(3)->unitType, 52u);
    EXPECT_FALSE(m_entries.IsInUse(4));
    EXPECT_FALSE(m_entries.IsInUse(10));
}

TEST_F(MeterViewEntriesTest, Serialize_BadStoredFormsRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };

    // One byte short: the count promises 1284 bytes and 1283 are there.
    std::vector<std::uint8_t> cut = StoredForm(64, 64);
    cut.pop_back();
    // The first case has all its 65 entries, so only the limit can refuse it. The huge count would
    // be -1 if read as signed and slip under a plain comparison with 64.
    const Case cases[] = {
        {"count above 64", StoredForm(65, 65)},
        {"huge count", StoredForm(0xFFFFFFFF, 64)},
        {"entries cut", cut},
        {"count word cut", {1, 0}},
    };
    for (const Case& c : cases) {
        MeterViewEntries entries;
        // An entry set beforehand shows that a refused load neither clears the table nor fills
        // part of it.
        entries.Set(1, Entry(50, 0, 2, 1, 1));
        EXPECT_LT(Load(entries, c.bytes), 0) << c.name;
        EXPECT_TRUE(SameEntry(entries.Get(1), Entry(50, 0, 2, 1, 1))) << c.name;
        EXPECT_FALSE(entries.IsInUse(2)) << c.name;
    }
}

TEST_F(MeterViewEntriesTest, ImportOld_UnitTypesRenumbered) {
    std::vector<std::uint8_t> bytes = StoredForm(6, 6);
    // Older numbers pair by position with the list below: 6 becomes 55, 22 becomes 51, 25 becomes
    // 52 and 28 becomes 50. 51 and the 0 of an empty entry pass unchanged.
    const std::uint32_t older[] = {6, 22, 25, 28, 51, 0};
    for (std::size_t k = 0; k < 6; ++k) {
        byte_order::StoreLe32(bytes.data() + 4 + 20 * k, older[k]);
    }
    QVXSerialize load(SerialDirection::Load, SerialTarget::DOC, bytes.data(), bytes.size());
    EXPECT_GT(m_entries.ImportOld(load), 0);
    const std::uint32_t current[] = {55, 51, 52, 50, 51, 0};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(m_entries.Get(k + 1)->unitType, current[k]) << k;
    }
    // The limit of 64 holds for imports too, and the entries imported before must survive the
    // refusal.
    const std::vector<std::uint8_t> tooMany = StoredForm(70, 70);
    QVXSerialize refused(SerialDirection::Load, SerialTarget::DOC, tooMany.data(), tooMany.size());
    EXPECT_LT(m_entries.ImportOld(refused), 0);
    EXPECT_EQ(m_entries.Get(1)->unitType, 55u);
}

TEST_F(MeterViewEntriesTest, Clear_EmptiesAll) {
    FillFive();
    m_entries.Clear();
    for (std::size_t i = 1; i <= 64; ++i) {
        EXPECT_FALSE(m_entries.IsInUse(i)) << i;
    }
}

}  // namespace
