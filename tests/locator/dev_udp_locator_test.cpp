/*
 * Drives DevUDPLocator through its COM interfaces against a simulated site whose units answer
 * discovery requests. The fixture builds the site and the locator on one fake clock and connects a
 * ChangeSink; put_Active(VARIANT_TRUE) then starts discovery. Discover pumps request periods until
 * the sink has counted enough announcements, and Walk lists the units found as site connection
 * objects. The sink's count keeps growing when discovery is switched off and on, while the
 * locator's list starts afresh, so later calls of Discover need higher totals. The final test
 * takes a site connection from its class factory, without a locator.
 */
#include "locator/dev_udp_locator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include "locator/server.h"
#include "locator/site_connection.h"
#include "service/link/thread.h"
#include "tests/locator/discovery_site.h"
#include "tests/support/sim_units.h"

namespace locator {
namespace {

using com::ComPtr;
using platform::sync::FakeClock;

using ::test::kJyr;
using ::test::kMerq;
constexpr sim::UnitAddress kQzUnit{10, 2};

// Counts ConnectionsChanged and runs a test's hook inside it.
class ChangeSink final : public com::Object<com::DispatchImpl<_IDevUDPLocatorEvents>> {
  public:
    // The hook is copied under the lock but runs without it, because a hook may call back into the
    // locator or wait on another thread, and the mutex is not recursive. The event is counted only
    // after the hook has returned, so a waiter that sees the count knows the hook is done.
    HRESULT ConnectionsChanged() override {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            hook = m_hook;
        }
        if (hook) {
            hook();
        }
        std::lock_guard lock(m_mutex);
        ++m_events;
        m_cv.notify_all();
        return S_OK;
    }

    void SetHook(std::function<void()> hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }

    // Waits for the total since the sink was made, not for `count` further events. Returns false
    // when the time-out passes first.
    bool WaitForEvents(int count, int timeoutMs = test::kWaitMs) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [&] { return m_events >= count; });
    }

    int Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_hook;
    int m_events = 0;
};

// A site connection that this library did not make.
class ForeignConnection final : public com::Object<com::DispatchImpl<IDevSiteConnection>> {
  public:
    // Each getter here succeeds with a plausible value, so a locator that refuses this object
    // cannot be doing so because a call failed.
    HRESULT get_FamilyType(eFamilyType* value) override { return Set(value, CFM_QVX2); }

    HRESULT get_ConnectionType(eConnectionType* value) override { return Set(value, CONN_ETH); }

    HRESULT get_ConnectionString(BSTR* value) override { return Set(value, BSTR(u"127.0.1.1")); }

    HRESULT get_DeviceType(eObjectType* value) override { return Set(value, ID_QVXQarUnit); }

    HRESULT get_DeviceID(LONG* value) override { return Set(value, LONG{0}); }

    HRESULT get_DeviceName(BSTR* value) override { return Set(value, BSTR()); }

    HRESULT get_DeviceUID(BSTR* value) override { return Set(value, BSTR()); }

    HRESULT get_DeviceStatus(short* value) override { return Set(value, short{0}); }

  private:
    // T is deduced from both arguments, which must agree exactly. That is why callers write
    // short{0}: a plain 0 is an int and would not compile with a short pointer.
    template <typename T>
    static HRESULT Set(T* out, T value) {
        *out = value;
        return S_OK;
    }
};

// Takes the getter as a member pointer so that a test can compare a property in one expression. A
// failed call is reported but does not stop the test, which then goes on with whatever the value
// holds.
template <typename T>
T Get(IDevSiteConnection* connection, HRESULT (IDevSiteConnection::*getter)(T*)) {
    T value{};
    EXPECT_EQ((connection->*getter)(&value), S_OK);
    return value;
}

BSTR Name(const ComPtr<IDevSiteConnection>& connection) {
    return Get(connection.Get(), &IDevSiteConnection::get_DeviceName);
}

class DevUDPLocatorTest : public ::testing::Test {
  protected:
    // Prepares everything but leaves discovery off, so a test can still set knobs on the responder
    // before put_Active. It must run first in each test, since m_discovery and m_locator are empty
    // until then.
    void Start(std::vector<sim::UnitSpec> units) {
        m_discovery = std::make_unique<test::DiscoverySite>(std::move(units), m_clock);
        m_locator = com::Make<DevUDPLocator>(m_discovery->Settings(), m_clock);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(m_locator->FindConnectionPoint(_IDevUDPLocatorEvents::kIid,
                                                 point.ReleaseAndGetAddressOf()),
                  S_OK);
        ASSERT_EQ(point->Advise(m_sink.Get(), &m_cookie), S_OK);
    }

