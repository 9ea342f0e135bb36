// The debug console offscreen, beside `TvnMeter::SetLevel` alone in the same run:
// - the gate view on a site of 32 units of the five gated models: one gate change received by a
//   unit (a GATE report handed to the unit as the connection would) until the lamps of its row
//   have changed on the GUI thread. At 32 gate changes a second the share of one core is 32
//   times the time of one change.
// - the meter view with its eight meters switched on: one poll's level reply taken by the site
//   on a receive thread of its own, as the connection's would, through the meters' events and
//   the queue to the GUI thread, until all eight bars show the new levels and have repainted.
//   The CPU column is the GUI thread's time per poll; at 10 polls a second the share of one
//   core is 10 times that.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "console/diagnostics/gate_status.h"
#include "console/diagnostics/meter_control.h"
#include "console/diagnostics/metering.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/controls/meter.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/service_binding.h"
#include "platform/paths/paths.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/idl/meter_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"

namespace {

constexpr std::size_t kUnits = 32;
// Bounds the wait for a row's lamps: far above what one change takes.
constexpr int kMaxEventRounds = 1'000'000;

struct GateSite {
    GateSite() {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.startTick = false;
        site = CCOMQVXSite::Create(std::move(options));
        // Device ids 0 to 6 of each model with microphone gates.
        for (const int type : {50, 51, 53, 54, 55}) {
            for (short id = 0; id <= 6 && units.size() < kUnits; ++id) {
                com::ComPtr<IDispatch> dispatch;
                if (site->get_AddUnit(static_cast<eObjectType>(type),
                                      id,
                                      dispatch.ReleaseAndGetAddressOf()) == S_OK) {
                    units.push_back(dispatch);
                }
            }
        }
    }

    ~GateSite() {
        units.clear();
        site = nullptr;
        CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
    }

    // The unit receives a GATE report with `mask`, as its connection would hand it over.
    void ReceiveGate(int index, std::uint32_t mask) {
        auto* unit = dynamic_cast<CCOMQVXUnitObj*>(units[static_cast<std::size_t>(index)].Get());
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kGate, 0);
        packet->SetArg(0, mask);
        packet->SetDeviceType(ObjectTypeToDeviceType(unit->GetTypeID()));
        packet->SetDeviceId(static_cast<std::uint8_t>(unit->GetAddressDeviceId()));
        packet->SetDirection(PacketDirection::Received);
        CQVXBaseObj::Guard guard(*unit);
        unit->ReceivePacket(*packet);
    }

    com::ComPtr<CCOMQVXSite> site;
    std::vector<com::ComPtr<IDispatch>> units;
};

void BM_GateChange_UntilTheRowsLampsChanged(benchmark::State& state) {
    GateSite gates;
    shell::ServiceBinding service(platform::paths::ExecutablePath().parent_path());
    shell::QtPrompter prompter(false);
    controls::QtTimerSource timers;
    shell::ConsoleContext context(service, prompter, timers);
    diagnostics::TfrmGateStatus page(context);
    page.AssignSite(*gates.site, false);
    page.show();
    QCoreApplication::processEvents();
    if (gates.units.size() != kUnits || page.Rows().size() != kUnits) {
        state.SkipWithError("the gate view has no row for every unit");
        return;
    }
    int index = 0;
    std::uint32_t mask = 1;
    for (auto _ : state) {
        index = (index + 1) % static_cast<int>(kUnits);
        if (index == 0) {
            mask = mask == 0x80 ? 1 : mask << 1;
        }
        const controls::Lamp& lamp = *page.Rows()[static_cast<std::size_t>(index)]->Lamps()[0];
        const QColor before = lamp.ShownColor();
        gates.ReceiveGate(index, lamp.ShownColor() == QColor(0, 0xFF, 0) ? mask & ~1u : mask | 1u);
        int rounds = 0;
        while (lamp.ShownColor() == before && ++rounds < kMaxEventRounds) {
            QCoreApplication::processEvents();
        }
        // The row repaints its changed lamp.
        QCoreApplication::processEvents();
    }
    state.counters["units"] = static_cast<double>(kUnits);
}

// The site's connection stand-in: a thread that hands each level reply to the site under its
// tree lock, as the receive thread does, while the GUI thread waits without spinning.
class ReceiveThread {
  public:
    explicit ReceiveThread(CCOMQVXSite& site) : m_site(site), m_thread([this] { Run(); }) {}

