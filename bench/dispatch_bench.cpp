// Reports of the units down the object tree of a site whose units hold every kind of child, as
// the receive thread hands them to the site: a mixed stream (GAIN to outputs and microphones,
// FILTER to microphone filters, LVL, MTRX2 and MTRXLVL) through 8 and 32 units with one
// catch-all listener, and each kind of report on its own beside a GAIN to an output.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"

namespace {

// Counts the data events that reach a listener and ignores the quality events, so that the sink
// itself adds next to nothing to the measured time.
class ListenCounter : public com::Object<com::DispatchImpl<_IQVXListenEvents>> {
  public:
    HRESULT QualityChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, eQuality) override {
        return S_OK;
    }

    HRESULT DataChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, ePropertyOrd) override {
        // Relaxed order is enough, because the count guards no other data.
        events.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }

    std::atomic<std::uint64_t> events{0};
};

// The order matters: BM_OneKind8Sarns casts its argument 0 to 5 to this type, so a new kind also
// needs a wider range there.
enum class Kind { OutputGain, MicGain, Filter, Level, MatrixRow, MatrixLevel };

// A site without a connection whose units have all reported their identity.
struct DispatchSite {
    // The filter and the counter are in place before the first unit is added. `units` must not be
    // empty, because Report takes the unit number modulo the number of addresses.
    explicit DispatchSite(const std::vector<std::pair<eObjectType, short>>& units) {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.startTick = false;
        site = CCOMQVXSite::Create(std::move(options));
        site->get_GetListener(listener.ReleaseAndGetAddressOf());
        listener->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 255, PRP_ALL, u"all");
        counter = com::Make<ListenCounter>();
        com::ComPtr<IConnectionPoint> point;
        com::QueryAs<IConnectionPointContainer>(listener.Get())
            ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        point->Advise(static_cast<_IQVXListenEvents*>(counter.Get()), &cookie);
        for (const auto& [type, id] : units) {
            com::ComPtr<IDispatch> unit;
            site->get_AddUnit(type, id, unit.ReleaseAndGetAddressOf());
            addresses.emplace_back(ObjectTypeToDeviceType(type), static_cast<std::uint8_t>(id));
        }
    }

    // Report number `n` of a kind for unit `unit`; values alternate so that each one changes.
    CQVXBinPacket Report(Kind kind, std::size_t unit, std::uint64_t n) const {
        // The channel runs through 1 to 8 and the value flips after each eight reports, so a
        // channel gets the other value on its next turn: n = 3 is channel 4 with a gain of -300, n
        // = 11 is channel 4 with -600.
        CQVXBinPacket packet;
        const auto [deviceType, deviceId] = addresses[unit % addresses.size()];
        const auto channel = static_cast<std::uint8_t>(1 + n % 8);
        const bool odd = (n / 8) % 2 != 0;
        switch (kind) {
            case Kind::OutputGain:
            case Kind::MicGain:
                packet.SetCommand(cmd::kGain);
                packet.SetAddress(
                    channel, kind == Kind::OutputGain ? grp_O : grp_M, odd ? -600 : -300);
                break;
            case Kind::Filter:
                packet.SetCommand(cmd::kFilter);
                packet.SetAddress(channel, grp_M, 0x0106);
                packet.SetArg(1, odd ? 200 : 100);
                break;
            case Kind::Level:
                packet.SetCommand(cmd::kLvl);
                packet.SetAddress(channel, grp_O, 2);
                // The argument is unsigned, so a negative level travels as its two's complement:
                // -1000 becomes 0xFFFFFC18.
                packet.SetArg(1, static_cast<std::uint32_t>(odd ? -1000 : -2000));
                break;
            case Kind::MatrixRow:
                packet.SetCommand(cmd::kMtrx2);
                packet.SetArg(0, (std::uint32_t{channel} << 24) | (std::uint32_t{grp_M} << 16));
                for (std::size_t i = 1; i <= 6; ++i) {
                    // All six arguments are written each time, but just the low four bits of the
                    // first differ between the odd and the even reports.
                    packet.SetArg(i, i == 1 && odd ? 0xFu : 0u);
                }
                break;
            case Kind::MatrixLevel:
                packet.SetCommand(cmd::kMtrxLvl);
                // From the high byte down: input channel, input group, output channel, output
                // group. Both channels are the same number, so the eight reports walk the diagonal
                // of the matrix, from 1 to 1 up to 8 to 8.
                packet.SetArg(0,
                              (std::uint32_t{channel} << 24) | (std::uint32_t{grp_M} << 16) |
                                  (std::uint32_t{channel} << 8) | grp_O);
                packet.SetArg(1, static_cast<std::uint32_t>(odd ? -600 : -300));
                break;
        }
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(deviceType);
        packet.SetDeviceId(deviceId);
        return packet;
    }

    // Declared first and so released last, after the listener and the counter.
    com::ComPtr<CCOMQVXSite> site;
    com::ComPtr<IQVXListener> listener;
    com::ComPtr<ListenCounter> counter;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> addresses;
};