    // Request periods until `units` units have been announced in all.
    void Discover(int units) {
        // The deadline uses real time although discovery runs on the fake clock, so a locator that
        // never answers fails the test instead of hanging it.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (m_sink->Events() < units && std::chrono::steady_clock::now() < deadline) {
            // Asks for one request more than have been seen so far. The short wait after it gives
            // the answers time to reach the sink before the next period.
            m_discovery->Pump(m_clock, m_discovery->Requests() + 1);
            m_sink->WaitForEvents(units, test::kQuietMs);
        }
        ASSERT_GE(m_sink->Events(), units);
    }

    std::vector<ComPtr<IDevSiteConnection>> Walk(eConnectionType type = CONN_NONE) {
        std::vector<ComPtr<IDevSiteConnection>> found;
        ComPtr<IDevSiteConnection> connection;
        EXPECT_EQ(m_locator->GetFirstConnection(type, connection.ReleaseAndGetAddressOf()), S_OK);
        while (connection) {
            found.push_back(connection);
            // A second pointer is needed because ReleaseAndGetAddressOf lets go of what it holds,
            // and `connection` must stay alive while it is passed in as the position.
            ComPtr<IDevSiteConnection> next;
            // The result is not checked, since S_FALSE is the normal answer at the end of the
            // list; the null pointer ends the loop.
            m_locator->GetNextConnection(type, connection.Get(), next.ReleaseAndGetAddressOf());
            connection = next;
        }
        return found;
    }

    // Members are destroyed in reverse order, so the fixture gives up the locator before the sink,
    // the site and the clock that it works with.
    FakeClock m_clock;
    std::unique_ptr<test::DiscoverySite> m_discovery;
    ComPtr<ChangeSink> m_sink = com::Make<ChangeSink>();
    ComPtr<DevUDPLocator> m_locator;
    DWORD m_cookie = 0;
};

