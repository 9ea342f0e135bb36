/*
 * Runs the service inside the test process and activates its objects through ordinary COM calls,
 * as a client would. An InProcessServer puts a launcher into a class table; the first activation
 * starts a run, and later activations share it. The run ends once the client holds no object or
 * class object and the quiet time has passed on a fake clock, after which another activation
 * starts a new run. Further tests check the defaults and refusals of objects that are created
 * without a unit.
 */
#include "service/server/in_process_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/log/logger.h"
#include "platform/registry/registry.h"
#include "service/codec/bin_packet.h"
#include "service/host/server_registration.h"
#include "service/idl/clipboard_interfaces.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/dictionary_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/listener_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/model/live_objects.h"
#include "service/objects/site.h"
#include "tests/support/temp_dir.h"

namespace server {
namespace {

using platform::sync::FakeClock;
using platform::sync::SteadyClock;

// Bounds the waits for work that takes milliseconds; never reached when things work.
constexpr platform::sync::Tick kBoundMs = 10'000;

// Registered by the same path as ever; what the launcher starts is this process's module.
const std::filesystem::path kProgram = "/opt/tessaryn/bin/dormane";

// Activates a class and hands the result to a smart pointer. The activation already returns a
// counted reference, so it is adopted rather than counted again; an extra reference would keep the
// run from ending. On failure raw is still null and the pointer ends up empty.
template <typename I>
HRESULT Create(const CLSID& clsid, com::ComPtr<I>* object) {
    void* raw = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, I::kIid, &raw);
    *object = com::ComPtr<I>::Adopt(static_cast<I*>(raw));
    return hr;
}

// A client in a registered, isolated environment whose activations start the service here; the
// idle monitor runs on a fake clock that moves only when a test lets it.
class InProcessServerTest : public testing::Test {
  protected:
    InProcessServerTest() {
        // Members are built before this body runs, so the isolated environment is in place when
        // the registration is written.
        EXPECT_TRUE(host::RegisterServer(platform::registry::Registry(), kProgram).Ok());
    }

    // Sites may still be finishing after their last release. This body runs before the members are
    // destroyed, so the clock, the logger and the server outlive that work.
    ~InProcessServerTest() override { CCOMQVXSite::WaitForEndedSites(m_real, kBoundMs); }

    // Lets the quiet time pass and waits for the run to end.
    bool RunEnds() {
        // The fake clock moves by itself only during the wait, so objects created afterwards do
        // not race with the quiet time. The limit of the wait is measured on the real clock, which
        // the fake one cannot shorten.
        m_clock.SetAutoAdvance(true);
        const bool ended = m_server.WaitForRunEnd(m_real, kBoundMs);
        m_clock.SetAutoAdvance(false);
        return ended;
    }

    // The order of the members matters. The environment comes first and the server last, because
    // the server keeps pointers to the clock and the logger and must be destroyed before them.
    test::IsolatedEnvironment m_env;
    SteadyClock m_real;
    FakeClock m_clock{0};
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "dormane"};
    InProcessServer m_server{{.clock = &m_clock, .logger = &m_logger}};
};

TEST_F(InProcessServerTest, SiteByClsidAndByProgIdStartsOneRun) {
    EXPECT_FALSE(m_server.IsRunning());
    com::ComPtr<IQVXSite> byClsid;
    ASSERT_EQ(Create(CLSID_kwQVXSite, &byClsid), S_OK);
    EXPECT_TRUE(m_server.IsRunning());

    com::ComPtr<IQVXSite> byProgId;
    com::ComPtr<IQVXSite> byVersionedProgId;
    com::Activator activator;
    ASSERT_EQ(activator.CreateInstance("Dormane.kwQVXSite", &byProgId, CLSCTX_LOCAL_SERVER), S_OK);
    ASSERT_EQ(
        activator.CreateInstance("Dormane.kwQVXSite.1", &byVersionedProgId, CLSCTX_LOCAL_SERVER),
        S_OK);
    // Each activation makes a site of its own, whichever way the class was named, yet all three
    // share one run.
    EXPECT_NE(byClsid.Get(), byProgId.Get());
    EXPECT_NE(byProgId.Get(), byVersionedProgId.Get());
    EXPECT_EQ(m_server.RunCount(), 1u);

    ASSERT_EQ(byProgId->put_Name(u"Hall"), S_OK);
    BSTR name;
    ASSERT_EQ(byProgId->get_Name(&name), S_OK);
    EXPECT_EQ(name, u"Hall");
}

