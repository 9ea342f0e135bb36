/*
 * Polls the levels of registered meters and hands each reply to the meters it matches.
 * Registrations live in a list, with one map to find them by meter and an index to find them by
 * address; all three change together under m_mutex. Each change drops the cached plan, which
 * CurrentPlan rebuilds from the list when next asked. The worker's timer turns elapsed time into
 * slice numbers, and PollSlice sends the requests of that slice's units. OnReply goes the other
 * way, from the packet's address through the index to the meters.
 */
#include "service/model/meter_collection.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

#include "service/codec/bin_packet.h"
#include "service/model/meter_listener.h"

namespace {

// Replies carry levels in hundredths, so an entry of 1250 is delivered as 12.5.
constexpr double kHundredthsPerDb = 100.0;

}  // namespace

CQVXMeterCollection::CQVXMeterCollection(MeterPollerSite& site, platform::sync::Clock& clock)
    : m_site(site), m_clock(clock), m_worker(clock) {
    // The timer is set before the worker starts, so the slice fields are never touched by two
    // threads at once.
    StartSlices(1);
    m_worker.Start();
}

CQVXMeterCollection::~CQVXMeterCollection() {
    // The timer's callback captures this, so the worker must end before the members it uses are
    // destroyed.
    Stop();
    Clear();
}

void CQVXMeterCollection::Stop() {
    m_worker.Stop();
}

CQVXMeterCollection::Address CQVXMeterCollection::AddressOf(const CQVXMeterListener& meter) {
    Address address;
    address.unitType = meter.GetUnitType();
    address.deviceId = meter.GetDeviceID();
    address.unitKey = meter.GetUnitKey();
    address.group = meter.GetGroup();
    address.channel = meter.GetChannel();
    address.kind = meter.GetKind();
    return address;
}

std::uint64_t CQVXMeterCollection::IndexKey(std::uint32_t unitKey,
                                            std::uint16_t channel,
                                            std::uint16_t kind) {
    // The unit key fills the top 32 bits, the channel the next 16 and the kind the lowest 16: unit
    // key 0x00320001, channel 2 and kind 3 give 0x0032000100020003.
    return (std::uint64_t{unitKey} << 32) | (std::uint64_t{channel} << 16) | kind;
}

void CQVXMeterCollection::Register(CQVXMeterListener& meter) {
    {
        std::lock_guard lock(m_mutex);
        meter.m_registrations.fetch_add(1);
        if (!m_byMeter.contains(&meter)) {
            Insert(meter);
        }
    }
    // Taken only after m_mutex is released, so the two locks are never nested here.
    std::lock_guard link(meter.m_collectionMutex);
    meter.m_registeredWith = weak_from_this();
}

bool CQVXMeterCollection::Unregister(CQVXMeterListener& meter) {
    std::lock_guard lock(m_mutex);
    if (!m_byMeter.contains(&meter)) {
        return false;
    }
    // A failed exchange reloads the count and tries again. After a successful one, count still
    // holds the value before the decrement, so 1 means the last switch-on is gone and the meter
    // leaves, while 2 leaves it registered.
    std::int32_t count = meter.m_registrations.load();
    while (count > 0 && !meter.m_registrations.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 1) {
        Erase(meter);
    }
    return true;
}

void CQVXMeterCollection::Forget(CQVXMeterListener& meter) {
    std::lock_guard lock(m_mutex);
    meter.m_registrations.store(0);
    Erase(meter);
}

void CQVXMeterCollection::Clear() {
    std::lock_guard lock(m_mutex);
    for (const Registration& registration : m_meters) {
        registration.meter->m_registrations.store(0);
    }
    m_meters.clear();
    m_byMeter.clear();
    m_index.clear();
    m_plan.reset();
}

std::size_t CQVXMeterCollection::GetMeterCount() const {
    std::lock_guard lock(m_mutex);
    return m_meters.size();
}

void CQVXMeterCollection::Readdress(CQVXMeterListener& meter) {
    std::lock_guard lock(m_mutex);
    const auto found = m_byMeter.find(&meter);
    if (found == m_byMeter.end()) {
        return;
    }
    Registration& registration = *found->second;
    // The old address must still be in the registration here, as it names the bucket to leave.
    // Storing the new one first would strand the old entry in the index.
    RemoveFromIndex(registration);
    registration.address = AddressOf(meter);
    AddToIndex(registration);
    m_plan.reset();
}

