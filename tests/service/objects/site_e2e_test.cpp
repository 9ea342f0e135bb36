// A site connected through the real engine to the simulated unit site over loopback. The
// engine, the site's tick and the simulator run on one sped-up clock, at the tests' floor while
// the site connects and faster once it is connected, so the protocol's quiet periods and the
// 1,000 ms tick pass in a fraction of their time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/connection_point.h"
#include "service/codec/command_numbers.h"
#include "service/codec/soft_dict.h"
#include "service/engine/protocol.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/unit_site.h"
#include "tests/support/clock_floor.h"
#include "tests/support/site_pace.h"

namespace {

using sitetest::SiteSink;

// Longest any step is waited for, in the clock's milliseconds (20 s of real time once connected,
// more while connecting): a guard against a hang, never a measure.
constexpr platform::sync::Tick kPatienceMs = 20'000 * test::kConnectedSpeed;

class DataSink : public com::Object<com::DispatchImpl<_IQVXBaseObjEvents>> {
  public:
    HRESULT QualityChanged(eQuality) override { return S_OK; }

    HRESULT DataChanged(ePropertyOrd propertyOrd) override {
        std::lock_guard lock(m_mutex);
        m_data.push_back(propertyOrd);
        return S_OK;
    }

    HRESULT DirtyChanged(short) override { return S_OK; }

    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_data.size();
    }

  private:
    std::mutex m_mutex;
    std::vector<ePropertyOrd> m_data;
};

class SiteEndToEndTest : public ::testing::Test {
  protected:
    void TearDown() override {
        m_site.Reset();
        // The clock below is the site's too: let a site ended on its own thread finish first.
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        if (m_units) {
            m_units->Stop();
        }
    }

    void StartUnits(std::vector<sim::UnitSpec> units, sim::Faults faults = {}) {
        sim::SiteOptions options;
        options.units = std::move(units);
        options.faults = faults;
        options.clock = m_siteClock;
        m_units = std::make_unique<sim::UnitSite>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_units->Start(&error)) << error;
    }

    // A site with the service's unit objects and every channel and control kind, as the service
    // and its clients have them.
    void MakeSite() {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.clock = m_siteClock;
        options.engineFactory = [](platform::sync::Clock& clock) {
            return std::make_unique<CQVXProtocol>(clock);
        };
        options.softDict = m_softDict;
        m_site = CCOMQVXSite::Create(std::move(options));
        m_sink = com::Make<SiteSink>();
        ASSERT_TRUE(sitetest::Advise(*m_site, *m_sink));
        if (m_siteClock == &m_clock) {
            ASSERT_TRUE(m_pace.Watch(*static_cast<IQVXSite*>(m_site.Get())));
        }
        m_site->put_TCPAddress(u"127.0.0.1");
        m_site->put_TCPPort(static_cast<short>(m_units->Port()));
        m_site->put_TCPUser(u"admin");
        m_site->put_TCPPass(u"admin");
    }

    bool WaitFor(const std::function<bool()>& done, platform::sync::Tick patienceMs = kPatienceMs) {
        const platform::sync::Tick deadline = m_siteClock->Now() + patienceMs;
        while (!done()) {
            if (m_siteClock->Now() >= deadline) {
                return false;
            }
            m_siteClock->SleepFor(20);
        }
        return true;
    }

    CCOMQVXUnitObj* Unit(eObjectType type, short id) {
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(type, id, unit.ReleaseAndGetAddressOf());
        return static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
    }

    eQuality QualityOf(eObjectType type, short id) {
        CCOMQVXUnitObj* unit = Unit(type, id);
        eQuality quality = QUALITY_UNKNOWN;
        if (unit) {
            unit->get_Quality(&quality);
        }
        return quality;
    }

    bool Connected() {
        VARIANT_BOOL connected = VARIANT_FALSE;
        m_site->get_Connected(&connected);
        return connected == VARIANT_TRUE;
    }

    std::size_t Finishes(eAsyncFinish code) {
        const auto finishes = m_sink->Get().finishes;
        return static_cast<std::size_t>(std::count(finishes.begin(), finishes.end(), code));
    }

    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    const test::SitePace m_pace{m_clock};
    // The clock of the site and the units: m_clock unless a test gives another.
    platform::sync::Clock* m_siteClock = &m_clock;
    std::shared_ptr<CQVXSoftDict> m_softDict = std::make_shared<CQVXSoftDict>();
    std::unique_ptr<sim::UnitSite> m_units;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<SiteSink> m_sink;
};

