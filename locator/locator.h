#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "locator/connection.h"
#include "locator/discovery_settings.h"
#include "platform/com/hresult.h"
#include "platform/sync/clock.h"

namespace locator {

class CQVXLocatorUDP;

// The units found while discovery is active, one record per unit and link, newest first, and
// the discovery worker that finds them. The list only grows while active; switching discovery
// off keeps the records until the list is cleared or destroyed. Every member is thread-safe.
// Held through std::shared_ptr (Create): a worker switched off from one of its own receive
// threads is ended on a background thread, and keeps the list alive until then.
class CQVXLocator : public std::enable_shared_from_this<CQVXLocator> {
  public:
    // Told once for every record added, on the receive thread that got the reply, with no lock
    // of the list held: it may read the list and even switch discovery off.
    class Owner {
      public:
        virtual HRESULT FireZarudivederaziChanged() = 0;

      protected:
        ~Owner() = default;
    };

    // `owner` (optional, not owned) must outlive the list; `clock` times the request period;
    // `keepAlive` is released with the list, once discovery's threads have all ended (a COM
    // owner passes a lock of its module).
    static std::shared_ptr<CQVXLocator> Create(
        Owner* owner,
        DiscoverySettings settings,
        platform::sync::Clock& clock = platform::sync::RealClock(),
        std::shared_ptr<void> keepAlive = nullptr);

    // Stops discovery. Not to be destroyed on one of discovery's own threads while active.
    ~CQVXLocator();
    CQVXLocator(const CQVXLocator&) = delete;
    CQVXLocator& operator=(const CQVXLocator&) = delete;

    // Starts discovery for a non-zero flag, stops it for 0; nothing when it already is so.
    void SetActive(std::int32_t flag);

    std::int32_t IsActive() const { return m_active.load(); }

    // Starts the worker when there is none: an endpoint on each local address, a request
    // every 250 ms of the clock.
    void Start();

    // Stops and ends the worker; the records stay. Returns once no record and no event can
    // follow (from a receive thread of the worker, once none can follow on any other).
    void Stop();

    // Lists `record` unless discovery is inactive or the unit is listed; true when listed.
    bool AddConnection(const CQVXConnection& record);

    // Records of that link; CONN_NONE counts all.
    std::uint16_t Count(eConnectionType filter) const;

    // Copies of the newest record of that link (CONN_NONE: any), and of the next one after the
    // listed record of the unit of `previous`; none when nothing matches or `previous` is not
    // listed.
    std::optional<CQVXConnection> GetFirst(eConnectionType filter) const;
    std::optional<CQVXConnection> GetNext(const CQVXConnection& previous,
                                          eConnectionType filter) const;

    // An endpoint bound to `address` (dotted text), for a unit's USB link: S_FALSE for text
    // that is no address, or while inactive; S_OK otherwise, also when it cannot be bound.
    HRESULT AddUSBDatagram(std::u16string_view address);
    // Ends the first endpoint bound to `address`: S_OK, or S_FALSE when there is none.
    HRESULT RemoveUSBDatagram(std::u16string_view address);

    void Clear();

  private:
    CQVXLocator(Owner* owner,
                DiscoverySettings settings,
                platform::sync::Clock& clock,
                std::shared_ptr<void> keepAlive);

    void NotifyChanged();

    const std::shared_ptr<void> m_keepAlive;  // first, so released after everything else
    Owner* const m_owner;
    const DiscoverySettings m_settings;
    platform::sync::Clock& m_clock;

    std::mutex m_workerMutex;  // guards m_worker; never held while a worker is ended
    std::unique_ptr<CQVXLocatorUDP> m_worker;
    std::atomic<std::int32_t> m_active{0};

    mutable std::mutex m_mutex;  // guards m_records; never held while the owner is told
    std::deque<CQVXConnection> m_records;
};

}  // namespace locator