void CQVXMeterCollection::Insert(CQVXMeterListener& meter) {
    m_meters.push_back({&meter, AddressOf(meter)});
    // List iterators stay valid while other meters come and go, which lets the map keep them.
    m_byMeter.emplace(&meter, std::prev(m_meters.end()));
    AddToIndex(m_meters.back());
    m_plan.reset();
}

bool CQVXMeterCollection::Erase(const CQVXMeterListener& meter) {
    const auto found = m_byMeter.find(&meter);
    if (found == m_byMeter.end()) {
        return false;
    }
    // The index is cleared first because it reads the registration that the list erase destroys;
    // the map entry goes last because it holds the iterator both steps need.
    RemoveFromIndex(*found->second);
    m_meters.erase(found->second);
    m_byMeter.erase(found);
    m_plan.reset();
    return true;
}

void CQVXMeterCollection::AddToIndex(const Registration& registration) {
    const Address& a = registration.address;
    m_index[IndexKey(a.unitKey, a.channel, a.kind)].push_back(registration);
}

void CQVXMeterCollection::RemoveFromIndex(const Registration& registration) {
    const Address& a = registration.address;
    const auto bucket = m_index.find(IndexKey(a.unitKey, a.channel, a.kind));
    if (bucket == m_index.end()) {
        return;
    }
    // Meters with the same unit, channel and kind share a bucket, so the entry is picked by meter
    // and not by address.
    std::erase_if(bucket->second,
                  [&registration](const Registration& r) { return r.meter == registration.meter; });
    if (bucket->second.empty()) {
        m_index.erase(bucket);
    }
}

std::shared_ptr<const CQVXMeterCollection::Plan> CQVXMeterCollection::CurrentPlan() {
    std::lock_guard lock(m_mutex);
    // The plan is never altered once published. A poll that holds the old one can finish with it
    // after a registration change resets m_plan.
    if (m_plan) {
        return m_plan;
    }
    auto plan = std::make_shared<Plan>();
    std::vector<UnitRequest>& units = plan->units;
    // Groups already asked for per (unit, channel, kind): a twin address is asked for once and
    // its level reaches every meter that matches it.
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> listed;
    for (const Registration& registration : m_meters) {
        const Address& a = registration.address;
        std::vector<std::int32_t>& groups = listed[IndexKey(a.unitKey, a.channel, a.kind)];
        // A meter whose group matches one already listed under its key adds no entry, so the group
        // registered first is the one asked for.
        if (std::any_of(groups.begin(), groups.end(), [&a](std::int32_t g) {
                return GroupsMatch(g, a.group);
            })) {
            continue;
        }
        groups.push_back(a.group);
        auto unit = std::find_if(units.begin(), units.end(), [&a](const UnitRequest& r) {
            return r.unitType == a.unitType && (r.deviceId & 0xFFFF) == (a.deviceId & 0xFFFF);
        });
        if (unit == units.end()) {
            unit = units.insert(units.end(), UnitRequest{a.unitType, a.deviceId, {}});
        }
        unit->entries.push_back(
            {static_cast<std::uint8_t>(a.channel), static_cast<std::uint8_t>(a.group), a.kind, 0});
    }
    std::size_t requests = 0;
    for (const UnitRequest& unit : units) {
        // Rounds up per unit, as units never share a request: with 255 entries to a request, 255
        // entries count as one and 256 as two.
        requests += (unit.entries.size() + level_query::kMaxEntries - 1) / level_query::kMaxEntries;
    }
    plan->slices = SlicesFor(requests);
    m_plan = std::move(plan);
    return m_plan;
}

int CQVXMeterCollection::SlicesFor(std::size_t requests) {
    for (int slices = 1; slices < kSlices; ++slices) {
        // Only divisors of the period give a whole number of milliseconds per slice, so 1, 2, 4
        // and 5 are tried before falling back to 10. With 17 requests, 2 slices allow 16, 3 does
        // not divide 100, and 4 is returned.
        if (kPollPeriodMs % slices == 0 &&
            requests <= static_cast<std::size_t>(slices) * kQueriesPerSlice) {
            return slices;
        }
    }
    return kSlices;
}

int CQVXMeterCollection::GetSliceCount() {
    return CurrentPlan()->slices;
}

void CQVXMeterCollection::OnTimer() {
    const std::shared_ptr<const Plan> plan = CurrentPlan();
    for (int slice = 0; slice < plan->slices; ++slice) {
        PollSlice(slice);
    }
}

void CQVXMeterCollection::StartSlices(int slices) {
    // The old timer is removed first, or both would go on calling OnSliceTimer. An id of 0 means
    // none was set yet.
    if (m_timer != 0) {
        m_worker.Remove(m_timer);
    }
    m_slices = slices;
    m_start = m_clock.Now();
    m_slicesDone = 0;
    m_timer = m_worker.AddTimer(kPollPeriodMs / slices, [this] { OnSliceTimer(); });
}

