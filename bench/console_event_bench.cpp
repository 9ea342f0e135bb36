// A 32-unit site's meter rate, 4,000 DataChanged a second, handed by the console's listener
// sink from a service thread to the GUI thread, beside the same events fired on the GUI thread
// itself (delivered inside the call) in the same run: wall time and process CPU time per event,
// and the share of one core that 4,000 events a second take.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "console/shell/listener_events.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/unit_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"

namespace {

constexpr int kEventsPerBatch = 4'000;
constexpr short kOutput = 3;
constexpr short kDeviceId = 1;

double ProcessCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

class Counter final : public shell::ListenerEventHandler {
  public:
    void DataChanged(const shell::ListenerNotice&, ePropertyOrd) override { ++count; }

    int count = 0;
};

// A site without a connection, one unit, its output 3 and a listener on the output's gain.
struct Bench {
    Bench() {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.startTick = false;
        site = CCOMQVXSite::Create(std::move(options));
        com::ComPtr<IDispatch> unitDispatch;
        site->get_AddUnit(ID_QVXTykUnit, kDeviceId, unitDispatch.ReleaseAndGetAddressOf());
        unit = unitDispatch.As<IQVXUnitObj>();
        unit->get_QVXOutput(kOutput, output.ReleaseAndGetAddressOf());
        site->get_GetListener(listener.ReleaseAndGetAddressOf());
        listener->AddDataFilterS(ID_QVXTykUnit, kDeviceId, grp_O, kOutput, 0, PRP_GAIN, u"gain");
    }

    ~Bench() {
        output = nullptr;
        unit = nullptr;
        listener = nullptr;
        site = nullptr;
        CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
    }

    com::ComPtr<CCOMQVXSite> site;
    com::ComPtr<IQVXUnitObj> unit;
    com::ComPtr<IQVXOutput> output;
    com::ComPtr<IQVXListener> listener;
};

void Report(benchmark::State& state, double cpuNs) {
    const double events = static_cast<double>(state.iterations()) * kEventsPerBatch;
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    state.counters["cpu_ns_per_event"] = cpuNs / events;
    state.counters["core_share_at_4000_per_s"] = cpuNs / events * kEventsPerBatch / 1e9;
}

void BM_DataChanged_FromServiceThreadThroughTheQueue(benchmark::State& state) {
    Bench bench;
    Counter counter;
    shell::ListenerEvents events(*bench.listener, counter);
    double cpuNs = 0;
    for (auto _ : state) {
        const double start = ProcessCpuNs();
        const int target = counter.count + kEventsPerBatch;
        std::thread service([&] {
            for (int i = 0; i < kEventsPerBatch; ++i) {
                bench.output->FireDataChanged(PRP_GAIN);
            }
        });
        while (counter.count < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        service.join();
        cpuNs += ProcessCpuNs() - start;
    }
    Report(state, cpuNs);
}

BENCHMARK(BM_DataChanged_FromServiceThreadThroughTheQueue)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The meter rate itself: one event every 250 us for a second; the process's CPU time over that
// second is the share of a core the hand-off and the service's firing take.
void BM_DataChanged_FromServiceThreadAt4000PerSecond(benchmark::State& state) {
    Bench bench;
    Counter counter;
    shell::ListenerEvents events(*bench.listener, counter);
    double cpuNs = 0;
    double wallNs = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double start = ProcessCpuNs();
        const int target = counter.count + kEventsPerBatch;
        std::thread service([&] {
            for (int i = 0; i < kEventsPerBatch; ++i) {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(250 * i));
                bench.output->FireDataChanged(PRP_GAIN);
            }
        });
        while (counter.count < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        service.join();
        cpuNs += ProcessCpuNs() - start;
        wallNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin)
                      .count();
    }
    Report(state, cpuNs);
    state.counters["core_share_measured"] = cpuNs / wallNs;
}

BENCHMARK(BM_DataChanged_FromServiceThreadAt4000PerSecond)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same pacing with nothing fired: what the sleeping and waking of the pacing thread costs
// by itself on this machine.
void BM_PacingAlone(benchmark::State& state) {
    double cpuNs = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double start = ProcessCpuNs();
        std::thread pacer([&] {
            for (int i = 0; i < kEventsPerBatch; ++i) {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(250 * i));
            }
        });
        pacer.join();
        cpuNs += ProcessCpuNs() - start;
    }
    Report(state, cpuNs);
}

BENCHMARK(BM_PacingAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DataChanged_OnTheGuiThreadInsideTheCall(benchmark::State& state) {
    Bench bench;
    Counter counter;
    shell::ListenerEvents events(*bench.listener, counter);
    double cpuNs = 0;
    for (auto _ : state) {
        const double start = ProcessCpuNs();
        for (int i = 0; i < kEventsPerBatch; ++i) {
            bench.output->FireDataChanged(PRP_GAIN);
        }
        cpuNs += ProcessCpuNs() - start;
    }
    benchmark::DoNotOptimize(counter.count);
    Report(state, cpuNs);
}

BENCHMARK(BM_DataChanged_OnTheGuiThreadInsideTheCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
