// A site let go by its client while another client thread still works on one of its outputs or
// meters: nothing the site owns may be freed while a call is inside it, and calls that come later
// fail as when the site is not connected. A slow engine keeps every send inside it for a while,
// so that a release has a wide window to land in.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/objects/object_kinds.h"
#include "service/objects/output.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"

namespace {

constexpr std::uint8_t kMerqDeviceType = 3;
constexpr short kDeviceId = 1;
constexpr int kRounds = 20;

// Calls of the engine in flight, kept by the test so that they outlive the engine.
struct EngineCalls {
    std::atomic<int> inside{0};
    std::atomic<int> sends{0};
    std::atomic<int> freedWhileInside{0};
    // The thread the engine counts as its own, and how often it was freed there.
    std::atomic<std::thread::id> ownThread{};
    std::atomic<int> freedOnOwnThread{0};
};

// A connected engine whose every send takes a while.
class SlowEngine final : public ISiteEngine {
  public:
    explicit SlowEngine(EngineCalls& calls) : m_calls(calls) {}

    ~SlowEngine() override {
        if (m_calls.inside.load() != 0) {
            m_calls.freedWhileInside.fetch_add(1);
        }
        if (IsOwnThread()) {
            m_calls.freedOnOwnThread.fetch_add(1);
        }
    }

    void SetSite(IProtocolSite* site) override { m_site = site; }

    void SetConnectionParams(std::u16string,
                             std::uint16_t,
                             std::u16string,
                             std::u16string) override {}

    std::int32_t StartConnect() override { return 0; }

    void RequestDisconnect() override {}

    bool SendQVX(std::unique_ptr<CQVXBinPacket>& packet, std::int32_t /*priority*/) override {
        m_calls.inside.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        m_lastCommand.store(packet->GetCommand());
        packet.reset();
        m_calls.sends.fetch_add(1);
        m_calls.inside.fetch_sub(1);
        return true;
    }

    bool IsConnected() const override { return true; }

    std::int32_t GetAccessLevel() const override { return AUTH_ADMIN; }

    void RecordFirstUnitFound(std::uint8_t, std::uint8_t) override {}

    std::optional<std::pair<std::uint8_t, std::uint8_t>> GetFirstUnitFound() const override {
        return std::nullopt;
    }

    void ClearFirstUnitFound() override {}

    void SetPendingSafetyMutes(std::int32_t) override {}

    void CheckConnection() override {}

    bool IsOwnThread() const override {
        return std::this_thread::get_id() == m_calls.ownThread.load();
    }

    // The unit's identity, as the connection delivers it: the unit is in communication.
    void DeliverIdentity() {
        CQVXBinPacket packet;
        packet.SetCommand(cmd::kUid);
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(kMerqDeviceType);
        packet.SetDeviceId(kDeviceId);
        packet.SetArg(0, 0x00010301);
        m_site->ReceivePacket(packet);
    }

  private:
    EngineCalls& m_calls;
    IProtocolSite* m_site = nullptr;
    std::atomic<std::uint16_t> m_lastCommand{0};
};

class SiteTeardownTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterServerObjectKinds(); }

    // A site whose Merq at device id 1 is in communication, and that unit's output 3.
    void MakeSite() {
        SiteOptions options;
        options.startTick = false;
        options.engineFactory = [this](platform::sync::Clock&) {
            auto engine = std::make_unique<SlowEngine>(m_calls);
            m_engine = engine.get();
            return engine;
        };
        m_site = CCOMQVXSite::Create(std::move(options));
        com::ComPtr<IDispatch> unit;
        ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, kDeviceId, unit.ReleaseAndGetAddressOf()),
                  S_OK);
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(object, nullptr);
        m_engine->DeliverIdentity();
        ASSERT_EQ(object->get_QVXOutput(3, m_output.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_output);
    }

    // Runs `work` on a client thread in a loop while this thread lets the site go once the work
    // has reached the engine; the work goes on a while after the release.
    void ReleaseWhile(const std::function<void(int)>& work) {
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::thread client([&] {
            for (int i = 0; !stop.load(); ++i) {
                work(i);
                rounds.fetch_add(1);
            }
        });
        WaitUntil([&] { return rounds.load() >= 3 && m_calls.sends.load() >= 2; });
        m_site.Reset();
        const int released = rounds.load();
        WaitUntil([&] { return rounds.load() >= released + 5; });
        stop = true;
        client.join();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        EXPECT_EQ(m_calls.freedWhileInside.load(), 0);
    }

    // Bounded in real time only as a guard against a hang.
    static void WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    EngineCalls m_calls;
    SlowEngine* m_engine = nullptr;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<IQVXOutput> m_output;
};

TEST_F(SiteTeardownTest, ReleasedWhileAClientSetsGains_NoSendOutlivesTheEngine) {
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(MakeSite());
        ReleaseWhile([&](int i) { m_output->put_Gain(i % 2 == 0 ? -10.0 : -11.0); });
        m_output = nullptr;
    }
}

TEST_F(SiteTeardownTest, ReleasedWhileAClientSwitchesMeters_NoPollOutlivesTheSite) {
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(MakeSite());
        com::ComPtr<IQVXMeter> meter;
        ASSERT_EQ(m_output->get_GetMeter(MT_POSTGAIN, meter.ReleaseAndGetAddressOf()), S_OK);
        // The gain puts get the sends going; the meter's switches race the release.
        m_output->put_Gain(-10.0);
        m_output->put_Gain(-11.0);
        ReleaseWhile([&](int i) { meter->put_Status(i % 2 == 0 ? ON : OFF); });
        meter = nullptr;
        m_output = nullptr;
    }
}

// The last reference let go on one of the engine's own threads (an event handler called while a
// packet's owner hears of its quality there): the engine cannot end itself, so it ends elsewhere.
TEST_F(SiteTeardownTest, LastReferenceGoesOnTheEnginesThread_TheEngineEndsElsewhere) {
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    m_output = nullptr;
    std::thread engineThread([this, site = std::move(m_site)]() mutable {
        m_calls.ownThread = std::this_thread::get_id();
        site.Reset();
    });
    engineThread.join();
    EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
    EXPECT_EQ(m_calls.freedOnOwnThread.load(), 0);
}

}  // namespace
