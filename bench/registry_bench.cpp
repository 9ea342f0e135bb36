// A registry read of a hive as large as any hive is read (kMaxHiveBytes): each read parses the
// whole file, so this is the longest any registry call can take on a sound hive. Beside it, a
// read of a hive of the size the suite writes (some hundreds of keys).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench/isolated_folders.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/hive_text.h"
#include "platform/registry/key_node.h"
#include "platform/registry/registry.h"

namespace {

namespace registry = platform::registry;

void AddKeys(registry::KeyNode& root, int from, int to) {
    for (int k = from; k < to; ++k) {
        const std::string number = std::to_string(k);
        registry::KeyNode& key = root.Create({"Software", "Classes", "CLSID", number});
        key.SetValue("", registry::Value::String("Tessaryn class " + number));
        key.SetValue("ThreadingModel", registry::Value::String("Both"));
        key.SetValue("Flags", registry::Value::Number(static_cast<std::uint32_t>(k)));
        key.SetValue("Blob", registry::Value::Binary(std::vector<std::uint8_t>(16, 0x5A)));
    }
}

// A hive of class registrations, cut at a key to hold at most `bytes`.
std::string HiveText(std::uint64_t bytes) {
    constexpr int kSample = 256;
    registry::KeyNode root;
    AddKeys(root, 0, kSample);
    const std::size_t perKey = registry::FormatHive(root, "bench").size() / kSample;
    AddKeys(root, kSample, static_cast<int>(bytes / perKey) + kSample);
    const std::string text = registry::FormatHive(root, "bench");
    return text.substr(0, text.rfind("\n[", bytes) + 1);
}

void ReadHive(benchmark::State& state, std::uint64_t bytes) {
    bench::IsolatedFolders folders("registry_bench");
    const std::string text = HiveText(bytes);
    std::filesystem::create_directories(folders.root / "registry");
    std::ofstream(folders.root / "registry" / "HKCU.reg", std::ios::binary) << text;
    const registry::Registry hives;
    for (auto _ : state) {
        auto names = hives.Root(registry::Hive::CurrentUser).SubKeyNames();
        if (!names) {
            state.SkipWithError(names.GetStatus().Message().c_str());
            break;
        }
        benchmark::DoNotOptimize(names);
    }
    state.counters["hive_bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadHiveAtTheCap(benchmark::State& state) {
    ReadHive(state, registry::kMaxHiveBytes);
}

void BM_ReadHiveOfTheSuite(benchmark::State& state) {
    ReadHive(state, 64 << 10);
}

}  // namespace

BENCHMARK(BM_ReadHiveAtTheCap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHiveOfTheSuite)->Unit(benchmark::kMillisecond);
