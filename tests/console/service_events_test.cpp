// Events of the real service reaching console receivers: at once on the GUI thread, through
// the queue from the service's threads, never after the receiver has gone; and the credential
// request that the connection waits for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "console/shell/controls/guarded_application.h"
#include "console/shell/credential_request.h"
#include "console/shell/listener_events.h"
#include "console/shell/service_error.h"
#include "console/shell/site_events.h"
#include "service/idl/channel_interfaces.h"
#include "service/objects/site.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/support/sim_units.h"

namespace shell {
namespace {

using ::test::kMerq;
constexpr short kOutput = 3;

// Counts the gain changes of one output; the count outlives the receiver.
class GainReceiver final : public ListenerEventHandler {
  public:
    GainReceiver(IQVXListener& listener, std::shared_ptr<std::atomic<int>> count)
        : m_count(std::move(count)), m_events(listener, *this) {}

    void DataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd) override {
        if (notice.group == grp_O && notice.channel == kOutput && propertyOrd == PRP_GAIN) {
            thread = std::this_thread::get_id();
            ++*m_count;
        }
    }

    std::thread::id thread;

  private:
    std::shared_ptr<std::atomic<int>> m_count;
    ListenerEvents m_events;
};

// What a site item does with its site's events in these tests.
class SiteReceiver final : public SiteEventHandler {
  public:
    void AsyncFinish(eAsyncFinish code) override { finishes.push_back(code); }

    void AsyncRequestUserPassword() override {
        ++requests;
        if (onCredentials) {
            onCredentials();
        }
    }

    std::vector<eAsyncFinish> finishes;
    int requests = 0;
    std::function<void()> onCredentials;
};

class ServiceEventsTest : public test::SimSiteFixture {
  protected:
    // A site with a Merq at device id 1 and a listener filtered on its output 3's gain.
    void MakeSite() {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXTykUnit, kMerq.deviceId);
        ASSERT_TRUE(m_unit);
        m_output = Output(*m_unit, kOutput);
        ASSERT_TRUE(m_output);
        ASSERT_EQ(m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_listener->AddDataFilterS(
                      ID_QVXTykUnit, kMerq.deviceId, grp_O, kOutput, 0, PRP_GAIN, u"gain"),
                  S_OK);
    }

    // Connects the site to the simulator and waits until it is open.
    void Connect(SiteReceiver& receiver) {
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !receiver.finishes.empty(); }));
        ASSERT_EQ(receiver.finishes.front(), ASYNCFINISH_OPEN);
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXOutput> m_output;
    com::ComPtr<IQVXListener> m_listener;
    std::shared_ptr<std::atomic<int>> m_count = std::make_shared<std::atomic<int>>(0);
};

TEST_F(ServiceEventsTest, OwnAnnouncementOnTheGuiThreadArrivesInsideTheCall) {
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    GainReceiver receiver(*m_listener, m_count);
    ASSERT_EQ(m_output->put_Gain(-10), S_OK);
    ASSERT_EQ(m_output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(*m_count, 1);
    EXPECT_EQ(receiver.thread, std::this_thread::get_id());
}

// A view's handler that calls the service and fails, as when the object it reads has gone.
class FailingReceiver final : public ListenerEventHandler {
  public:
    explicit FailingReceiver(IQVXListener& listener) : m_events(listener, *this) {}

    void DataChanged(const ListenerNotice&, ePropertyOrd) override {
        ++calls;
        Check(E_POINTER);
    }

    int calls = 0;

  private:
    ListenerEvents m_events;
};

// The service fires the console's own announcement from the release of its tree lock, where
// nothing may throw: a handler failing there is reported from the event loop and the console,
// the call and the later events go on; the same failure a while later is reported again.
TEST_F(ServiceEventsTest, HandlerFailingInsideTheOwnCallIsReportedAndTheConsoleGoesOn) {
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    std::vector<QString> reported;
    platform::sync::FakeClock clock;
    const controls::ScopedFailureReport report(
        {.write = [&reported](const QString& text) { reported.push_back(text); }, .clock = &clock});
    FailingReceiver receiver(*m_listener);
    ASSERT_EQ(m_output->put_Gain(-10), S_OK);
    EXPECT_EQ(m_output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(receiver.calls, 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !reported.empty(); }));
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("\"Service event\" failed: ")))
        << reported[0].toStdString();
    clock.Advance(controls::GuardedApplication::kRepeatIntervalMs);
    EXPECT_EQ(m_output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(receiver.calls, 2);
    ASSERT_TRUE(ProcessEventsUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported[1], reported[0] + QStringLiteral(" (met once since its last entry)"));
}

