// Saving and opening a whole site document: a site of 32 units of mixed models (16 Plux, 8 Merq,
// 8 Jyr, with every object the service gives them today) written through the site's own save
// (the tree into the store, the image, a temporary file flushed and renamed) and read back into
// a new site; beside them, the same bytes written with one write(), with and without the flush.
// Then older documents of 8 and 32 units opened (converted) beside the same sites saved as
// current documents.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/model/live_objects.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "tests/service/objects/older_document.h"

namespace {

namespace fs = std::filesystem;

BSTR Wide(const fs::path& path) {
    const std::string text = path.string();
    return BSTR(text.begin(), text.end());
}

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("site_document_bench." + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

com::ComPtr<CCOMQVXSite> NewSite() {
    SiteOptions options;
    options.startTick = false;
    options.versionText = "1.0.0.1";
    return CCOMQVXSite::Create(std::move(options));
}

com::ComPtr<CCOMQVXSite> FullSite() {
    com::ComPtr<CCOMQVXSite> site = NewSite();
    site->put_Name(u"Benchmark site");
    site->put_Description(std::u16string(400, u'd'));
    const std::pair<eObjectType, short> ranges[] = {
        {ID_QVXPluxUnit, 16}, {ID_QVXTykUnit, 8}, {ID_QVXQarUnit, 8}};
    for (auto [type, count] : ranges) {
        for (short id = 0; id < count; ++id) {
            com::ComPtr<IDispatch> unit;
            site->get_AddUnit(type, id, unit.ReleaseAndGetAddressOf());
        }
    }
    return site;
}

std::vector<char> Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void BM_SaveSite(benchmark::State& state) {
    com::ComPtr<CCOMQVXSite> site = FullSite();
    const fs::path path = Folder() / "save.dvn";
    for (auto _ : state) {
        if (site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE) != S_OK) {
            state.SkipWithError("save failed");
            break;
        }
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(path));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["bytes"] = static_cast<double>(size);
}

// Opens the document into a new site, once per iteration; the site's release is not timed.
void OpenEach(benchmark::State& state, const fs::path& path) {
    for (auto _ : state) {
        com::ComPtr<CCOMQVXSite> site = NewSite();
        if (site->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE) != S_OK) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        site.Reset();
        state.ResumeTiming();
    }
    if (!state.error_occurred()) {
        state.SetBytesProcessed(state.iterations() *
                                static_cast<std::int64_t>(fs::file_size(path)));
    }
}

void BM_OpenSite(benchmark::State& state) {
    const fs::path path = Folder() / "open.dvn";
    FullSite()->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE);
    OpenEach(state, path);
}

// The floor: the saved document's bytes in one write() to a new file (argument 1: then fsync).
void BM_OneWrite(benchmark::State& state) {
    const fs::path source = Folder() / "source.dvn";
    FullSite()->SaveDocument(Wide(source), VARIANT_TRUE, VARIANT_TRUE);
    const std::vector<char> bytes = Bytes(source);
    const fs::path path = Folder() / "plain.dvn";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            (state.range(0) != 0 && ::fsync(fd) != 0)) {
            state.SkipWithError("write failed");
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// A site of `count` units of the three older models in the proportions of FullSite (half Plux,
// a quarter each Merq and Jyr) as an older document, every object with an older kind holding a
// record, and the same site converted and saved as a current document.
struct SitePair {
    fs::path older;
    fs::path current;
};

SitePair OlderAndCurrent(int count) {
    RegisterServerObjectKinds();
    const std::pair<eObjectType, int> ranges[] = {
        {ID_QVXPluxUnit, count / 2}, {ID_QVXTykUnit, count / 4}, {ID_QVXQarUnit, count / 4}};
    com::ComPtr<CCOMQVXSite> model = NewSite();
    oldertest::OldDocument document;
    document.Site(oldertest::OldSite{});
    for (auto [type, units] : ranges) {
        for (short id = 0; id < units; ++id) {
            com::ComPtr<IDispatch> unit;
            model->get_AddUnit(type, id, unit.ReleaseAndGetAddressOf());
            CQVXBaseObj* object = core::LiveObjects::FindByDispatch(unit.Get());
            if (object == nullptr) {
                return {};
            }
            document.Unit(type,
                          static_cast<std::uint32_t>(id),
                          oldertest::OldUnit(type)
                              .Name("Unit" + std::to_string(id))
                              .DeviceId(static_cast<std::uint8_t>(id)));
            document.ObjectsOf(*object);
        }
    }
    const std::string size = std::to_string(count);
    SitePair pair{Folder() / ("older" + size + ".qfs"), Folder() / ("current" + size + ".dvn")};
    document.Write(pair.older);
    com::ComPtr<CCOMQVXSite> converted = NewSite();
    converted->OpenDocument(Wide(pair.older), VARIANT_TRUE, VARIANT_TRUE);
    converted->SaveDocument(Wide(pair.current), VARIANT_TRUE, VARIANT_TRUE);
    return pair;
}

void BM_OpenOlderSite(benchmark::State& state) {
    OpenEach(state, OlderAndCurrent(static_cast<int>(state.range(0))).older);
}

void BM_OpenConvertedSite(benchmark::State& state) {
    OpenEach(state, OlderAndCurrent(static_cast<int>(state.range(0))).current);
}

BENCHMARK(BM_SaveSite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOlderSite)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenConvertedSite)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
