// Saving, opening and looking up a site document's object store: serialise and deserialise a
// store of records of the sizes a site holds, Find over it, and a plain copy of the same bytes
// for scale. Run at several sizes to show the time per record stays flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "service/store/mem_obj_collection.h"

namespace {

using mem::CMemObj;
using mem::CMemObjCollection;

// One unit's records: kind, data bytes, how many (625 a unit, so 32 units make 20,000).
struct Kind {
    std::uint32_t type;
    std::size_t size;
    std::uint32_t count;
};

constexpr Kind kUnitRecords[] = {
    {50, 920, 1},    // unit settings
    {5, 190, 16},    // outputs
    {16, 260, 16},   // microphones
    {7, 150, 8},     // line inputs
    {9, 48, 400},    // filters: 50 channels of 8 bands
    {24, 20, 120},   // meters
    {11, 2048, 1},   // matrix
    {15, 800, 1},    // GPIO with its stored commands
    {13, 1100, 32},  // presets
    {14, 600, 30},   // macros
};

struct Key {
    std::uint32_t type;
    std::uint32_t index[4];
};

std::vector<Key> SiteKeys(std::size_t records) {
    std::vector<Key> keys;
    for (std::uint32_t unit = 0; keys.size() < records; ++unit) {
        for (const Kind& kind : kUnitRecords) {
            for (std::uint32_t i = 0; i < kind.count && keys.size() < records; ++i) {
                keys.push_back({kind.type, {unit, i / 8, i % 8, 0}});
            }
        }
    }
    return keys;
}

std::size_t SizeOf(std::uint32_t type) {
    for (const Kind& kind : kUnitRecords) {
        if (kind.type == type) {
            return kind.size;
        }
    }
    return 0;
}

void Fill(CMemObjCollection& store, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        CMemObj record(key.type, key.index[0], key.index[1], key.index[2], key.index[3]);
        record.SetData(
            std::vector<std::uint8_t>(SizeOf(key.type), static_cast<std::uint8_t>(key.type)));
        store.Add(std::move(record));
    }
    store.SetModified(true);
}

void Report(benchmark::State& state, std::size_t records, std::size_t bytes) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetComplexityN(static_cast<std::int64_t>(records));
}

void BM_Serialize(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection store;
    Fill(store, keys);
    std::vector<std::uint8_t> buffer(store.GetSerializedSize());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Serialize(buffer.data(), buffer.size()));
        benchmark::ClobberMemory();
    }
    Report(state, keys.size(), buffer.size());
}

// Opening a document: a cleared store takes every record.
void BM_Deserialize(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection source;
    Fill(source, keys);
    const auto image = source.Serialize();
    CMemObjCollection store;
    for (auto _ : state) {
        store.Clear();
        benchmark::DoNotOptimize(store.Deserialize(image.data(), image.size()));
    }
    Report(state, keys.size(), image.size());
}

// Pasting onto a store in use: every record replaces the one with its key.
void BM_DeserializeOverInUse(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection store;
    Fill(store, keys);
    const auto image = store.Serialize();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Deserialize(image.data(), image.size()));
    }
    Report(state, keys.size(), image.size());
}

// Opening a site document whole: read the image, then every object looks up its record by its
// own address (the first lookup builds the index).
void BM_OpenDocument(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection source;
    Fill(source, keys);
    const auto image = source.Serialize();
    CMemObjCollection store;
    for (auto _ : state) {
        store.Clear();
        store.Deserialize(image.data(), image.size());
        store.SetModified(true);
        for (const Key& key : keys) {
            benchmark::DoNotOptimize(
                store.Find(key.type, -1, key.index[0], key.index[1], key.index[2], key.index[3]));
        }
    }
    Report(state, keys.size(), image.size());
}

// Loading every object of the site: one lookup by own address per record.
void BM_FindOwnAddress(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection store;
    Fill(store, keys);
    for (auto _ : state) {
        for (const Key& key : keys) {
            benchmark::DoNotOptimize(
                store.Find(key.type, -1, key.index[0], key.index[1], key.index[2], key.index[3]));
        }
    }
    Report(state, keys.size(), 0);
}

// Pasting a unit onto another: lookups relative to level 1 (every unit's record matches).
void BM_FindRelative(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection store;
    Fill(store, keys);
    for (auto _ : state) {
        for (const Key& key : keys) {
            benchmark::DoNotOptimize(store.Find(key.type, 1, 99, key.index[1], key.index[2], 0));
        }
    }
    Report(state, keys.size(), 0);
}

// The floor: copying the image's bytes.
void BM_CopyImage(benchmark::State& state) {
    const auto keys = SiteKeys(static_cast<std::size_t>(state.range(0)));
    CMemObjCollection store;
    Fill(store, keys);
    const auto image = store.Serialize();
    std::vector<std::uint8_t> copy(image.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data(), image.size());
        benchmark::ClobberMemory();
    }
    Report(state, keys.size(), image.size());
}

void SiteSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(5000)
        ->Arg(10000)
        ->Arg(20000)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Serialize)->Apply(SiteSizes);
BENCHMARK(BM_Deserialize)->Apply(SiteSizes);
BENCHMARK(BM_DeserializeOverInUse)->Apply(SiteSizes);
BENCHMARK(BM_OpenDocument)->Apply(SiteSizes);
BENCHMARK(BM_FindOwnAddress)->Apply(SiteSizes);
BENCHMARK(BM_FindRelative)->Apply(SiteSizes);
BENCHMARK(BM_CopyImage)->Apply(SiteSizes);

}  // namespace
