/*
 * Checks CMemObjCollection and CMemObj by known cases: the image layout, reading whole and damaged
 * images, lookups by level and wildcard, the cursor, replacing and removing. Most lookup tests
 * share a fixture whose records differ in their first data byte, so the byte returned tells which
 * record was found. Lookups move a cursor that steers later ones, so the order of calls within a
 * test matters. A store must also be put in use with SetModified(true) before it answers lookups.
 */
#include "service/store/mem_obj_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/service/store/store_image.h"

namespace {

using mem::CMemObj;
using mem::CMemObjCollection;
using mem::kAnyIndex;
using test::Bytes;
using test::StoreImage;

constexpr std::uint32_t kOutput = 5;
constexpr std::uint32_t kTelcoRx = 21;

CMemObj MakeRecord(std::uint32_t type,
                   std::uint32_t i0,
                   std::uint32_t i1,
                   std::uint32_t i2,
                   std::uint32_t i3,
                   std::vector<std::uint8_t> data = Bytes(4),
                   std::uint32_t tag = 0) {
    CMemObj record(type, i0, i1, i2, i3);
    record.SetData(std::move(data));
    record.SetTag(tag);
    return record;
}

TEST(ObjectStore_Empty, Serialize_MagicAndZeroCount) {
    CMemObjCollection store;
    // An empty store still writes its 8-byte header: four magic bytes and a count of zero.
    EXPECT_EQ(store.Serialize(),
              (std::vector<std::uint8_t>{0x88, 0xFF, 0x88, 0xFF, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(store.GetSerializedSize(), 8u);
    std::uint8_t buffer[8];
    EXPECT_TRUE(store.Serialize(buffer, sizeof buffer));
    // One byte short of the size needed is refused.
    EXPECT_FALSE(store.Serialize(buffer, 7));
}

TEST(MemObj_Image, Record190Bytes_Takes218BytesWithItsFields) {
    const CMemObj record = MakeRecord(kOutput, 1, 2, 3, 4, Bytes(190, 0xF0));
    // A record takes 28 bytes besides its data: 190 + 28 = 218.
    ASSERT_EQ(record.GetImageSize(), 218u);

    std::vector<std::uint8_t> image(218);
    ASSERT_TRUE(record.WriteImage(image.data(), image.size()));
    EXPECT_FALSE(record.WriteImage(image.data(), 217));
    const auto expected = StoreImage().Record(kOutput, 1, 2, 3, 4, Bytes(190, 0xF0)).Build();
    // The first 8 bytes of the built image are the store header, which WriteImage does not write.
    EXPECT_EQ(image, std::vector<std::uint8_t>(expected.begin() + 8, expected.end()));
    // Each byte counts unsigned in the sum.
    CMemObj high = record;
    // 190 bytes of 255 add up to 48450; read as signed bytes they would each count as -1.
    high.SetData(std::vector<std::uint8_t>(190, 0xFF));
    EXPECT_EQ(high.GetByteSum(), 190u * 255);

    CMemObjCollection store;
    store.Add(record);
    EXPECT_EQ(store.GetSerializedSize(), 8u + 218u);
}

TEST(MemObj_Compare, SameBytesOrMissingRecord_Equal) {
    const CMemObj a = MakeRecord(1, 0, 0, 0, 0, Bytes(3));
    // A missing record counts as equal, so a caller can't take true as proof that there was
    // something to compare with.
    EXPECT_TRUE(a.Compare(nullptr));
    EXPECT_TRUE(a.Compare(&a));
    const CMemObj shorter = MakeRecord(1, 0, 0, 0, 0, Bytes(2));
    EXPECT_FALSE(a.Compare(&shorter));
    const CMemObj other = MakeRecord(2, 9, 9, 9, 9, Bytes(3, 2));
    EXPECT_FALSE(a.Compare(&other));
}

TEST(ObjectStore_RoundTrip, ImageReadBack_ListsRecordsNewestFirstAgain) {
    CMemObjCollection store;
    store.Add(MakeRecord(2, 0, 0, 0, 0, Bytes(40)));
    // A record without data is kept and written as its 28 bytes alone.
    store.Add(MakeRecord(50, 3, 0, 0, 0, Bytes(0)));
    store.Add(MakeRecord(kOutput, 3, 1, 0, 0, Bytes(190)));
    const auto image = store.Serialize();
    EXPECT_EQ(image,
              StoreImage()
                  .Record(kOutput, 3, 1, 0, 0, Bytes(190))
                  .Record(50, 3, 0, 0, 0, Bytes(0))
                  .Record(2, 0, 0, 0, 0, Bytes(40))
                  .Build());

    // Reading puts each record at the head, so one read reverses the list and a second read
    // gives the image back byte for byte.
    CMemObjCollection loaded;
    // loaded is not in use, so no record is matched against those already read and each one goes
    // to the head.
    ASSERT_TRUE(loaded.Deserialize(image.data(), image.size()));
    const auto reversed = loaded.Serialize();
    EXPECT_EQ(reversed,
              StoreImage()
                  .Record(2, 0, 0, 0, 0, Bytes(40))
                  .Record(50, 3, 0, 0, 0, Bytes(0))
                  .Record(kOutput, 3, 1, 0, 0, Bytes(190))
                  .Build());
    CMemObjCollection again;
    ASSERT_TRUE(again.Deserialize(reversed.data(), reversed.size()));
    EXPECT_EQ(again.Serialize(), image);
    EXPECT_EQ(again.GetSerializedSize(), image.size());
}

TEST(ObjectStore_Deserialize, BadByteSumInSecondRecord_RefusesAndKeepsFirst) {
    // The second record states a byte sum of 12345, which its data does not add up to. Reading
    // stops there, so the sound third record is not taken either.
    const auto image = StoreImage()
                           .Record(kOutput, 0, 1, 0, 0, Bytes(190))
                           .RecordWith(kOutput, 0, 2, 0, 0, Bytes(190), 12345, 190)
                           .Record(kOutput, 0, 3, 0, 0, Bytes(190))
                           .Build();
    CMemObjCollection store;
    EXPECT_FALSE(store.Deserialize(image.data(), image.size()));
    ASSERT_EQ(store.GetCount(), 1u);
    // Without this both lookups below would return null, and the second would pass for the wrong
    // reason.
    store.SetModified(true);
    EXPECT_NE(store.Find(kOutput, -1, 0, 1, 0, 0), nullptr);
    EXPECT_EQ(store.Find(kOutput, -1, 0, 2, 0, 0), nullptr);
}

struct DamagedImage {
    const char* name;
    std::vector<std::uint8_t> image;
    // Reading is not undone on failure: the records before the damage stay in the store, and this
    // is how many.
    std::size_t recordsKept;
};

// drop must not exceed the image size, or the subtraction wraps round to a huge length.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> image, std::size_t drop) {
    image.resize(image.size() - drop);
    return image;
}

TEST(ObjectStore_Deserialize, DamagedImages_RefusedKeepingTheRecordsBefore) {
    const auto good = StoreImage().Record(1, 0, 0, 0, 0, Bytes(10)).Build();
    // Each record takes 38 bytes, so the image has 84 and the second record starts at 46. Dropping
    // 15 leaves 23 bytes of it, less than its 28 header bytes; dropping 5 leaves the header and
    // half of the data.
    const auto twoRecords =
        StoreImage().Record(1, 0, 0, 0, 0, Bytes(10)).Record(1, 1, 0, 0, 0, Bytes(10)).Build();
    // The lengths near 2^32 are chosen so that adding the 28 header bytes in 32 bits wraps:
    // 0xFFFFFFF0 gives 12 and 0xFFFFFFE4 gives 0. A bounds check on such a sum would let them
    // through.
    const DamagedImage cases[] = {
        {"empty", {}, 0},
        {"seven bytes", {0x88, 0xFF, 0x88, 0xFF, 0, 0, 0}, 0},
        {"wrong magic", StoreImage().Magic(0xFF88FF89).Record(1, 0, 0, 0, 0, Bytes(10)).Build(), 0},
        {"count above the records",
         StoreImage().Record(1, 0, 0, 0, 0, Bytes(10)).Count(2).Build(),
         1},
        {"record header cut", Truncated(twoRecords, 15), 1},
        {"record data cut", Truncated(twoRecords, 5), 1},
        {"length near 2^32",
         StoreImage()
             .Record(1, 0, 0, 0, 0, Bytes(10))
             .RecordWith(1, 1, 0, 0, 0, Bytes(10), StoreImage::ByteSum(Bytes(10)), 0xFFFFFFF0u)
             .Build(),
         1},
        {"length 2^32 - 28",
         StoreImage()
             .RecordWith(1, 1, 0, 0, 0, Bytes(10), StoreImage::ByteSum(Bytes(10)), 0xFFFFFFE4u)
             .Build(),
         0},
        {"length past the end by one",
         StoreImage()
             .RecordWith(1, 1, 0, 0, 0, Bytes(10), StoreImage::ByteSum(Bytes(10)), 11)
             .Build(),
         0},
        {"count of 2^32 - 1",
         StoreImage().Record(1, 0, 0, 0, 0, Bytes(10)).Count(0xFFFFFFFF).Build(),
         1},
    };
    for (const DamagedImage& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, so that the count shows only what this image left behind.
        CMemObjCollection store;
        EXPECT_FALSE(store.Deserialize(c.image.data(), c.image.size()));
        EXPECT_EQ(store.GetCount(), c.recordsKept);
    }
    CMemObjCollection store;
    // The undamaged image is accepted, so the refusals above come from the damage and not from the
    // way the images are built.
    EXPECT_TRUE(store.Deserialize(good.data(), good.size()));
    EXPECT_FALSE(store.Deserialize(nullptr, 100));
}

TEST(ObjectStore_Deserialize, TwiceWhileInUse_OneRecordPerKeyWithSecondData) {
    const auto first = StoreImage()
                           .Record(kOutput, 0, 1, 0, 0, Bytes(8, 1))
                           .Record(kOutput, 0, 2, 0, 0, Bytes(8, 1))
                           .Build();
    // The same two keys in the opposite order and with longer data, so matching by position
    // instead of by key would swap the contents.
    const auto second = StoreImage()
                            .Record(kOutput, 0, 2, 0, 0, Bytes(12, 100))
                            .Record(kOutput, 0, 1, 0, 0, Bytes(12, 50))
                            .Build();
    CMemObjCollection store;
    store.SetModified(true);
    ASSERT_TRUE(store.Deserialize(first.data(), first.size()));
    ASSERT_TRUE(store.Deserialize(second.data(), second.size()));
    EXPECT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.Find(kOutput, -1, 0, 1, 0, 0)->GetBytes(), Bytes(12, 50));
    EXPECT_EQ(store.Find(kOutput, -1, 0, 2, 0, 0)->GetBytes(), Bytes(12, 100));
    // The size follows the replaced data: 8 + 2 * 40 = 88, where the first image gave 8 + 2 * 36 =
    // 80.
    EXPECT_EQ(store.GetSerializedSize(), 8u + 2 * (12 + 28));
}

// Matching by key happens only in a store in use, so reading the same image twice here leaves two
// records with one address.
TEST(ObjectStore_Deserialize, NotInUse_TakesEveryRecordAsItComes) {
    const auto image = StoreImage().Record(kOutput, 0, 1, 0, 0, Bytes(8)).Build();
    CMemObjCollection store;
    ASSERT_TRUE(store.Deserialize(image.data(), image.size()));
    ASSERT_TRUE(store.Deserialize(image.data(), image.size()));
    EXPECT_EQ(store.GetCount(), 2u);
}

// The flag depends on a record of type 21 being in the image. The image without one is read first,
// while seen is still false, so the later true can only come from the second read.
TEST(ObjectStore_Deserialize, TelephoneReceiveRecord_Reported) {
    const auto without = StoreImage().Record(kOutput, 0, 1, 0, 0, Bytes(8)).Build();
    const auto with = StoreImage().Record(kTelcoRx, 0, 1, 0, 0, Bytes(8)).Build();
    CMemObjCollection store;
    bool seen = false;
    ASSERT_TRUE(store.Deserialize(without.data(), without.size(), &seen));
    EXPECT_FALSE(seen);
    ASSERT_TRUE(store.Deserialize(with.data(), with.size(), &seen));
    EXPECT_TRUE(seen);
}

class ObjectStore_Find : public ::testing::Test {
  protected:
    // Each Add goes to the head, so the list reads 4, 3, 2, 1 by first data byte. No lookup has
    // run yet, so each test starts without a cursor.
    void SetUp() override {
        // Channel 3 of units 2 and 4, channel 5 of unit 2 and a filter below channel 3 of unit 2.
        m_store.Add(MakeRecord(kOutput, 2, 3, 0, 0, Bytes(4, 1)));
        m_store.Add(MakeRecord(kOutput, 4, 3, 0, 0, Bytes(4, 2)));
        m_store.Add(MakeRecord(kOutput, 2, 5, 0, 0, Bytes(4, 3)));
        m_store.Add(MakeRecord(7, 2, 3, 1, 0, Bytes(4, 4)));
        m_store.SetModified(true);
    }

    CMemObjCollection m_store;
};

struct LookupCase {
    const char* name;
    std::uint32_t type;
    int level;
    std::uint32_t index[4];
    int expected;  // first data byte of the record found, 0 for none
};

// The cases share one store, and every hit moves the cursor. Each lookup that should succeed
// therefore has exactly one matching record, which keeps the result independent of the order of
// the cases.
TEST_F(ObjectStore_Find, LevelsAndWildcards_CompareTheIndexesFromLevelDown) {
    const LookupCase cases[] = {
        {"own address", kOutput, -1, {4, 3, 0, 0}, 2},
        {"level -1 compares index 0", kOutput, -1, {9, 5, 0, 0}, 0},
        {"level 0 compares index 0", kOutput, 0, {9, 5, 0, 0}, 0},
        {"level 1 ignores index 0", kOutput, 1, {9, 5, 0, 0}, 3},
        {"level 1 compares index 1", kOutput, 1, {2, 6, 0, 0}, 0},
        {"level 2 ignores index 1", 7, 2, {9, 9, 1, 0}, 4},
        {"level 2 compares index 2", 7, 2, {2, 3, 2, 0}, 0},
        {"level 3 compares index 3 only", 7, 3, {9, 9, 9, 0}, 4},
        {"level 4 compares the type only", 7, 4, {9, 9, 9, 9}, 4},
        {"wildcard index 0", kOutput, -1, {kAnyIndex, 5, 0, 0}, 3},
        {"wildcard index 1", 7, -1, {2, kAnyIndex, 1, 0}, 4},
        {"wildcard index 3 still compares the others", 7, -1, {2, 3, 2, kAnyIndex}, 0},
        {"all wildcards", 7, -1, {kAnyIndex, kAnyIndex, kAnyIndex, kAnyIndex}, 4},
        {"wildcard below the level", kOutput, 1, {kAnyIndex, 5, 0, 0}, 3},
        {"0xFFFFFFFF is no wildcard", kOutput, -1, {0xFFFFFFFF, 5, 0, 0}, 0},
        {"other type", 6, -1, {2, 3, 0, 0}, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            m_store.Find(c.type, c.level, c.index[0], c.index[1], c.index[2], c.index[3]);
        EXPECT_EQ(found ? found->GetData()[0] : 0, c.expected);
        // Contains must agree with Find for the same arguments.
        EXPECT_EQ(m_store.Contains(c.type, c.level, c.index[0], c.index[1], c.index[2], c.index[3]),
                  c.expected != 0);
    }
}

TEST_F(ObjectStore_Find, NotInUse_AnswersNothing) {
    // Given false, the call answers whether the store is in use: true after SetUp, false once
    // Clear has run.
    EXPECT_TRUE(m_store.SetModified(false));
    m_store.Clear();
    EXPECT_FALSE(m_store.SetModified(false));
    m_store.Add(MakeRecord(kOutput, 2, 3, 0, 0));
    // The record is stored, but the lookup doesn't see it until the store is in use.
    EXPECT_EQ(m_store.Find(kOutput, -1, 2, 3, 0, 0), nullptr);
    EXPECT_TRUE(m_store.SetModified(true));
    EXPECT_NE(m_store.Find(kOutput, -1, 2, 3, 0, 0), nullptr);
}

TEST_F(ObjectStore_Find, SeveralMatches_FirstFromTheCursorWalkingTowardsTheOldest) {
    // List from the head: channel 5 of unit 2 (3), channel 3 of unit 4 (2), channel 3 of unit 2
    // (1).
    EXPECT_EQ(m_store.Find(kOutput, 1, 0, 3, 0, 0)->GetData()[0], 2);  // from the head
    m_store.Find(kOutput, -1, 2, 3, 0, 0);                             // cursor: the oldest
    EXPECT_EQ(m_store.Find(kOutput, 1, 0, 3, 0, 0)->GetData()[0], 1);  // starts at the cursor
    // Level 4 leaves only the type to compare, so the cursor's own record matches at once.
    EXPECT_EQ(m_store.Find(kOutput, 4, 0, 0, 0, 0)->GetData()[0], 1);
    m_store.Find(kOutput, -1, 2, 5, 0, 0);  // cursor: the newest output record
    // The walk goes from record 3 towards the oldest and meets 2 before 1.
    EXPECT_EQ(m_store.Find(kOutput, 1, 0, 3, 0, 0)->GetData()[0], 2);
}

// From the head the list reads 3, 2, 1, where 3 and 1 have the same address and only 3 has tag 7.
TEST(ObjectStore_Cursor, SameAddressTwice_WalkMeetsTheOlderBeforeWrappingToTheHead) {
    CMemObjCollection store;
    store.Add(MakeRecord(kOutput, 2, 3, 0, 0, Bytes(4, 1)));
    store.Add(MakeRecord(kOutput, 2, 5, 0, 0, Bytes(4, 2)));
    store.Add(MakeRecord(kOutput, 2, 3, 0, 0, Bytes(4, 3), 7));
    store.SetModified(true);
    EXPECT_EQ(store.Find(kOutput, -1, 2, 3, 0, 0)->GetData()[0], 3);  // from the head
    store.Find(kOutput, -1, 2, 5, 0, 0);                              // cursor in the middle
    // From the middle the walk reaches the older record 1 first, though 3 is newer.
    EXPECT_EQ(store.Find(kOutput, -1, 2, 3, 0, 0)->GetData()[0], 1);
    store.Find(kOutput, -1, 2, 5, 0, 0);
    // Record 1 has the address but tag 0, so the walk passes it, wraps to the head and ends at 3.
    EXPECT_EQ(store.FindTagged(7, kOutput, -1, 2, 3, 0, 0)->GetData()[0], 3);  // wraps
}

TEST_F(ObjectStore_Find, Tagged_OnlyAmongRecordsWithThatTag) {
    m_store.Add(MakeRecord(kOutput, 2, 3, 0, 0, Bytes(4, 20), 50));
    m_store.Add(MakeRecord(kOutput, 4, 3, 0, 0, Bytes(4, 21), 51));
    EXPECT_EQ(m_store.FindTagged(50, kOutput, 1, 0, 3, 0, 0)->GetData()[0], 20);
    EXPECT_EQ(m_store.FindTagged(51, kOutput, 1, 0, 3, 0, 0)->GetData()[0], 21);
    // Unit 4 has a channel 3 record with tag 51 and another with tag 0. Address and tag must match
    // in the same record, so tag 50 finds nothing.
    EXPECT_EQ(m_store.FindTagged(50, kOutput, -1, 4, 3, 0, 0), nullptr);
    EXPECT_TRUE(m_store.ContainsTagged(51, kOutput, -1, kAnyIndex, 3, 0, 0));
    // Even with only the type compared, no record carries tag 52.
    EXPECT_FALSE(m_store.ContainsTagged(52, kOutput, 4, 0, 0, 0, 0));
}

// With the added record the list reads 30, 4, 3, 2, 1 from the head, and both 30 and 1 belong to
// channel 3 of unit 2.
TEST_F(ObjectStore_Find, Remove_FirstMatchFromTheHeadAndItsCursor) {
    m_store.Add(MakeRecord(kOutput, 2, 3, 0, 0, Bytes(4, 30)));  // a second record of that key
    const std::size_t size = m_store.GetSerializedSize();
    EXPECT_FALSE(m_store.Remove(kOutput, 9, 3, 0, 0));
    m_store.Find(kOutput, -1, 2, 3, 0, 0);  // cursor on the newer one
    ASSERT_TRUE(m_store.Remove(kOutput, 2, 3, 0, 0));
    EXPECT_EQ(m_store.GetCount(), 4u);
    // The record takes its 28 bytes and 4 data bytes out of the size.
    EXPECT_EQ(m_store.GetSerializedSize(), size - 32);
    // The older record of the same key is still there, and this lookup puts the cursor on it.
    EXPECT_EQ(m_store.Find(kOutput, -1, 2, 3, 0, 0)->GetData()[0], 1);
    // The removed cursor no longer steers: the walk starts from the head again.
    m_store.Remove(kOutput, 2, 3, 0, 0);
    EXPECT_EQ(m_store.Find(kOutput, 1, 0, 3, 0, 0)->GetData()[0], 2);
    // The cursor is on record 2 here, but removal walks from the head and takes 3, the first
    // output record. Had it begun at the cursor, the next lookup would give 3 instead of 2.
    EXPECT_TRUE(m_store.Remove(kOutput, kAnyIndex, kAnyIndex, 0, 0));
    EXPECT_EQ(m_store.Find(kOutput, 4, 0, 0, 0, 0)->GetData()[0], 2);
}

TEST_F(ObjectStore_Find, AddOrReplace_RewritesTheRecordFoundAtTheLevel) {
    // Saving channel 3 of unit 9 relative to level 1 rewrites the first channel-3 record.
    const auto stored = m_store.AddOrReplace(1, MakeRecord(kOutput, 9, 3, 0, 0, Bytes(6, 40)));
    EXPECT_EQ(m_store.GetCount(), 4u);
    EXPECT_EQ(stored->GetIndex(0), 9u);
    // Compares pointers: the lookup returns the very record that AddOrReplace handed back.
    EXPECT_EQ(m_store.Find(kOutput, -1, 9, 3, 0, 0), stored);
    // The record of unit 4 took over the new address as well as the new data, so its old address
    // is gone.
    EXPECT_EQ(m_store.Find(kOutput, -1, 4, 3, 0, 0), nullptr);
    // By own address: a new record at the head.
    m_store.AddOrReplace(-1, MakeRecord(kOutput, 8, 3, 0, 0, Bytes(6, 41)));
    EXPECT_EQ(m_store.GetCount(), 5u);
    // Three records of the fixture keep 4 data bytes (32 in the image), and the rewritten and the
    // new one have 6 (34): 8 + 96 + 68 = 172.
    EXPECT_EQ(m_store.GetSerializedSize(), 8u + 3 * 32 + 2 * 34);
    // A store not in use takes everything as new.
    m_store.Clear();
    // Clear ended the in-use state, so the search for a record to replace finds nothing, and the
    // second call adds a duplicate.
    m_store.AddOrReplace(-1, MakeRecord(kOutput, 8, 3, 0, 0));
    m_store.AddOrReplace(-1, MakeRecord(kOutput, 8, 3, 0, 0));
    EXPECT_EQ(m_store.GetCount(), 2u);
}

TEST_F(ObjectStore_Find, Replace_InPlaceOnlyWhileTheRecordIsStored) {
    const auto old = m_store.Find(kOutput, -1, 4, 3, 0, 0);
    ASSERT_TRUE(m_store.Replace(old, MakeRecord(kOutput, 4, 3, 0, 0, Bytes(4, 60))));
    EXPECT_EQ(old->GetData()[0], 2);  // a record handed out never changes
    EXPECT_EQ(m_store.Find(kOutput, -1, 4, 3, 0, 0)->GetData()[0], 60);
    // old was replaced above, so it is no longer the stored record, though one with its address
    // exists. A caller holding an outdated record gets false and has to look it up again.
    EXPECT_FALSE(m_store.Replace(old, MakeRecord(kOutput, 4, 3, 0, 0)));
    EXPECT_FALSE(m_store.Replace(nullptr, MakeRecord(kOutput, 4, 3, 0, 0)));
    // Neither the successful replacement nor the two refused ones added a record.
    EXPECT_EQ(m_store.GetCount(), 4u);
}

// The caller shares ownership of the record it was given, so held and its bytes outlast the
// store's own reference.
TEST_F(ObjectStore_Find, Clear_DropsEverythingButRecordsHandedOutStayValid) {
    const auto held = m_store.Find(kOutput, -1, 2, 5, 0, 0);
    m_store.Clear();
    EXPECT_EQ(m_store.GetCount(), 0u);
    EXPECT_EQ(m_store.GetSerializedSize(), 8u);
    EXPECT_FALSE(m_store.SetModified(false));
    EXPECT_EQ(held->GetBytes(), Bytes(4, 3));
}

TEST(ObjectStore_Large, TwentyThousandRecords_EachFoundByItsAddress) {
    CMemObjCollection store;
    for (std::uint32_t unit = 0; unit < 32; ++unit) {
        for (std::uint32_t channel = 0; channel < 625; ++channel) {
            // 32 units of 625 channels make 20000 records with no address twice. The type runs
            // from 5 to 11 with the channel, so the lookups below must work out the same type
            // again.
            store.Add(MakeRecord(kOutput + channel % 7, unit, channel, 0, 0, Bytes(8)));
        }
    }
    const auto image = store.Serialize();
    CMemObjCollection loaded;
    ASSERT_TRUE(loaded.Deserialize(image.data(), image.size()));
    loaded.SetModified(true);
    // Now in use, the store must find each of the 20000 keys and replace its record. Any key
    // missed would be added again and push the count above 20000.
    ASSERT_TRUE(loaded.Deserialize(image.data(), image.size()));
    ASSERT_EQ(loaded.GetCount(), 20000u);
    for (std::uint32_t unit = 0; unit < 32; ++unit) {
        for (std::uint32_t channel = 0; channel < 625; ++channel) {
            const auto found = loaded.Find(kOutput + channel % 7, -1, unit, channel, 0, 0);
            ASSERT_NE(found, nullptr);
            // All records hold the same data, so only the index can show that the right one was
            // found.
            ASSERT_EQ(found->GetIndex(1), channel);
        }
    }
}

}  // namespace