// The document a site saves names the service's version, also inside a program of no version.
TEST_F(InProcessServerTest, SiteDocument_CarriesTheServicesVersion) {
    com::ComPtr<IQVXSite> site;
    ASSERT_EQ(Create(CLSID_kwQVXSite, &site), S_OK);
    test::TempDir dir;
    const std::string path = (dir.Path() / "site.dvn").string();
    ASSERT_EQ(site->SaveDocument(BSTR(path.begin(), path.end()), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    const std::vector<std::uint8_t> bytes = test::FileBytes(dir.Path() / "site.dvn");
    const std::string version = TESSARYN_VERSION_TEXT;
    // The version is looked for as plain single-byte text anywhere in the file, so the test does
    // not depend on its position.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), version.begin(), version.end()), bytes.end());
}

TEST_F(InProcessServerTest, ListenerAndClipboardAreOneObjectEach) {
    com::ComPtr<IQVXListener> first;
    com::ComPtr<IQVXListener> second;
    ASSERT_EQ(Create(CLSID_kwQVXListener, &first), S_OK);
    ASSERT_EQ(Create(CLSID_kwQVXListener, &second), S_OK);
    // Unlike sites, these two classes give the same object to each activation, so state left in it
    // is seen by the next client.
    EXPECT_EQ(first.Get(), second.Get());

    com::ComPtr<IQVXClipBoard> clipboard;
    com::ComPtr<IQVXClipBoard> again;
    ASSERT_EQ(Create(CLSID_kwQVXClipBoard, &clipboard), S_OK);
    ASSERT_EQ(Create(CLSID_kwQVXClipBoard, &again), S_OK);
    EXPECT_EQ(clipboard.Get(), again.Get());
    EXPECT_EQ(clipboard->Clear(), S_OK);
    EXPECT_EQ(m_server.RunCount(), 1u);
}

TEST_F(InProcessServerTest, DictionaryObjectsByClsidAndByProgId) {
    com::ComPtr<IQVXDictionary> dictionary;
    com::ComPtr<IQVXCmdDesc> command;
    com::ComPtr<IQVXArgDesc> argument;
    ASSERT_EQ(Create(CLSID_kwQVXDictionary, &dictionary), S_OK);
    ASSERT_EQ(Create(CLSID_kwQVXCmdDesc, &command), S_OK);
    ASSERT_EQ(Create(CLSID_kwQVXArgDesc, &argument), S_OK);
    short count = 0;
    EXPECT_EQ(dictionary->get_CommandCount(&count), S_OK);
    EXPECT_EQ(count, 194);

    com::Activator activator;
    com::ComPtr<IQVXDictionary> dictionaryByName;
    com::ComPtr<IQVXCmdDesc> commandByName;
    com::ComPtr<IQVXArgDesc> argumentByName;
    ASSERT_EQ(
        activator.CreateInstance("Dormane.kwQVXDictionary", &dictionaryByName, CLSCTX_LOCAL_SERVER),
        S_OK);
    ASSERT_EQ(activator.CreateInstance("Dormane.kwQVXCmdDesc", &commandByName, CLSCTX_LOCAL_SERVER),
              S_OK);
    ASSERT_EQ(
        activator.CreateInstance("Dormane.kwQVXArgDesc", &argumentByName, CLSCTX_LOCAL_SERVER),
        S_OK);
    // Dictionaries are separate objects, in contrast to the listener and the clipboard.
    EXPECT_NE(dictionary.Get(), dictionaryByName.Get());
    short typeId = 0;
    EXPECT_EQ(argumentByName->get_TypeID(&typeId), S_OK);
    EXPECT_EQ(typeId, 1);
}

TEST_F(InProcessServerTest, RunEndsAfterTheLastReleaseAndALaterActivationStartsAnother) {
    {
        com::ComPtr<IQVXSite> site;
        com::ComPtr<IQVXListener> listener;
        com::ComPtr<IQVXClipBoard> clipboard;
        ASSERT_EQ(Create(CLSID_kwQVXSite, &site), S_OK);
        ASSERT_EQ(Create(CLSID_kwQVXListener, &listener), S_OK);
        ASSERT_EQ(Create(CLSID_kwQVXClipBoard, &clipboard), S_OK);
    }
    // The inner block has released the three objects by now. If one were still held, this wait
    // would run into its limit and fail.
    ASSERT_TRUE(RunEnds());
    EXPECT_FALSE(m_server.IsRunning());
    void* object = nullptr;
    // The class table is asked directly, because a normal activation would start the service again
    // and hide that the class objects are gone.
    EXPECT_EQ(com::ProcessClassTable().GetClassObject(
                  CLSID_kwQVXSite, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG)
        << "the class objects are revoked with the run";

    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(Create(CLSID_kwQVXListener, &listener), S_OK);
    EXPECT_TRUE(m_server.IsRunning());
    EXPECT_EQ(m_server.RunCount(), 2u);
    // The listener must be let go before waiting, since a held object keeps the run alive.
    listener = nullptr;
    EXPECT_TRUE(RunEnds());
}

// A client that keeps a class object keeps the run, and the module its objects are made with,
// until it lets the class object go.
TEST_F(InProcessServerTest, HeldClassObject_KeepsTheRunUntilReleased) {
    com::ComPtr<IClassFactory> factory;
    void* raw = nullptr;
    ASSERT_EQ(
        CoGetClassObject(CLSID_kwQVXSite, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &raw),
        S_OK);
    factory = com::ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(raw));
    ASSERT_TRUE(m_server.IsRunning());
    // Moves the fake clock 100,000 ticks ahead and then lets it run on, so it is not a lack of
    // elapsed time that keeps the run going.
    m_clock.Advance(10 * kBoundMs);
    m_clock.SetAutoAdvance(true);
    // The expected answer is false, so this wait always uses up its real 200 ms; a larger limit
    // would only slow the test.
    EXPECT_FALSE(m_server.WaitForRunEnd(m_real, 200));
    m_clock.SetAutoAdvance(false);

    com::ComPtr<IQVXSite> site;
    raw = nullptr;
    // The kept class object still makes working sites within the same run, which is why the count
    // below stays at 1.
    ASSERT_EQ(factory->CreateInstance(nullptr, IQVXSite::kIid, &raw), S_OK);
    site = com::ComPtr<IQVXSite>::Adopt(static_cast<IQVXSite*>(raw));
    ASSERT_EQ(site->put_Name(u"Hall"), S_OK);
    EXPECT_EQ(m_server.RunCount(), 1u);
    site = nullptr;
    // The class object is the last thing held. Only after this release can the run end.
    factory = nullptr;
    EXPECT_TRUE(RunEnds());
}

// The console's filter plot makes a microphone of its own, without a unit.
TEST_F(InProcessServerTest, MicrophoneWithoutAUnitKeepsItsDefaultsAndTakesPuts) {
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(Create(CLSID_kwQVXMIC, &mic), S_OK);
    // The start values differ from the expected ones, so a getter that wrote nothing would be
    // noticed.
    short channel = 0;
    eGroup group = grp_UNKNOWN;
    mic->get_PAAdaptiveRefChannel(&channel);
    mic->get_PAAdaptiveRefGroup(&group);
    EXPECT_EQ(channel, 12) << "the Jyr's reference";
    EXPECT_EQ(group, grp_O);
    EXPECT_EQ(mic->put_GateRatio(30), S_OK);
    int ratio = 0;
    mic->get_GateRatio(&ratio);
    EXPECT_EQ(ratio, 30);

    com::ComPtr<IQVXFilter> filter;
    ASSERT_EQ(mic->get_GetFilter(3, filter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(filter->SetAll(FT_PARAMETRICEQ, 250, 6, 0.5), S_OK);
    double frequency = 0;
    filter->get_Frequency(&frequency);
    EXPECT_DOUBLE_EQ(frequency, 250.0);
    VARIANT_BOOL valid = VARIANT_FALSE;
    mic->get_IsDataValid(&valid);
    // With no unit to load from, the microphone counts its own data as valid.
    EXPECT_EQ(valid, VARIANT_TRUE);
}

TEST_F(InProcessServerTest, PresetWithoutAUnitKeepsTheMatrixSizeAndRefusesATransaction) {
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(Create(CLSID_kwQVXPreset, &preset), S_OK);
    short rows = 0;
    preset->get_NumRows(&rows);
    EXPECT_EQ(rows, 37);
    short number = 0;
    preset->get_PresetNo(&number);
    EXPECT_EQ(number, 1);
    // Execute succeeds without a unit, while BeginTrans is refused.
    EXPECT_EQ(preset->Execute(), S_OK);
    EXPECT_EQ(preset->BeginTrans(), kErrRange);
    EXPECT_EQ(preset->get_GetRowGroup(0, nullptr), kErrNotFound);
}

TEST(InProcessServer_Launcher, IsRemovedWithTheServer) {
    // A table of its own keeps this test away from the class table of the process. The launcher is
    // there as soon as the server exists, before any activation, and goes with it.
    com::ClassTable classes;
    {
        InProcessServer server({.classes = &classes});
        EXPECT_TRUE(classes.GetLocalServerLauncher());
    }
    EXPECT_FALSE(classes.GetLocalServerLauncher());
}

}  // namespace
}  // namespace server

namespace server {
namespace {

TEST_F(InProcessServerTest, ControlPinsAlone_OnePortAndAShortTableIgnored) {
    com::ComPtr<IQVXGPIO> gpio;
    ASSERT_EQ(Create(CLSID_kwQVXGPIO, &gpio), S_OK);
    short ports = 0;
    ASSERT_EQ(gpio->get_NumPorts(&ports), S_OK);
    EXPECT_EQ(ports, 1);
    BSTR before;
    gpio->get_GPIO(4, VARIANT_TRUE, &before);
    // One port reads 48 commands (768 bytes); 740 are too few and nothing past them is read.
    std::vector<std::uint8_t> data(740, 0x5A);
    // At 768 / 48 = 16 bytes per command, 740 bytes hold 46 whole commands and 4 bytes of the
    // next.
    std::unique_ptr<CQVXBinPacket> reply =
        CreateBlockSetPacket(0, grp_GPIO, 1, data.data(), data.size(), kPutGetChunkSize);
    // Packets go to the implementing object, not to its interface, so it is looked up from the
    // client's pointer.
    CQVXBaseObj* object = core::LiveObjects::FindByDispatch(gpio.Get());
    ASSERT_NE(object, nullptr);
    {
        CQVXBaseObj::Guard guard(*object);
        // The packet counts as handled even though its table is too short: the result is true, the
        // pin's command stays as it was, and the data is still valid.
        EXPECT_TRUE(object->ReceivePacket(*reply));
    }
    BSTR after;
    gpio->get_GPIO(4, VARIANT_TRUE, &after);
    EXPECT_EQ(after, before);
    VARIANT_BOOL valid = VARIANT_FALSE;
    gpio->get_IsDataValid(&valid);
    EXPECT_EQ(valid, VARIANT_TRUE);

    com::ComPtr<IQVXTimedEvents> events;
    ASSERT_EQ(Create(CLSID_kwQVXTimedEvents, &events), S_OK);
    LONG context = 0;
    EXPECT_EQ(events->get_ContextEvent(&context), S_OK);
    EXPECT_EQ(context, 1);
}

}  // namespace
}  // namespace server
