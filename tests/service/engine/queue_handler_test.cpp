/*
 * Runs a CQueueHandler against a fake engine and checks which items it accepts, merges and purges,
 * in what order its worker carries them out, and how that worker stops and restarts. Tests put
 * items from their own threads; the worker calls the fake engine, where an action is counted as
 * started, waits at a gate and is then added to the done list. The test waits for those counts
 * through the mutex and condition variable the actions use. Closing the gate before the worker
 * starts holds it inside one action, so later puts pile up in a known state.
 */
#include "service/engine/queue_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/packet_test_support.h"

namespace {

using platform::sync::FakeClock;
using platform::sync::RealClock;
using platform::sync::Tick;

// Upper bound of every wait for the worker.
constexpr Tick kWaitMs = 5000;
using packet_test::kGroupO;
using packet_test::Cmd::kGain;

// What the engine was asked to do, in order.
struct Done {
    QueueAction action;
    std::uint8_t deviceId = 0;
    std::uint16_t command = 0;
    std::int16_t value = 0;
    // Lets a test tell one worker from two that merely took turns.
    std::thread::id thread;
};

// An engine whose actions block while its gate is closed, so items pile up behind the one that
// runs. Counts how many actions run at once.
class FakeEngine : public IQueueEngine {
  public:
    void Connect() override { Run(QueueAction::Connect); }

    void Disconnect() override {
        // The hook runs before Run counts the start, so once WaitForStarted succeeds, a stop
        // requested in the hook has already been made. No lock is held here, which leaves the hook
        // free to call into the queue.
        if (onDisconnect) {
            onDisconnect();
        }
        Run(QueueAction::Disconnect);
    }

    void SyncSendQVX(std::unique_ptr<CQVXBinPacket> packet) override {
        // Only plain values go into the record, because the packet is owned by this call and is
        // destroyed with it.
        Run(QueueAction::Send, packet->GetDeviceId(), packet->GetCommand(), packet->GetValue());
    }

    void ReportQueueWarning(std::string_view caption, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        warnings.push_back(std::string(caption) + ": " + std::string(text));
        m_cv.notify_all();
    }

    // Records how many actions had ended each time the queue ran dry.
    void QueueDrained() override {
        std::lock_guard lock(m_mutex);
        m_drains.push_back(m_done.size());
        m_cv.notify_all();
    }

    bool WaitForDrains(std::size_t count) {
        return WaitUntil([&] { return m_drains.size() >= count; });
    }

    std::vector<std::size_t> Drains() const {
        std::lock_guard lock(m_mutex);
        return m_drains;
    }

    // The gate stays as set: opening it frees the action that waits and lets later ones pass
    // straight through.
    void SetGate(bool open) {
        std::lock_guard lock(m_mutex);
        m_open = open;
        m_cv.notify_all();
    }

    // Waits until `count` actions have begun.
    bool WaitForStarted(std::size_t count) {
        return WaitUntil([&] { return m_started >= count; });
    }

    // The engine part of the action is over when this returns, but the worker may still be on its
    // way back through the queue. Tests that check for a stopped worker therefore poll afterwards.
    bool WaitForDone(std::size_t count) {
        return WaitUntil([&] { return m_done.size() >= count; });
    }

    bool WaitForWarning() {
        return WaitUntil([&] { return !warnings.empty(); });
    }

