// Writing a whole settings document: a site of mixed models with every map filled to its model's
// counts, every crosspoint set, 32 presets of 5,000 command bytes per unit and built GPIO sets.
// Compared with writing the same bytes with one write(); the writer's peak heap use is reported per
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
#include "service/codec/unit_models.h"
#include "service/idl/object_types.h"

namespace {

// Builds a site in memory, writes it as a settings document and times that against one write() of
// the same bytes. The replaced global operator new and delete keep two totals, the heap bytes in
// use and their highest value, which the writer's benchmark reads around each write. MakeSite
// picks the unit types, AddUnit and FillUnit fill them from per-model counts, and Fill makes the
// keyed objects. Both benchmarks build the site before their timed loop, so filling it is not
// measured.
std::atomic<std::int64_t> g_inUse{0};
std::atomic<std::int64_t> g_peak{0};

}  // namespace

// Counts the usable size of the block rather than the size asked for, because delete can ask
// malloc for that same figure again and the total stays balanced. A request for 0 bytes becomes 1,
// since malloc(0) may return null and operator new must not.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::int64_t now = g_inUse += static_cast<std::int64_t>(malloc_usable_size(block));
    std::int64_t peak = g_peak.load();
    // Raises the peak without a lock. A failed exchange reloads peak with the current value, so
    // the loop ends once this thread has stored its total or another has stored one at least as
    // high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        // The size must be read before free, after which the block may no longer be queried.
        g_inUse -= static_cast<std::int64_t>(malloc_usable_size(block));
        std::free(block);
    }
}

// Ignores the size passed in, which can be smaller than the usable size that operator new added.
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

using namespace Settings;
namespace fs = std::filesystem;

