// The unit view's full refresh of a Sarn, offscreen, with the SVG player the program uses:
// - `RefreshAllChannels` through the service (every channel object read, every value written);
// - beside it, in the same run, the same writes made straight to the player, so the difference
//   is what reading the unit through the service costs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bench/served_console.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/views/unit_view.h"
#include "platform/log/logger.h"
#include "service/idl/site_interfaces.h"

namespace {

// The SVG player, keeping what it is told while `capture` is set.
class CapturingMovie final : public shell::unit_picture::SvgUnitMovie {
  public:
    using SvgUnitMovie::SvgUnitMovie;

    void SetVariable(const QString& name, const QString& value) override {
        if (capture) {
            captured.emplace_back(name, value);
        }
        SvgUnitMovie::SetVariable(name, value);
    }

    bool capture = false;
    std::vector<std::pair<QString, QString>> captured;
};

struct Bench : bench::ServedConsole {
    Bench() : ServedConsole("unit-view-bench") {
        context.dllRes = &resources;
        site = binding.CreateSite();
        com::ComPtr<IDispatch> dispatch;
        if (!site ||
            site->get_AddUnit(ID_DovranceSarnUnit, 0, dispatch.ReleaseAndGetAddressOf()) != S_OK) {
            std::abort();
        }
        unit = dispatch.As<IQVXUnitObj>();
        view = std::make_unique<views::TfrmUnitView>(context, ui, [this](QWidget& parent) {
            auto player = std::make_unique<CapturingMovie>(parent);
            movie = player.get();
            return player;
        });
        view->resize(654, 608);
        view->Activate(unit.Get(), nullptr);
    }

    ~Bench() {
        view.reset();
        unit.Reset();
        site.Reset();
    }

    platform::log::Log log;
    platform::log::Logger logger{log, "bench"};
    shell::TDLLRes resources{shell::TQvxDirectories().ResourceFile(), logger};
    shell::TUserInterface ui;
    com::ComPtr<IQVXSite> site;
    com::ComPtr<IQVXUnitObj> unit;
    CapturingMovie* movie = nullptr;
    std::unique_ptr<views::TfrmUnitView> view;
};

void BM_FullRefreshOfASarn(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.view->RefreshAllChannels(ID_DovranceSarnUnit);
    }
}

BENCHMARK(BM_FullRefreshOfASarn)->Unit(benchmark::kMicrosecond);

void BM_SameWritesStraightToThePlayer(benchmark::State& state) {
    Bench bench;
    bench.movie->capture = true;
    bench.view->RefreshAllChannels(ID_DovranceSarnUnit);
    bench.movie->capture = false;
    const auto writes = std::move(bench.movie->captured);
    for (auto _ : state) {
        for (const auto& [name, value] : writes) {
            bench.movie->SetVariable(name, value);
        }
    }
    state.counters["writes"] = static_cast<double>(writes.size());
}

BENCHMARK(BM_SameWritesStraightToThePlayer)->Unit(benchmark::kMicrosecond);

}  // namespace
