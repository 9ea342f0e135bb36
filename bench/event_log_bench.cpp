// The event log's writes as the window pays for them: a burst of 50 rows while another program
// holds the working database (a write transaction of its own open), from the first write that
// finds it held to the last row kept; beside it the same burst with the database free. Each
// iteration has a writer of its own, which has not yet met the database held.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/isolated_folders.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/qvx_log.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/timer_source.h"

namespace {

constexpr int kBurst = 50;

// A data folder whose working database is a copy of the shipped one.
shell::TQvxDirectories WorkingFolder(const bench::IsolatedFolders& folders) {
    shell::TQvxDirectories directories(folders.root / "data", folders.root / "share");
    std::filesystem::create_directories(directories.WorkingDatabase().parent_path());
    std::filesystem::copy_file(TESSARYN_SHIPPED_DATABASE,
                               directories.WorkingDatabase(),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        directories.WorkingDatabase(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return directories;
}

void Burst(benchmark::State& state, bool held) {
    const bench::IsolatedFolders folders("event_log_bench");
    const shell::TQvxDirectories directories = WorkingFolder(folders);
    shell::QtTimerSource timers;
    shell::SqliteConnection other(
        QStringLiteral("other program"), directories.WorkingDatabase(), true);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<shell::TQvxLog>(directories, timers, [](const QString&) {});
        if (held) {
            other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        state.ResumeTiming();
        for (int row = 0; row < kBurst; ++row) {
            log->Add(1, QStringLiteral("Connection to Site Failed!"));
        }
        state.PauseTiming();
        if (log->Pending() != (held ? static_cast<std::size_t>(kBurst) : 0u)) {
            state.SkipWithError("rows written or kept otherwise than expected");
        }
        if (held) {
            other.Exec(QStringLiteral("COMMIT"));
        }
        log.reset();
        state.ResumeTiming();
    }
    state.counters["per_row"] = benchmark::Counter(
        kBurst, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EventLogBurstOf50_DatabaseHeldElsewhere(benchmark::State& state) {
    Burst(state, true);
}

void BM_EventLogBurstOf50_DatabaseFree(benchmark::State& state) {
    Burst(state, false);
}

BENCHMARK(BM_EventLogBurstOf50_DatabaseHeldElsewhere)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_EventLogBurstOf50_DatabaseFree)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