TEST_F(SiteEndToEndTest, ThreeModels_FoundAndCurrentWithSettingsPulled) {
    StartUnits({{{3, 0}}, {{1, 2}}, {{2, 12}}});
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Get().found.size() >= 3; }));
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(ID_QVXTykUnit, 0) == QUALITY_CURRENT &&
               QualityOf(ID_QVXQarUnit, 2) == QUALITY_CURRENT &&
               QualityOf(ID_QVXPluxUnit, 12) == QUALITY_CURRENT;
    }));
    for (const auto& found : m_sink->Get().found) {
        EXPECT_EQ(found.condition, 0);
        EXPECT_EQ(found.unitId.size(), 8u);
    }
    // The settings record came from the unit: its unit id is the simulator's.
    CCOMQVXUnitObj* plux = Unit(ID_QVXPluxUnit, 12);
    {
        CQVXBaseObj::Guard guard(*plux);
        // Copied out of the packed record before it is compared.
        const std::uint32_t unitId = plux->GetSettings().unitId;
        EXPECT_EQ(unitId, 0x0001020Cu);
    }
    EXPECT_TRUE(WaitFor([&] {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }));
    EXPECT_TRUE(Connected());
    for (const auto& [number, message] : m_sink->Get().asyncErrors) {
        ADD_FAILURE() << "AsyncError " << number << ": "
                      << std::string(message.begin(), message.end());
    }

    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Finishes(ASYNCFINISH_CLOSED) == 1; }));
    EXPECT_FALSE(Connected());
    EXPECT_EQ(Finishes(ASYNCFINISH_CLOSED), 1u);
}

TEST_F(SiteEndToEndTest, OlderDictionary_UnitReceivesTheTableImage) {
    sim::UnitSpec older{{3, 0}};
    older.dictionaryVersion = 7;
    StartUnits({older, {{1, 2}}});
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(ID_QVXTykUnit, 0) == QUALITY_CURRENT &&
               QualityOf(ID_QVXQarUnit, 2) == QUALITY_CURRENT;
    }));
    ASSERT_TRUE(WaitFor([&] { return m_units->Record({3, 0}, 18, 0).has_value(); }));
    const std::span<const std::uint8_t> image = m_softDict->Image();
    EXPECT_EQ(*m_units->Record({3, 0}, 18, 0),
              std::vector<std::uint8_t>(image.begin(), image.end()));
    EXPECT_FALSE(m_units->Record({1, 2}, 18, 0).has_value());
    std::size_t blocks = 0;
    for (const sim::Received& received : m_units->ReceivedLog()) {
        if (received.kind == sim::Received::Kind::Frame && received.frame.command == cmd::kPutGet &&
            !received.frame.IsQuery() && received.frame.Group() == 18) {
            ++blocks;
        }
    }
    EXPECT_EQ(blocks, 1u);
}

TEST_F(SiteEndToEndTest, UnitThatStaysSilent_QualityCurrentError) {
    StartUnits({{{3, 0}}});
    MakeSite();
    com::ComPtr<IDispatch> absent;
    ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, 5, absent.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 5) == QUALITY_CURRENT_ERROR; }));
    EXPECT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 0) == QUALITY_CURRENT; }));
}

TEST_F(SiteEndToEndTest, NameChangedOnTheUnit_DataChangedAfterResync) {
    StartUnits({{{3, 1}}});
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 1) == QUALITY_CURRENT; }));
    CCOMQVXUnitObj* unit = Unit(ID_QVXTykUnit, 1);
    com::ComPtr<DataSink> sink = com::Make<DataSink>();
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(unit->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);

    sim::UnitIdentity identity{3, 1, 0x00010301};
    std::vector<std::uint8_t> record = *sim::DefaultRecord(identity, sim::kGroupUnit, 0);
    const std::string name = "StageLeft";
    std::fill_n(record.begin() + 4, 16, 0);
    std::copy(name.begin(), name.end(), record.begin() + 4);
    ASSERT_TRUE(m_units->SetRecord({3, 1}, sim::kGroupUnit, 0, record));

    ASSERT_EQ(m_site->ReSync(), S_OK);
    BSTR value;
    const bool renamed = WaitFor([&] {
        unit->get_Name(&value);
        return value == u"StageLeft";
    });
    ASSERT_TRUE(renamed) << std::string(value.begin(), value.end());
    // The event is raised on the reader thread after the name is stored.
    EXPECT_TRUE(WaitFor([&] { return sink->Count() >= 1; }));
    point->Unadvise(cookie);
}

