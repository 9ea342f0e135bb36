/*
 * Carries out queued actions for a connection engine one at a time on a single worker, higher
 * priority numbers first and in order of arrival within one. Puts append under m_mutex and set the
 * work event; each step of the worker takes one item, hands it to the engine without holding the
 * lock, and then settles any stop asked for meanwhile. When nothing can be taken the engine is
 * told through QueueDrained. m_controlMutex puts starts and stops from other threads in sequence,
 * while those made on the worker only set flags for FinishStep.
 */
#include "service/engine/queue_handler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The queue whose worker is running a step on the calling thread, if any.
thread_local const CQueueHandler* t_stepQueue = nullptr;

// Guards the indexing of m_lists and kLimits, so negative numbers are refused too.
bool IsPriority(std::int32_t priority) {
    return priority >= 0 && priority < CQueueHandler::kPriorityCount;
}

}  // namespace

CQueueHandler::CQueueHandler(IQueueEngine& engine, platform::sync::Clock& clock)
    : m_engine(engine), m_clock(clock), m_worker(clock) {
    m_worker.AddEvent(m_workEvent, [this] { ProcessNextItem(); });
}

// The worker is stopped first, so no step is running while the remaining items are dropped.
CQueueHandler::~CQueueHandler() {
    StopWorker();
    PurgeAll();
}

// True only during a step of this very queue; the worker of another queue does not count.
bool CQueueHandler::OnWorker() const {
    return t_stepQueue == this;
}

// The caller holds m_mutex. Returns the time of queuing, or 0 when refused, in which case the item
// is left with the caller.
platform::sync::Tick CQueueHandler::PutLocked(std::unique_ptr<CQVXQueueItem>& item) {
    if (!item || !IsPriority(item->priority)) {
        return 0;
    }
    List& list = m_lists[static_cast<std::size_t>(item->priority)];
    const std::size_t limit = kLimits[static_cast<std::size_t>(item->priority)];
    // A limit of 0 means that the list may grow without bound.
    if (limit != 0 && list.size() >= limit) {
        return 0;
    }
    // A clock that reads 0 is raised to 1, because 0 tells the caller that the item was refused.
    const platform::sync::Tick stamp = std::max<platform::sync::Tick>(m_clock.Now(), 1);
    item->queuedAt = stamp;
    list.push_back(std::move(item));
    m_workEvent.Set();
    return stamp;
}

platform::sync::Tick CQueueHandler::Put(std::unique_ptr<CQVXQueueItem>& item) {
    std::lock_guard lock(m_mutex);
    return PutLocked(item);
}

platform::sync::Tick CQueueHandler::PutAction(QueueAction action, std::int32_t priority) {
    auto item = std::make_unique<CQVXQueueItem>();
    item->priority = priority;
    item->action = action;
    return Put(item);
}

platform::sync::Tick CQueueHandler::PutPacket(QueueAction action,
                                              std::unique_ptr<CQVXBinPacket>& packet,
                                              std::int32_t priority) {
    auto item = std::make_unique<CQVXQueueItem>();
    item->priority = priority;
    item->action = action;
    item->packet = std::move(packet);
    const platform::sync::Tick stamp = Put(item);
    if (stamp == 0) {
        packet = std::move(item->packet);
    }
    return stamp;
}

platform::sync::Tick CQueueHandler::PutActionUnique(QueueAction action, std::int32_t priority) {
    std::lock_guard lock(m_mutex);
    // An action that is being carried out right now counts as present, not only one that waits.
    if (!IsPriority(priority) || m_currentAction == action || WaitsLocked(action, priority)) {
        return 0;
    }
    auto item = std::make_unique<CQVXQueueItem>();
    item->priority = priority;
    item->action = action;
    return PutLocked(item);
}

// Returns 0 when the packet was merged into a waiting one as well as when it was refused; in both
// cases the caller still holds it. A packet already being sent has left the list and is no longer
// merged into.
platform::sync::Tick CQueueHandler::PutPacketUnique(QueueAction action,
                                                    std::unique_ptr<CQVXBinPacket>& packet,
                                                    std::int32_t priority) {
    if (!packet) {
        return 0;
    }
    std::lock_guard lock(m_mutex);
    if (!IsPriority(priority)) {
        return 0;
    }
    bool merged = false;
    // No early exit: the packet is offered to every waiting item of the same action.
    for (const auto& waiting : m_lists[static_cast<std::size_t>(priority)]) {
        if (waiting->action == action && waiting->packet &&
            packet->MergeInto(waiting->packet.get())) {
            merged = true;
        }
    }
    if (merged) {
        return 0;
    }
    auto item = std::make_unique<CQVXQueueItem>();
    item->priority = priority;
    item->action = action;
    item->packet = std::move(packet);
    const platform::sync::Tick stamp = PutLocked(item);
    if (stamp == 0) {
        packet = std::move(item->packet);
    }
    return stamp;
}

bool CQueueHandler::TakeNext(std::unique_ptr<CQVXQueueItem>& item) {
    std::lock_guard lock(m_mutex);
    // Once a stop has cleared the flag, waiting items stay in the queue even though the event is
    // set.
    if (!m_workerActive) {
        return false;
    }
    for (auto list = m_lists.rbegin(); list != m_lists.rend(); ++list) {
        if (!list->empty()) {
            item = std::move(list->front());
            list->pop_front();
            // Taken and marked current in one step, so a unique put never misses it.
            m_currentAction = item->action;
            return true;
        }
    }
    // Reset only when all lists are empty, and under the lock that puts hold while setting it, so
    // a new item cannot lose its wake-up.
    m_workEvent.Reset();
    return false;
}