void CQVXMeterCollection::OnSliceTimer() {
    const int slices = GetSliceCount();
    if (slices != m_slices) {
        // The new rhythm starts with its first slice now, so that no unit waits a period longer.
        StartSlices(slices);
        PollSlice(0);
        return;
    }
    // Slices are numbered from the start of the rhythm without wrapping. With 4 slices of 25 ms,
    // 80 ms after the start gives 3.
    const std::int64_t due = (m_clock.Now() - m_start) / (kPollPeriodMs / slices);
    // A timer that fell behind catches up on at most one period.
    std::int64_t next = std::max(m_slicesDone + 1, due - slices + 1);
    // With 4 slices, 2 done and 9 due, next starts at 6 and slices 2, 3, 0 and 1 run, so each unit
    // is asked once and the older backlog is dropped.
    for (; next <= due; ++next) {
        PollSlice(static_cast<int>(next % slices));
    }
    // A timer that fires early finds nothing due, and the maximum keeps the count from moving back
    // and repeating a slice.
    m_slicesDone = std::max(m_slicesDone, due);
}

void CQVXMeterCollection::PollSlice(int slice) {
    if (!IsEnabled()) {
        return;
    }
    const std::shared_ptr<const Plan> plan = CurrentPlan();
    // The plan may have been rebuilt with fewer slices since the caller chose this number.
    if (slice >= plan->slices) {
        return;
    }
    const auto step = static_cast<std::size_t>(plan->slices);
    // With 4 slices, slice 1 takes units 1, 5, 9 and so on.
    for (std::size_t i = static_cast<std::size_t>(slice); i < plan->units.size(); i += step) {
        const UnitRequest& request = plan->units[i];
        if (m_site.UnitComm(request.unitType, request.deviceId)) {
            SendRequests(request);
        }
    }
}

void CQVXMeterCollection::SendRequests(const UnitRequest& request) {
    const std::uint8_t deviceType = ObjectTypeToDeviceType(request.unitType);
    if (deviceType == 0) {
        return;
    }
    const std::span<const level_query::LevelEntry> entries(request.entries);
    for (std::size_t first = 0; first < entries.size(); first += level_query::kMaxEntries) {
        const std::size_t count = std::min(level_query::kMaxEntries, entries.size() - first);
        std::unique_ptr<CQVXBinPacket> packet = level_query::CreateRequest(
            deviceType, static_cast<std::uint8_t>(request.deviceId), entries.subspan(first, count));
        // The send result is not used: a packet that was not taken is freed at the end of this
        // pass, and a later poll asks again.
        if (packet) {
            m_site.SendMeterPacket(packet);
        }
    }
}

void CQVXMeterCollection::OnReply(const CQVXBinPacket& packet) {
    if (!IsEnabled()) {
        return;
    }
    const std::optional<std::vector<level_query::LevelEntry>> entries =
        level_query::Decode(packet.GetRawData());
    if (!entries) {
        return;
    }
    const std::int32_t unitType = DeviceTypeToObjectType(packet.GetDeviceType());
    // Builds the key from the packet as type times 65536 plus device id; it must equal the meters'
    // GetUnitKey for the index lookup to hit.
    const std::uint32_t unitKey =
        static_cast<std::uint32_t>(unitType) * 65536u + packet.GetDeviceId();
    std::vector<std::pair<CQVXMeterListener*, double>> deliveries;
    {
        std::lock_guard lock(m_mutex);
        for (const level_query::LevelEntry& entry : *entries) {
            const auto bucket = m_index.find(IndexKey(unitKey, entry.channel, entry.kind));
            if (bucket == m_index.end()) {
                continue;
            }
            for (const Registration& registration : bucket->second) {
                // The reference is taken while the lock still keeps the registration in place, and
                // it holds the meter until its delivery below. A meter that refuses it is skipped.
                if (GroupsMatch(registration.address.group, entry.group) &&
                    registration.meter->TryAddRefListener()) {
                    deliveries.emplace_back(registration.meter, entry.level / kHundredthsPerDb);
                }
            }
        }
    }
    // m_mutex is not recursive, so a meter that unregistered itself from OnLevel would deadlock if
    // the lock were still held. A meter taken out after the lock was released still gets this one
    // level.
    for (const auto& [meter, level] : deliveries) {
        meter->OnLevel(level);
        meter->ReleaseListener();
    }
}