// A unit's reports on its own initiative reach its unit object and are applied: its name, its
// clock (read month first) and its gates; only the name marks the document dirty.
TEST_F(SiteEndToEndTest, UnitReports_AppliedByTheUnitObject) {
    StartUnits({{{1, 4}}});
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXQarUnit, 4) == QUALITY_CURRENT; }));
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 4);
    {
        CQVXBaseObj::Guard guard(*unit);
        unit->SetDirty(false);
    }

    sim::Frame clock;
    clock.command = cmd::kClock;
    clock.SetWord(0, 1u << 24 | 2u << 16 | 2008);  // 1 February 2008
    clock.SetWord(1, 10u << 24 | 20u << 16 | 30u << 8);
    sim::Frame gate;
    gate.command = cmd::kGate;
    gate.SetWord(0, 0x5);
    sim::Frame name;
    name.command = cmd::kName;
    const std::string text = "Foyer";
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::size_t at = 4 * i + b;
            word = word << 8 | (at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0);
        }
        name.SetWord(i, word);
    }
    for (const sim::Frame& report : {clock, gate, name}) {
        ASSERT_EQ(m_units->SendReport({1, 4}, report), 1);
    }

    BSTR value;
    ASSERT_TRUE(WaitFor([&] {
        unit->get_Name(&value);
        return value == u"Foyer";
    })) << std::string(value.begin(), value.end());
    // The reports arrive in order: the clock and the gates were applied before the name.
    LONG gates = 0;
    unit->get_GateStatusMask(&gates);
    EXPECT_EQ(gates, 5);
    // The unit keeps its clock as local time; read it back the same way, as daylight time: the
    // site values of a new site (and of the simulated units) have daylight saving on.
    std::tm reported{};
    reported.tm_isdst = 1;
    reported.tm_year = 2008 - 1900;
    reported.tm_mon = 1;
    reported.tm_mday = 1;
    reported.tm_hour = 10;
    reported.tm_min = 20;
    reported.tm_sec = 30;
    const std::time_t at = std::mktime(&reported);
    std::tm local{};
    localtime_r(&at, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%m/%d/%Y %H:%M:%S", &local);
    unit->get_Clock(&value);
    // The unit's clock runs on while the test reads it.
    EXPECT_EQ(std::string(value.begin(), value.end()).substr(0, 16),
              std::string(expected).substr(0, 16));
    VARIANT_BOOL dirty = VARIANT_FALSE;
    unit->get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);
}

TEST_F(SiteEndToEndTest, RefusedLogin_LoginFailedOnceThenClosed) {
    sim::Faults faults;
    faults.refuseLogins = 100;
    StartUnits({{{3, 0}}}, faults);
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    // The engine gives up the login, then closes what it opened; nothing follows the close.
    ASSERT_TRUE(WaitFor([&] { return Finishes(ASYNCFINISH_CLOSED) >= 1; }));
    EXPECT_EQ(Finishes(ASYNCFINISH_LOGINFAILED), 1u);
    EXPECT_EQ(Finishes(ASYNCFINISH_CLOSED), 1u);
    EXPECT_EQ(m_sink->Get().finishes.size(), 2u);
    EXPECT_FALSE(Connected());
}

TEST_F(SiteEndToEndTest, BusyUnit_DifferentConsoleOnceThenClosed) {
    sim::Faults faults;
    faults.busy = true;
    StartUnits({{{3, 0}}}, faults);
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Finishes(ASYNCFINISH_CLOSED) >= 1; }));
    EXPECT_EQ(Finishes(ASYNCFINISH_DIFFERENTCONSOLE), 1u);
    EXPECT_EQ(Finishes(ASYNCFINISH_CLOSED), 1u);
    EXPECT_EQ(m_sink->Get().finishes.size(), 2u);
    EXPECT_FALSE(Connected());
}

