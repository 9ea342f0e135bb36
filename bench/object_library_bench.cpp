// The object library page over 2,000 microphone objects: a file added (or removed again), then
// what the watcher's change runs, the tree rebuilt from the folder with the selection kept.
// Beside it, listing the folder alone, in the same run.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>

#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/dll_res.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/service_binding.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"

namespace {

constexpr int kFiles = 2000;

// Both benchmarks fill their folder through this, with names from "Mic 0.QMC" to "Mic 1999.QMC",
// so the rebuild and the plain listing work on the same set of files.
void WriteObjects(const QString& folder) {
    for (int i = 0; i < kFiles; ++i) {
        QFile file(QStringLiteral("%1/Mic %2.QMC").arg(folder).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("object");
    }
}

void BM_FileAdded_UntilTheTreeIsRebuilt(benchmark::State& state) {
    // Declared first so that it is destroyed last: the folder is removed only after the page, the
    // context and the service binding are gone.
    QTemporaryDir data;
    const shell::TQvxDirectories directories(data.path().toStdString(), TESSARYN_SHARE_DIR);
    // copy_file does not create missing folders, so the parent has to exist first.
    std::filesystem::create_directories(directories.WorkingDatabase().parent_path());
    std::filesystem::copy_file(directories.ShippedDatabase(), directories.WorkingDatabase());
    shell::ServiceBinding service(platform::paths::ExecutablePath().parent_path());
    shell::QtPrompter prompter(false);
    controls::QtTimerSource timers;
    shell::ConsoleContext context(service, prompter, timers, directories);
    platform::log::Log log;
    platform::log::Logger logger(log, "bench");
    const shell::TDLLRes resources(directories.ResourceFile(), logger);
    // The context keeps a plain pointer. It is set before the page is built, and resources,
    // declared before page, outlives it.
    context.dllRes = &resources;
    const QString objects = QString::fromStdString(directories.ObjectsDir().string());
    WriteObjects(objects);
    diagnostics::TfrmDatabaseBuilderChannelObjects page(context);
    page.BuildTree();
    page.Select(16, QStringLiteral("Mic 1000.QMC"));
    const QString added = objects + QStringLiteral("/Added.QMC");
    bool present = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The first iteration creates the file, the second removes it, and so on, so the folder
        // alternates between 2,001 and 2,000 files. This happens with the clock stopped; only
        // BuildTree is timed.
        present ? QFile::remove(added) : QFile(added).open(QIODevice::WriteOnly);
        present = !present;
        state.ResumeTiming();
        page.BuildTree();
    }
    // An odd number of iterations leaves 2,001 files and an even number 2,000, hence a lower bound
    // and not an exact count. The selection made before the loop must have survived each rebuild.
    if (page.Tree().topLevelItem(0)->childCount() < kFiles ||
        page.SelectedFile() != QStringLiteral("Mic 1000.QMC")) {
        state.SkipWithError("the tree lost its files or its selection");
    }
    state.counters["files"] = kFiles;
}

void BM_ListTheFolderAlone(benchmark::State& state) {
    QTemporaryDir folder;
    WriteObjects(folder.path());
    for (auto _ : state) {
        // A new QDir each time, since a QDir object may keep the listing it has already read.
        benchmark::DoNotOptimize(
            QDir(folder.path()).entryList({QStringLiteral("*.QMC")}, QDir::Files));
    }
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_FileAdded_UntilTheTreeIsRebuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListTheFolderAlone)->Unit(benchmark::kMillisecond);

}  // namespace
