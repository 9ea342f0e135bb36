// The site values and web pages of a site connected through the connection engine to two
// simulated units over loopback: pushed from a document, pulled without one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync/clock.h"
#include "service/idl/site_values_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/web_designer.h"
#include "service/records/site_values_record.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace {

using ::test::kJyr;
constexpr sim::UnitAddress kSarnOne{13, 1};
using sitetest::kE2eWaitMs;

class SiteValuesE2eTest : public ::testing::Test {
  protected:
    ~SiteValuesE2eTest() override {
        // The order matters: the site is released first, then the wait lets ended sites finish,
        // and only then does the simulator they talk to go away.
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    void Start() {
        RegisterServerObjectKinds();
        SiteOptions options;
        // A shorter quiet time, so that the exchange of records after connecting starts sooner.
        options.timing.quietMs = 300;
        // A fatal failure in a helper only returns from that helper. This check, repeated where
        // the tests call Start, stops the test before it uses a site that was not set up.
        ASSERT_NO_FATAL_FAILURE(sitetest::StartLoopbackSite(
            {{kJyr}, {kSarnOne}}, m_clock, std::move(options), m_sim, m_site, m_sink));
    }

    // Waits on the site's clock, ticking the site as its worker (not running here) would.
    bool WaitFor(const std::function<bool()>& done) {
        return sitetest::WaitOnClock(m_clock, kE2eWaitMs, 50, done, [this] { m_site->Tick(); });
    }

    template <typename Itf>
    static com::ComPtr<Itf> Child(CCOMQVXSite& site, HRESULT (IQVXSite::*get)(IDispatch**)) {
        // Holds the reference for the length of the call; the returned pointer keeps its own.
        com::ComPtr<IDispatch> dispatch;
        (site.*get)(dispatch.ReleaseAndGetAddressOf());
        return com::QueryAs<Itf>(dispatch.Get());
    }

    // Reads the city out of a record as the simulated unit stores it. A missing or short record
    // gives an empty string, so a caller that polls simply tries again.
    static std::string CityAt(const std::optional<std::vector<std::uint8_t>>& record) {
        if (!record || record->size() < sizeof(sSiteValues)) {
            return {};
        }
        sSiteValues values{};
        std::memcpy(&values, record->data(), sizeof values);
        // The length is bounded by the field, since a city that fills it has no terminator.
        return std::string(values.city, strnlen(values.city, sizeof values.city));
    }

    static BSTR Wide(const std::filesystem::path& path) {
        const std::string text = path.string();
        return BSTR(text.begin(), text.end());
    }

    // Members are destroyed in reverse order, so the environment and the clock outlive the
    // simulator and the site that use them.
    test::IsolatedEnvironment m_env;
    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
};

TEST_F(SiteValuesE2eTest, SiteFromADocument_PushesBothRecordsToEveryUnit) {
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "site.dvn";
    // Kept outside the block because the web page image is compared with the units' copies after
    // the saving site is gone.
    std::vector<std::uint8_t> image;
    {
        SiteOptions options;
        options.startTick = false;
        com::ComPtr<CCOMQVXSite> saved = CCOMQVXSite::Create(std::move(options));
        com::ComPtr<IDispatch> unit;
        saved->get_AddUnit(ID_QVXQarUnit, kJyr.deviceId, unit.ReleaseAndGetAddressOf());
        saved->get_AddUnit(ID_DovranceSarnUnit, kSarnOne.deviceId, unit.ReleaseAndGetAddressOf());
        Child<IQVXSiteValues>(*saved, &IQVXSite::get_QVXSiteValues)->put_City(u"Nelson");
        auto designer = Child<IQVXWebDesigner>(*saved, &IQVXSite::get_QVXWebDesigner);
        com::ComPtr<IQVXPageModifier> page;
        designer->get_CreatePageModifier(u"Dialer.htm", page.ReleaseAndGetAddressOf());
        page->put_KeyValue(u"Title", u"Front desk");
        ASSERT_EQ(designer->CommitPageModifier(page.Get()), S_OK);
        // Taken after the commit, so it contains the changed title.
        image = static_cast<CCOMQVXWebDesigner*>(designer.Get())->GetImage();
        ASSERT_EQ(saved->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    // Opening comes before the connection settings, because the document replaces them.
    ASSERT_EQ(m_site->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    // The document brought its own (empty) connection settings.
    m_site->put_TCPAddress(u"127.0.0.1");
    m_site->put_TCPPort(static_cast<short>(m_sim->Port()));
    m_site->put_TCPUser(u"admin");
    m_site->put_TCPPass(u"secret");
    ASSERT_EQ(m_site->put_DefaultDownload(VARIANT_FALSE), S_OK);
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    for (const sim::UnitAddress unit : {kJyr, kSarnOne}) {
        ASSERT_TRUE(WaitFor([&] {
            // Record 22, 0 holds the web pages and 9, 2 the site values. The stored size is the
            // image size rounded up to a multiple of 4, so 10 bytes would be kept as 12. Only the
            // image's own bytes are compared, not the padding, and the size test comes first so
            // that the comparison cannot run past the record.
            const auto web = m_sim->Record(unit, 22, 0);
            // The block travels in whole words.
            return CityAt(m_sim->Record(unit, 9, 2)) == "Nelson" && web &&
                   web->size() == (image.size() + 3) / 4 * 4 &&
                   std::equal(image.begin(), image.end(), web->begin());
        })) << int{unit.deviceType};
        EXPECT_EQ(m_sim->Record(unit, 9, 2)->size(), 920u);
    }
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(SiteValuesE2eTest, SiteWithoutADocument_PullsThemAndBecomesCurrent) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // No document was opened and no value set, so the records must travel the other way, from the
    // units to the site.
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    auto values = Child<IQVXSiteValues>(*m_site, &IQVXSite::get_QVXSiteValues);
    auto designer = Child<IQVXWebDesigner>(*m_site, &IQVXSite::get_QVXWebDesigner);
    // Takes its argument as auto because the three objects read below have different interface
    // types.
    const auto quality = [](auto* object) {
        eQuality q = QUALITY_UNKNOWN;
        object->get_Quality(&q);
        return q;
    };
    // The three objects become current at different moments, so the wait covers them together.
    ASSERT_TRUE(WaitFor([&] {
        return quality(values.Get()) == QUALITY_CURRENT &&
               quality(designer.Get()) == QUALITY_CURRENT &&
               quality(m_site.Get()) == QUALITY_CURRENT;
    }));
    BSTR pass;
    values->get_AdminPass(&pass);
    EXPECT_EQ(pass, u"Brenlowe");
    VARIANT_BOOL dirty = VARIANT_TRUE;
    designer->get_Dirty(&dirty);
    // Pages taken over from a unit do not count as a local change.
    EXPECT_EQ(dirty, VARIANT_FALSE);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

}  // namespace
