// A preset on a Sarn (37 rows of 42 columns): Commit with every crosspoint of the included rows
// set (the collect pass asks each row and column object for its record and the matrix for one
// MTRXLVL per crosspoint, 1,554 with every row), and the decode of a content as the unit sends
// it, each against the same with half of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/object_kinds.h"
#include "service/objects/preset.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "service/records/preset_record.h"

namespace {

struct SarnPreset {
    com::ComPtr<CCOMQVXSite> site;
    com::ComPtr<IQVXPreset> preset;
};

SarnPreset MakePreset() {
    RegisterServerObjectKinds();
    SiteOptions options;
    options.startTick = false;
    SarnPreset made;
    made.site = CCOMQVXSite::Create(std::move(options));
    com::ComPtr<IDispatch> dispatch;
    made.site->get_AddUnit(ID_DovranceSarnUnit, 0, dispatch.ReleaseAndGetAddressOf());
    auto* unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    unit->get_QVXPreset(1, made.preset.ReleaseAndGetAddressOf());
    return made;
}

void BM_PresetCommit(benchmark::State& state) {
    SarnPreset made = MakePreset();
    IQVXPreset* preset = made.preset.Get();
    short rows = 0;
    preset->get_NumRows(&rows);
    rows = static_cast<short>(rows * state.range(0) / 2);
    sCrossPoint all{};
    std::fill(std::begin(all.Cross1), std::end(all.Cross1), VARIANT_TRUE);
    preset->BeginTrans();
    for (short row = 0; row < rows; ++row) {
        preset->put_PresetInclude(row, VARIANT_TRUE);
        preset->put_CrossPointRow(row, &all);
    }
    preset->Commit();
    for (auto _ : state) {
        state.PauseTiming();
        preset->BeginTrans();
        state.ResumeTiming();
        preset->Commit();
    }
    state.counters["rows"] = rows;
}

// A content of `bytes` bytes: MTRXLVL frames for distinct crosspoints, then frames of command 0.
std::vector<std::uint8_t> ContentOf(std::size_t bytes) {
    std::vector<std::uint8_t> content;
    for (std::uint32_t i = 0;; ++i) {
        std::unique_ptr<CQVXBinPacket> level = CreateSetPacket(cmd::kMtrxLvl, 0);
        level->SetArg(
            0, ((i % 64 + 1) << 24) | (std::uint32_t{grp_M} << 16) | ((i / 64 + 1) << 8) | grp_O);
        level->SetArg(1, static_cast<std::uint32_t>(-600));
        level->SetDeviceType(kDeviceThis);
        level->SetDeviceId(kDeviceThis);
        const std::vector<std::uint8_t> wire = level->Serialize();
        if (content.size() + wire.size() > bytes) {
            break;
        }
        content.insert(content.end(), wire.begin(), wire.end());
    }
    content.resize(bytes, 0);
    return content;
}

void BM_PresetDecode(benchmark::State& state) {
    SarnPreset made = MakePreset();
    auto& preset = *static_cast<CCOMQVXPreset*>(made.preset.Get());
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> content = ContentOf(bytes);
    sPreset record{};
    InitPresetRecord(record);
    record.words = static_cast<std::uint16_t>(bytes / 4);
    std::vector<std::uint8_t> image(sizeof record + 2);
    std::memcpy(image.data(), &record, sizeof record);
    image[sizeof record] = static_cast<std::uint8_t>(bytes & 0xFF);
    image[sizeof record + 1] = static_cast<std::uint8_t>(bytes >> 8);
    image.insert(image.end(), content.begin(), content.end());
    CQVXBaseObj::Guard guard(preset);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            preset.Serialize(SerialDirection::Load, SerialTarget::DOC, image.data(), image.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_PresetCommit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetDecode)
    ->Arg(static_cast<std::int64_t>(preset_record::kMaxContent / 2 / 4 * 4))
    ->Arg(static_cast<std::int64_t>(preset_record::kMaxContent))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
