// UDP discovery of a simulated site of 1, 8 and 32 units on loopback on the real clock: the time
// from the first request to the last unit listed, and the replies of that request lost in the
// socket's queue (not listed before the next request leaves), beside the request period of
// 250 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "locator/locator.h"
#include "locator/locator_udp.h"
#include "tests/sim/discovery_responder.h"
#include "tests/sim/unit_site.h"

namespace {

using Steady = std::chrono::steady_clock;

// Microseconds of real time, for the responder's request times.
class MicroClock final : public platform::sync::Clock {
  public:
    // Listing times and request times are both read from this steady clock, so they can be
    // subtracted from each other.
    platform::sync::Tick Now() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Steady::now().time_since_epoch())
            .count();
    }

    // Returns at once, as does the wait below, which leaves the lock alone. This clock only gives
    // timestamps; a loop that relied on it to pause would spin.
    void SleepFor(platform::sync::Tick) override {}

    void WaitFor(std::unique_lock<std::mutex>&,
                 std::condition_variable&,
                 platform::sync::Tick) override {}
};

// Notes when each unit is listed.
class Owner final : public locator::CQVXLocator::Owner {
  public:
    explicit Owner(const MicroClock& clock) : m_clock(clock) {}

    // The time is read under the lock, so the entries stand in time order and the last one is the
    // latest. Each call counts as one listed unit.
    HRESULT FireZarudivederaziChanged() override {
        std::lock_guard lock(m_mutex);
        m_times.push_back(m_clock.Now());
        m_cv.notify_all();
        return S_OK;
    }

    // Returns a copy made under the lock. After five seconds without enough notices the copy is
    // shorter than `count`, so the caller has to check its size.
    std::vector<platform::sync::Tick> WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_times.size() >= count; });
        return m_times;
    }

  private:
    const MicroClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<platform::sync::Tick> m_times;
};

// The type changes with each unit and the id rises after every four, so no pair repeats: unit 5
// gets type 2 and id 1, and 32 units use ids 0 to 7.
std::vector<sim::UnitSpec> Units(int count) {
    constexpr std::uint8_t kTypes[] = {1, 2, 3, 10};
    std::vector<sim::UnitSpec> units;
    for (int i = 0; i < count; ++i) {
        units.push_back({{kTypes[i % 4], static_cast<std::uint8_t>(i / 4)}});
    }
    return units;
}

void BM_DiscoverSite(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    MicroClock clock;
    double firstToLastMs = 0;
    double lost = 0;
    for (auto _ : state) {
        // Site, responder and list are new in each iteration, so the request times start with this
        // run. Their setup falls into the timed loop too; the discovery time itself is in the
        // counters.
        sim::SiteOptions options;
        options.units = Units(static_cast<int>(count));
        sim::UnitSite site(std::move(options));
        sim::ResponderOptions responderOptions;
        responderOptions.clock = &clock;
        sim::DiscoveryResponder responder(site, responderOptions);
        if (!site.Start() || !responder.Start()) {
            state.SkipWithError("the simulated site did not start");
            return;
        }
        Owner owner(clock);
        locator::DiscoverySettings settings;
        settings.localAddresses = std::vector<std::uint32_t>{0x7F000001};
        settings.target = responder.Address();
        settings.port = responder.Port();
        auto list = locator::CQVXLocator::Create(&owner, settings);
        list->SetActive(1);
        const std::vector<platform::sync::Tick> listed = owner.WaitFor(count);
        list->SetActive(0);
        const std::vector<platform::sync::Tick> requests = responder.RequestTimes();
        if (listed.size() < count || requests.empty()) {
            state.SkipWithError("not every unit was listed");
            return;
        }
        firstToLastMs += static_cast<double>(listed.back() - requests.front()) / 1000.0;
        // Without a second request nothing can count as lost, so the limit becomes the largest
        // tick. Otherwise a unit listed at or after the second request counts: with requests at 0
        // and 250,000 microseconds, one listed at 251,000 is lost.
        const platform::sync::Tick next =
            requests.size() > 1 ? requests[1] : std::numeric_limits<platform::sync::Tick>::max();
        lost += static_cast<double>(
            std::count_if(listed.begin(), listed.end(), [&](auto t) { return t >= next; }));
    }
    // Both counters hold sums over the iterations, which kAvgIterations divides by their number.
    state.counters["first_to_last_ms"] =
        benchmark::Counter(firstToLastMs, benchmark::Counter::kAvgIterations);
    state.counters["lost"] = benchmark::Counter(lost, benchmark::Counter::kAvgIterations);
    state.counters["period_ms"] = static_cast<double>(locator::CQVXLocatorUDP::kRequestPeriodMs);
}

BENCHMARK(BM_DiscoverSite)->Arg(1)->Arg(8)->Arg(32)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
