/*
 * Runs four threads against one CMemObjCollection: one adds and removes records, one looks them
 * up, one saves and reloads images, and one reads a fixed image in and clears the store at
 * intervals. The threads count broken records and broken images in two atomic counters, which the
 * main thread checks once all of them have joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "service/store/mem_obj_collection.h"
#include "tests/service/store/store_image.h"

// The clipboard store is reached from COM calls on several threads at once: every operation
// must see and leave the store whole.
namespace {

using mem::CMemObj;
using mem::CMemObjCollection;

constexpr int kRounds = 300;

// The length follows from the channel and the bytes from fill, so channel 3 gives 19 equal bytes.
// A record mixed from two writes would show up as unequal bytes.
CMemObj MakeRecord(std::uint32_t type,
                   std::uint32_t unit,
                   std::uint32_t channel,
                   std::uint8_t fill) {
    CMemObj record(type, unit, channel, 0, 0);
    record.SetData(std::vector<std::uint8_t>(16 + channel, fill));
    return record;
}

TEST(ObjectStore_Concurrency, MixedOperations_EveryImageWholeAndEveryRecordIntact) {
    CMemObjCollection store;
    store.SetModified(true);
    const auto image = test::StoreImage()
                           .Record(5, 1, 1, 0, 0, std::vector<std::uint8_t>(17, 9))
                           .Record(5, 1, 2, 0, 0, std::vector<std::uint8_t>(18, 9))
                           .Record(21, 1, 1, 0, 0, std::vector<std::uint8_t>(17, 9))
                           .Build();
    std::atomic<int> brokenImages{0};
    std::atomic<int> brokenRecords{0};

    const std::vector<std::function<void()>> workers = {
        [&] {  // copies objects onto the clipboard
            for (int i = 0; i < kRounds; ++i) {
                // Unit and channel both come from i, so only eight pairs occur, such as unit 1
                // with channels 1 and 5, and later rounds can meet records to replace.
                store.AddOrReplace(-1, MakeRecord(5, i % 4, i % 8, static_cast<std::uint8_t>(i)));
                if (i % 7 == 0) {
                    store.Remove(5, i % 4, mem::kAnyIndex, 0, 0);
                }
            }
        },
        [&] {  // pastes
            for (int i = 0; i < kRounds * 4; ++i) {
                const auto found = store.Find(5, 1, 0, i % 8, 0, 0);
                // A record is written whole: its bytes all carry one fill value.
                if (found && found->GetLength() > 0 &&
                    std::count(found->GetBytes().begin(),
                               found->GetBytes().end(),
                               found->GetData()[0]) != static_cast<long>(found->GetLength())) {
                    ++brokenRecords;
                }
                store.FindTagged(0, 21, -1, 1, 1, 0, 0);
                store.Contains(5, -1, mem::kAnyIndex, i % 8, 0, 0);
            }
        },
        [&] {  // saves the clipboard
            for (int i = 0; i < kRounds; ++i) {
                const auto saved = store.Serialize();
                CMemObjCollection copy;
                // copy is not in use, so it takes each record as it comes and must reach exactly
                // the saved size.
                if (!copy.Deserialize(saved.data(), saved.size()) ||
                    copy.GetSerializedSize() != saved.size()) {
                    ++brokenImages;
                }
            }
        },
        [&] {  // reads images in and empties the store now and then
            for (int i = 0; i < kRounds; ++i) {
                store.Deserialize(image.data(), image.size());
                store.GetCount();
                store.GetSerializedSize();
                if (i % 50 == 49) {
                    store.Clear();
                    // Clear also ends the in-use state, and a store not in use answers no lookup,
                    // so the pasting thread would find nothing without this call.
                    store.SetModified(true);
                }
            }
        },
    };
    std::vector<std::thread> threads;
    for (const auto& work : workers) {
        threads.emplace_back(work);
    }
    // The workers hold references to locals of this test, so they must end before those go out of
    // scope.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(brokenImages.load(), 0);
    EXPECT_EQ(brokenRecords.load(), 0);
    const auto last = store.Serialize();
    EXPECT_EQ(last.size(), store.GetSerializedSize());
}

}  // namespace
