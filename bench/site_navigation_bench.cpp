// The site navigation over a site of 32 units, offscreen, against the real service objects:
// - `SetSite`: the tree of every unit's groups and channels and the 32 cards, beside a plain
//   QTreeWidget filled with as many nodes in the same run;
// - one `ShowRouting` over the 32 cards (each card asks the routing queries, which read the
//   matrices afresh through the service), beside one `MatrixArray` read in the same run.

#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <memory>

#include "bench/served_console.h"
#include "bench/site_units.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/views/site_navigation.h"
#include "service/idl/matrix_interfaces.h"

namespace {

// Up to 32 units: every device id the service takes of Plux, Merq, Jyr, Qz, ... in turn. The
// console's site rules (each model's unit limit and the site's microphone budget) stop the unit
// list before 32 (28 here; eight Sarns already fill the budget), and the "units" counter says
// how many it took.
constexpr int kUnitCount = 32;
constexpr int kModels[] = {52, 50, 51, 53, 54, 55};

struct Bench : bench::ServedConsole {
    Bench() : ServedConsole("site-navigation-bench") {
        manager = std::make_unique<shell::TQVXSiteManager>(context, owner);
        site = manager->Sites().NewSite();
        bench::AddUnitsInTurn(*site, kModels, kUnitCount);
        navigation =
            std::make_unique<views::TfrmSiteNavigation>(context, *manager, shell::TUserInterface());
        navigation->resize(views::TfrmSiteNavigation::kWidth, 700);
    }

    ~Bench() {
        navigation.reset();
        manager->Sites().Clear();
        manager.reset();
    }

    int Nodes() const {
        int nodes = 0;
        QTreeWidget& tree = navigation->Tree();
        for (int root = 0; root < tree.topLevelItemCount(); ++root) {
            QTreeWidgetItem* unit = tree.topLevelItem(root);
            ++nodes;
            for (int group = 0; group < unit->childCount(); ++group) {
                nodes += 1 + unit->child(group)->childCount();
            }
        }
        return nodes;
    }

    bench::AcceptingOwner owner;
    std::unique_ptr<shell::TQVXSiteManager> manager;
    shell::TQVXSiteItem* site = nullptr;
    std::unique_ptr<views::TfrmSiteNavigation> navigation;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_SetSite_TreeAndCards(benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
        bench.navigation->SetSite(bench.site, bench.site->Units().GetItem(0));
    }
    state.counters["units"] = bench.site->Units().Count();
    state.counters["nodes"] = bench.Nodes();
}

BENCHMARK(BM_SetSite_TreeAndCards)->Unit(benchmark::kMillisecond);

void BM_SetSite_PlainTreeBaseline(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.navigation->SetSite(bench.site, nullptr);
    const int nodes = bench.Nodes();
    QTreeWidget tree;
    for (auto _ : state) {
        tree.clear();
        auto* root = new QTreeWidgetItem(QStringList(QStringLiteral("Unit")));
        for (int node = 1; node < nodes; ++node) {
            new QTreeWidgetItem(root, QStringList(QStringLiteral("Channel %1").arg(node)));
        }
        tree.addTopLevelItem(root);
    }
    state.counters["nodes"] = nodes;
}

BENCHMARK(BM_SetSite_PlainTreeBaseline)->Unit(benchmark::kMillisecond);

void BM_ShowRouting_AllCards(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.navigation->SetSite(bench.site, nullptr);
    shell::TQVXUnitItem* merq = bench.site->FindUnit(50, 0);
    for (auto _ : state) {
        bench.navigation->ShowRouting(true, merq, grp_M, 1);
    }
    state.counters["cards"] = bench.site->Units().Count();
}

BENCHMARK(BM_ShowRouting_AllCards)->Unit(benchmark::kMicrosecond);

void BM_ShowRouting_MatrixArrayBaseline(benchmark::State& state) {
    Bench& bench = TheBench();
    com::ComPtr<IQVXMatrix> matrix;
    bench.site->FindUnit(50, 0)->Unit()->get_QVXMatrix(matrix.ReleaseAndGetAddressOf());
    for (auto _ : state) {
        sMatrixArray array;
        matrix->get_MatrixArray(&array);
        benchmark::DoNotOptimize(array);
    }
}

BENCHMARK(BM_ShowRouting_MatrixArrayBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
