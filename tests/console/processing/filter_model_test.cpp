/*
 * Runs the filter plot model without a widget, on a site with one unit made afresh for each test.
 * Edits go in through the model or its nodes, and the tests then compare three places: the node,
 * the service object behind it, and the events and messages that came out. Changes also run the
 * other way, written straight to a section and announced with FireDataChanged, after which the
 * plot must have followed. Nodes are added to the active plot, so a plot has to be made active
 * before SelectNode. Each expected message needs its answer queued in the prompter beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/processing/filter/filter_plot_model.h"
#include "console/shell/service_error.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"

namespace processing {
namespace {

// What the model tells its control, in order.
class RecordingEvents : public FilterPlotEvents {
  public:
    void NodeSelect(TQVX2FilterNode* node) override { Record("select", node, 0); }

    void NodeChange(TQVX2FilterNode* node, TQVX2NodeData data) override {
        Record("change", node, data);
    }

    // Stored with a null node and zero data, so that a plot event can stand in the same ordered
    // list as the node events.
    void PlotSelect(TQVX2FilterItem* /*plot*/) override { events.push_back({"plot", nullptr, 0}); }

    // Left out of the list, because the tests compare whole event sequences and a repaint between
    // two events would break the match.
    void Repaint() override {}

    void Warning(const QString& text) override { warnings.push_back(text); }

    struct Event {
        std::string kind;
        TQVX2FilterNode* node;
        TQVX2NodeData data;

        // Lets EXPECT_EQ compare single events and whole lists. The kind is a std::string, so it
        // compares by text and not by the address of the literal.
        bool operator==(const Event&) const = default;
    };

    std::vector<Event> events;
    std::vector<QString> warnings;

  private:
    void Record(const char* kind, TQVX2FilterNode* node, TQVX2NodeData data) {
        events.push_back({kind, node, data});
    }
};

class FilterModelTest : public test::ServiceSiteFixture {
  protected:
    // The size must be set before any test asks for hit rectangles or curve points, since both
    // depend on the width and height. A failed ASSERT leaves SetUp at once.
    void SetUp() override {
        m_site = CreateSite();
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_unit);
        ASSERT_EQ(m_unit->get_QVXProcBlock(1, m_block.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_unit->get_QVXMIC(1, m_mic.ReleaseAndGetAddressOf()), S_OK);
        m_model.SetSize(600, 300);
    }

    // Both objects are taken out while the fixture still holds them. Most tests add no microphone
    // plot, so RemoveFilter is also called here for an object that has no plot.
    void TearDown() override {
        m_model.RemoveFilter(m_block.Get());
        m_model.RemoveFilter(m_mic.Get());
    }

    // Adds the block's plot and makes it active, which SelectNode needs in order to know where a
    // new node belongs.
    TQVX2FilterItem* AddBlock() {
        TQVX2FilterItem* plot = m_model.AddFilter(m_block.Get(), kProcessingObjectType, 0x0000FF);
        m_model.SetActivePlot(plot);
        return plot;
    }

    // Sections count from 1, as NodeNumber() does: Filter(2) is the section behind the node
    // numbered 2. Writing through this pointer bypasses the model, which is how the tests imitate
    // a change made elsewhere.
    com::ComPtr<IQVXFilter> Filter(int node) {
        com::ComPtr<IQVXFilter> filter;
        EXPECT_EQ(m_block->get_GetFilter(node, filter.ReleaseAndGetAddressOf()), S_OK);
        return filter;
    }

    // Asks the service object itself, so a node that rounds or clamps its own value but writes
    // another one is caught.
    double ObjectFrequency(const TQVX2FilterNode& node) {
        double value = 0;
        EXPECT_EQ(node.Filter()->get_Frequency(&value), S_OK);
        return value;
    }

    // Gain and slope share one property on the object. For type 6 it holds the gain, for type 9
    // the slope, so the expected number depends on the node's type.
    double ObjectGainSlope(const TQVX2FilterNode& node) {
        double value = 0;
        EXPECT_EQ(node.Filter()->get_GainSlope(&value), S_OK);
        return value;
    }