TEST_F(DevUDPLocatorTest, Inactive_AnswersWithoutAList) {
    Start({{kJyr}});
    // Starts at a value the call must overwrite, so the 0 below shows that Count wrote its result
    // even when it answers S_FALSE.
    short count = -1;
    EXPECT_EQ(m_locator->Count(CONN_USB, &count), S_FALSE);
    EXPECT_EQ(count, 0);
    ComPtr<IDevSiteConnection> connection = com::Make<CCOMQVXSiteConnection>();
    ComPtr<IDevSiteConnection> found;
    // The two calls differ when there is nothing to return: GetFirstConnection answers S_OK with a
    // null pointer, GetNextConnection answers S_FALSE.
    EXPECT_EQ(m_locator->GetFirstConnection(CONN_NONE, found.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(found);
    EXPECT_EQ(
        m_locator->GetNextConnection(CONN_NONE, connection.Get(), found.ReleaseAndGetAddressOf()),
        S_FALSE);
    EXPECT_FALSE(found);
    VARIANT_BOOL active = -1;
    EXPECT_EQ(m_locator->get_Active(&active), S_FALSE);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(m_locator->AddUSBDatagram(u"127.0.0.1"), S_FALSE);
    EXPECT_EQ(m_locator->RemoveUSBDatagram(u"127.0.0.1"), S_FALSE);
    EXPECT_EQ(m_locator->put_Active(1), S_OK);  // only VARIANT_TRUE starts
    EXPECT_EQ(m_locator->get_Active(&active), S_FALSE);
    EXPECT_EQ(m_locator->Count(CONN_NONE, nullptr), E_POINTER);
}

TEST_F(DevUDPLocatorTest, ActiveTwice_StartsOnceAndOffAndOnAnnouncesEveryUnitAgain) {
    Start({{kJyr}, {kMerq}});
    const std::int32_t threads = vt::CVThread::InstanceCount();
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    EXPECT_EQ(vt::CVThread::InstanceCount(), threads + 2);  // one worker, one endpoint
    VARIANT_BOOL active = 0;
    EXPECT_EQ(m_locator->get_Active(&active), S_OK);
    // An active locator reports 1, not VARIANT_TRUE, which is -1. Passing this value back to
    // put_Active would therefore not start discovery.
    EXPECT_EQ(active, 1);
    Discover(2);
    short count = 0;
    EXPECT_EQ(m_locator->Count(CONN_NONE, &count), S_OK);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(m_locator->put_Active(VARIANT_FALSE), S_OK);
    // Checked without waiting, so both threads must have ended by the time put_Active returns.
    EXPECT_EQ(vt::CVThread::InstanceCount(), threads);
    EXPECT_EQ(m_locator->Count(CONN_NONE, &count), S_FALSE);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_locator->Count(CONN_NONE, &count), S_OK);
    EXPECT_EQ(count, 0);  // a fresh list
    // The sink already counted two events in the first run, so four means that both units were
    // announced again. The new list still holds two.
    Discover(4);
    EXPECT_EQ(m_locator->Count(CONN_NONE, &count), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(DevUDPLocatorTest, SiteConnections_CarryTheUnitsFields) {
    Start({{kJyr}, {kQzUnit, 0x0012ABCD}});
    sim::DiscoveryKnobs named;
    named.name = "\x80\x8E\x93\xE9 ok";
    m_discovery->Responder().SetKnobs(kJyr, named);
    sim::DiscoveryKnobs overUsb;
    overUsb.name = std::string(140, 'L');
    overUsb.link = sim::DiscoveryKnobs::Link::Usb;
    m_discovery->Responder().SetKnobs(kQzUnit, overUsb);
    m_locator->put_Active(VARIANT_TRUE);
    Discover(2);
    const auto found = Walk();
    ASSERT_EQ(found.size(), 2u);
    // The walk returns the units in the reverse of the order given to Start, so the second unit
    // comes first.
    IDevSiteConnection* qz = found[0].Get();
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_FamilyType), CFM_QVX2);
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_ConnectionType), CONN_USB);
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_ConnectionString), u"127.1.10.3");
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_DeviceType), ID_DovranceQZUnit);
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_DeviceID), 2);
    // The UID is the number as eight upper-case hex digits with leading zeros: 0x0012ABCD becomes
    // 0012ABCD.
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_DeviceUID), u"0012ABCD");
    EXPECT_EQ(Get(qz, &IDevSiteConnection::get_DeviceStatus), 0);
    // Names are cut to 131 characters; the responder was given 140.
    EXPECT_EQ(Name(found[0]), BSTR(131, u'L'));
    // Byte 0x93 becomes the left quotation mark U+201C as in Windows-1252, but 0x80 and 0x8E keep
    // their own numbers, and 0xE9 becomes U+00E9.
    EXPECT_EQ(Name(found[1]), u"\u0080\u008E\u201C\u00E9 ok");
    EXPECT_EQ(Get(found[1].Get(), &IDevSiteConnection::get_DeviceType), ID_QVXQarUnit);
    EXPECT_EQ(Get(found[1].Get(), &IDevSiteConnection::get_ConnectionType), CONN_ETH);
    EXPECT_EQ(Walk(CONN_USB).size(), 1u);
    // Each call hands out a new object of its own.
    ComPtr<IDevSiteConnection> again;
    m_locator->GetFirstConnection(CONN_NONE, again.ReleaseAndGetAddressOf());
    // `found` still holds the earlier object, so its address cannot have been reused and different
    // pointers do mean different objects.
    EXPECT_NE(again.Get(), found[0].Get());
}

TEST_F(DevUDPLocatorTest, GetNext_ContinuesAfterTheSameUnitAndRefusesForeignObjects) {
    Start({{kJyr, 0x11}, {kMerq, 0x22}, {kQzUnit, 0x33}});
    m_locator->put_Active(VARIANT_TRUE);
    Discover(3);
    const auto first = Walk();
    ASSERT_EQ(first.size(), 3u);
    ComPtr<IDevSiteConnection> next;
    EXPECT_EQ(
        m_locator->GetNextConnection(CONN_NONE, first[2].Get(), next.ReleaseAndGetAddressOf()),
        S_FALSE);
    EXPECT_FALSE(next);
    EXPECT_EQ(m_locator->GetNextConnection(
                  CONN_NONE, com::Make<ForeignConnection>().Get(), next.ReleaseAndGetAddressOf()),
              S_FALSE);
    EXPECT_EQ(m_locator->GetNextConnection(CONN_NONE, nullptr, next.ReleaseAndGetAddressOf()),
              S_FALSE);
    // The library's own class is not enough: an object that holds no unit has no place in the list
    // either.
    EXPECT_EQ(
        m_locator->GetNextConnection(
            CONN_NONE, com::Make<CCOMQVXSiteConnection>().Get(), next.ReleaseAndGetAddressOf()),
        S_FALSE);

    // Discovery again, the merq now at another address: the old object of the merq still
    // finds its place.
    m_locator->put_Active(VARIANT_FALSE);
    sim::DiscoveryKnobs moved;
    moved.address = 0x7F090901;
    m_discovery->Responder().SetKnobs(kMerq, moved);
    m_locator->put_Active(VARIANT_TRUE);
    // Three events from the first run and three from the second.
    Discover(6);
    ASSERT_EQ(
        m_locator->GetNextConnection(CONN_NONE, first[1].Get(), next.ReleaseAndGetAddressOf()),
        S_OK);
    // In the reversed order jyr, with UID 0x11, follows merq, which shows that the old object was
    // matched by something other than its address.
    EXPECT_EQ(Get(next.Get(), &IDevSiteConnection::get_DeviceUID), u"00000011");
}

