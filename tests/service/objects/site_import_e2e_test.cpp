// An older site document opened while the site is connected to simulated units over loopback:
// valid imported unit records reach their units, an invalid one stays here and is reported.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/records/unit_settings.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/older_document.h"
#include "tests/sim/unit_site.h"
#include "tests/support/temp_dir.h"

namespace {

using sitetest::kE2eWaitMs;
// The group under which NameAt finds a unit's settings record in the simulator.
constexpr std::uint8_t kUnitGroup = 9;

class SiteImportE2eTest : public ::testing::Test {
  protected:
    // The site is let go first and its end is awaited, for up to 10 seconds of real time. Only
    // then do the simulated units and the clock go, so an ending site does not lose them while it
    // still uses them.
    ~SiteImportE2eTest() override {
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    // The wait is given the site's Tick as well, so the site's timed work goes on while the test
    // polls.
    bool WaitFor(const std::function<bool()>& done) {
        return sitetest::WaitOnClock(m_clock, kE2eWaitMs, 50, done, [this] { m_site->Tick(); });
    }

    // The name in the settings record the simulated unit holds.
    std::string NameAt(sim::UnitAddress unit) const {
        const auto record = m_sim->Record(unit, kUnitGroup, 0);
        // A missing or short record gives an empty name, which lets WaitFor simply ask again.
        if (!record || record->size() < unit_settings::kRecordSize) {
            return {};
        }
        const char* name = reinterpret_cast<const char*>(record->data()) +
                           offsetof(unit_settings::sUnitSettings, name);
        // The length is bounded because a name that fills its field may have no terminating zero.
        return std::string(name, strnlen(name, 16));
    }

    test::IsolatedEnvironment m_env;
    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
};

TEST_F(SiteImportE2eTest, ConnectedSite_SendsValidImportsAndHoldsBackTheInvalidOne) {
    const sim::UnitAddress jyr{ObjectTypeToDeviceType(ID_QVXQarUnit), 0};
    const sim::UnitAddress merq{ObjectTypeToDeviceType(ID_QVXTykUnit), 1};
    // The real unit kinds have to be known before the site makes any unit.
    RegisterServerObjectKinds();
    SiteOptions options;
    options.timing.quietMs = 300;
    ASSERT_NO_FATAL_FAILURE(sitetest::StartLoopbackSite(
        {{jyr}, {merq}}, m_clock, std::move(options), m_sim, m_site, m_sink));
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }));
    // The name to compare with later. It must not be empty, or two failed reads would pass as an
    // unchanged name.
    const std::string jyrBefore = NameAt(jyr);
    ASSERT_FALSE(jyrBefore.empty());
    // Drops what was heard while connecting, so the conversions checked below come from the
    // import.
    m_sink->Reset();

    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "older.qfs";
    // "Rm_2" survives the name cleaning but is no host name.
    oldertest::OldDocument()
        .Site(oldertest::OldSite{})
        .Unit(ID_QVXQarUnit, 0, oldertest::OldUnit(ID_QVXQarUnit).Name("Rm_2").DeviceId(0))
        .Unit(ID_QVXTykUnit, 1, oldertest::OldUnit(ID_QVXTykUnit).Name("Good-1").DeviceId(1))
        .Write(path);
    const std::string name = path.string();
    ASSERT_EQ(m_site->OpenDocument(BSTR(name.begin(), name.end()), VARIANT_TRUE, VARIANT_FALSE),
              S_OK);
    // The valid name's arrival shows that the import is being sent; only then does the other
    // unit's unchanged name mean something.
    ASSERT_TRUE(WaitFor([&] { return NameAt(merq) == "Good-1"; }));
    EXPECT_EQ(NameAt(jyr), jyrBefore);
    const auto conversions = m_sink->Get().conversion;
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].first, 4);
    EXPECT_NE(conversions[0].second.find(u"Converted record is invalid for "),
              std::u16string::npos);
}

}  // namespace