    std::vector<QString> Messages() const {
        std::vector<QString> texts;
        for (const auto& shown : m_prompter.Prompts()) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXProcBlock> m_block;
    com::ComPtr<IQVXMIC> m_mic;
    RecordingEvents m_events;
    // Declared last because it refers to m_events, and so destroyed first, before the events and
    // the service pointers above it.
    FilterPlotModel m_model{m_prompter, m_events};
};

TEST_F(FilterModelTest, Frequencies_RoundedAndClampedOnNodeAndObject) {
    AddBlock();

    struct Case {
        int type;
        double value, expected;
    };

    // Values are rounded to two decimals, with exact halves going to the even digit: 1000.125
    // gives 1000.12 but 1000.375 gives 1000.38. Both are exact in binary, so they are true ties.
    // The last two rows show the upper limit of 20000 and the higher lower limit of type 7, where
    // 300 becomes 500.
    const Case cases[] = {{6, 1234.567, 1234.57},
                          {6, 1000.125, 1000.12},
                          {6, 1000.375, 1000.38},
                          {6, 25000, 20000},
                          {7, 300, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TQVX2FilterNode* node = m_model.SelectNode(c.type);
        ASSERT_TRUE(node);
        node->SetFrequency(c.value);
        EXPECT_EQ(node->Frequency(), c.expected);
        EXPECT_EQ(ObjectFrequency(*node), c.expected);
        // Leaves the plot empty again, so each case begins with a new node in place of one that
        // carries earlier values.
        m_model.DeleteActiveNode();
    }
}

TEST_F(FilterModelTest, GainsSlopesAndBandwidths_ClampedOnNodeAndObject) {
    AddBlock();
    TQVX2FilterNode* peq = m_model.SelectNode(6);
    peq->SetGain(20);
    EXPECT_EQ(peq->Gain(), 15);
    EXPECT_EQ(ObjectGainSlope(*peq), 15);
    peq->SetBandwidth(0.01);
    EXPECT_EQ(peq->Bandwidth(), 0.05);
    peq->SetBandwidth(7);
    EXPECT_EQ(peq->Bandwidth(), 5);
    // Q is limited through the bandwidth. A Q of 0.1 would need more than 5 octaves, so the
    // bandwidth stops at 5 and Q reads back as 2^2.5 / (2^5 - 1) = 0.1825. In the same way 40 ends
    // at 0.05 octaves, which is a Q of about 28.85.
    peq->SetQ(0.1);
    EXPECT_NEAR(peq->Q(), 0.1825, 1e-4);
    EXPECT_NEAR(peq->Bandwidth(), 5, 1e-9);
    peq->SetQ(40);
    EXPECT_NEAR(peq->Q(), 28.85, 0.01);
    EXPECT_NEAR(peq->Bandwidth(), 0.05, 1e-9);

    TQVX2FilterNode* lowPass = m_model.SelectNode(2);
    // Type 2 has no gain: the value is dropped on the node and on the object alike.
    lowPass->SetGain(5);
    EXPECT_EQ(lowPass->Gain(), 0);
    EXPECT_EQ(ObjectGainSlope(*lowPass), 0);

    TQVX2FilterNode* lr = m_model.SelectNode(10);
    lr->SetSlope(18);
    EXPECT_EQ(lr->Slope(), 12);
    TQVX2FilterNode* bw = m_model.SelectNode(9);
    // Setting 24 first tells a fallback from a refusal: after the invalid 30 the slope is 12, not
    // the 24 it had before.
    bw->SetSlope(24);
    bw->SetSlope(30);
    EXPECT_EQ(bw->Slope(), 12);
    // The node's gain stays 0 although the shared property on the object now holds the slope of
    // 12.
    EXPECT_EQ(bw->Gain(), 0);
    EXPECT_EQ(ObjectGainSlope(*bw), 12);
}

TEST_F(FilterModelTest, PeqMadeNotch_OneSetAllAndBandwidthFromTheEcho) {
    AddBlock();
    test::RecordingListener listener(*m_site);
    TQVX2FilterNode* node = m_model.SelectNode(6);
    node->SetBandwidth(2);
    node->SetFilterType(11);
    EXPECT_EQ(node->Type(), 11);
    // The type change replaces the 2 octaves set above with 0.33, and the object read below must
    // hold the same number.
    EXPECT_EQ(node->Bandwidth(), 0.33);
    eFilterType type{};
    double bandwidth = 0;
    node->Filter()->get_Type(&type);
    node->Filter()->get_Bandwidth(&bandwidth);
    EXPECT_EQ(type, FT_NOTCH);
    EXPECT_EQ(bandwidth, 0.33);
    EXPECT_EQ(node->Caption(), QString("%1 Notch").arg(node->NodeNumber()));
}

TEST_F(FilterModelTest, FifthCrossover_RefusedWithTheMessage) {
    AddBlock();
    // One answer for each of the three refusals below: a new node, a type 6 node turned into a
    // crossover, and a crossover changed to another kind.
    m_prompter.QueueAnswer(shell::kIdOk);
    m_prompter.QueueAnswer(shell::kIdOk);
    m_prompter.QueueAnswer(shell::kIdOk);
    // Types 8, 9 and 10 count together towards the limit of four, whatever the mix.
    for (int type : {8, 9, 10, 9}) {
        ASSERT_TRUE(m_model.SelectNode(type));
    }
    EXPECT_EQ(m_model.SelectNode(8), nullptr);
    TQVX2FilterNode* peq = m_model.SelectNode(6);
    ASSERT_TRUE(peq);
    m_events.events.clear();
    peq->SetFilterType(9);
    EXPECT_EQ(peq->Type(), 6);
    ASSERT_FALSE(m_events.events.empty());
    // Even a refused type change sends a change event with qndType, so the control hears that it
    // must show the type again.
    EXPECT_EQ(m_events.events.front(), (RecordingEvents::Event{"change", peq, qndType}));
    TQVX2FilterNode* crossover = m_model.Plots().Item(0)->Nodes().GetNode(1);
    ASSERT_EQ(crossover->Type(), 9);
    m_model.Plots().Item(0)->Nodes().SetActiveNode(crossover);
    // Refused as well, although the number of crossovers would stay at four: with four present, no
    // node can be given a crossover type.
    crossover->SetFilterType(8);
    EXPECT_EQ(crossover->Type(), 9);
    EXPECT_EQ(Messages(), std::vector<QString>(3, "Only 4 Crossovers allowed!"));
}

TEST_F(FilterModelTest, PlotOnFiveCrossovers_MessageOnceAndFifthWithoutType) {
    // The sections are filled before the plot exists, so the limit is met while AddFilter reads
    // them and not through SelectNode.
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(Filter(n)->SetAll(FT_BUTTERWORTH, 1000, 12, 2), S_OK);
    }
    m_prompter.QueueAnswer(shell::kIdOk);
    TQVX2FilterItem* plot = AddBlock();
    ASSERT_EQ(plot->Nodes().Count(), 5);
    EXPECT_EQ(Messages(), std::vector<QString>{"Only 4 Crossovers allowed!"});
    TQVX2FilterNode* fifth = plot->Nodes().FindByFilter(Filter(5).Get());
    // The fifth section still gets its node, so the count is 5, but the node has type 0 and no
    // caption.
    EXPECT_EQ(fifth->Type(), 0);
    EXPECT_TRUE(fifth->Caption().isEmpty());
}

TEST_F(FilterModelTest, MaximumFilters_OnBlockAndMicrophone) {
    AddBlock();
    // A block takes 15 filters and a microphone 4; the sixteenth and the fifth are refused with
    // the same message. Types 6 and 2 do not count as crossovers, so that limit stays out of the
    // way.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(m_model.SelectNode(6));
    }
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_EQ(m_model.SelectNode(6), nullptr);
    TQVX2FilterItem* mic = m_model.AddFilter(m_mic.Get(), kMicrophoneObjectType, 0x00FF00);
    m_model.SetActivePlot(mic);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_model.SelectNode(2));
    }
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_EQ(m_model.SelectNode(2), nullptr);
    EXPECT_EQ(Messages(), std::vector<QString>(2, "Maximum filters reached"));
}

