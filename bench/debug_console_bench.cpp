// The debug console's gate view on a site of 32 units of the five gated models, offscreen: one gate
// change received by a unit (a GATE report handed to the unit as the connection would) until the
// lamps of its row have changed on the GUI thread, beside `TvnMeter::SetLevel` alone in the same
// run. At 32 gate changes a second the share of one core is 32 times the time of one change.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "console/diagnostics/gate_status.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/controls/meter.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/service_binding.h"
#include "platform/paths/paths.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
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
BENCHMARK(BM_MeterSetLevelAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
