// A macro's transaction on sites of growing size: BeginTrans snapshots every object of the site
// except macros and presets, RollBack restores them. A site holds at most 8 units of one model, so
// the site of 8 is all Sarn and the site of 32 holds 8 each of Sarn, Jyr, Mork and Merq.
#include <benchmark/benchmark.h>

#include <vector>

#include "service/idl/channel_interfaces.h"
#include "service/idl/control_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"

namespace {

com::ComPtr<CCOMQVXSite> MakeSite(int units) {
    RegisterServerObjectKinds();
    SiteOptions options;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    const eObjectType models[] = {
        ID_DovranceSarnUnit, ID_QVXQarUnit, ID_DovranceMorkUnit, ID_QVXTykUnit};
    for (int i = 0; i < units; ++i) {
        com::ComPtr<IDispatch> unit;
        site->get_AddUnit(models[i / 8], static_cast<short>(i % 8), unit.ReleaseAndGetAddressOf());
    }
    return site;
}

void BM_MacroBeginTransRollBack(benchmark::State& state) {
    com::ComPtr<CCOMQVXSite> site = MakeSite(static_cast<int>(state.range(0)));
    com::ComPtr<IDispatch> dispatch;
    site->get_GetItemUnit(ID_DovranceSarnUnit, 0, dispatch.ReleaseAndGetAddressOf());
    auto* unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    com::ComPtr<IQVXMacro> macro;
    unit->get_QVXMacro(1, macro.ReleaseAndGetAddressOf());
    com::ComPtr<IQVXOutput> output;
    unit->get_QVXOutput(1, output.ReleaseAndGetAddressOf());
    for (auto _ : state) {
        macro->BeginTrans();
        output->put_Gain(-10);
        macro->RollBack();
    }
    state.counters["units"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_MacroBeginTransRollBack)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
