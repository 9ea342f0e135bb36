// ConvertDocument of a site of 32 units of the six models in turn, every channel and control
// named and every crosspoint of every matrix set: opening the document, converting the opened
// tree into settings, and writing the XML document, each alone and all three through the module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/log/conversion_log.h"
#include "conversion/mirrowen/mirrowen_module.h"
#include "conversion/mirrowen/older_commands.h"
#include "conversion/mirrowen/site_walk.h"
#include "conversion/objects/object_conversion.h"
#include "conversion/settings/settings_writer.h"
#include "platform/com/bstr.h"
#include "service/objects/matrix.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 32;
constexpr eObjectType kModels[] = {ID_QVXTykUnit,
                                   ID_QVXQarUnit,
                                   ID_QVXPluxUnit,
                                   ID_DovranceQZUnit,
                                   ID_DovranceSarnUnit,
                                   ID_DovranceMorkUnit};
// An upper bound only: FillUnit leaves a kind at the first number that has no child, so a kind
// with 16 children costs 17 lookups.
constexpr int kMaxPerKind = 64;

// Site and module calls take UTF-16 text, so the path's narrow form is read as UTF-8 and widened
// here.
std::u16string Wide(const fs::path& path) {
    return com::Utf8ToUtf16Lossy(path.string());
}

// Gives the unit something to save in each child and crosspoint it has. The guard is held across
// the naming and the matrix writes alike, so the unit is filled under one hold.
void FillUnit(CCOMQVXUnitObj& unit) {
    CQVXBaseObj::Guard guard(unit);
    for (std::size_t kind = 0; kind < kUnitChildKinds; ++kind) {
        for (int number = 1; number <= kMaxPerKind; ++number) {
            CQVXUnitChild* child = unit.FindChild(static_cast<UnitChildKind>(kind), number);
            // Child numbers start at 1 and are taken to run without gaps, so the first null ends
            // this kind and the loop goes on to the next.
            if (child == nullptr) {
                break;
            }
            child->SetChildName(u"OBJ" + com::Utf8ToUtf16Lossy(std::to_string(number)));
        }
    }
    auto* matrix = dynamic_cast<CCOMQVXMatrix*>(unit.GetMatrix());
    // The cast gives null both for a unit without a matrix and for a matrix of another class; such
    // a unit keeps its names and gets no crosspoints.
    if (matrix == nullptr) {
        return;
    }
    for (std::size_t row = 0; row < matrix->GetRowCount(); ++row) {
        for (std::size_t column = 0; column < matrix->GetColumnCount(); ++column) {
            matrix->SetState({row, column}, 1, false);
            // Levels repeat every seven rows: row 0 gets 0, row 3 gets -300, row 6 gets -600 and
            // row 7 gets 0 again. The product is computed in std::size_t and wraps, and the cast
            // to 16 bits brings back the negative value.
            matrix->SetLevel({row, column}, static_cast<std::int16_t>(-100 * (row % 7)), false);
        }
    }
}

// The saved site, made once per process.
const fs::path& SiteDocument() {
    // The lambda runs on the first call only, as the initialiser of a static; later calls just
    // return the path. A benchmark that must not time the building of the site has to call
    // SiteDocument before its loop.
    static const fs::path path = [] {
        // Kinds are registered before the first unit is added below.
        RegisterServerObjectKinds();
        const fs::path folder = fs::temp_directory_path() / "mirrowen-bench";
        fs::create_directories(folder);
        SiteOptions options;
        options.startTick = false;
        com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
        site->put_Name(u"Bench site");
        for (int i = 0; i < kUnits; ++i) {
            com::ComPtr<IDispatch> made;
            // The remainder picks the model and the quotient is the number passed with it: i = 13
            // gives model 1 and number 2. With 32 units the numbers run from 0 to 5, and the first
            // two models get six units while the other four get five.
            const eObjectType model = kModels[i % std::size(kModels)];
            site->get_AddUnit(
                model, static_cast<short>(i / std::size(kModels)), made.ReleaseAndGetAddressOf());
            // If no unit came back, the pointer is null, the cast gives null too, and the filling
            // is passed over.
            if (auto* unit = dynamic_cast<CCOMQVXUnitObj*>(made.Get())) {
                FillUnit(*unit);
            }
        }
        const fs::path document = folder / "site.dvn";
        site->SaveDocument(Wide(document), VARIANT_TRUE, VARIANT_TRUE);
        return document;
    }();
    return path;
}

