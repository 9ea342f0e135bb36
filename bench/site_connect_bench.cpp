// A site connecting to a simulated site of 1, 8 and 32 units on loopback on the real clock: the
// engine logs in and finds the units, each unit object is identified and pulls its records,
// until every unit's quality is current. Reported per phase beside the protocol's own quiet
// periods (the login's text pauses and the quiet time after identity replies), so the time our
// code adds shows; and the process's CPU time over the run (service and simulator together).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "service/engine/protocol.h"
#include "service/link/timing.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/sim/unit_site.h"

namespace {

using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<sim::UnitSpec> Units(int count) {
    std::vector<sim::UnitSpec> units;
    for (int i = 0; i < count && i < 16; ++i) {
        units.push_back({{2, static_cast<std::uint8_t>(i)}});
    }
    for (int i = 0; i + 16 < count && i < 8; ++i) {
        units.push_back({{3, static_cast<std::uint8_t>(i)}});
    }
    for (int i = 0; i + 24 < count && i < 8; ++i) {
        units.push_back({{1, static_cast<std::uint8_t>(i)}});
    }
    return units;
}

int UnitsAt(CCOMQVXSite& site, eQuality wanted) {
    int count = 0;
    com::ComPtr<IDispatch> unit;
    site.get_GetFirstUnit(ID_QVXAll, unit.ReleaseAndGetAddressOf());
    while (unit) {
        eQuality quality = QUALITY_UNKNOWN;
        static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()))
            ->get_Quality(&quality);
        count += quality == wanted ? 1 : 0;
        com::ComPtr<IDispatch> next;
        site.get_GetNextUnit(ID_QVXAll, unit.Get(), next.ReleaseAndGetAddressOf());
        unit = next;
    }
    return count;
}

void BM_ConnectIdentifyPull(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double found = 0;
    double current = 0;
    double cpu = 0;
    for (auto _ : state) {
        sim::SiteOptions simOptions;
        simOptions.units = Units(count);
        sim::UnitSite units(std::move(simOptions));
        units.Start();
        SiteOptions options;
        options.engineFactory = [](platform::sync::Clock& clock) {
            return std::make_unique<CQVXProtocol>(clock);
        };
        com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
        site->put_TCPAddress(u"127.0.0.1");
        site->put_TCPPort(static_cast<short>(units.Port()));
        site->put_TCPUser(u"admin");
        site->put_TCPPass(u"admin");

        const double cpuStart = ProcessCpuMs();
        const Steady::time_point start = Steady::now();
        site->AsyncConnect();
        const Steady::time_point limit = start + std::chrono::seconds(120);
        int seen = 0;
        while (seen < count && Steady::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            int total = 0;
            site->get_GetUnitCount(ID_QVXAll, &total);
            seen = total;
        }
        found += Ms(Steady::now() - start);
        while (UnitsAt(*site, QUALITY_CURRENT) < count && Steady::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double elapsed = Ms(Steady::now() - start);
        current += elapsed;
        cpu += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(elapsed / 1e3);
        if (Steady::now() >= limit) {
            state.SkipWithError("units not current in time");
        }
        site->AsyncDisconnect();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["all_found_ms"] = found / n;
    state.counters["all_current_ms"] = current / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["quiet_after_uid_ms"] = static_cast<double>(core::kTiming.quietAfterUidMs);
    state.counters["text_pause_ms"] = static_cast<double>(core::kTiming.textPauseMs);
}

BENCHMARK(BM_ConnectIdentifyPull)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