    std::vector<Done> DoneList() const {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

    int MaxActive() const { return m_maxActive.load(); }

    // Called on the worker at the start of a disconnect.
    std::function<void()> onDisconnect;
    std::vector<std::string> warnings;  // under m_mutex

  private:
    // Shared body of the three engine actions. The order matters: raise the active count, publish
    // the start, wait at the gate, lower the active count, publish the end.
    void Run(QueueAction action,
             std::uint8_t deviceId = 0,
             std::uint16_t command = 0,
             std::int16_t value = 0) {
        const Done done{action, deviceId, command, value, std::this_thread::get_id()};
        // Counted before the gate, so a second worker entering while the first is held would show
        // up as 2.
        const int active = ++m_active;
        int max = m_maxActive.load();
        // Raises the maximum without a lock. A failed exchange reloads max, so the loop ends once
        // another thread has stored a value at least as high.
        while (active > max && !m_maxActive.compare_exchange_weak(max, active)) {
        }
        {
            // The inner block releases the mutex before WaitUntil locks it again; std::mutex is
            // not recursive.
            std::unique_lock lock(m_mutex);
            ++m_started;
            m_cv.notify_all();
        }
        // The result is ignored: if the gate stays closed for kWaitMs, the action goes on instead
        // of hanging the test run.
        WaitUntil([&] { return m_open; });
        // Lowered before the record is added, so a test woken by the done list never finds this
        // action still counted as active.
        --m_active;
        std::lock_guard lock(m_mutex);
        m_done.push_back(done);
        m_cv.notify_all();
    }

    // Locks m_mutex itself, so callers must not hold it, and the predicates can read the guarded
    // fields. It waits on the real clock because the worker is a real thread; the fake clock only
    // serves the queue.
    template <class Predicate>
    bool WaitUntil(Predicate done) {
        std::unique_lock lock(m_mutex);
        return platform::sync::WaitUntil(RealClock(), lock, m_cv, kWaitMs, done);
    }

    mutable std::mutex m_mutex;
    // Shared by the test, which waits for counts, and the worker, which waits for the gate. That
    // is why changes use notify_all: notify_one could wake the wrong side.
    std::condition_variable m_cv;
    // Open from the start, so tests that need no pile-up run straight through.
    bool m_open = true;
    // Never reset and not lowered when an action ends, so waits name a running total.
    std::size_t m_started = 0;
    std::vector<Done> m_done;
    std::vector<std::size_t> m_drains;
    std::atomic<int> m_active{0};
    std::atomic<int> m_maxActive{0};
};

// A GAIN set of an output, the gain in hundredths of a dB.
std::unique_ptr<CQVXBinPacket> OutputGain(int deviceId, int channel, int value) {
    auto packet = CreateSetPacket(kGain, 0);
    // The casts narrow: channel and device must fit in 8 bits and the gain in 16. The largest
    // device used here is 255.
    packet->SetAddress(
        static_cast<std::uint8_t>(channel), kGroupO, static_cast<std::int16_t>(value));
    packet->SetDeviceId(static_cast<std::uint8_t>(deviceId));
    return packet;
}

// Reduces the records to their actions, so a whole running order can be compared at once.
std::vector<QueueAction> Actions(const std::vector<Done>& done) {
    std::vector<QueueAction> actions;
    for (const Done& d : done) {
        actions.push_back(d.action);
    }
    return actions;
}

// A queue with its engine and a fake clock; the worker is started by the test.
class QueueTest : public ::testing::Test {
  protected:
    // Starts the worker and parks it inside a connect, so every later put waits.
    void BlockWorker() {
        // Must come before the start, or the connect could run through before the gate closes.
        engine.SetGate(false);
        queue.StartWorker();
        ASSERT_NE(queue.PutAction(QueueAction::Connect, 3), 0);
        // By now the connect has left its list, so GetTotalCount covers only what a test puts
        // afterwards, while the done list still begins with this connect.
        ASSERT_TRUE(engine.WaitForStarted(1));
    }

    void TearDown() override {
        // Opened first, since an action held at the gate would keep the worker busy until its wait
        // timed out.
        engine.SetGate(true);
        queue.StopWorker();
    }