// Opens the saved document in a new site with the tick off, as it was when the document was made.
// The caller holds the returned reference and ends the site by resetting it.
com::ComPtr<CCOMQVXSite> OpenSite() {
    SiteOptions options;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    site->OpenDocument(Wide(SiteDocument()), VARIANT_TRUE, VARIANT_FALSE);
    return site;
}

// The step between opening and writing. Resetting root first lets BM_Convert call this again and
// again on the same settings without units piling up from earlier passes.
void ConvertOpened(CCOMQVXSite& site,
                   Settings::CSiteSettings& root,
                   conversion::ConversionLog& log) {
    root.Reset();
    std::vector<mirrowen::TreeObject> objects;
    {
        // The guard covers only the walk that copies the tree into the vector; it is released
        // before the conversion, which works from the collected objects in the order they were
        // collected.
        CQVXBaseObj::Guard guard(site);
        objects = mirrowen::CollectTree(site, false);
    }
    conversion::CObjectConversion conversion(root, log, mirrowen::OlderCommandRewriter(log));
    for (const mirrowen::TreeObject& object : objects) {
        conversion.Convert(object.record, object.context);
    }
}

// The bare call to SiteDocument makes the document ahead of the loop, so the first iteration times
// an opening and not the building of 32 units.
void BM_Open(benchmark::State& state) {
    SiteDocument();
    for (auto _ : state) {
        com::ComPtr<CCOMQVXSite> site = OpenSite();
        benchmark::DoNotOptimize(site.Get());
        // Releasing the site and waiting for it to end fall in the paused stretch, so neither
        // counts as opening time, and the wait comes before the next site is opened.
        state.PauseTiming();
        site.Reset();
        CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(fs::file_size(SiteDocument()));
}

// One site is opened ahead of the loop and converted in every iteration. The time includes the
// reset of root, the walk and the conversion, but no file access by this function.
void BM_Convert(benchmark::State& state) {
    com::ComPtr<CCOMQVXSite> site = OpenSite();
    Settings::CSiteSettings root;
    conversion::ConversionLog log;
    for (auto _ : state) {
        ConvertOpened(*site, root, log);
        benchmark::DoNotOptimize(root.Units_Merq.size());
    }
    site.Reset();
    CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
}

// The settings are converted once and the site is let go before the loop, so the loop times the
// writer alone on an unchanged tree.
void BM_Write(benchmark::State& state) {
    com::ComPtr<CCOMQVXSite> site = OpenSite();
    Settings::CSiteSettings root;
    conversion::ConversionLog log;
    ConvertOpened(*site, root, log);
    site.Reset();
    CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
    const fs::path output = SiteDocument().parent_path() / "write.xml";
    for (auto _ : state) {
        Settings::WriteSettingsDocument(output, "SiteSettings", root);
    }
    // Every iteration writes the same settings to the same path, so the size of the last file
    // stands for each of them.
    const auto bytes = static_cast<std::int64_t>(fs::file_size(output));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}

// The whole path from document to XML. The module and both path strings are made once, outside the
// loop, and the output has its own name so that it does not overwrite the file of BM_Write.
void BM_ConvertDocument(benchmark::State& state) {
    mirrowen::MirrowenModule module("1.0.0.1");
    const std::u16string source = Wide(SiteDocument());
    const fs::path output = SiteDocument().parent_path() / "site.xml";
    const std::u16string outputText = Wide(output);
    for (auto _ : state) {
        const bool converted = module.ConvertDocument(source.c_str(),
                                                      outputText.data(),
                                                      static_cast<std::uint32_t>(outputText.size()),
                                                      nullptr,
                                                      0,
                                                      0);
        // SkipWithError does not leave a range-based loop by itself, so the break is needed.
        if (!converted) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(output));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDocument)->Unit(benchmark::kMillisecond);

}  // namespace