TEST_F(ServiceEventsTest, ChangeAtTheUnitArrivesThroughTheQueueOnTheGuiThread) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    SiteReceiver site;
    SiteEvents siteEvents(*m_site, site, m_timers);
    test::RecordingListener recorder(*m_site);
    GainReceiver receiver(*m_listener, m_count);
    ASSERT_NO_FATAL_FAILURE(Connect(site));

    // Reported once the unit's output has been read, so the report is the only change left.
    eQuality quality = QUALITY_UNKNOWN;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        m_output->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }));
    *m_count = 0;
    ASSERT_EQ(m_sim->ReportGain(kMerq, grp_O, kOutput, -1500), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return *m_count > 0; }));
    EXPECT_EQ(*m_count, 1);
    EXPECT_EQ(receiver.thread, std::this_thread::get_id());

    const auto changes = recorder.Changes();
    const auto gain = std::find_if(changes.rbegin(), changes.rend(), [](const auto& change) {
        return change.channel == kOutput && change.propertyOrd == PRP_GAIN;
    });
    ASSERT_NE(gain, changes.rend());
    EXPECT_NE(gain->thread, std::this_thread::get_id()) << "the service fired on its own thread";
    double value = 0;
    m_output->get_Gain(&value);
    EXPECT_DOUBLE_EQ(value, -15.0);
}

TEST_F(ServiceEventsTest, ReceiverGoneWhileTheServiceFiresFromAnotherThreadGetsNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    auto receiver = std::make_unique<GainReceiver>(*m_listener, m_count);
    std::atomic<bool> stop{false};
    std::atomic<int> fired{0};
    std::thread service([&] {
        while (!stop) {
            m_output->FireDataChanged(PRP_GAIN);
            ++fired;
        }
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return *m_count >= 20; }));
    receiver.reset();
    const int atRelease = *m_count;
    const int firedAtRelease = fired;
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired >= firedAtRelease + 200; }));
    stop = true;
    service.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(*m_count, atRelease);
}

TEST_F(ServiceEventsTest, CredentialRequestAnsweredOnTheGuiThreadOpensTheConnection) {
    sim::Faults faults;
    faults.refuseLogins = 1;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}, faults));
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    SiteReceiver site;
    site.onCredentials = [&] { AnswerCredentialRequest(*m_site, m_prompter); };
    SiteEvents siteEvents(*m_site, site, m_timers);
    m_prompter.QueueCredentials(
        {.accepted = true, .user = "admin", .password = "secret", .meanwhile = {}});
    ASSERT_NO_FATAL_FAILURE(Connect(site));
    EXPECT_EQ(site.requests, 1);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].kind, QStringLiteral("UserPasswordDialog"));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Remote Site Authentication"));
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("admin"));
}

TEST_F(ServiceEventsTest, SiteClosedWhileTheRequestWaitsAnswersCancelledAndTheReleaseReturns) {
    sim::Faults faults;
    faults.refuseLogins = 1;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}, faults));
    ASSERT_NO_FATAL_FAILURE(MakeSite());
    m_unit = nullptr;
    m_output = nullptr;
    m_listener = nullptr;
    SiteReceiver site;
    auto siteEvents = std::make_unique<SiteEvents>(*m_site, site, m_timers);
    // The site item closes while the connection waits for its answer.
    site.onCredentials = [&] {
        siteEvents.reset();
        m_site = nullptr;
    };
    com::ComPtr<IQVXSite> connecting = m_site;
    PointSite(*connecting);
    ASSERT_EQ(connecting->AsyncConnect(), S_OK);
    connecting = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] { return site.requests > 0; }));
    EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), test::kEventWaitMs));
    int logins = 0;
    for (const sim::Received& received : m_sim->ReceivedLog()) {
        logins += received.kind == sim::Received::Kind::Line && received.line == "admin";
    }
    EXPECT_EQ(logins, 1) << "a cancelled request logs in no more";
}

}  // namespace
}  // namespace shell
