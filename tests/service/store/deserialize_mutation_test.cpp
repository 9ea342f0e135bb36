/*
 * Loads thousands of randomly damaged store images and checks after each load that the store can
 * still be saved and read back. Each round damages a copy of one good image, then loads it into a
 * new store and into a shared one that carries its contents from round to round.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "service/store/byte_order.h"
#include "service/store/mem_obj_collection.h"
#include "tests/service/store/store_image.h"

// Damaged documents must never crash the reader, and whatever it takes must make a whole store.
namespace {

using mem::CMemObjCollection;

constexpr int kIterations = 4000;

std::vector<std::uint8_t> BaseImage() {
    test::StoreImage image;
    // The 24 records differ in their keys and data, and the first has a data argument of 0. For i
    // = 5 the arguments are 7, 1, 5 and 35.
    for (std::uint32_t i = 0; i < 24; ++i) {
        image.Record(
            5 + i % 3, i % 4, i, 0, 0, test::Bytes(i * 7 % 200, static_cast<std::uint8_t>(i)));
    }
    return image.Build();
}

void Mutate(std::vector<std::uint8_t>& image, std::mt19937& random) {
    // Picks an index from 0 to n - 1. For n = 0 it gives 0, because n - 1 would wrap around to a
    // huge bound.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n == 0 ? 0 : n - 1)(random);
    };
    switch (pick(6)) {
        case 0:  // flip a few bytes
            for (std::size_t n = 1 + pick(4); n > 0 && !image.empty(); --n) {
                // The mask is 1 to 255 and never 0, so each step really alters its byte.
                image[pick(image.size())] ^= static_cast<std::uint8_t>(1 + pick(255));
            }
            break;
        case 1:  // cut the end
            // May cut down to nothing, which is why the other cases check the size first.
            image.resize(pick(image.size() + 1));
            break;
        case 2:  // a huge 32-bit value somewhere (a length, the count)
            if (image.size() >= 4) {
                // With 10 bytes the offset is 0 to 6, so the 4-byte write ends inside the image.
                // The value lies between 0xFFFFFFC0 and 0xFFFFFFFF.
                byte_order::StoreLe32(image.data() + pick(image.size() - 3),
                                      0xFFFFFFFFu - static_cast<std::uint32_t>(pick(64)));
            }
            break;
        case 3:  // repeat a stretch
            if (!image.empty()) {
                const std::size_t from = pick(image.size());
                const std::size_t length = pick(image.size() - from + 1);
                // The stretch is copied out first, as a vector must not insert a range of its own
                // elements.
                std::vector<std::uint8_t> stretch(image.begin() + from,
                                                  image.begin() + from + length);
                image.insert(
                    image.begin() + pick(image.size() + 1), stretch.begin(), stretch.end());
            }
            break;
        case 4:  // drop a stretch
            if (!image.empty()) {
                const std::size_t from = pick(image.size());
                image.erase(image.begin() + from,
                            image.begin() + from + pick(image.size() - from + 1));
            }
            break;
        default:  // a small count or length
            if (image.size() >= 4) {
                byte_order::StoreLe32(image.data() + pick(image.size() - 3),
                                      static_cast<std::uint32_t>(pick(300)));
            }
            break;
    }
}

TEST(ObjectStore_Mutation, DamagedImages_NeverCrashAndLeaveAWholeStore) {
    // The fixed seed repeats the same damage on each run with the same standard library.
    std::mt19937 random(20240611);
    const auto base = BaseImage();
    CMemObjCollection shared;
    shared.SetModified(true);
    int refused = 0;
    for (int i = 0; i < kIterations; ++i) {
        auto image = base;
        // One to three mutations are applied, so damage can overlap.
        for (int steps = 1 + i % 3; steps > 0; --steps) {
            Mutate(image, random);
        }
        CMemObjCollection fresh;
        if (i % 2 == 1) {
            fresh.SetModified(true);
        }
        refused += fresh.Deserialize(image.data(), image.size()) ? 0 : 1;
        shared.Deserialize(image.data(), image.size());

        // Both stores are checked even when the load was refused: a failed load must not leave a
        // half-read store.
        for (CMemObjCollection* store : {&fresh, &shared}) {
            const auto saved = store->Serialize();
            ASSERT_EQ(saved.size(), store->GetSerializedSize());
            CMemObjCollection check;
            ASSERT_TRUE(check.Deserialize(saved.data(), saved.size()));
            ASSERT_EQ(check.GetCount(), store->GetCount());
        }
        if (i % 500 == 499) {
            // Every 500 rounds the shared store returns to its starting state.
            shared.Clear();
            shared.SetModified(true);
        }
    }
    // The mutations must reach the reader's checks, not only its header test.
    EXPECT_GT(refused, kIterations / 4);
    // At least one image must be accepted too, so the checks also cover successful loads.
    EXPECT_LT(refused, kIterations);
}

}  // namespace
