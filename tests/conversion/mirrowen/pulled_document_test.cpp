// The converter over a document the service pulled from the simulated units: what the units
// serve converts without a single object found invalid.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "conversion/mirrowen/mirrowen_module.h"
#include "platform/sync/clock.h"
#include "tests/conversion/mirrowen/documents.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/support/site_pace.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One test case: a name for the test's suffix and the units to simulate, each given as device type
// and id, so {3, 1} is a Merq with id 1.
struct Models {
    const char* name;
    std::vector<sim::UnitSpec> units;
};

// GoogleTest finds this by argument type and prints the case by name; without it, it would fall
// back to a dump of the object's bytes.
void PrintTo(const Models& models, std::ostream* out) {
    *out << models.name;
}

class MirrowenPulledDocument : public ::testing::TestWithParam<Models> {};

// Connects a site to simulated units, waits for the pull, saves the document, shuts everything
// down and converts the saved file. The converter thus works from the file alone.
TEST_P(MirrowenPulledDocument, EveryUnitConvertsValid) {
    test::IsolatedEnvironment env;
    test::TempDir dir;
    platform::sync::ScaledClock clock{test::kConnectingSpeed};
    const test::SitePace pace{clock};
    std::unique_ptr<sim::UnitSite> sim;
    com::ComPtr<CCOMQVXSite> site;
    com::ComPtr<sitetest::SiteSink> sink;
    ASSERT_NO_FATAL_FAILURE(
        sitetest::StartLoopbackSite(GetParam().units, clock, {}, sim, site, sink));
    ASSERT_TRUE(pace.Watch(*static_cast<IQVXSite*>(site.Get())));
    // Set before connecting, so that it already applies when the connection starts.
    ASSERT_EQ(site->put_DefaultDownload(VARIANT_TRUE), S_OK);
    ASSERT_EQ(site->AsyncConnect(), S_OK);
    const auto quality = [&] {
        // Starts as unknown, so a call that leaves the value alone cannot look like a finished
        // pull.
        eQuality q = QUALITY_UNKNOWN;
        site->get_Quality(&q);
        return q;
    };
    // The site's worker, whose tick serves the pull, runs here.
    ASSERT_TRUE(sitetest::WaitOnClock(
        clock, 600'000, 100, [&] { return quality() == QUALITY_CURRENT; }, [&] { site->Tick(); }))
        << "quality " << quality();
    int units = 0;
    site->get_GetUnitCount(ID_QVXAll, &units);
    // All units must be present before saving; otherwise a document with a unit missing could
    // still convert without complaint.
    ASSERT_EQ(units, static_cast<int>(GetParam().units.size()));
    const fs::path document = dir.Path() / "pulled.dvn";
    ASSERT_EQ(site->SaveDocument(document.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    site->AsyncDisconnect();
    // Releases the test's reference before waiting for ended sites. The simulated units are reset
    // last, so they are still there while the site shuts down.
    site = nullptr;
    ASSERT_TRUE(CCOMQVXSite::WaitForEndedSites(clock, 60'000));
    sim.reset();

    mirrowen::MirrowenModule module("1.0.0.1");
    const std::u16string source = document.u16string();
    const std::u16string output = (dir.Path() / "pulled.xml").u16string();
    const std::u16string log = (dir.Path() / "convert.log").u16string();
    EXPECT_TRUE(module.ConvertDocument(source.c_str(),
                                       output.data(),
                                       static_cast<std::uint32_t>(output.size()),
                                       log.data(),
                                       static_cast<std::uint32_t>(log.size()),
                                       1));
    const std::string text = mirrowentest::ReadText(dir.Path() / "convert.log");
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    // Warnings count as failures too, because a skipped object is reported as a warning and leaves
    // the result true.
    EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
}

// Each model by its device type: Merq 3, Jyr 1, Plux 2, Qz 10, Sarn 13, Kasdre 16.
INSTANTIATE_TEST_SUITE_P(Each,
                         MirrowenPulledDocument,
                         testing::Values(Models{"MerqJyrPlux", {{{3, 1}}, {{1, 0}}, {{2, 2}}}},
                                         Models{"Qz", {{{10, 3}}}},
                                         Models{"Sarn", {{{13, 4}}}},
                                         Models{"Kasdre", {{{16, 5}}}}),
                         [](const testing::TestParamInfo<Models>& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix, and it must be unique within the suite.
                             return std::string(info.param.name);
                         });

}  // namespace