    FakeClock clock;
    FakeEngine engine;
    // Declared last because it is built from the engine and the clock; it is thus destroyed before
    // them.
    CQueueHandler queue{engine, clock};
};

// No worker is started, so accepted items stay and can be counted. Priority 0 stops at 8 and
// priority 3 at 64, while 1 and 2 take all 100 puts.
TEST_F(QueueTest, Put_LimitsPerPriority) {
    struct Case {
        std::int32_t priority;
        std::size_t accepted;  // of 100 puts
    };

    for (const Case c : {Case{0, 8}, Case{1, 100}, Case{2, 100}, Case{3, 64}}) {
        SCOPED_TRACE(c.priority);
        // Each case needs empty lists: the 8 items left from priority 0 would turn the next total
        // into 108.
        queue.PurgeAll();
        std::size_t accepted = 0;
        for (int i = 0; i < 100; ++i) {
            std::unique_ptr<CQVXBinPacket> packet = OutputGain(1, i, i);
            if (queue.PutPacket(QueueAction::Send, packet, c.priority) != 0) {
                EXPECT_EQ(packet, nullptr);
                ++accepted;
            } else {
                EXPECT_NE(packet, nullptr);  // refused: still the caller's
            }
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(queue.GetTotalCount(), c.accepted);
    }
}

// The connect held by the worker takes no place in the list of priority 0. Eight actions without a
// packet fill it, and the ninth put returns 0.
TEST_F(QueueTest, Put_NinthMeterQueryWhileBusyIsRefused) {
    BlockWorker();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(queue.PutAction(QueueAction::Send, 0), 0) << i;
    }
    EXPECT_EQ(queue.PutAction(QueueAction::Send, 0), 0);
    EXPECT_EQ(queue.GetTotalCount(), 8u);
}

TEST_F(QueueTest, Put_PriorityOutsideTheListsIsRefused) {
    // The nearest values on either side of the valid range 0 to 3.
    for (std::int32_t priority : {-1, 4}) {
        std::unique_ptr<CQVXBinPacket> packet = OutputGain(1, 1, 1);
        EXPECT_EQ(queue.PutPacket(QueueAction::Send, packet, priority), 0);
        EXPECT_NE(packet, nullptr);
        EXPECT_EQ(queue.PutActionUnique(QueueAction::Disconnect, priority), 0);
    }
    EXPECT_EQ(queue.GetTotalCount(), 0u);
}

TEST_F(QueueTest, Put_StampsTheClockTime) {
    clock.Advance(250);
    // An accepted put returns its time stamp, and 0 means nothing was added. With the fake clock,
    // no real time can slip in between the put and the comparison.
    EXPECT_EQ(queue.PutAction(QueueAction::Connect, 3), clock.Now());
}

TEST_F(QueueTest, Worker_TakesHighestPriorityFirstAndKeepsOrderWithinOne) {
    BlockWorker();
    std::unique_ptr<CQVXBinPacket> first = OutputGain(1, 1, 10);
    std::unique_ptr<CQVXBinPacket> second = OutputGain(2, 1, 20);
    std::unique_ptr<CQVXBinPacket> urgent = OutputGain(3, 1, 30);
    ASSERT_NE(queue.PutPacket(QueueAction::Send, first, 0), 0);
    ASSERT_NE(queue.PutPacket(QueueAction::Send, second, 0), 0);
    ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 1), 0);
    ASSERT_NE(queue.PutPacket(QueueAction::Send, urgent, 2), 0);
    ASSERT_NE(queue.PutAction(QueueAction::Connect, 3), 0);
    engine.SetGate(true);
    // The held connect plus the five puts above.
    ASSERT_TRUE(engine.WaitForDone(6));
    const std::vector<Done> done = engine.DoneList();
    EXPECT_EQ(Actions(done),
              (std::vector<QueueAction>{QueueAction::Connect,
                                        QueueAction::Connect,
                                        QueueAction::Send,
                                        QueueAction::Disconnect,
                                        QueueAction::Send,
                                        QueueAction::Send}));
    // Index 2 is the priority 2 packet, which overtook the disconnect at 1. Devices 1 and 2 share
    // priority 0 and come last, in the order they were put.
    EXPECT_EQ(done[2].deviceId, 3);
    EXPECT_EQ(done[4].deviceId, 1);
    EXPECT_EQ(done[5].deviceId, 2);
    EXPECT_EQ(engine.MaxActive(), 1);
}

