// Saving and opening a whole site document: a site of 32 units of mixed models (16 Plux, 8 Merq,
// 8 Jyr, with every object the service gives them today) written through the site's own save
// (the tree into the store, the image, a temporary file flushed and renamed) and read back into
// a new site; beside them, the same bytes written with one write(), with and without the flush.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/objects/site.h"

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

void BM_OpenSite(benchmark::State& state) {
    const fs::path path = Folder() / "open.dvn";
    FullSite()->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE);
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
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

BENCHMARK(BM_SaveSite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
