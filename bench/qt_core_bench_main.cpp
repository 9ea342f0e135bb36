#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>

// Qt's event loop, timers and SQL need their application object before the first benchmark.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
