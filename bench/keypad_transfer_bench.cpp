// Upload and download of one keypad image through the simulated keypad on a pseudo-terminal,
// on the real clock with the serial library's own pacing (a 25 ms pause per reader cycle, a
// 50 ms gap that ends each received chunk). Reported beside the wire time of the same bytes at
// 57,600 baud (ten bits a byte), with the time spent in the reader's cycle pauses, in its chunk
// gaps, and in the controller's waits for replies.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "serial/controller.h"
#include "serial/controller_packet.h"
#include "serial/timing.h"
#include "tests/sim/sim_keypad.h"

namespace {

using Steady = std::chrono::steady_clock;
using platform::sync::Tick;

constexpr double kBaud = 57600.0;
constexpr double kBitsPerByte = 10.0;
constexpr double kImageBytes = 1958.0;
constexpr double kLineBytes = 18.0;   // a programming command, padded
constexpr double kReplyBytes = 17.0;  // the keypad's reply line
constexpr double kChunks = 16.0;

double WireMs(double bytes) {
    return bytes * kBitsPerByte / kBaud * 1000.0;
}

// Real time that adds up how long each kind of wait took: the reader's cycle pauses and chunk
// gaps (told apart by their length) on the reader thread, and the replies awaited on the thread
// that runs the transfer.
class MeasuringClock final : public platform::sync::Clock {
  public:
    explicit MeasuringClock(std::thread::id transferThread) : m_transferThread(transferThread) {}

    Tick Now() const override { return platform::sync::RealClock().Now(); }

    void SleepFor(Tick ms) override {
        const auto start = Steady::now();
        platform::sync::RealClock().SleepFor(ms);
        Add(ms, Steady::now() - start);
    }

    void WaitFor(std::unique_lock<std::mutex>& lock,
                 std::condition_variable& cv,
                 Tick ms) override {
        const auto start = Steady::now();
        platform::sync::RealClock().WaitFor(lock, cv, ms);
        Add(ms, Steady::now() - start);
    }

    void Reset() {
        m_cycleUs = 0;
        m_gapUs = 0;
        m_replyUs = 0;
    }

    double CycleMs() const { return m_cycleUs / 1000.0; }

    double GapMs() const { return m_gapUs / 1000.0; }

    double ReplyMs() const { return m_replyUs / 1000.0; }

  private:
    void Add(Tick asked, Steady::duration took) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        if (std::this_thread::get_id() == m_transferThread) {
            m_replyUs += us;
        } else if (asked <= serial::kTiming.cyclePauseMs) {
            m_cycleUs += us;
        } else {
            m_gapUs += us;
        }
    }

    std::thread::id m_transferThread;
    std::atomic<std::int64_t> m_cycleUs{0};
    std::atomic<std::int64_t> m_gapUs{0};
    std::atomic<std::int64_t> m_replyUs{0};
};

// A controller connected to a simulated keypad, as a programming run starts.
struct Connected {
    explicit Connected(MeasuringClock& clock)
        : controller(com::Make<serial::QVXController>(clock)) {
        controller->CreateSerialConnection();
        controller->put_heartbeat(u"#.. UID");
        controller->Open(com::Utf8ToUtf16Lossy(keypad.Path() + ":57600,N,8,1"));
        VARIANT_BOOL occurred = VARIANT_FALSE;
        for (int attempt = 0; attempt < 25 && occurred != VARIANT_TRUE; ++attempt) {
            keypad.SendHeartbeat();
            controller->WaitForHeartbeat(200, &occurred);
        }
    }

    sim::SimKeypad keypad;
    com::ComPtr<serial::QVXController> controller;
};

void Report(benchmark::State& state, MeasuringClock& clock, double elapsedMs, double wireMs) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["wire_ms"] = wireMs;
    state.counters["ratio"] = elapsedMs / runs / wireMs;
    state.counters["cycle_pause_ms"] = clock.CycleMs() / runs;
    state.counters["chunk_gap_ms"] = clock.GapMs() / runs;
    state.counters["reply_wait_ms"] = clock.ReplyMs() / runs;
}

void BM_Upload(benchmark::State& state) {
    MeasuringClock clock(std::this_thread::get_id());
    Connected run(clock);
    clock.Reset();
    double elapsedMs = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        if (run.controller->SyncFromController() != S_OK) {
            state.SkipWithError("upload failed");
            break;
        }
        elapsedMs += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }
    // The request, the image, and its acceptance.
    Report(state, clock, elapsedMs, WireMs(kLineBytes + kImageBytes + kLineBytes));
}

void BM_Download(benchmark::State& state) {
    MeasuringClock clock(std::this_thread::get_id());
    Connected run(clock);
    const auto packet = com::Make<serial::QVXControllerPacket>();
    clock.Reset();
    double elapsedMs = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        if (run.controller->SyncToController(packet.Get()) != S_OK) {
            state.SkipWithError("download failed");
            break;
        }
        elapsedMs += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }
    // The request, the image, and a reply to the request and to each chunk.
    Report(state, clock, elapsedMs, WireMs(kLineBytes + kImageBytes + (kChunks + 1) * kReplyBytes));
}

BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