TEST_F(QueueTest, Worker_TellsTheEngineOnceNothingMoreWaits) {
    BlockWorker();
    for (int device = 1; device <= 3; ++device) {
        std::unique_ptr<CQVXBinPacket> packet = OutputGain(device, 1, 10);
        ASSERT_NE(queue.PutPacket(QueueAction::Send, packet, 0), 0);
    }
    // The worker may have found the queue empty before the connect arrived, yet that must not
    // count as a drain. Since then it has been held inside the connect.
    EXPECT_TRUE(engine.Drains().empty());
    engine.SetGate(true);
    ASSERT_TRUE(engine.WaitForDrains(1));
    // Not between the items: only after the last of the four.
    EXPECT_EQ(engine.Drains(), std::vector<std::size_t>{4});
}

TEST_F(QueueTest, PutPacketUnique_SecondGainSetMergesIntoTheWaitingOne) {
    BlockWorker();
    std::unique_ptr<CQVXBinPacket> first = OutputGain(1, 3, 100);
    std::unique_ptr<CQVXBinPacket> second = OutputGain(1, 3, 250);
    ASSERT_NE(queue.PutPacketUnique(QueueAction::Send, first, 1), 0);
    // Returns 0 although the gain is not lost: device, channel and priority match the waiting set,
    // which takes over the value 250.
    EXPECT_EQ(queue.PutPacketUnique(QueueAction::Send, second, 1), 0);
    EXPECT_NE(second, nullptr);  // merged: still the caller's, who drops it
    EXPECT_EQ(queue.GetTotalCount(), 1u);
    engine.SetGate(true);
    ASSERT_TRUE(engine.WaitForDone(2));
    const std::vector<Done> done = engine.DoneList();
    ASSERT_EQ(done.size(), 2u);
    // Index 0 is the connect from BlockWorker, so index 1 is the merged packet.
    EXPECT_EQ(done[1].command, kGain);
    EXPECT_EQ(done[1].value, 250);
}

// Merging needs the same channel and the same priority list. Channel 4 and priority 2 each get an
// item of their own, giving three in all.
TEST_F(QueueTest, PutPacketUnique_OtherChannelOrPriorityIsQueuedApart) {
    BlockWorker();
    std::unique_ptr<CQVXBinPacket> a = OutputGain(1, 3, 100);
    std::unique_ptr<CQVXBinPacket> otherChannel = OutputGain(1, 4, 100);
    std::unique_ptr<CQVXBinPacket> otherPriority = OutputGain(1, 3, 100);
    ASSERT_NE(queue.PutPacketUnique(QueueAction::Send, a, 1), 0);
    EXPECT_NE(queue.PutPacketUnique(QueueAction::Send, otherChannel, 1), 0);
    EXPECT_NE(queue.PutPacketUnique(QueueAction::Send, otherPriority, 2), 0);
    EXPECT_EQ(queue.GetTotalCount(), 3u);
}

TEST_F(QueueTest, PurgeDevice_KeepsOtherDevicesAndActions) {
    BlockWorker();

    struct Waiting {
        std::uint8_t deviceId;  // 0: an action without a packet
        bool purged;
    };

    const std::vector<Waiting> waiting = {
        {3, true}, {4, false}, {0, false}, {3, true}, {255, true}, {5, false}};
    for (const Waiting& w : waiting) {
        if (w.deviceId == 0) {
            ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 1), 0);
            continue;
        }
        std::unique_ptr<CQVXBinPacket> packet = OutputGain(w.deviceId, 1, w.deviceId);
        ASSERT_NE(queue.PutPacket(QueueAction::Send, packet, 1), 0);
    }
    ASSERT_NE(queue.PutAction(QueueAction::Connect, 3), 0);
    queue.PurgeDevice(DeviceTypeToObjectType(3), 3);
    // Seven items waited: six at priority 1 and the connect at 3. The two packets for device 3 and
    // the one for 255 go, which leaves four.
    EXPECT_EQ(queue.GetTotalCount(), 4u);
    engine.SetGate(true);
    ASSERT_TRUE(engine.WaitForDone(5));
    const std::vector<Done> done = engine.DoneList();
    ASSERT_EQ(done.size(), 5u);
    // After the held connect comes the one at priority 3, then the survivors of priority 1 in
    // their old order: device 4, the disconnect, device 5.
    EXPECT_EQ(done[1].action, QueueAction::Connect);
    EXPECT_EQ(done[2].deviceId, 4);
    EXPECT_EQ(done[3].action, QueueAction::Disconnect);
    EXPECT_EQ(done[4].deviceId, 5);
}