// Items without a packet, such as Connect and Disconnect, are kept, and what remains keeps its
// order.
void CQueueHandler::PurgeDevice(std::int32_t objectType, std::int32_t deviceId) {
    std::vector<std::unique_ptr<CQVXQueueItem>> dropped;
    {
        std::lock_guard lock(m_mutex);
        for (List& list : m_lists) {
            List kept;
            for (auto& item : list) {
                const CQVXBinPacket* packet = item->packet.get();
                const bool addressed =
                    packet != nullptr &&
                    MatchIntOrAny(objectType, DeviceTypeToObjectType(packet->GetDeviceType())) &&
                    MatchByteOrAny(deviceId, packet->GetDeviceId());
                if (addressed) {
                    dropped.push_back(std::move(item));
                } else {
                    kept.push_back(std::move(item));
                }
            }
            list.swap(kept);
        }
    }
    // Packets are deleted outside the lock.
}

void CQueueHandler::PurgeAll() {
    // Declared before the lock, so the items are destroyed after it is released.
    std::array<List, kPriorityCount> dropped;
    std::lock_guard lock(m_mutex);
    dropped.swap(m_lists);
}

// Counts waiting items only; the one being carried out is not included, which SyncSendQVX relies
// on.
std::size_t CQueueHandler::GetTotalCount() const {
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const List& list : m_lists) {
        total += list.size();
    }
    return total;
}

bool CQueueHandler::WaitsLocked(QueueAction action, std::int32_t priority) const {
    if (!IsPriority(priority)) {
        return false;
    }
    const List& list = m_lists[static_cast<std::size_t>(priority)];
    return std::any_of(
        list.begin(), list.end(), [&](const auto& item) { return item->action == action; });
}

bool CQueueHandler::IsWaiting(QueueAction action, std::int32_t priority) const {
    std::lock_guard lock(m_mutex);
    return WaitsLocked(action, priority);
}

QueueAction CQueueHandler::GetCurrentAction() const {
    std::lock_guard lock(m_mutex);
    return m_currentAction;
}

bool CQueueHandler::IsWorkerRunning() const {
    std::lock_guard lock(m_mutex);
    return m_workerActive;
}

bool CQueueHandler::StartWorker() {
    if (OnWorker()) {
        std::lock_guard lock(m_mutex);
        m_stopPending = false;
        m_stopWhenIdle = false;
        return true;
    }
    // Not taken on the worker: another thread may hold it while waiting in StopWorker for that
    // worker to end, and both would wait forever.
    std::lock_guard control(m_controlMutex);
    {
        std::lock_guard lock(m_mutex);
        m_stopPending = false;
        m_stopWhenIdle = false;
        if (m_workerActive) {
            return true;
        }
        // Set before the thread starts, or its first step would find the worker inactive and take
        // nothing.
        m_workerActive = true;
    }
    // Joins a worker that ended after a stop on itself, so there is never more than one.
    m_worker.Start();
    return true;
}

void CQueueHandler::StopWorker() {
    if (OnWorker()) {
        std::lock_guard lock(m_mutex);
        m_stopPending = m_workerActive;
        m_stopWhenIdle = false;
        return;
    }
    std::lock_guard control(m_controlMutex);
    {
        // Released again before the stop below, because a step still running needs m_mutex to
        // finish.
        std::lock_guard lock(m_mutex);
        m_workerActive = false;
        m_stopPending = false;
        m_stopWhenIdle = false;
    }
    m_worker.Stop();
}

// Has an effect only on the worker, from within a step; elsewhere it does nothing.
void CQueueHandler::StopWorkerWhenIdle() {
    if (!OnWorker()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_stopPending = m_workerActive;
    m_stopWhenIdle = true;
}

void CQueueHandler::ProcessNextItem() {
    t_stepQueue = this;
    std::unique_ptr<CQVXQueueItem> item;
    if (TakeNext(item)) {
        CarryOut(*item);
        // The item is destroyed while its action still counts as current, and outside the lock.
        item.reset();
        std::lock_guard lock(m_mutex);
        m_currentAction = QueueAction::None;
    } else {
        m_engine.QueueDrained();
    }
    // Comes after QueueDrained and while the thread still counts as the worker, so a stop asked
    // for in either engine call is settled in this step.
    FinishStep();
    t_stepQueue = nullptr;
}

void CQueueHandler::CarryOut(CQVXQueueItem& item) {
    switch (item.action) {
        case QueueAction::Connect:
            m_engine.Connect();
            return;
        case QueueAction::Disconnect:
            m_engine.Disconnect();
            return;
        case QueueAction::Send:
            if (item.packet) {
                m_engine.SyncSendQVX(std::move(item.packet));
            }
            return;
        case QueueAction::None:
            break;
    }
    m_engine.ReportQueueWarning(
        "Programming Error",
        "Illegal queue action (value=" + std::to_string(static_cast<std::int32_t>(item.action)) +
            "), not handled!");
}

void CQueueHandler::FinishStep() {
    std::lock_guard lock(m_mutex);
    if (!m_stopPending) {
        return;
    }
    const bool waiting =
        std::any_of(m_lists.begin(), m_lists.end(), [](const List& list) { return !list.empty(); });
    // Items still waiting cancel the idle stop altogether: if a Connect was queued while a
    // Disconnect ran, both flags are cleared and the worker goes on until a new stop is asked for.
    const bool keep = m_stopWhenIdle && waiting;
    m_stopPending = false;
    m_stopWhenIdle = false;
    if (!keep) {
        m_workerActive = false;
        m_worker.Stop();  // on the worker: only asks its loop to end
    }
}
