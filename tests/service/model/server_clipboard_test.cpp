/*
 * Pins down what removing a change sink does while ServerClipboard is delivering a change to it.
 * In one test the sink's own callback calls SetChangeSink(nullptr) on the delivering thread, and
 * that call must return without waiting. In the other a second thread makes the call and must
 * block until the callback has finished. The sinks live on the test's stack, so this wait is what
 * allows a sink to be destroyed once its removal has returned.
 */
#include "service/model/server_clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A clipboard object as the server's clipboard tells it; `onChange` runs inside the delivery.
class Sink final : public core::ClipboardChangeSink {
  public:
    void OnClipboardChanged() override {
        ++heard;
        if (onChange) {
            onChange();
        }
    }

    std::atomic<int> heard{0};
    std::function<void()> onChange;
};

// Bounded in real time only as a guard against a hang.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct ServerClipboardTest : ::testing::Test {
    mem::CMemObjCollection store;
    std::shared_ptr<core::ServerClipboard> clipboard =
        std::make_shared<core::ServerClipboard>(store);
};

// A clipboard object that goes away inside its own change delivery leaves at once.
TEST_F(ServerClipboardTest, SinkLeavesInsideItsOwnDelivery) {
    Sink sink;
    clipboard->SetChangeSink(&sink);
    sink.onChange = [&] { clipboard->SetChangeSink(nullptr); };
    std::atomic<bool> done{false};
    // The delivery gets a thread of its own so that a deadlock shows up as a timeout in WaitUntil
    // instead of hanging the test program.
    std::thread notifier([&] {
        clipboard->NotifyChanged();
        done = true;
    });
    const bool returned = WaitUntil([&] { return done.load(); });
    EXPECT_TRUE(returned) << "the delivery waited for itself";
    if (!returned) {
        notifier.detach();
        return;
    }
    notifier.join();
    EXPECT_EQ(sink.heard.load(), 1);
    clipboard->NotifyChanged();
    EXPECT_EQ(sink.heard.load(), 1);
}

// Leaving from another thread still waits for a delivery that runs.
TEST_F(ServerClipboardTest, SinkLeavingFromAnotherThreadWaitsForTheDelivery) {
    Sink sink;
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false;
    bool release = false;
    // Holds the delivery open: it reports that it has started, then sleeps until release is set.
    // The wait gives the mutex back meanwhile, so the test thread can take it.
    sink.onChange = [&] {
        std::unique_lock lock(mutex);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    clipboard->SetChangeSink(&sink);
    std::thread notifier([&] { clipboard->NotifyChanged(); });
    {
        // Without this wait the sink could be removed before the delivery began, and the removal
        // would have nothing to wait for.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return inside; }));
    }
    std::atomic<bool> left{false};
    std::thread leaving([&] {
        clipboard->SetChangeSink(nullptr);
        left = true;
    });
    // Time for a removal that does not wait to show itself. A slow start of the leaving thread
    // cannot fail the check, since left is then still false.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(left.load());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    notifier.join();
    leaving.join();
    EXPECT_TRUE(left.load());
}

}  // namespace
