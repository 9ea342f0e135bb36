#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

// Widgets are painted offscreen, and they need their application before the first benchmark.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
