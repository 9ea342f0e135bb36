// The drag-and-drop lists list the objects folder again on every view, selection and mode
// change. With 1,000 object files in the folder (a tenth of each listed kind, the rest macros
// and control ports that no category lists):
// - `UpdateForView` of the channel view of a Sarn (seven categories) and of the matrix view,
//   offscreen, the tree rebuilt and its selection kept;
// - beside them, in the same run, a plain listing of the same folder (names only, sorted).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "console/shell/console_context.h"
#include "console/shell/console_registry.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/service_binding.h"
#include "console/views/drag_drop_lists.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"

namespace {

constexpr int kFiles = 1000;

// A data folder and registry of its own in a temporary folder, with the files listed.
class ListsBench {
  public:
    ListsBench() {
        setenv("TESSARYN_REGISTRY_DIR", (m_root / "registry").c_str(), 1);
        shell::PrepareDataFolder(m_dirs, shell::ConsoleRegistry(), m_prompter);
        m_context.dllRes = &m_res;
        const std::array<const char*, 11> extensions{
            "QMC", "QLC", "QOC", "QPC", "QFC", "QTC", "QRC", "QXMD", "QSMD", "QCMD", "QYMD"};
        const std::filesystem::path objects = m_dirs.ObjectsDir();
        for (int i = 0; i < kFiles; ++i) {
            const char* extension = extensions[static_cast<std::size_t>(i) % extensions.size()];
            QFile file(QString::fromStdString(
                (objects / ("Object " + std::to_string(i) + "." + extension)).string()));
            file.open(QIODevice::WriteOnly);
        }
        m_lists = std::make_unique<views::TfrmDragDropLists>(m_context, m_ui);
        m_lists->resize(views::TfrmDragDropLists::kWidth, 600);
    }

    ~ListsBench() {
        m_lists.reset();
        std::filesystem::remove_all(m_root);
    }

    views::TfrmDragDropLists& Lists() { return *m_lists; }

    QString ObjectsFolder() const { return QString::fromStdString(m_dirs.ObjectsDir().string()); }

  private:
    std::filesystem::path m_root = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lists-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    shell::TQvxDirectories m_dirs{m_root / "data", shell::TQvxDirectories().ShareDir()};
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "bench"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::QtPrompter m_prompter;
    controls::QtTimerSource m_timers;
    shell::ServiceBinding m_service{platform::paths::ExecutablePath().parent_path()};
    shell::ConsoleContext m_context{m_service, m_prompter, m_timers, m_dirs};
    shell::TUserInterface m_ui;
    std::unique_ptr<views::TfrmDragDropLists> m_lists;
};

void BM_UpdateForView_ChannelViewOfASarn(benchmark::State& state) {
    ListsBench bench;
    for (auto _ : state) {
        bench.Lists().UpdateForView(1, shell::mtConfig, 54);
    }
}

BENCHMARK(BM_UpdateForView_ChannelViewOfASarn)->Unit(benchmark::kMicrosecond);

void BM_UpdateForView_MatrixViewOfASarn(benchmark::State& state) {
    ListsBench bench;
    for (auto _ : state) {
        bench.Lists().UpdateForView(2, shell::mtConfig, 54);
    }
}

BENCHMARK(BM_UpdateForView_MatrixViewOfASarn)->Unit(benchmark::kMicrosecond);

void BM_PlainListingBaseline(benchmark::State& state) {
    ListsBench bench;
    const QDir folder(bench.ObjectsFolder());
    for (auto _ : state) {
        benchmark::DoNotOptimize(folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    }
}

BENCHMARK(BM_PlainListingBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
