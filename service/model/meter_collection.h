#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/sync/clock.h"
#include "platform/sync/worker_thread.h"
#include "service/codec/level_query.h"

class CQVXBinPacket;
class CQVXMeterCollection;
class CQVXMeterListener;

// What the meter poller needs of its site.
class MeterPollerSite {
  public:
    virtual ~MeterPollerSite() = default;

    // Whether the unit (object type 50 to 55, device id) is communicating.
    virtual bool UnitComm(std::int32_t unitType, std::int32_t deviceId) = 0;
    // Puts a LVLQUERY on the send queue at priority 0; taken (moved out) when accepted.
    virtual bool SendMeterPacket(std::unique_ptr<CQVXBinPacket>& packet) = 0;
};

// The object that owns a site's poller (the site), as meters find it up their parent chain.
class MeterPollerOwner {
  public:
    virtual std::shared_ptr<CQVXMeterCollection> GetMeterPoller() = 0;

  protected:
    ~MeterPollerOwner() = default;
};

// The meter poller of one site. Every 100 ms of its clock it sends each communicating unit that
// has switched-on meters one LVLQUERY naming each distinct meter address (more than 255 split
// over several requests), and hands the levels of every reply to the meters they address. The
// units' requests are spread over as few slices of the period as keep each slice within the
// eight meter queries the send queue keeps waiting, so that a site of many units does not
// overrun the queue and a site of few does not wake the worker more often than it asks.
//
// Threads: the poll runs on the poller's own worker; replies come on the connection's receive
// thread; meters register from client calls. One lock guards the registrations; the site is
// called and levels are delivered outside it, so a meter's events and the site's locks never
// nest inside the poller's lock. Made with std::make_shared (meters keep a weak link to the
// poller they registered with).
class CQVXMeterCollection : public std::enable_shared_from_this<CQVXMeterCollection> {
  public:
    static constexpr platform::sync::Tick kPollPeriodMs = 100;
    // Most slices a period is cut into.
    static constexpr int kSlices = 10;
    // Meter queries the send queue keeps waiting: no slice asks for more while fewer slices than
    // kSlices would do.
    static constexpr std::size_t kQueriesPerSlice = 8;

    // Starts the worker and its timer. `site` must outlive the worker (see Stop), `clock` the
    // poller.
    CQVXMeterCollection(MeterPollerSite& site, platform::sync::Clock& clock);
    // Forgets every meter and stops the worker.
    ~CQVXMeterCollection();
    // Ends the worker for good: the site is not called any more. From another thread it joins
    // the worker.
    void Stop();
    CQVXMeterCollection(const CQVXMeterCollection&) = delete;
    CQVXMeterCollection& operator=(const CQVXMeterCollection&) = delete;

    // One more switch-on of `meter`; the first makes it registered.
    void Register(CQVXMeterListener& meter);
    // One switch-on less (never below 0); at 0 the meter leaves. False when it was not
    // registered.
    bool Unregister(CQVXMeterListener& meter);
    // Takes the meter out whatever its count.
    void Forget(CQVXMeterListener& meter);
    // Forgets every meter.
    void Clear();

    // One whole poll: every slice.
    void OnTimer();
    // The requests of one slice (0 to GetSliceCount() - 1): those of the units whose place among
    // the units with meters is the slice modulo the slice count. The worker runs slice 1, 2, ...,
    // n - 1, 0, 1, ... by the clock, one every kPollPeriodMs / n (slices a late timer passed over
    // are run at once), so the first unit is asked kPollPeriodMs after the start. A tick that
    // finds the slice count changed runs slice 0 and starts the new rhythm from there.
    void PollSlice(int slice);
    // The slices a period is cut into now: the fewest that divide the period and keep every
    // slice within kQueriesPerSlice requests, at most kSlices.
    int GetSliceCount();
    // A LVLQUERY reply from the unit: its levels go to the matching meters. A reply whose data
    // is short of the entries it counts is ignored.
    void OnReply(const CQVXBinPacket& packet);

    // While clear no request is sent and replies are ignored; set at construction.
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }

    bool IsEnabled() const { return m_enabled.load(); }

    // Registered meters (a meter switched on twice counts once).
    std::size_t GetMeterCount() const;

  private:
    struct Address {
        std::uint32_t unitKey = 0;
        std::int32_t unitType = 0;
        std::int32_t deviceId = 0;
        std::int32_t group = 0;
        std::uint16_t channel = 0;
        std::uint16_t kind = 0;
    };

    struct Registration {
        CQVXMeterListener* meter = nullptr;
        Address address;
    };

    // The requests of one poll: per unit, in order of the unit's first registration, each
    // distinct meter address once.
    struct UnitRequest {
        std::int32_t unitType = 0;
        std::int32_t deviceId = 0;
        std::vector<level_query::LevelEntry> entries;
    };

    struct Plan {
        std::vector<UnitRequest> units;
        int slices = 1;
    };

    friend class CQVXMeterListener;

    static Address AddressOf(const CQVXMeterListener& meter);
    static std::uint64_t IndexKey(std::uint32_t unitKey, std::uint16_t channel, std::uint16_t kind);

    // Called by a registered meter whose address changed.
    void Readdress(CQVXMeterListener& meter);

    // With m_mutex held.
    void Insert(CQVXMeterListener& meter);
    // Takes the meter out; false when it was not registered.
    bool Erase(const CQVXMeterListener& meter);
    void AddToIndex(const Registration& registration);
    void RemoveFromIndex(const Registration& registration);
    std::shared_ptr<const Plan> CurrentPlan();

    static int SlicesFor(std::size_t requests);
    void SendRequests(const UnitRequest& request);
    // The worker's timer: the slices whose time has come.
    void OnSliceTimer();
    // Sets the worker's timer to `slices` a period, starting the count of slices again.
    void StartSlices(int slices);

    MeterPollerSite& m_site;
    std::atomic<bool> m_enabled{true};

    mutable std::mutex m_mutex;
    // In order of registration, with a way to each by its meter.
    std::list<Registration> m_meters;
    std::unordered_map<const CQVXMeterListener*, std::list<Registration>::iterator> m_byMeter;
    // Registrations by unit, channel and kind; the group is matched within a bucket, since it
    // matches by class (255 any, 1 any input) rather than by equality.
    std::unordered_map<std::uint64_t, std::vector<Registration>> m_index;
    std::shared_ptr<const Plan> m_plan;

    platform::sync::Clock& m_clock;
    platform::sync::WorkerThread m_worker;
    // On the worker only, after the constructor: the timer, its slices and when it started.
    platform::sync::WorkerThread::Id m_timer = 0;
    int m_slices = 0;
    platform::sync::Tick m_start = 0;
    std::int64_t m_slicesDone = 0;
};