std::vector<std::pair<eObjectType, short>> Sarns() {
    std::vector<std::pair<eObjectType, short>> units;
    for (short id = 0; id < 8; ++id) {
        units.emplace_back(ID_DovranceSarnUnit, id);
    }
    return units;
}

// A site holds at most eight units of a model: 32 full units are eight each of four models.
std::vector<std::pair<eObjectType, short>> ThirtyTwoUnits() {
    std::vector<std::pair<eObjectType, short>> units;
    for (eObjectType type :
         {ID_DovranceSarnUnit, ID_QVXQarUnit, ID_DovranceMorkUnit, ID_QVXTykUnit}) {
        for (short id = 0; id < 8; ++id) {
            units.emplace_back(type, id);
        }
    }
    return units;
}

// The guard holds the site's lock for the whole call, as on the receive thread, so taking and
// releasing it is part of each measured delivery.
void Deliver(DispatchSite& site, CQVXBinPacket& packet) {
    CQVXBaseObj::Guard guard(*site.site);
    site.site->ReceivePacket(packet);
}

// Six reports in a row, one of each kind, go to one unit, then the next unit has its turn. The
// report number rises once all units have had theirs. With 8 units, n = 50 is a Filter report for
// unit 0 with number 1, so it goes to channel 2. A channel sees its value flip after 384 reports.
void RunMixed(benchmark::State& state, DispatchSite& site) {
    constexpr Kind kMix[] = {Kind::OutputGain,
                             Kind::MicGain,
                             Kind::Filter,
                             Kind::Level,
                             Kind::MatrixRow,
                             Kind::MatrixLevel};
    std::uint64_t n = 0;
    for (auto _ : state) {
        // The packet is built inside the timed loop, here as in BM_OneKind8Sarns, so both include
        // that cost.
        CQVXBinPacket packet = site.Report(kMix[n % 6], n / 6, n / (6 * site.addresses.size()));
        Deliver(site, packet);
        ++n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
    // kIsRate divides the count by the elapsed time. Set against the items per second, it shows
    // how many events one report causes.
    state.counters["events"] = benchmark::Counter(static_cast<double>(site.counter->events.load()),
                                                  benchmark::Counter::kIsRate);
}

void BM_MixedReports8Sarns(benchmark::State& state) {
    DispatchSite site(Sarns());
    RunMixed(state, site);
}

BENCHMARK(BM_MixedReports8Sarns)->Unit(benchmark::kMicrosecond);

void BM_MixedReports32Units(benchmark::State& state) {
    DispatchSite site(ThirtyTwoUnits());
    RunMixed(state, site);
}

BENCHMARK(BM_MixedReports32Units)->Unit(benchmark::kMicrosecond);

// One kind of report alone through 8 Sarn units (argument: the Kind).
void BM_OneKind8Sarns(benchmark::State& state) {
    DispatchSite site(Sarns());
    const auto kind = static_cast<Kind>(state.range(0));
    std::uint64_t n = 0;
    for (auto _ : state) {
        // The unit changes with each report and the number after each eight: n = 70 goes to unit 6
        // with number 8, which is channel 1 with the odd value.
        CQVXBinPacket packet = site.Report(kind, n, n / site.addresses.size());
        Deliver(site, packet);
        ++n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

BENCHMARK(BM_OneKind8Sarns)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