TEST_F(QueueTest, PutActionUnique_DisconnectWhileOneRunsOrWaitsAddsNothing) {
    engine.SetGate(false);
    queue.StartWorker();
    ASSERT_NE(queue.PutActionUnique(QueueAction::Disconnect, 3), 0);
    ASSERT_TRUE(engine.WaitForStarted(1));
    EXPECT_EQ(queue.GetCurrentAction(), QueueAction::Disconnect);
    // The running disconnect counts as a duplicate even though it no longer waits, as the total of
    // 0 shows.
    EXPECT_EQ(queue.PutActionUnique(QueueAction::Disconnect, 3), 0);
    EXPECT_EQ(queue.GetTotalCount(), 0u);
    // Another priority is another list: one may wait there, once.
    EXPECT_NE(queue.PutActionUnique(QueueAction::Connect, 3), 0);
    // The first Connect was accepted beside the running disconnect because the action differs.
    // This one equals the waiting Connect, so the total stays at 1.
    EXPECT_EQ(queue.PutActionUnique(QueueAction::Connect, 3), 0);
    EXPECT_EQ(queue.GetTotalCount(), 1u);
}

TEST_F(QueueTest, Worker_IllegalActionIsReportedAndDropped) {
    queue.StartWorker();
    auto item = std::make_unique<CQVXQueueItem>();
    item->priority = 2;
    // The cast forces in a value that the engine has no call for. Put still accepts the item, and
    // the outcome reaches the engine as a warning.
    item->action = static_cast<QueueAction>(7);
    ASSERT_NE(queue.Put(item), 0);
    ASSERT_TRUE(engine.WaitForWarning());
    EXPECT_EQ(engine.warnings.front(),
              "Programming Error: Illegal queue action (value=7), not handled!");
}

TEST_F(QueueTest, StopWorker_OnTheWorkerEndsItAfterTheAction) {
    // The stop is requested on the worker's own thread, which cannot join itself, so it can only
    // take effect once the disconnect has returned.
    engine.onDisconnect = [this] { queue.StopWorker(); };
    queue.StartWorker();
    ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 3), 0);
    ASSERT_TRUE(engine.WaitForDone(1));
    const platform::sync::Tick deadline = RealClock().Now() + kWaitMs;
    // The done list fills before the worker has left its loop, hence the polling with a deadline.
    while (queue.IsWorkerRunning() && RealClock().Now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(queue.IsWorkerRunning());
    ASSERT_NE(queue.PutAction(QueueAction::Connect, 3), 0);
    EXPECT_EQ(queue.GetTotalCount(), 1u);  // nobody takes it until a worker starts
    queue.StartWorker();
    // The done list keeps the disconnect, so the second entry is the Connect that waited for the
    // new worker.
    ASSERT_TRUE(engine.WaitForDone(2));
    EXPECT_EQ(engine.MaxActive(), 1);
}

TEST_F(QueueTest, StopWorkerWhenIdle_AnItemPutMeanwhileIsCarriedOut) {
    engine.onDisconnect = [this] {
        queue.StopWorkerWhenIdle();
        // Put by another client while the stopping action still runs.
        queue.PutAction(QueueAction::Connect, 3);
    };
    queue.StartWorker();
    ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 3), 0);
    ASSERT_TRUE(engine.WaitForDone(2));
    EXPECT_EQ(engine.DoneList()[1].action, QueueAction::Connect);
    // The Connect was waiting when the disconnect ended, and that kept the worker alive; with an
    // empty queue the same request ends it, as shown next.
    EXPECT_TRUE(queue.IsWorkerRunning());

    // With nothing waiting, the stop is applied.
    engine.onDisconnect = [this] { queue.StopWorkerWhenIdle(); };
    ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 3), 0);
    // Disconnect, Connect and this second disconnect.
    ASSERT_TRUE(engine.WaitForDone(3));
    const platform::sync::Tick deadline = RealClock().Now() + kWaitMs;
    while (queue.IsWorkerRunning() && RealClock().Now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(queue.IsWorkerRunning());
}