TEST_F(SiteEndToEndTest, DroppedConnection_ErrorOnceAndTheSiteGoesOffline) {
    StartUnits({{{3, 0}}});
    MakeSite();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 0) == QUALITY_CURRENT; }));
    m_units->CloseConnections();
    // The tick closes the lost connection; once it is closed no further report can come.
    ASSERT_TRUE(WaitFor([&] { return Finishes(ASYNCFINISH_CLOSED) >= 1; }));
    EXPECT_FALSE(Connected());
    const auto errors = m_sink->Get().asyncErrors;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, COMERR_REMOTEDISCONNECT);
    VARIANT_BOOL comm = VARIANT_TRUE;
    m_site->get_UnitComm(ID_QVXTykUnit, 0, &comm);
    EXPECT_EQ(comm, VARIANT_FALSE);
}

// Time that a pump moves on: `ratio` milliseconds of the clock for each millisecond of real time.
class ClockPump {
  public:
    explicit ClockPump(platform::sync::FakeClock& clock) : m_clock(clock) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                m_clock.Advance(m_ratio.load());
            }
        });
    }

    ~ClockPump() {
        m_stop = true;
        m_thread.join();
    }

    void SetRatio(platform::sync::Tick ratio) { m_ratio = ratio; }

  private:
    platform::sync::FakeClock& m_clock;
    std::atomic<platform::sync::Tick> m_ratio{test::kConnectingSpeed};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The site and the units on a fake clock that the test moves: slowly while the site connects,
// fast through the minutes after.
class SiteKeepAliveTest : public SiteEndToEndTest {
  protected:
    SiteKeepAliveTest() { m_siteClock = &m_fake; }

    void TearDown() override {
        SiteEndToEndTest::TearDown();
        m_pump.reset();
    }

    eQuality SiteQuality() {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality;
    }

    platform::sync::FakeClock m_fake{0};
    std::unique_ptr<ClockPump> m_pump = std::make_unique<ClockPump>(m_fake);
};

// A unit of the site that the units do not have never answers: it and its children are marked
// current-error on the tick after the quiet period, the site follows, the keep-alive goes out
// every 30th tick, and the link stays up past the watchdog's 90 s.
TEST_F(SiteKeepAliveTest, UnitMissingAtTheUnits_KeepAliveHoldsTheLink) {
    StartUnits({{{3, 0}}});
    MakeSite();
    com::ComPtr<IDispatch> absent;
    ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, 5, absent.ReleaseAndGetAddressOf()), S_OK);
    const platform::sync::Tick start = m_fake.Now();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 0) == QUALITY_CURRENT; }));
    m_pump->SetRatio(test::kConnectedSpeed);
    ASSERT_TRUE(WaitFor([&] { return QualityOf(ID_QVXTykUnit, 5) == QUALITY_CURRENT_ERROR; }));
    EXPECT_TRUE(WaitFor([&] { return SiteQuality() == QUALITY_CURRENT_ERROR; }));
    ASSERT_TRUE(WaitFor([&] { return m_fake.Now() - start > 100'000; }, 200'000));

    EXPECT_TRUE(Connected());
    for (const auto& [number, message] : m_sink->Get().asyncErrors) {
        ADD_FAILURE() << "AsyncError " << number << ": "
                      << std::string(message.begin(), message.end());
    }
    std::vector<platform::sync::Tick> keepAlives;
    for (const sim::Received& r : m_units->ReceivedLog()) {
        if (r.kind == sim::Received::Kind::Frame && r.frame.command == cmd::kVer &&
            r.frame.deviceType == kDeviceThis && r.frame.deviceId == kDeviceThis) {
            keepAlives.push_back(r.time);
        }
    }
    EXPECT_GE(keepAlives.size(), 3u);
    for (std::size_t i = 1; i < keepAlives.size(); ++i) {
        EXPECT_GE(keepAlives[i] - keepAlives[i - 1], 25'000) << "every 30th tick";
    }
}

}  // namespace