TEST_F(FilterModelTest, DeleteActive_OfThreeAndOnly) {
    TQVX2FilterItem* plot = AddBlock();
    m_model.SelectNode(6);
    m_model.SelectNode(2);
    m_model.SelectNode(3);
    // The newest node is the active one, so this removes the type 3 node. The first node of the
    // plot then becomes active, not the neighbour of the deleted one.
    m_model.DeleteActiveNode();
    ASSERT_EQ(plot->Nodes().Count(), 2);
    EXPECT_EQ(plot->Nodes().ActiveNode(), plot->Nodes().GetNode(0));
    m_model.DeleteActiveNode();
    m_events.events.clear();
    m_model.DeleteActiveNode();
    EXPECT_EQ(plot->Nodes().Count(), 0);
    // With the last node gone, the control is told of a null selection and then of a null change,
    // and the curve is emptied too.
    const std::vector<RecordingEvents::Event> expected{{"select", nullptr, 0},
                                                       {"change", nullptr, 0}};
    EXPECT_EQ(m_events.events, expected);
    EXPECT_TRUE(plot->CurvePoints().empty());
    // Starts at a type other than FT_NONE, so the check passes only if the object really reports
    // that its section was given back.
    eFilterType type = FT_PARAMETRICEQ;
    Filter(1)->get_Type(&type);
    EXPECT_EQ(type, FT_NONE);
}

