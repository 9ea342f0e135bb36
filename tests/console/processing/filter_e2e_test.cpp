/*
 * Runs the filter plot model against a simulated unit, so that a node's way to the wire and back
 * is covered whole. A drag changes the node, the node writes its filter object, and the service
 * sends a frame that the simulator records. In the other direction a report from the simulator
 * updates the object, and the model moves or adds a node. Both tests need the connected and
 * settled state that SetUp waits for, and tell their own frames from earlier ones by sequence
 * number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/processing/filter/filter_plot_model.h"
#include "service/codec/command_numbers.h"
#include "service/idl/mixer_interfaces.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/support/sim_units.h"

namespace processing {
namespace {

using ::test::kJyr;
using ::test::kSimWaitMs;

// The model requires a listener, but these tests read its nodes directly, so every notification is
// dropped.
class NoEvents : public FilterPlotEvents {
    void NodeSelect(TQVX2FilterNode* /*node*/) override {}

    void NodeChange(TQVX2FilterNode* /*node*/, TQVX2NodeData /*data*/) override {}

    void PlotSelect(TQVX2FilterItem* /*plot*/) override {}

    void Repaint() override {}

    void Warning(const QString& /*text*/) override {}
};

class FilterE2eTest : public test::SimSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
        m_site = CreateSite();
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, kJyr.deviceId);
        ASSERT_EQ(m_unit->get_QVXProcBlock(1, m_block.ReleaseAndGetAddressOf()), S_OK);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        com::ComPtr<IQVXFilter> last;
        ASSERT_EQ(m_block->get_GetFilter(15, last.ReleaseAndGetAddressOf()), S_OK);
        // Waits until filter 15 holds a value from the unit, so the tests start after the initial
        // read-out and not in the middle of it.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            eQuality quality = QUALITY_UNKNOWN;
            last->get_Quality(&quality);
            return quality == QUALITY_CURRENT;
        }));
        // The size comes first because the geometry that turns frequencies into positions needs a
        // width and height.
        m_model.SetSize(600, 300);
        m_model.SetActivePlot(m_model.AddFilter(m_block.Get(), kProcessingObjectType, 0xFF));
    }

    // Takes the plot out while the block and the listener still exist.
    void TearDown() override { m_model.RemoveFilter(m_block.Get()); }

    sim::Frame FilterReport(int node, eFilterType type, int hundredthsHz) {
        sim::Frame report;
        report.command = cmd::kFilter;
        // The node number sits above the low byte, which holds the type: node 5 as a low pass,
        // type 2, gives 5 * 256 + 2 = 1282.
        report.SetWord(0,
                       sim::AddressWord(1, grp_P, static_cast<std::int16_t>((node << 8) | type)));
        report.SetWord(1, static_cast<std::uint32_t>(hundredthsHz));
        report.SetWord(2, 0);
        return report;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXProcBlock> m_block;
    // Must stand before the model, which is constructed with it and destroyed before it.
    NoEvents m_events;
    FilterPlotModel m_model{m_prompter, m_events};
};

TEST_F(FilterE2eTest, DragSendsTheRoundedFrequency) {
    // The added node reaches the unit first; the drag's frame is the one after it.
    const std::uint64_t beforeAdd = m_sim->NextSequence();
    TQVX2FilterNode* node = m_model.SelectNode(6);
    ASSERT_TRUE(node);
    const auto added = m_sim->WaitForFrame(cmd::kFilter, kSimWaitMs, 0, beforeAdd);
    ASSERT_TRUE(added);
    node->DragTo(m_model.Geometry().XOfFrequency(2345.678), m_model.Geometry().HeightOfDb(3));
    // Starts one past the frame of the added node, which would otherwise be found again.
    const auto frame = m_sim->WaitForFrame(cmd::kFilter, kSimWaitMs, 0, added->sequence + 1);
    ASSERT_TRUE(frame);
    // The wire carries whole hundredths of a hertz, rounded: 2345.678 Hz would go out as 234568.
    EXPECT_EQ(frame->frame.Word(1),
              static_cast<std::uint32_t>(std::nearbyint(node->Frequency() * 100)));
}

// The unit's own reports make every node here: a report of a filter the console has just set
// would be taken, within the engine's echo window, for that set's echo.
TEST_F(FilterE2eTest, ReportsMoveAndAddNodesWithoutAnEcho) {
    // Taken before the first report, so the last check covers everything sent during the test.
    const std::uint64_t from = m_sim->NextSequence();
    TQVX2FilterItem* plot = m_model.GetActiveFilter();
    ASSERT_EQ(plot->Nodes().Count(), 0);
    ASSERT_EQ(m_sim->SendReport(kJyr, FilterReport(1, FT_PARAMETRICEQ, 100000)), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot->Nodes().Count() == 1; }));
    TQVX2FilterNode* node = plot->Nodes().GetNode(0);
    EXPECT_EQ(node->NodeNumber(), 1);
    EXPECT_EQ(node->Frequency(), 1000);

    // 1000 hundredths is 10 Hz, below the plot's lower edge, so the node stands at 20 while the
    // object keeps 10.
    ASSERT_EQ(m_sim->SendReport(kJyr, FilterReport(1, FT_PARAMETRICEQ, 1000)), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return node->Frequency() == 20; }));
    double frequency = 0;
    node->Filter()->get_Frequency(&frequency);
    EXPECT_EQ(frequency, 10) << "the object keeps what the unit reported";
    ASSERT_EQ(m_sim->SendReport(kJyr, FilterReport(5, FT_LOWPASS, 50000)), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot->Nodes().Count() == 2; }));
    EXPECT_EQ(plot->Nodes().GetNode(1)->Frequency(), 500);
    // Waits a full second, since a missing frame can only be shown by letting time pass.
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kFilter, 1000, 0, from)) << "re-reading never writes";
}

}  // namespace
}  // namespace processing
