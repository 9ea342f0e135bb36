// Channels and meters of a site connected through the engine to the simulated units on
// loopback: a client's gain put until the listener's event and the unit's receipt of the GAIN,
// in turns with the same GAIN frame and its echo over a plain socket to the same simulated site,
// with the ratio of the two; and the poller with every meter of 32 units switched on (outputs
// only, then outputs, microphones and line inputs): the service's CPU time per second of polling
// and the level events it delivers. Run all with repetitions and compare medians:
//   build/bench/bin/channel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/engine/protocol.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/output.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/sim/raw_client.h"
#include "tests/sim/unit_site.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr sim::UnitAddress kMerq{3, 1};
constexpr std::uint8_t kOutput = 3;
constexpr platform::sync::Tick kWaitMs = 20000;

// Counts events and wakes a waiter.
class Counter {
  public:
    void Add() {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }

    std::uint64_t Get() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    bool WaitFor(std::uint64_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_count >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_count = 0;
};

class ListenCounter : public com::Object<com::DispatchImpl<_IQVXListenEvents>> {
  public:
    HRESULT QualityChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, eQuality) override {
        return S_OK;
    }

    HRESULT DataChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, ePropertyOrd) override {
        events.Add();
        return S_OK;
    }

    Counter events;
};

// Counts level events as cheaply as a sink can, since it runs on the service's thread and its
// time would count as the service's.
class MeterCounter : public com::Object<com::DispatchImpl<_IQVXBaseObjEvents>> {
  public:
    HRESULT QualityChanged(eQuality) override { return S_OK; }

    HRESULT DataChanged(ePropertyOrd propertyOrd) override {
        if (propertyOrd == PRP_LEVEL) {
            levels.fetch_add(1, std::memory_order_relaxed);
        }
        return S_OK;
    }

    HRESULT DirtyChanged(short) override { return S_OK; }

    std::atomic<std::uint64_t> levels{0};
};