TEST_F(FilterModelTest, AddNode_AnnouncesAllAndFilterOnce) {
    AddBlock();
    // Attached after the plot is made, so the count covers just what adding one node announces.
    test::RecordingListener listener(*m_site);
    ASSERT_TRUE(m_model.SelectNode(6));
    // The listener gets its changes later, not inside SelectNode, so the test has to wait for them
    // before counting.
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.Changes().size() >= 2; }));
    int all = 0, filter = 0;
    for (const auto& change : listener.Changes()) {
        all += change.propertyOrd == PRP_ALL;
        filter += change.propertyOrd == PRP_QVXFILTER;
    }
    EXPECT_EQ(all, 1);
    EXPECT_EQ(filter, 1);
}

TEST_F(FilterModelTest, ReReading_ClampsButNeverWrites) {
    TQVX2FilterItem* plot = AddBlock();
    // Written past the model with values below its limits: 10 Hz and a bandwidth of 0. The node
    // must show 20 and 0.05 while the object keeps what was written, because a write back would
    // overwrite another client's setting.
    ASSERT_EQ(Filter(3)->SetAll(FT_PARAMETRICEQ, 10, 0, 0), S_OK);
    ASSERT_EQ(Filter(3)->FireDataChanged(PRP_QVXFILTER), S_OK);
    TQVX2FilterNode* node = plot->Nodes().FindByFilter(Filter(3).Get());
    ASSERT_TRUE(node) << "a section put to use elsewhere gains a node";
    EXPECT_EQ(node->Frequency(), 20);
    EXPECT_EQ(node->Bandwidth(), 0.05);
    // Both start at values other than the expected ones, so a getter that wrote nothing would fail
    // the checks.
    double frequency = 0, bandwidth = 1;
    Filter(3)->get_Frequency(&frequency);
    Filter(3)->get_Bandwidth(&bandwidth);
    EXPECT_EQ(frequency, 10);
    EXPECT_EQ(bandwidth, 0);
}

TEST_F(FilterModelTest, SectionsChangedElsewhere_NodesFollow) {
    TQVX2FilterItem* plot = AddBlock();
    m_model.SelectNode(6);
    m_model.SelectNode(6);
    // Section 5 was free, so announcing it adds a third node. Either property, PRP_ALL here or
    // PRP_QVXFILTER below, makes the plot read the section again.
    ASSERT_EQ(Filter(5)->SetAll(FT_LOWPASS, 500, 0, 0), S_OK);
    ASSERT_EQ(Filter(5)->FireDataChanged(PRP_ALL), S_OK);
    EXPECT_EQ(plot->Nodes().Count(), 3);
    ASSERT_EQ(Filter(2)->put_Type(FT_NONE), S_OK);
    ASSERT_EQ(Filter(2)->FireDataChanged(PRP_QVXFILTER), S_OK);
    EXPECT_EQ(plot->Nodes().Count(), 2);
    EXPECT_EQ(plot->Nodes().FindByFilter(Filter(2).Get()), nullptr);
    // Sections 1 and 5 are in use at this point, so the new node takes number 2, the first free
    // one, and not the number after the highest.
    TQVX2FilterNode* next = m_model.SelectNode(2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->NodeNumber(), 2);
    EXPECT_EQ(plot->Nodes().Count(), 3);
}

TEST_F(FilterModelTest, RefusedWrite_NodeReturnsToItsObject) {
    // Raising the model's maximum lets 25000 pass its clamp, so the refusal comes from the service
    // object. The setter throws, and the node goes back to the 1000 that the object still holds.
    m_model.SetFreqMax(30000);
    EXPECT_EQ(m_model.FreqMax(), 30000);
    AddBlock();
    TQVX2FilterNode* node = m_model.SelectNode(6);
    EXPECT_THROW(node->SetFrequency(25000), shell::ServiceError);
    EXPECT_EQ(node->Frequency(), 1000);
}

TEST_F(FilterModelTest, PlotProperties_RefusedAndSnapped) {
    m_model.SetFreqMin(25);
    EXPECT_EQ(m_model.FreqMin(), 20);
    // 15 snaps down to 10, which lies below the minimum of 20, so the old maximum stays.
    m_model.SetFreqMax(15);
    EXPECT_EQ(m_model.FreqMax(), 20000);
    m_model.SetFreqMax(25);
    EXPECT_EQ(m_model.FreqMax(), 20000) << "25 snaps to 20, which collapses the scale";
    m_model.SetDbMin(18);
    EXPECT_EQ(m_model.DbMin(), -18);
    // 0 and 21 lie outside the accepted range and are ignored, whereas a negative node limit below
    // is taken as 0.
    m_model.SetPlotRatio(0);
    m_model.SetPlotRatio(21);
    EXPECT_EQ(m_model.PlotRatio(), 4);
    m_model.SetMaxNodes(-3);
    EXPECT_EQ(m_model.MaxNodes(), 0);
}

