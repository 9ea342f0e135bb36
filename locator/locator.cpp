/*
 * Keeps the list of connections that discovery has found and switches the UDP worker behind it on
 * and off. The worker's receive threads add records, and the owner is told of each new one after
 * the list lock is released. One mutex guards the list and another the worker, so the list stays
 * readable while a worker starts or is handed over. A worker is moved out under its mutex and
 * destroyed after the mutex is released, since its end waits for threads that may be calling in
 * here.
 */
#include "locator/locator.h"

#include <algorithm>

#include "locator/locator_udp.h"
#include "platform/sync/task_thread.h"

namespace locator {

namespace {

// Workers switched off from one of their own receive threads end here, where joining those
// threads cannot wait for the caller.
platform::sync::TaskThread& EndedWorkers() {
    static platform::sync::TaskThread thread;
    return thread;
}

// As a filter, CONN_NONE lets every record through.
bool Matches(const CQVXConnection& record, eConnectionType filter) {
    return filter == CONN_NONE || record.ConnectionType() == filter;
}

}  // namespace

// Stop calls shared_from_this, which needs an object already owned by a shared_ptr, so locators
// are made here.
std::shared_ptr<CQVXLocator> CQVXLocator::Create(Owner* owner,
                                                 DiscoverySettings settings,
                                                 platform::sync::Clock& clock,
                                                 std::shared_ptr<void> keepAlive) {
    return std::shared_ptr<CQVXLocator>(
        new CQVXLocator(owner, std::move(settings), clock, std::move(keepAlive)));
}

CQVXLocator::CQVXLocator(Owner* owner,
                         DiscoverySettings settings,
                         platform::sync::Clock& clock,
                         std::shared_ptr<void> keepAlive)
    : m_keepAlive(std::move(keepAlive)),
      m_owner(owner),
      m_settings(std::move(settings)),
      m_clock(clock) {}

// The worker ends with this body, outside the lock but before any member is destroyed, so its
// receive threads can still use the list until they are joined.
CQVXLocator::~CQVXLocator() {
    std::unique_ptr<CQVXLocatorUDP> worker;
    {
        std::lock_guard lock(m_workerMutex);
        worker = std::move(m_worker);
    }
}

void CQVXLocator::SetActive(std::int32_t flag) {
    // Compares on and off, not the numbers: a flag of 5 while active is no change.
    if ((flag != 0) == (m_active.load() != 0)) {
        return;
    }
    if (flag != 0) {
        Start();
    } else {
        Stop();
    }
}

void CQVXLocator::Start() {
    std::lock_guard lock(m_workerMutex);
    // Set before the worker starts, because AddConnection refuses records while this is 0 and the
    // first answer may come at once.
    m_active = 1;
    if (!m_worker) {
        m_worker = std::make_unique<CQVXLocatorUDP>(*this, m_settings, m_clock);
        m_worker->Start();
    }
}

// Takes the worker out and marks discovery inactive in one locked step, so records that arrive
// while the threads wind down are refused. Called from another thread, it destroys the worker on
// return and so waits for its threads. Called from a receive thread, it would wait for itself, so
// the worker goes to the thread of EndedWorkers.
void CQVXLocator::Stop() {
    std::unique_ptr<CQVXLocatorUDP> worker;
    {
        std::lock_guard lock(m_workerMutex);
        worker = std::move(m_worker);
        m_active = 0;
    }
    // `self` keeps this locator alive until the worker has ended, even if the caller drops its
    // last reference meanwhile.
    if (worker && worker->IsOwnThread()) {
        // The task holds the only references, so both end there.
        EndedWorkers().Post([ended = std::shared_ptr<CQVXLocatorUDP>(std::move(worker)),
                             self = shared_from_this()]() mutable {
            ended.reset();  // first the worker, whose receive threads may still reach the list
            self.reset();
        });
    }
}

// Answers true only for a record that was added; a duplicate or an inactive locator gives false
// and no event. Check and insertion share one lock, so two threads reporting the same unit cannot
// both add it.
bool CQVXLocator::AddConnection(const CQVXConnection& record) {
    {
        std::lock_guard lock(m_mutex);
        if (m_active.load() == 0) {
            return false;
        }
        const bool listed =
            std::any_of(m_records.begin(), m_records.end(), [&](const CQVXConnection& entry) {
                return CQVXConnection::IsSame(entry, record);
            });
        if (listed) {
            return false;
        }
        // New records go in front, so a walk already under way does not meet them: with C, B, A
        // listed and the walk at B, adding D leaves A as the next.
        m_records.push_front(record);
    }
    // The list lock is free here, so the owner can read the list from within the event.
    NotifyChanged();
    return true;
}

// Once for every record listed, also when discovery was switched off meanwhile: the one who
// switched it off waits for this event to return.
void CQVXLocator::NotifyChanged() {
    if (m_owner != nullptr) {
        m_owner->FireZarudivederaziChanged();
    }
}

std::uint16_t CQVXLocator::Count(eConnectionType filter) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::uint16_t>(
        std::count_if(m_records.begin(), m_records.end(), [&](const CQVXConnection& record) {
            return Matches(record, filter);
        }));
}

std::optional<CQVXConnection> CQVXLocator::GetFirst(eConnectionType filter) const {
    std::lock_guard lock(m_mutex);
    const auto found =
        std::find_if(m_records.begin(), m_records.end(), [&](const CQVXConnection& record) {
            return Matches(record, filter);
        });
    return found == m_records.end() ? std::nullopt : std::optional(*found);
}

// Finds the place by comparing records, so the caller holds a copy and no iterator that a change
// could invalidate. The previous record need not match the filter; if it is no longer listed, the
// walk ends.
std::optional<CQVXConnection> CQVXLocator::GetNext(const CQVXConnection& previous,
                                                   eConnectionType filter) const {
    std::lock_guard lock(m_mutex);
    auto at = std::find_if(m_records.begin(), m_records.end(), [&](const CQVXConnection& listed) {
        return CQVXConnection::IsSame(listed, previous);
    });
    if (at == m_records.end()) {
        return std::nullopt;
    }
    const auto found = std::find_if(std::next(at), m_records.end(), [&](const auto& record) {
        return Matches(record, filter);
    });
    return found == m_records.end() ? std::nullopt : std::optional(*found);
}

HRESULT CQVXLocator::AddUSBDatagram(std::u16string_view address) {
    std::lock_guard lock(m_workerMutex);
    // The lock is held through the call, so Stop cannot take the worker away halfway. Without a
    // worker the answer is S_FALSE.
    return m_worker ? m_worker->AddUSBDatagram(address) : S_FALSE;
}

HRESULT CQVXLocator::RemoveUSBDatagram(std::u16string_view address) {
    // Declared outside the locked block, so the datagram is destroyed after m_workerMutex is
    // released.
    std::unique_ptr<vt::CVDatagram> removed;
    {
        std::lock_guard lock(m_workerMutex);
        if (m_worker) {
            removed = m_worker->TakeUSBDatagram(address);
        }
    }
    return removed ? S_OK : S_FALSE;
}

// Raises no event and leaves discovery running, so a unit that answers again counts as new and is
// announced again.
void CQVXLocator::Clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

}  // namespace locator
