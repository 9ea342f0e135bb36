// Orders of connect and disconnect calls against the simulated units: each ends in the state the
// last call asked for, and each call is answered by its own AsyncFinish, once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "service/objects/site.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"

namespace {

using Heard = sitetest::SiteSink::Heard;

enum class Call { Connect, Disconnect };

struct Step {
    Call call;
    // The finishes heard once this step is done (those of an earlier call it ends included).
    std::vector<eAsyncFinish> heard;
    // Faults of the units from this step on.
    std::optional<sim::Faults> faults = std::nullopt;
    // A connect whose finish is not awaited: the next step comes once it sent the password.
    bool untilPassword = false;
};

struct Order {
    const char* name;
    std::vector<Step> steps;
    bool connected;  // after the last step
};

sim::Faults RefuseEveryLogin() {
    sim::Faults faults;
    faults.refuseLogins = CQVXProtocol::kMaxRefusals;
    return faults;
}

sim::Faults SilentAfterThePassword() {
    sim::Faults faults;
    faults.silentAt = sim::Phase::Password;
    return faults;
}

class SiteLifecycleE2eTest : public ::testing::Test {
  protected:
    ~SiteLifecycleE2eTest() override { End(); }

    void Start() {
        SiteOptions options;
        options.unitFactory = sitetest::FakeUnitFactory();
        ASSERT_NO_FATAL_FAILURE(sitetest::StartLoopbackSite(
            {{{3, 0}}}, m_clock, std::move(options), m_sim, m_site, m_sink));
    }

    // The site ends its engine, whose threads call into it, before the units go away.
    void End() {
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    // Polls the sink's record; bounded in real time only as a guard against a hang.
    bool WaitFor(const std::function<bool(const Heard&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done(m_sink->Get())) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    bool Connected() {
        VARIANT_BOOL connected = VARIANT_FALSE;
        m_site->get_Connected(&connected);
        return connected == VARIANT_TRUE;
    }

    HRESULT Make(Call call) {
        return call == Call::Connect ? m_site->AsyncConnect() : m_site->AsyncDisconnect();
    }

    // Slow enough that a login (3 s of the clock) outlasts the settling of a disconnect request
    // (500 ms) on a loaded machine many times over.
    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
};

TEST_F(SiteLifecycleE2eTest, CallOrders_EndAsAskedWithEachFinishOnce) {
    const Order orders[] = {
        {"connect, disconnect, disconnect, connect",
         {{Call::Connect, {ASYNCFINISH_OPEN}},
          {Call::Disconnect, {ASYNCFINISH_CLOSED}},
          {Call::Disconnect, {ASYNCFINISH_CLOSED}},
          {Call::Connect, {ASYNCFINISH_OPEN}}},
         true},
        {"disconnect before any connect, connect",
         {{Call::Disconnect, {ASYNCFINISH_CLOSED}}, {Call::Connect, {ASYNCFINISH_OPEN}}},
         true},
        {"refused login, disconnect, connect",
         {{Call::Connect, {ASYNCFINISH_LOGINFAILED, ASYNCFINISH_CLOSED}, RefuseEveryLogin()},
          {Call::Disconnect, {ASYNCFINISH_CLOSED}},
          {Call::Connect, {ASYNCFINISH_OPEN}}},
         true},
        {"connect, disconnect during login, connect",
         {{Call::Connect, {}, SilentAfterThePassword(), true},
          {Call::Disconnect, {ASYNCFINISH_CANCELLED, ASYNCFINISH_CLOSED}},
          {Call::Connect, {ASYNCFINISH_OPEN}, sim::Faults{}}},
         true},
        {"connect, disconnect",
         {{Call::Connect, {ASYNCFINISH_OPEN}}, {Call::Disconnect, {ASYNCFINISH_CLOSED}}},
         false},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        ASSERT_NO_FATAL_FAILURE(Start());
        std::vector<eAsyncFinish> expected;
        for (const Step& step : order.steps) {
            if (step.faults) {
                m_sim->SetFaults(*step.faults);
            }
            const std::uint64_t from = m_sim->NextSequence();
            ASSERT_EQ(Make(step.call), S_OK);
            expected.insert(expected.end(), step.heard.begin(), step.heard.end());
            if (step.untilPassword) {
                ASSERT_TRUE(m_sim->WaitForReceived(
                    [](const sim::Received& r) { return r.line == "secret"; }, 60'000, from));
            }
            ASSERT_TRUE(WaitFor([&](const Heard& h) {
                return h.finishes.size() >= expected.size();
            })) << m_sink->Get().finishes.size();
        }
        EXPECT_EQ(Connected(), order.connected);
        // A last disconnect is answered after everything the calls before it set going.
        ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
        expected.push_back(ASYNCFINISH_CLOSED);
        ASSERT_TRUE(WaitFor([&](const Heard& h) { return h.finishes.size() >= expected.size(); }));
        EXPECT_EQ(m_sink->Get().finishes, expected);
        EXPECT_FALSE(Connected());
        End();
    }
}

// Every call is answered: a connect by one finish other than CLOSED, a disconnect by one CLOSED,
// and a failed login by its code and the CLOSED of the close that follows it.
bool AllAnswered(const Heard& heard, std::size_t connects, std::size_t disconnects) {
    const auto count = [&](auto match) {
        return static_cast<std::size_t>(
            std::count_if(heard.finishes.begin(), heard.finishes.end(), match));
    };
    const std::size_t closed = count([](eAsyncFinish f) { return f == ASYNCFINISH_CLOSED; });
    const std::size_t failedLogins = count([](eAsyncFinish f) {
        return f == ASYNCFINISH_LOGINFAILED || f == ASYNCFINISH_DIFFERENTCONSOLE ||
               f == ASYNCFINISH_NORESPONSE || f == ASYNCFINISH_ACCESSDENIED;
    });
    return heard.finishes.size() - closed >= connects && closed >= disconnects + failedLogins;
}

// Two client threads call connect and disconnect at once: no call waits on another for ever, and
// the site connects and disconnects as asked afterwards.
TEST_F(SiteLifecycleE2eTest, ConnectAndDisconnectFromTwoThreads_TheSiteStillConnects) {
    constexpr std::size_t kCalls = 4;
    ASSERT_NO_FATAL_FAILURE(Start());
    std::thread connecting([&] {
        for (std::size_t i = 0; i < kCalls; ++i) {
            EXPECT_EQ(m_site->AsyncConnect(), S_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
        }
    });
    std::thread disconnecting([&] {
        for (std::size_t i = 0; i < kCalls; ++i) {
            EXPECT_EQ(m_site->AsyncDisconnect(), S_OK);
        }
    });
    connecting.join();
    disconnecting.join();
    ASSERT_TRUE(WaitFor([&](const Heard& h) { return AllAnswered(h, kCalls, kCalls); }));

    const std::size_t before = m_sink->Get().finishes.size();
    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&](const Heard& h) { return h.finishes.size() >= before + 2; }));
    const auto finishes = m_sink->Get().finishes;
    EXPECT_EQ(std::vector<eAsyncFinish>(finishes.begin() + static_cast<std::ptrdiff_t>(before),
                                        finishes.end()),
              (std::vector<eAsyncFinish>{ASYNCFINISH_CLOSED, ASYNCFINISH_OPEN}));
    EXPECT_TRUE(Connected());
}

}  // namespace
