/*
 * Runs the site with the unit objects it creates itself, where other tests put in fake ones. One
 * test fills a site with a unit of each model, saves it, opens the file in a second site and
 * compares the units pairwise. The other checks that a site command and a received packet reach
 * the unit object. Only the engine is replaced, so no connection is made.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "service/codec/command_numbers.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The site with the service's own unit objects.
class SiteWithUnitsTest : public ::testing::Test {
  protected:
    // Gives the caller a plain pointer to the engine through the optional argument. The site owns
    // the engine, so the pointer may be used only while the site is alive.
    com::ComPtr<CCOMQVXSite> Make(sitetest::CapturingEngine** engine = nullptr) {
        SiteOptions options;
        options.clock = &m_clock;
        // Without the site's own tick, nothing runs between the calls of a test.
        options.startTick = false;
        options.versionText = "1.0.0.1";
        options.engineFactory = [engine](platform::sync::Clock&) {
            auto made = std::make_unique<sitetest::CapturingEngine>();
            if (engine) {
                *engine = made.get();
            }
            return made;
        };
        return CCOMQVXSite::Create(std::move(options));
    }

    // Widens the path byte by byte, which is correct for ASCII paths only.
    static BSTR Wide(const std::filesystem::path& path) {
        const std::string text = path.string();
        return BSTR(text.begin(), text.end());
    }

    platform::sync::FakeClock m_clock;
};

TEST_F(SiteWithUnitsTest, EveryModel_SavedAndOpenedAlike) {
    com::ComPtr<CCOMQVXSite> site = Make();
    // One unit of each model, each with a different ID, so that a unit restored at a wrong address
    // cannot go unnoticed.
    const std::pair<eObjectType, short> units[] = {{ID_QVXTykUnit, 0},
                                                   {ID_QVXQarUnit, 7},
                                                   {ID_QVXPluxUnit, 15},
                                                   {ID_DovranceQZUnit, 1},
                                                   {ID_DovranceSarnUnit, 2},
                                                   {ID_DovranceMorkUnit, 3}};
    for (auto [type, id] : units) {
        com::ComPtr<IDispatch> unit;
        ASSERT_EQ(site->get_AddUnit(type, id, unit.ReleaseAndGetAddressOf()), S_OK) << type;
        // The cast relies on Make setting no unit factory, so that the site builds its own unit
        // class.
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeID(), type);
        EXPECT_EQ(object->GetAddressDeviceId(), id);
        // The letter follows from the ID, giving each unit its own name: ID 0 becomes Room A and
        // ID 15 Room P.
        EXPECT_EQ(object->put_Room(u"Room " + std::u16string(1, static_cast<char16_t>(u'A' + id))),
                  S_OK);
    }
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "all.dvn";
    ASSERT_EQ(site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);

    com::ComPtr<CCOMQVXSite> opened = Make();
    ASSERT_EQ(opened->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    for (auto [type, id] : units) {
        com::ComPtr<IDispatch> a;
        com::ComPtr<IDispatch> b;
        site->get_GetItemUnit(type, id, a.ReleaseAndGetAddressOf());
        opened->get_GetItemUnit(type, id, b.ReleaseAndGetAddressOf());
        ASSERT_TRUE(b) << type;
        auto* unitA = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(a.Get()));
        VARIANT_BOOL different = VARIANT_TRUE;
        // Compares the original with the opened unit as a whole, which covers the room name as
        // well.
        ASSERT_EQ(unitA->get_IsObjectDifferent(b.Get(), &different), S_OK);
        EXPECT_EQ(different, VARIANT_FALSE) << type;
    }
}

TEST_F(SiteWithUnitsTest, ClockAndSafetyMuteReachTheUnits) {
    sitetest::CapturingEngine* engine = nullptr;
    com::ComPtr<CCOMQVXSite> site = Make(&engine);
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(site->get_AddUnit(ID_QVXTykUnit, 0, dispatch.ReleaseAndGetAddressOf()), S_OK);
    auto* unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));

    EXPECT_EQ(site->SiteCommand(u"#** CLOCK 31 12 2008 23 59 58 3"), S_OK);
    BSTR clock;
    unit->get_Clock(&clock);
    EXPECT_FALSE(clock.empty());

    // A mute report built by hand as if unit 0 had sent it; type 3 is the packet address of
    // ID_QVXTykUnit.
    CQVXBinPacket report;
    report.SetCommand(cmd::kSftyMute);
    report.SetDirection(PacketDirection::Received);
    report.SetDeviceType(3);
    report.SetDeviceId(0);
    report.SetArg(0, 1);
    engine->Site().ReceivePacket(report);
    VARIANT_BOOL mute = VARIANT_FALSE;
    unit->get_SafetyMute(&mute);
    EXPECT_EQ(mute, VARIANT_TRUE);
    // This is the only unit in the site, so its state is also the site's.
    site->get_SafetyMute(&mute);
    EXPECT_EQ(mute, VARIANT_TRUE);
}

}  // namespace
