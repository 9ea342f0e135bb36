/*
 * Checks DevUSBLocator with a fake watch in place of real USB detection. The fixture passes the
 * locator a factory, and the first activation makes and starts the watch, whose report travels
 * through the locator's Fire methods to the sinks connected with Advise. Sinks must be connected
 * before put_Active, or they miss the report made during that call. The active value is stored
 * separately: it neither restarts the watch nor holds back events.
 */
#include "locator/dev_usb_locator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/locator/usb_event_log.h"

namespace locator {
namespace {

using com::ComPtr;

using UsbSink = test::UsbEventLog;

// Counts its starts and reports one unit from the start, as a watch does for a unit already
// present.
class FakeWatch final : public UsbUnitWatch {
  public:
    // Both are plain references. The count lives in the fixture and can be read whatever happens
    // to the watch, and the watch does not keep alive the locator it was made for.
    FakeWatch(DevUSBLocator& locator, int& starts) : m_locator(locator), m_starts(starts) {}

    void Start() override {
        ++m_starts;
        m_locator.FireDeviceArrivalEvent(u"169.254.0.1", u"/usb/1-2", 12, 10, u"169.254.0.2");
    }

  private:
    DevUSBLocator& m_locator;
    int& m_starts;
};

class DevUSBLocatorTest : public ::testing::Test {
  protected:
    DWORD Advise(const ComPtr<UsbSink>& sink) {
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(m_locator->FindConnectionPoint(_IDevUSBLocatorEvents::kIid,
                                                 point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
        // Kept so that a test can disconnect a sink later; a cookie is valid only at the
        // connection point that issued it.
        m_point = point;
        return cookie;
    }

    // Declared before m_locator, so it is initialised first and outlives the locator and the watch
    // that refers to it.
    int m_starts = 0;
    ComPtr<DevUSBLocator> m_locator = com::Make<DevUSBLocator>(
        [this](DevUSBLocator& locator) { return std::make_unique<FakeWatch>(locator, m_starts); });
    ComPtr<IConnectionPoint> m_point;
};

TEST_F(DevUSBLocatorTest, Active_StartsTheWatchOnceAndStoresEveryNewValue) {
    const auto sink = com::Make<UsbSink>();
    Advise(sink);
    VARIANT_BOOL active = 1;
    EXPECT_EQ(m_locator->get_Active(&active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    // S_FALSE means that the value was already stored, here the initial VARIANT_FALSE.
    EXPECT_EQ(m_locator->put_Active(VARIANT_FALSE), S_FALSE);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_locator->put_Active(VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(m_locator->get_Active(&active), S_OK);
    EXPECT_EQ(active, VARIANT_TRUE);
    EXPECT_EQ(m_starts, 1);
    // The watch's first report came inside the call.
    ASSERT_EQ(sink->Events().size(), 1u);
    EXPECT_EQ(sink->Events()[0], "arrival 169.254.0.1 /usb/1-2 12 10 169.254.0.2");

    EXPECT_EQ(m_locator->put_Active(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_locator->put_Active(5), S_OK);  // stored as given, but no second start
    EXPECT_EQ(m_locator->get_Active(&active), S_OK);
    EXPECT_EQ(active, 5);
    EXPECT_EQ(m_starts, 1);
    // Switched off, the events still come.
    m_locator->put_Active(VARIANT_FALSE);
    EXPECT_EQ(m_locator->FireDeviceRemovalEvent(u"/usb/1-2"), S_OK);
    EXPECT_EQ(sink->Events().back(), "removal /usb/1-2");
}

TEST_F(DevUSBLocatorTest, Events_ReachEverySinkWhateverTheOthersDo) {
    // This sink answers each event with E_FAIL, yet it must go on receiving them and the Fire
    // calls must still return S_OK.
    const auto failing = com::Make<UsbSink>(E_FAIL);
    const auto leaving = com::Make<UsbSink>();
    const auto last = com::Make<UsbSink>();
    Advise(failing);
    const DWORD leavingCookie = Advise(leaving);
    Advise(last);
    // Disconnects the sink from within its first event. The sinks after it must still get that
    // event, and it must get no later one.
    leaving->during = [&] { m_point->Unadvise(leavingCookie); };

    EXPECT_EQ(m_locator->FireDeviceRemovalEvent(u"/usb/1-2"), S_OK);
    EXPECT_EQ(m_locator->FireDeviceCustomEvent(u"169.254.0.9", u"/usb/1-2", 12, 10, u"SN42"), S_OK);
    // Odd values go through unchanged: -1, 99 and an empty last string, which leaves the expected
    // text ending in a space.
    EXPECT_EQ(m_locator->FireDeviceArrivalEvent(u"169.254.0.1", u"/usb/1-3", -1, 99, u""), S_OK);
    const std::vector<std::string> all = {"removal /usb/1-2",
                                          "custom 169.254.0.9 /usb/1-2 12 10 SN42",
                                          "arrival 169.254.0.1 /usb/1-3 -1 99 "};
    EXPECT_EQ(failing->Events(), all);
    EXPECT_EQ(last->Events(), all);
    EXPECT_EQ(leaving->Events(), std::vector<std::string>{"removal /usb/1-2"});
}

TEST(DevUSBLocator_Watch, WithoutAWatch_ActiveOnlyStoresTheValue) {
    // A default-made factory supplies no watch; put_Active must then succeed without calling it.
    const auto locator = com::Make<DevUSBLocator>(UsbUnitWatchFactory());
    EXPECT_EQ(locator->put_Active(VARIANT_TRUE), S_OK);
    VARIANT_BOOL active = 0;
    EXPECT_EQ(locator->get_Active(&active), S_OK);
    EXPECT_EQ(active, VARIANT_TRUE);
    EXPECT_EQ(locator->InterfaceSupportsErrorInfo(IDevUSBLocator::kIid), S_OK);
    EXPECT_EQ(locator->get_Active(nullptr), E_POINTER);
}

}  // namespace
}  // namespace locator
