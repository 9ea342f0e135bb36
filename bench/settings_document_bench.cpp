// Writing a whole settings document: a site of mixed models with every map filled, every
// crosspoint set, 32 presets of 5,000 command bytes per unit and built GPIO sets. Compared
// with writing the same bytes with one write(); the writer's peak heap use is reported per
// document size (it must not grow with the document).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "conversion/settings/settings_writer.h"
#include "conversion/settings/site_settings.h"

namespace {

std::atomic<std::int64_t> g_inUse{0};
std::atomic<std::int64_t> g_peak{0};

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::int64_t now = g_inUse += static_cast<std::int64_t>(malloc_usable_size(block));
    std::int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        g_inUse -= static_cast<std::int64_t>(malloc_usable_size(block));
        std::free(block);
    }
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

using namespace Settings;
namespace fs = std::filesystem;

template <typename Map>
void Fill(Map& map, std::int32_t unitType, int unitId, int objectType, int count, int bands = 0) {
    for (int i = 1; i <= count; ++i) {
        typename Map::mapped_type object;
        if constexpr (requires { object.Index; }) {
            object.Index = static_cast<std::uint8_t>(i);
        }
        const std::uint64_t key = MakeObjectKey(0, unitType, unitId, objectType, i, 0, 0);
        if constexpr (requires { object.Filter; }) {
            for (int band = 1; band <= bands; ++band) {
                CFilter filter;
                filter.Record.frequency = 100000u * static_cast<std::uint32_t>(band);
                object
                    .Filter[MakeObjectKey(0, unitType, unitId, objectType, i, kFilterBand, band)] =
                    filter;
            }
        }
        map[key] = object;
    }
}

void FillUnit(CUnit& unit, int unitId) {
    const std::int32_t type = unit.UnitType;
    Fill(unit.Microphone, type, unitId, 16, 8, 4);
    Fill(unit.LineInput, type, unitId, 17, 8);
    Fill(unit.Output, type, unitId, 18, 12);
    Fill(unit.Fader, type, unitId, 12, 8);
    Fill(unit.ProcessingChannel, type, unitId, 5, 8, 4);
    Fill(unit.GatingGroup, type, unitId, 21, 4);
    Fill(unit.VirtualReference, type, unitId, 20, 4);
    Fill(unit.PAVirtualReference, type, unitId, 20, 4);
    Fill(unit.PowerAmp, type, unitId, 23, 8, 4);
    Fill(unit.MultiChannel, type, unitId, 24, 4);
    Fill(unit.EbusAudioChannel, type, unitId, 6, 18);
    Fill(unit.EbusReferenceChannel, type, unitId, 8, 8);
    Fill(unit.TimedEvent, type, unitId, 30, 10);
    Fill(unit.Macro, type, unitId, 31, 32);
    for (int i = 0; i < 20; ++i) {
        unit.Phonebook.emplace_back();
    }
    // Every crosspoint set, each under a number of its own.
    std::uint32_t cell = 0;
    for (CMatrixElement& element : unit.Matrix.Grid) {
        element.SetEnds(
            static_cast<std::uint8_t>(cell >> 8), static_cast<std::uint8_t>(cell), 2, 1);
        element.MatrixValues = {1, -600};
        ++cell;
    }
    // 32 presets of 5,000 command bytes: 312 packets of 16 bytes and one of 8.
    const std::string packet(32, 'A');
    for (int i = 1; i <= 32; ++i) {
        CPreset preset;
        preset.HexPackets.assign(312, packet);
        preset.HexPackets.push_back(std::string(16, 'B'));
        unit.Preset[MakeObjectKey(0, type, unitId, 32, i, 0, 0)] = preset;
    }
    unit.GPIO.BuildHexPackets();
}

template <typename Unit>
void AddUnit(std::map<std::uint64_t, Unit>& units, int unitId) {
    Unit unit;
    FillUnit(unit, unitId);
    units[MakeUnitKey(unit.UnitType, unitId)] = unit;
}

CSiteSettings MakeSite(int units) {
    CSiteSettings site;
    for (int id = 0; id < units; ++id) {
        switch (id % 9) {
            case 0:
                AddUnit(site.Units_Merq, id);
                break;
            case 1:
                AddUnit(site.Units_Jyr, id);
                break;
            case 2:
                AddUnit(site.Units_Sarn, id);
                break;
            case 3:
                AddUnit(site.Units_Dulve, id);
                break;
            case 4:
                AddUnit(site.Units_Qz, id);
                break;
            case 5:
                AddUnit(site.Units_Kasdre, id);
                break;
            case 6:
                AddUnit(site.Units_Lumbrek, id);
                break;
            case 7:
                AddUnit(site.Units_Plux, id);
                break;
            default:
                AddUnit(site.Units_Nirv, id);
                break;
        }
    }
    return site;
}

fs::path TargetPath() {
    return fs::temp_directory_path() /
           ("settings_document_bench_" + std::to_string(getpid()) + ".xml");
}

void BM_WriteSiteDocument(benchmark::State& state) {
    const CSiteSettings site = MakeSite(static_cast<int>(state.range(0)));
    const fs::path path = TargetPath();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const std::int64_t before = g_inUse.load();
        g_peak = before;
        if (!WriteSettingsDocument(path, "SiteSettings", site)) {
            state.SkipWithError("the document was not written");
            break;
        }
        peak = std::max(peak, g_peak.load() - before);
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["document_bytes"] = static_cast<double>(bytes);
    state.counters["writer_peak_heap_bytes"] = static_cast<double>(peak);
    fs::remove(path);
}

BENCHMARK(BM_WriteSiteDocument)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The same bytes with one write(), to the same folder: the floor the writer is measured against.
void BM_WriteSameBytesOnce(benchmark::State& state) {
    const CSiteSettings site = MakeSite(static_cast<int>(state.range(0)));
    const fs::path path = TargetPath();
    WriteSettingsDocument(path, "SiteSettings", site);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            fsync(fd) != 0) {
            state.SkipWithError("write failed");
        }
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    fs::remove(path);
}

BENCHMARK(BM_WriteSameBytesOnce)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