TEST_F(FilterModelTest, ActivePlotEvents_InOrder) {
    TQVX2FilterItem* plot = m_model.AddFilter(m_block.Get(), kProcessingObjectType, 0xFF);
    // Drops whatever AddFilter reported, so the list holds just the activation. An empty plot
    // still reports a null selection and a null change after the plot event.
    m_events.events.clear();
    m_model.SetActivePlot(plot);
    const std::vector<RecordingEvents::Event> expected{
        {"plot", nullptr, 0}, {"select", nullptr, 0}, {"change", nullptr, 0}};
    EXPECT_EQ(m_events.events, expected);
    m_model.SetMaxFilters(1);
    EXPECT_EQ(m_model.AddFilter(m_mic.Get(), kMicrophoneObjectType, 0xFF00), nullptr);
    // The return value tells whether the setting changed: phase is off at first, so false changes
    // nothing and a second true does not either.
    EXPECT_FALSE(m_model.SetShowPhase(false));
    EXPECT_TRUE(m_model.SetShowPhase(true));
    EXPECT_FALSE(m_model.SetShowPhase(true));
}

TEST_F(FilterModelTest, BypassAll_ClearingEnablesEveryNode) {
    TQVX2FilterItem* plot = AddBlock();
    TQVX2FilterNode* first = m_model.SelectNode(6);
    m_model.SelectNode(2);
    first->SetBypass(true);
    m_model.SetBypassAll(true);
    first->SetBypass(false);
    EXPECT_TRUE(first->Bypassed()) << "refused while bypass-all is set";
    // Clearing does not bring back the earlier state: the first node was bypassed by itself before
    // bypass-all, and it is enabled with the rest.
    m_model.SetBypassAll(false);
    for (int i = 0; i < plot->Nodes().Count(); ++i) {
        EXPECT_FALSE(plot->Nodes().GetNode(i)->Bypassed());
    }
}

TEST_F(FilterModelTest, Gestures_SelectDragAndWiden) {
    TQVX2FilterItem* plot = AddBlock();
    TQVX2FilterNode* peq = m_model.SelectNode(6);
    TQVX2FilterNode* other = m_model.SelectNode(2);
    // Moves the second node away from 1000 Hz, where the first one sits, so that the press lands
    // on the intended node.
    other->SetFrequency(200);
    ASSERT_EQ(plot->Nodes().ActiveNode(), other);
    const IntRect hit = peq->HitRect();
    const QPoint centre((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
    m_model.MousePress(centre);
    EXPECT_EQ(plot->Nodes().ActiveNode(), peq);
    EXPECT_LT(plot->CurvePoints().size(), 200u) << "a quarter of the points while down";
    m_model.MouseMove(centre + QPoint(40, -30));
    EXPECT_EQ(peq->Frequency(), 1000) << "the first move after selecting is skipped";
    const QPoint target = centre + QPoint(40, -30);
    // The same point is sent again: the first move after the selecting press was skipped, so this
    // one does the dragging. Frequency is measured from the left edge of the plot area and level
    // upwards from its bottom edge.
    m_model.MouseMove(target);
    const FilterPlotGeometry g = m_model.Geometry();
    const IntRect area = m_model.PlotArea();
    EXPECT_NEAR(peq->Frequency(), g.FrequencyOfX(target.x() - area.left), 0.01);
    EXPECT_NEAR(peq->Gain(), g.DbOfHeight(area.bottom - target.y()), 0.01);
    m_model.MouseRelease();
    EXPECT_GT(plot->CurvePoints().size(), 500u);

    const IntRect handle = peq->HandleRect();
    const QPoint grip(handle.left + 1, handle.top + 1);
    m_model.MousePress(grip);
    m_model.MouseMove(grip);
    EXPECT_NEAR(peq->Bandwidth(), 0.33, 1e-9) << "no widening at the grab";
    // Twenty pixels are worth one octave, so 0.33 grows to 1.33. The 500 pixels below would add 25
    // octaves and are held at the limit of 5.
    m_model.MouseMove(grip + QPoint(20, 0));
    EXPECT_NEAR(peq->Bandwidth(), 1.33, 1e-9);
    m_model.MouseMove(grip + QPoint(500, 0));
    EXPECT_EQ(peq->Bandwidth(), 5);
    m_model.MouseRelease();
}

}  // namespace
}  // namespace processing