template <typename Sink>
void Advise(IUnknown* source, const IID& iid, Sink* sink) {
    com::ComPtr<IConnectionPoint> point;
    com::QueryAs<IConnectionPointContainer>(source)->FindConnectionPoint(
        iid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(static_cast<IDispatch*>(sink), &cookie);
}

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (SteadyClock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The threads of this process, by id.
std::set<pid_t> Threads() {
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return threads;
}

// Nanoseconds a thread of this process has run.
std::int64_t ThreadCpuNs(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    std::int64_t ns = 0;
    in >> ns;
    return ns;
}

std::int64_t CpuNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A site of the service's objects connected to a running simulated site; the simulator's own
// thread is known, so that its CPU time can be told apart from the service's. The simulated site
// takes `connections` connections, the service's first.
struct Connected {
    explicit Connected(std::vector<sim::UnitSpec> units, int connections = 1) {
        RegisterServerObjectKinds();
        sim::SiteOptions options;
        options.units = std::move(units);
        options.login = {"admin", "secret", 'A'};
        options.maxConnections = connections;
        simulator = std::make_unique<sim::UnitSite>(std::move(options));
        const std::set<pid_t> before = Threads();
        if (!simulator->Start()) {
            return;
        }
        for (const pid_t tid : Threads()) {
            if (!before.contains(tid)) {
                simThread = tid;
            }
        }
        SiteOptions siteOptions;
        siteOptions.startTick = false;
        siteOptions.engineFactory = [](platform::sync::Clock& clock) {
            return std::make_unique<CQVXProtocol>(clock);
        };
        site = CCOMQVXSite::Create(std::move(siteOptions));
        site->put_TCPAddress(u"127.0.0.1");
        site->put_TCPPort(static_cast<short>(simulator->Port()));
        site->put_TCPUser(u"admin");
        site->put_TCPPass(u"secret");
        const int count = static_cast<int>(simulator->Units().size());
        ok = site->AsyncConnect() == S_OK && WaitUntil([&] {
                 int found = 0;
                 site->get_GetUnitCount(ID_QVXAll, &found);
                 return found == count && AllCurrent();
             });
    }

    ~Connected() {
        site.Reset();
        simulator.reset();
    }

    std::vector<com::ComPtr<IQVXOutput>> Outputs() {
        std::vector<com::ComPtr<IQVXOutput>> outputs;
        for (const sim::UnitAddress unit : simulator->Units()) {
            com::ComPtr<IDispatch> dispatch;
            site->get_GetItemUnit(static_cast<eObjectType>(DeviceTypeToObjectType(unit.deviceType)),
                                  unit.deviceId,
                                  dispatch.ReleaseAndGetAddressOf());
            auto* object =
                static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
            if (!object) {
                continue;
            }
            for (short n = 1; n <= object->GetModelCounts().outputs; ++n) {
                com::ComPtr<IQVXOutput> output;
                object->get_QVXOutput(n, output.ReleaseAndGetAddressOf());
                outputs.push_back(output);
            }
        }
        return outputs;
    }

    bool AllCurrent() {
        for (const com::ComPtr<IQVXOutput>& output : Outputs()) {
            eQuality quality = QUALITY_UNKNOWN;
            output->get_Quality(&quality);
            if (quality != QUALITY_CURRENT) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<sim::UnitSite> simulator;
    pid_t simThread = 0;
    com::ComPtr<CCOMQVXSite> site;
    bool ok = false;
};

double Microseconds(SteadyClock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The GAIN frame the service writes for output 3 of the Merq, over a plain socket, until its echo
// has come back.
bool RawGainEcho(sim::test::RawClient& client, std::int16_t value) {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kGain, 0);
    packet->SetAddress(kOutput, grp_O, value);
    packet->SetDeviceType(kMerq.deviceType);
    packet->SetDeviceId(kMerq.deviceId);
    client.SendBytes(packet->Serialize());
    return client.ReadFrame().has_value();
}

// A client's put of output 3's gain and its FireDataChanged, as a channel strip does, until the
// listener filtered on that gain has the event and the unit has the GAIN; in turns with the raw
// echo above to the same simulated site, on a second connection, so that both see the same load.
// Each put starts from an idle service: the unit's echo of the put before is taken by the
// service while the raw echo runs (a put that still finds it busy only waits longer). The time
// is the put's; the counters give both means and their ratio.
void BM_OutputGainPutToListener(benchmark::State& state) {
    Connected connected({{kMerq}}, 2);
    if (!connected.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    sim::test::RawClient raw(connected.simulator->Port());
    if (!raw.Login()) {
        state.SkipWithError("cannot log in beside the service");
        return;
    }
    com::ComPtr<IQVXOutput> output = connected.Outputs()[kOutput - 1];
    com::ComPtr<IQVXListener> listener;
    connected.site->get_GetListener(listener.ReleaseAndGetAddressOf());
    listener->AddDataFilterS(ID_QVXTykUnit, kMerq.deviceId, grp_O, kOutput, 0, PRP_GAIN, u"gain");
    auto sink = com::Make<ListenCounter>();
    Advise(listener.Get(), _IQVXListenEvents::kIid, sink.Get());

    double gain = -10;
    std::uint64_t events = 0;
    double rawUs = 0;
    double putUs = 0;
    for (auto _ : state) {
        const auto rawStart = SteadyClock::now();
        if (!RawGainEcho(raw, static_cast<std::int16_t>(gain * 100))) {
            state.SkipWithError("no echo");
            break;
        }
        rawUs += Microseconds(SteadyClock::now() - rawStart);

        const std::uint64_t from = connected.simulator->NextSequence();
        const auto start = SteadyClock::now();
        output->put_Gain(gain);
        output->FireDataChanged(PRP_GAIN);
        ++events;
        if (!sink->events.WaitFor(events) ||
            !connected.simulator->WaitForFrame(cmd::kGain, kWaitMs, 0, from)) {
            state.SkipWithError("put not delivered");
            break;
        }
        const double us = Microseconds(SteadyClock::now() - start);
        putUs += us;
        state.SetIterationTime(us / 1e6);
        gain = gain == -10 ? -11 : -10;
    }
    if (state.iterations() > 0 && rawUs > 0) {
        const auto n = static_cast<double>(state.iterations());
        state.counters["put_us"] = putUs / n;
        state.counters["raw_echo_us"] = rawUs / n;
        state.counters["put_to_raw_echo"] = putUs / rawUs;
    }
}

BENCHMARK(BM_OutputGainPutToListener)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Meter types run from MT_INPUT to MT_ROOMLOSS; each channel class has some of them.
constexpr int kLastMeterType = MT_ROOMLOSS;

// The meters of every channel of `group` on every unit of the site, each switched on with `sink`
// advised.
std::vector<com::ComPtr<IQVXMeter>> SwitchOnMeters(Connected& connected,
                                                   eGroup group,
                                                   MeterCounter& sink) {
    std::vector<com::ComPtr<IQVXMeter>> meters;
    for (const sim::UnitAddress unit : connected.simulator->Units()) {
        com::ComPtr<IDispatch> dispatch;
        connected.site->get_GetItemUnit(
            static_cast<eObjectType>(DeviceTypeToObjectType(unit.deviceType)),
            unit.deviceId,
            dispatch.ReleaseAndGetAddressOf());
        auto* object =
            static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
        short first = 0;
        short count = 0;
        object->get_FirstChannel(group, &first);
        object->get_ChannelCount(group, &count);
        for (short n = first; n < first + count; ++n) {
            com::ComPtr<IDispatch> channel;
            object->get_GetChannelObject(n, group, channel.ReleaseAndGetAddressOf());
            com::ComPtr<IQVXChannel> face = com::QueryAs<IQVXChannel>(channel.Get());
            for (int type = MT_INPUT; type <= kLastMeterType; ++type) {
                com::ComPtr<IQVXMeter> meter;
                if (!face || face->get_GetMeter(static_cast<eMeterType>(type),
                                                meter.ReleaseAndGetAddressOf()) != S_OK) {
                    continue;
                }
                Advise(meter.Get(), _IQVXBaseObjEvents::kIid, &sink);
                meter->put_Status(ON);
                meters.push_back(meter);
            }
        }
    }
    return meters;
}

// A window of polling with the given meters on while the units' levels keep changing: the
// service's CPU time per second (the process less the simulator's thread and this thread), the
// requests per second and the level events per second.
void PollMeters(benchmark::State& state, Connected& connected, const std::vector<eGroup>& groups) {
    auto sink = com::Make<MeterCounter>();
    std::vector<com::ComPtr<IQVXMeter>> meters;
    for (const eGroup group : groups) {
        std::vector<com::ComPtr<IQVXMeter>> more = SwitchOnMeters(connected, group, *sink);
        meters.insert(meters.end(), more.begin(), more.end());
    }
    std::int32_t step = 0;
    const auto changeLevels = [&] {
        ++step;
        for (const sim::UnitAddress unit : connected.simulator->Units()) {
            for (const eGroup group : groups) {
                for (std::uint8_t channel = 1; channel <= 13; ++channel) {
                    for (int type = MT_INPUT; type <= kLastMeterType; ++type) {
                        connected.simulator->SetLevel(unit,
                                                      static_cast<std::uint8_t>(group),
                                                      channel,
                                                      static_cast<std::uint16_t>(type),
                                                      -100 * ((step + channel + type) % 60));
                    }
                }
            }
        }
    };
    changeLevels();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    constexpr auto kWindow = std::chrono::seconds(5);
    for (auto _ : state) {
        const std::uint64_t eventsBefore = sink->levels.load();
        const std::uint64_t requestsBefore = connected.simulator->NextSequence();
        const std::int64_t processBefore = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t simBefore = ThreadCpuNs(connected.simThread);
        const std::int64_t selfBefore = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const auto start = SteadyClock::now();
        while (SteadyClock::now() - start < kWindow) {
            changeLevels();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        const std::int64_t serviceNs = (CpuNs(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                                       (ThreadCpuNs(connected.simThread) - simBefore) -
                                       (CpuNs(CLOCK_THREAD_CPUTIME_ID) - selfBefore);
        std::uint64_t requests = 0;
        for (const sim::Received& entry : connected.simulator->ReceivedLog()) {
            requests += entry.sequence >= requestsBefore &&
                        entry.kind == sim::Received::Kind::Frame &&
                        entry.frame.command == cmd::kLvlQuery;
        }
        state.SetIterationTime(seconds);
        state.counters["service_cpu_ms_per_s"] = serviceNs / 1e6 / seconds;
        state.counters["requests_per_s"] = static_cast<double>(requests) / seconds;
        state.counters["level_events_per_s"] =
            static_cast<double>(sink->levels.load() - eventsBefore) / seconds;
        state.counters["meters_on"] = static_cast<double>(meters.size());
    }
    for (const com::ComPtr<IQVXMeter>& meter : meters) {
        meter->put_Status(OFF);
    }
}

std::vector<sim::UnitSpec> UnitsOf(const std::vector<std::pair<std::uint8_t, int>>& models) {
    std::vector<sim::UnitSpec> units;
    for (const auto& [deviceType, count] : models) {
        for (int id = 0; id < count; ++id) {
            units.push_back({{deviceType, static_cast<std::uint8_t>(id)}});
        }
    }
    return units;
}

// Every output meter of 32 units (400 meters): 16 Plux, 8 Merq and 8 Jyr.
void BM_MeterPolling32Units(benchmark::State& state) {
    Connected connected(UnitsOf({{2, 16}, {3, 8}, {1, 8}}));
    if (!connected.ok || connected.simThread == 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    state.SetLabel("16 Plux, 8 Merq, 8 Jyr: every output meter");
    PollMeters(state, connected, {grp_O});
}

BENCHMARK(BM_MeterPolling32Units)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// Every meter of outputs, microphones and line inputs on 32 units with microphones (a site
// holds at most eight of one model): 8 each of the Jyr, Sarn, Mork and Merq.
void BM_MeterPolling32UnitsAllInputs(benchmark::State& state) {
    Connected connected(UnitsOf({{1, 8}, {13, 8}, {16, 8}, {3, 8}}));
    if (!connected.ok || connected.simThread == 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    state.SetLabel("8 Jyr, 8 Sarn, 8 Mork, 8 Merq: every output, microphone and line-input meter");
    PollMeters(state, connected, {grp_O, grp_M, grp_L});
}

BENCHMARK(BM_MeterPolling32UnitsAllInputs)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

}  // namespace