    ~ReceiveThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The site takes `packet` on this thread; returns when it has.
    void Receive(std::unique_ptr<CQVXBinPacket> packet) {
        std::unique_lock lock(m_mutex);
        m_packet = std::move(packet);
        m_wake.notify_all();
        m_done.wait(lock, [this] { return !m_packet; });
    }

  private:
    void Run() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stop || m_packet; });
            if (m_stop) {
                return;
            }
            {
                CQVXBaseObj::Guard guard(m_site);
                m_site.ReceivePacket(*m_packet);
            }
            m_packet.reset();
            m_done.notify_all();
        }
    }

    CCOMQVXSite& m_site;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::unique_ptr<CQVXBinPacket> m_packet;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_MeterReport_UntilThePageRepainted(benchmark::State& state) {
    RegisterServerObjectKinds();
    SiteOptions options;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    constexpr short kDeviceId = 0;
    constexpr int kMeters = diagnostics::TfrmMetering::kMeterCount;
    {
        com::ComPtr<IDispatch> unit;
        com::ComPtr<IDispatch> view;
        if (site->get_AddUnit(ID_QVXQarUnit, kDeviceId, unit.ReleaseAndGetAddressOf()) != S_OK ||
            site->get_QVXMeterView(view.ReleaseAndGetAddressOf()) != S_OK) {
            state.SkipWithError("no unit or meter view");
            return;
        }
        // Microphones 1 to 8, each meter's input level.
        for (int i = 1; i <= kMeters; ++i) {
            view.As<IQVXMeterView>()->SetQVXMeter(
                i, ID_QVXQarUnit, kDeviceId, grp_M, static_cast<short>(i), MT_INPUT);
        }
    }
    {
        shell::ServiceBinding service(platform::paths::ExecutablePath().parent_path());
        shell::QtPrompter prompter(false);
        controls::QtTimerSource timers;
        shell::ConsoleContext context(service, prompter, timers);
        diagnostics::TfrmMetering page(context);
        page.AssignSite(*site, false);
        page.show();
        QCoreApplication::processEvents();
        std::vector<level_query::LevelEntry> entries;
        for (int i = 1; i <= kMeters; ++i) {
            IQVXMeter* meter = page.Meter(i).Meter();
            eGroup group = grp_UNKNOWN;
            short channel = 0;
            eMeterType kind = MT_INPUT;
            if (!meter || !page.Meter(i).Active() || meter->get_ParentGroup(&group) != S_OK ||
                meter->get_ParentChannel(&channel) != S_OK || meter->get_Type(&kind) != S_OK) {
                state.SkipWithError("a meter of the page is not switched on");
                return;
            }
            entries.push_back({static_cast<std::uint8_t>(channel),
                               static_cast<std::uint8_t>(group),
                               static_cast<std::uint16_t>(kind),
                               0});
        }
        ReceiveThread receiver(*site);
        const auto shown = [&](double level) {
            for (int i = 1; i <= kMeters; ++i) {
                if (page.Meter(i).Bar().Model().Level() != level) {
                    return false;
                }
            }
            return true;
        };
        // Two levels inside the bars' scale (the microphones' coarse gain sets it).
        const controls::MeterModel& scale = page.Meter(1).Bar().Model();
        const double low = std::round((scale.LevelMin() + scale.LevelMax()) / 2);
        const double high = low + 5;
        double level = low;
        for (auto _ : state) {
            level = level == low ? high : low;
            for (level_query::LevelEntry& entry : entries) {
                entry.level = static_cast<std::int32_t>(level * 100);
            }
            std::unique_ptr<CQVXBinPacket> reply = level_query::CreateRequest(
                ObjectTypeToDeviceType(ID_QVXQarUnit), kDeviceId, entries);
            reply->SetDirection(PacketDirection::Received);
            receiver.Receive(std::move(reply));
            int rounds = 0;
            while (!shown(level) && ++rounds < kMaxEventRounds) {
                QCoreApplication::processEvents();
            }
            // The bars repaint their new levels.
            QCoreApplication::processEvents();
        }
        state.counters["meters"] = kMeters;
    }
    site = nullptr;
    CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
}

void BM_MeterSetLevelAlone(benchmark::State& state) {
    controls::QtTimerSource timers;
    controls::TvnMeter meter(timers);
    meter.resize(24, 160);
    meter.show();
    double level = -60;
    for (auto _ : state) {
        level = level >= 12 ? -60 : level + 0.5;
        meter.SetLevel(level);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_GateChange_UntilTheRowsLampsChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterReport_UntilThePageRepainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterSetLevelAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