TEST_F(DevUDPLocatorTest, SinkSwitchingDiscoveryOffInsideTheEvent_Returns) {
    Start({{kJyr}, {kMerq}});
    // The hook gets a plain pointer because the sink is connected to the locator: a ComPtr held in
    // the hook could close a cycle of references and keep both alive.
    IDevUDPLocator* locator = m_locator.Get();
    m_sink->SetHook([locator] {
        short count = 0;
        locator->Count(CONN_NONE, &count);
        locator->put_Active(VARIANT_FALSE);
    });
    m_locator->put_Active(VARIANT_TRUE);
    ASSERT_TRUE(m_discovery->Pump(m_clock, 1));
    // The sink counts after its hook, so this also proves that put_Active(VARIANT_FALSE) returned
    // inside the event instead of waiting for the thread it was called on.
    ASSERT_TRUE(m_sink->WaitForEvents(1));
    VARIANT_BOOL active = -1;
    EXPECT_EQ(m_locator->get_Active(&active), S_FALSE);
    // Without this the next run would switch itself off at its first event and Discover could not
    // be relied on to finish.
    m_sink->SetHook(nullptr);
    // On again while the worker switched off from its own thread may still be ending.
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    // At least one event is left from the first run, so a total of three can need two more.
    Discover(3);
}

TEST_F(DevUDPLocatorTest, FireZarudivederaziChanged_ReachesEverySink) {
    Start({{kJyr}});
    ComPtr<ChangeSink> second = com::Make<ChangeSink>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        m_locator->FindConnectionPoint(_IDevUDPLocatorEvents::kIid, point.ReleaseAndGetAddressOf()),
        S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(second.Get(), &cookie), S_OK);
    EXPECT_EQ(m_locator->FireZarudivederaziChanged(), S_OK);
    // Read at once, without a wait: the sinks are called before the Fire method returns, and
    // discovery need not be active.
    EXPECT_EQ(m_sink->Events(), 1);
    EXPECT_EQ(second->Events(), 1);
    EXPECT_EQ(m_locator->InterfaceSupportsErrorInfo(IDevUDPLocator::kIid), S_OK);
    EXPECT_EQ(m_locator->InterfaceSupportsErrorInfo(IDevSiteConnection::kIid), S_FALSE);
}

TEST(CCOMQVXSiteConnection_Class, MadeByItsFactory_HoldsNoUnit) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        LocatorServer().GetClassObject(CLSID_CCOMQVXSiteConnection,
                                       IClassFactory::kIid,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
        S_OK);
    ComPtr<IDevSiteConnection> connection;
    ASSERT_EQ(
        factory->CreateInstance(nullptr,
                                IDevSiteConnection::kIid,
                                reinterpret_cast<void**>(connection.ReleaseAndGetAddressOf())),
        S_OK);
    IDevSiteConnection* c = connection.Get();
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_FamilyType), CFM_QVX2);
    // In Count and Walk CONN_NONE selects units of every type; as a property it is the value of an
    // object that holds no unit.
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_ConnectionType), CONN_NONE);
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_ConnectionString), u"");
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_DeviceType), ID_QVXNone);
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_DeviceID), 0);
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_DeviceName), u"");
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_DeviceUID), u"");
    EXPECT_EQ(Get(c, &IDevSiteConnection::get_DeviceStatus), 0);
}

}  // namespace
}  // namespace locator
