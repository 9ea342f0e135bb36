#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"
#include "platform/sync/worker_thread.h"
#include "service/codec/bin_packet.h"

// What a queue item asks of the engine.
enum class QueueAction : std::int32_t { None = 0, Connect = 1, Disconnect = 2, Send = 3 };

// One waiting request of the send queue.
struct CQVXQueueItem {
    platform::sync::Tick queuedAt = 0;
    std::int32_t priority = 0;  // 0 to 3; 3 is taken first
    QueueAction action = QueueAction::None;
    std::unique_ptr<CQVXBinPacket> packet;  // the packet of a send
};

// The connection engine as the queue sees it. Every call comes on the queue's worker thread,
// one at a time; an action may call StopWorker or StartWorker of the queue.
class IQueueEngine {
  public:
    virtual ~IQueueEngine() = default;

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // Sends the packet and waits for its answer. The packet is the engine's from now on.
    virtual void SyncSendQVX(std::unique_ptr<CQVXBinPacket> packet) = 0;
    // A programming error, for the engine to show as a warning.
    virtual void ReportQueueWarning(std::string_view caption, std::string_view text) = 0;

    // The worker found nothing more waiting: what the engine held back while more items
    // followed goes out now.
    virtual void QueueDrained() {}
};

// The send queue of one connection: four first-in first-out lists by priority, and one worker
// thread that carries out one item at a time, highest priority first. Every member may be
// called from any thread, also from an action on the worker. The engine and the clock must
// outlive the queue; the queue must not be destroyed on its own worker.
class CQueueHandler {
  public:
    static constexpr std::int32_t kPriorityCount = 4;
    // Most items that may wait at each priority; 0 for no limit.
    static constexpr std::array<std::size_t, kPriorityCount> kLimits = {8, 0, 0, 64};

    CQueueHandler(IQueueEngine& engine, platform::sync::Clock& clock = platform::sync::RealClock());
    ~CQueueHandler();
    CQueueHandler(const CQueueHandler&) = delete;
    CQueueHandler& operator=(const CQueueHandler&) = delete;

    // Stamps the item with the clock's time (at least 1) and appends it to its priority's list;
    // returns the stamp. Returns 0 and leaves the item with the caller when that list is full or
    // the priority is not 0 to 3.
    platform::sync::Tick Put(std::unique_ptr<CQVXQueueItem>& item);
    platform::sync::Tick PutAction(QueueAction action, std::int32_t priority);
    // The packet is the queue's when the put succeeds; refused, it stays with the caller.
    platform::sync::Tick PutPacket(QueueAction action,
                                   std::unique_ptr<CQVXBinPacket>& packet,
                                   std::int32_t priority);

    // Returns 0 and adds nothing when the action is being carried out or already waits at that
    // priority.
    platform::sync::Tick PutActionUnique(QueueAction action, std::int32_t priority);

    // Offers the packet to every packet waiting with the same action and priority
    // (CQVXBinPacket::MergeInto). When one takes it over, returns 0 and the packet stays with
    // the caller, who drops it; otherwise as PutPacket.
    platform::sync::Tick PutPacketUnique(QueueAction action,
                                         std::unique_ptr<CQVXBinPacket>& packet,
                                         std::int32_t priority);

    // Drops every waiting item whose packet addresses the unit: object type equal or either -1,
    // device id equal or either above 253. Items without a packet stay; the order is kept.
    void PurgeDevice(std::int32_t objectType, std::int32_t deviceId);
    void PurgeAll();

    // Waiting items of all priorities.
    std::size_t GetTotalCount() const;

    // Whether an item with the action waits at the priority (the one being carried out aside).
    bool IsWaiting(QueueAction action, std::int32_t priority) const;

    // The action being carried out; None between items.
    QueueAction GetCurrentAction() const;

    // Starts the worker when none runs (after joining one that has ended). On the worker itself
    // it cancels a stop asked for by the running action. Always true.
    bool StartWorker();

    // Ends the worker. From another thread it joins the worker (after the running action); on
    // the worker itself it ends the worker when the running action returns.
    void StopWorker();

    // On the worker: as StopWorker, unless an item waits when the running action returns (one
    // put meanwhile by another thread is carried out, not stranded).
    void StopWorkerWhenIdle();

    bool IsWorkerRunning() const;

    // Whether the calling thread is this queue's worker.
    bool OnWorker() const;

  private:
    using List = std::deque<std::unique_ptr<CQVXQueueItem>>;

    platform::sync::Tick PutLocked(std::unique_ptr<CQVXQueueItem>& item);
    bool TakeNext(std::unique_ptr<CQVXQueueItem>& item);
    void ProcessNextItem();
    void CarryOut(CQVXQueueItem& item);
    void FinishStep();
    bool WaitsLocked(QueueAction action, std::int32_t priority) const;

    IQueueEngine& m_engine;
    platform::sync::Clock& m_clock;

    mutable std::mutex m_mutex;  // guards the lists and the fields below
    std::array<List, kPriorityCount> m_lists;
    QueueAction m_currentAction = QueueAction::None;
    bool m_workerActive = false;
    bool m_stopPending = false;   // asked by an action on the worker, applied after it
    bool m_stopWhenIdle = false;  // ... only if nothing waits by then

    std::mutex m_controlMutex;  // one start or stop from outside the worker at a time
    // Set while items wait; the worker calls ProcessNextItem while it stays set.
    platform::sync::Event m_workEvent{platform::sync::EventReset::Manual};
    platform::sync::WorkerThread m_worker;
};