TEST_F(QueueTest, StartWorker_RightAfterAStopOnTheWorkerLeavesExactlyOneWorker) {
    engine.onDisconnect = [this] { queue.StopWorker(); };
    engine.SetGate(false);
    queue.StartWorker();
    ASSERT_NE(queue.PutAction(QueueAction::Disconnect, 3), 0);
    ASSERT_TRUE(engine.WaitForStarted(1));
    // The disconnect has asked for the stop and still runs: a start now keeps the worker.
    queue.StartWorker();
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<CQVXBinPacket> packet = OutputGain(1, i, i);
        ASSERT_NE(queue.PutPacket(QueueAction::Send, packet, 1), 0);
    }
    engine.SetGate(true);
    ASSERT_TRUE(engine.WaitForDone(6));
    const std::vector<Done> done = engine.DoneList();
    EXPECT_EQ(engine.MaxActive(), 1);
    // MaxActive alone would also be 1 if a new worker had taken over after the old one ended;
    // equal thread ids show that the same worker ran all six.
    EXPECT_TRUE(std::all_of(
        done.begin(), done.end(), [&](const Done& d) { return d.thread == done.front().thread; }));
    EXPECT_TRUE(queue.IsWorkerRunning());
}

// Three threads put 100 packets each and ask for a disconnect at every tenth, whose hook stops the
// worker while another thread keeps starting it. Put results are ignored, since the point is
// overlap, not how many items get in.
TEST_F(QueueTest, StopAndStartFromManyThreadsNeverRunTwoActionsAtOnce) {
    engine.onDisconnect = [this] { queue.StopWorker(); };
    queue.StartWorker();
    std::atomic<bool> stop{false};
    std::thread starter([&] {
        while (!stop.load()) {
            queue.StartWorker();
        }
    });
    std::vector<std::thread> putters;
    for (int t = 0; t < 3; ++t) {
        putters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                if (i % 10 == 0) {
                    queue.PutActionUnique(QueueAction::Disconnect, 3);
                }
                std::unique_ptr<CQVXBinPacket> packet = OutputGain(t, i, i);
                queue.PutPacket(QueueAction::Send, packet, 1 + i % 2);
                queue.GetTotalCount();
            }
        });
    }
    for (std::thread& t : putters) {
        t.join();
    }
    queue.StartWorker();
    const platform::sync::Tick deadline = RealClock().Now() + kWaitMs;
    while (queue.GetTotalCount() > 0 && RealClock().Now() < deadline) {
        std::this_thread::yield();
    }
    // Set only after the wait for an empty queue: a disconnect still waiting could stop the
    // worker, and the starter is what brings it back for the rest.
    stop = true;
    starter.join();
    EXPECT_EQ(queue.GetTotalCount(), 0u);
    EXPECT_EQ(engine.MaxActive(), 1);
}

TEST(CQueueHandler_Destructor, DeletesWaitingPackets) {
    // Other packets may be alive already, so the test compares with this count instead of zero.
    const std::int32_t before = CQVXBinPacket::GetLiveCount();
    {
        FakeEngine engine;
        FakeClock clock;
        CQueueHandler queue(engine, clock);
        for (int i = 0; i < 5; ++i) {
            std::unique_ptr<CQVXBinPacket> packet = OutputGain(1, i, i);
            ASSERT_NE(queue.PutPacket(QueueAction::Send, packet, 2), 0);
        }
        // Each put emptied the local pointer, so the five live packets belong to the queue. No
        // worker runs, which leaves their deletion to the destructor.
        EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before + 5);
    }
    EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before);
}

}  // namespace