// Adds count objects numbered from 1, each keyed by unit type, unit id, object type and number.
// The requires checks run at compile time, so one template serves maps whose objects have no Index
// or no Filter. Index is cut to 8 bits, so a count above 255 would repeat indexes.
template <typename Map>
void Fill(Map& map, std::int32_t unitType, int unitId, int objectType, int count, int bands = 0) {
    for (int i = 1; i <= count; ++i) {
        typename Map::mapped_type object;
        if constexpr (requires { object.Index; }) {
            object.Index = static_cast<std::uint8_t>(i);
        }
        const std::uint64_t key = MakeObjectKey(0, unitType, unitId, objectType, i, 0, 0);
        if constexpr (requires { object.Filter; }) {
            // Bands share the object's key parts and add kFilterBand and their own number. With 4
            // bands the frequencies are 100000, 200000, 300000 and 400000; with the default of 0
            // the filter map gets no entries.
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

// What one unit of a model holds. The six models the service knows take its own counts; Nirv
// holds Plux's channels with VoIP in place of the telephone, and the two amplifier models take
// their outputs (13) and amplifier channels (4) from the settings model's meter tables.
struct ModelCounts {
    // Counts left out of an initializer stay 0, and Fill then adds nothing. ServiceCounts leaves
    // out the last three this way, and kAmplifierModel the phone book.
    int mics = 0;
    int lines = 0;
    int outputs = 0;
    int processing = 0;
    int gating = 0;
    int faders = 0;
    int virtualRefs = 0;
    int phoneBookEntries = 0;
    int powerAmps = 0;
    int multiChannels = 0;
    int amplifierRefs = 0;
};

// Entries for each phone book a model has, so a model without one gets 0.
constexpr int kPhoneBookEntries = 20;

ModelCounts ServiceCounts(std::int32_t unitType) {
    const unit_model::ChannelCounts& c = unit_model::CountsOf(unitType);
    return {.mics = c.mics,
            .lines = c.lines,
            .outputs = c.outputs,
            .processing = c.processing,
            .gating = c.gating,
            .faders = c.faders,
            .virtualRefs = c.virtualRefs,
            .phoneBookEntries = c.phoneBook * kPhoneBookEntries};
}

constexpr ModelCounts kAmplifierModel{.mics = 8,
                                      .lines = 4,
                                      .outputs = 13,
                                      .processing = 8,
                                      .gating = 8,
                                      .faders = 4,
                                      .virtualRefs = 8,
                                      .powerAmps = 4,
                                      .multiChannels = 4,
                                      .amplifierRefs = 4};

// By the settings model's unit type; the service's counts by its own (50 to 55).
ModelCounts CountsOf(std::int32_t recordUnitType) {
    switch (static_cast<eRecordUnitType>(recordUnitType)) {
        case eRecordUnitType::Merq:
            return ServiceCounts(50);
        case eRecordUnitType::Jyr:
            return ServiceCounts(51);
        case eRecordUnitType::Plux:
            return ServiceCounts(52);
        case eRecordUnitType::Nirv: {
            // A copy, so clearing the phone book here leaves the counts for Plux as they were.
            ModelCounts nirv = ServiceCounts(52);
            nirv.phoneBookEntries = 0;
            return nirv;
        }
        case eRecordUnitType::Qz:
            return ServiceCounts(53);
        case eRecordUnitType::Sarn:
            return ServiceCounts(54);
        case eRecordUnitType::Kasdre:
            return ServiceCounts(55);
        default:
            return kAmplifierModel;
    }
}

// What every model holds alike: the expansion bus, the control objects and the presets.
constexpr int kExpansionAudio = 12;
constexpr int kExpansionRefs = 4;
// The highest number that still fits the 8-bit Index set by Fill.
constexpr int kMacros = 255;
constexpr int kPresets = 32;
constexpr int kTimedEvents = 10;
constexpr int kBands = 4;
// Keys of the amplifier kinds, which the service does not hold.
constexpr int kPowerAmpType = 40;
constexpr int kMultiChannelType = 41;
constexpr int kAmplifierRefType = 42;

// Reads UnitType from the unit itself, both to choose the counts and to build every key, so it
// must be set before this call.
void FillUnit(CUnit& unit, int unitId) {
    const std::int32_t type = unit.UnitType;
    const ModelCounts counts = CountsOf(type);
    Fill(unit.Microphone, type, unitId, ID_QVXMIC, counts.mics, kBands);
    Fill(unit.LineInput, type, unitId, ID_QVXInput, counts.lines);
    Fill(unit.Output, type, unitId, ID_QVXOutput, counts.outputs);
    Fill(unit.Fader, type, unitId, ID_QVXFader, counts.faders);
    Fill(unit.ProcessingChannel, type, unitId, ID_QVXProcBlock, counts.processing, kBands);
    Fill(unit.GatingGroup, type, unitId, ID_QVXGatingGroup, counts.gating);
    Fill(unit.VirtualReference, type, unitId, ID_QVXVirtualRef, counts.virtualRefs);
    Fill(unit.PAVirtualReference, type, unitId, kAmplifierRefType, counts.amplifierRefs);
    Fill(unit.PowerAmp, type, unitId, kPowerAmpType, counts.powerAmps, kBands);
    Fill(unit.MultiChannel, type, unitId, kMultiChannelType, counts.multiChannels);
    Fill(unit.EbusAudioChannel, type, unitId, ID_QVXEAudioChannel, kExpansionAudio);
    Fill(unit.EbusReferenceChannel, type, unitId, ID_QVXERefChannel, kExpansionRefs);
    Fill(unit.TimedEvent, type, unitId, ID_QVXTimedEvents, kTimedEvents);
    Fill(unit.Macro, type, unitId, ID_QVXMacro, kMacros);
    for (int i = 0; i < counts.phoneBookEntries; ++i) {
        unit.Phonebook.emplace_back();
    }
    // Every crosspoint set, each under a number of its own.
    std::uint32_t cell = 0;
    for (CMatrixElement& element : unit.Matrix.Grid) {
        // Splits the running number into its high and low byte: cell 300 gives 1 and 44. The pairs
        // stay distinct for up to 65,536 crosspoints.
        element.SetEnds(
            static_cast<std::uint8_t>(cell >> 8), static_cast<std::uint8_t>(cell), 2, 1);
        element.MatrixValues = {1, -600};
        ++cell;
    }
    // Presets of 5,000 command bytes: 312 packets of 16 bytes and one of 8.
    const std::string packet(32, 'A');
    for (int i = 1; i <= kPresets; ++i) {
        CPreset preset;
        preset.HexPackets.assign(312, packet);
        preset.HexPackets.push_back(std::string(16, 'B'));
        unit.Preset[MakeObjectKey(0, type, unitId, ID_QVXPreset, i, 0, 0)] = preset;
    }
    unit.GPIO.BuildHexPackets();
}

// Nothing sets UnitType between construction and FillUnit, so the default constructor of Unit has
// to supply it.
template <typename Unit>
void AddUnit(std::map<std::uint64_t, Unit>& units, int unitId) {
    Unit unit;
    FillUnit(unit, unitId);
    units[MakeUnitKey(unit.UnitType, unitId)] = unit;
}

// Deals the nine models out in turn, with ids that run through the whole site rather than
// restarting per model. 8 units stop before Nirv; 32 units give four each of the first five models
// and three each of the other four.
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

// The process id keeps two runs at the same time from writing to one file. Within a run both
// benchmarks use this path, and each removes the file when it ends.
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
        // Restarting the peak at the current use leaves the site itself out of the figure. If 50
        // MB are in use before the write and the peak reaches 51 MB, the writer counts for 1 MB;
        // the largest such difference over the iterations is reported.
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

// The two sizes let writer_peak_heap_bytes be compared between a small and a large document.
BENCHMARK(BM_WriteSiteDocument)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The same bytes with one write(), to the same folder: the floor the writer is measured against.
void BM_WriteSameBytesOnce(benchmark::State& state) {
    const CSiteSettings site = MakeSite(static_cast<int>(state.range(0)));
    const fs::path path = TargetPath();
    WriteSettingsDocument(path, "SiteSettings", site);
    std::string bytes;
    {
        // The inner scope closes this stream before the timed loop truncates the file.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
        // A short write counts as a failure, and fsync runs only after a full one. The flush is
        // therefore part of the measured time.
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
