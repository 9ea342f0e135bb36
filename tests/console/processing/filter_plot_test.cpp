/*
 * Tests the filter plot widget from the outside, with simulated mouse input, Qt signal spies and a
 * rendered picture. Mouse events reach the widget, its model moves the node, the node writes to
 * the service object, and the widget raises signals about it. The service objects must outlive
 * their plots, so the fixture keeps references to them, and each test removes its plots before it
 * ends.
 */
#include "console/processing/filter/filter_plot.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace processing {
namespace {

class FilterPlotTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_unit);
        m_plot.resize(640, 360);
        m_plot.Model().SetActiveNodeColor(0x00FF00);
    }

    // Keeps a second reference in m_channels, so a caller may pass a temporary straight to
    // AddFilter and the block still exists when its plot is removed.
    com::ComPtr<IQVXProcBlock> Block(short index) {
        com::ComPtr<IQVXProcBlock> block;
        EXPECT_EQ(m_unit->get_QVXProcBlock(index, block.ReleaseAndGetAddressOf()), S_OK);
        m_channels.push_back(block);
        return block;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::vector<com::ComPtr<IUnknown>> m_channels;
    // Declared last, so the widget is destroyed before the service references it may still use.
    TQVX2Filter m_plot{m_prompter};
};

TEST_F(FilterPlotTest, DragByMouse_MovesTheActiveNodeAndRaisesChanges) {
    FilterPlotModel& model = m_plot.Model();
    com::ComPtr<IQVXProcBlock> block = Block(1);
    TQVX2FilterItem* item = model.AddFilter(block.Get(), kProcessingObjectType, 0x0000FF);
    // The spies are connected after AddFilter, so the single plot selection counted below comes
    // from Activate.
    QSignalSpy plotSelect(&m_plot, &TQVX2Filter::OnPlotSelect);
    QSignalSpy change(&m_plot, &TQVX2Filter::OnNodeChange);
    item->Activate();
    EXPECT_EQ(plotSelect.count(), 1);
    TQVX2FilterNode* node = model.SelectNode(6);
    ASSERT_TRUE(node);
    const IntRect hit = node->HitRect();
    const QPoint centre((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
    QTest::mousePress(&m_plot, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&m_plot, centre + QPoint(60, -40));
    // One pixel further, because the model may skip the first move after a press; the second move
    // is sure to drag. Right raises the frequency and up, a smaller y, raises the gain.
    QTest::mouseMove(&m_plot, centre + QPoint(61, -41));
    QTest::mouseRelease(&m_plot, Qt::LeftButton, {}, centre + QPoint(61, -41));
    EXPECT_GT(node->Frequency(), 1000);
    EXPECT_GT(node->Gain(), 0);
    double frequency = 0;
    node->Filter()->get_Frequency(&frequency);
    EXPECT_EQ(frequency, node->Frequency());
    EXPECT_GT(change.count(), 0);
    model.RemoveFilter(block.Get());
}

TEST_F(FilterPlotTest, Window_MicrophoneAndThreeProcessingPlots) {
    FilterPlotModel& model = m_plot.Model();
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(m_unit->get_QVXMIC(1, mic.ReleaseAndGetAddressOf()), S_OK);
    m_channels.push_back(mic);
    model.AddFilter(mic.Get(), kMicrophoneObjectType, 0x008000);
    const std::uint32_t colours[] = {0x0000FF, 0xFF0000, 0xFF00FF};
    std::vector<TQVX2FilterItem*> plots;
    for (short i = 1; i <= 3; ++i) {
        plots.push_back(model.AddFilter(Block(i).Get(), kProcessingObjectType, colours[i - 1]));
    }
    // Runs backwards so that the first block's plot ends up active and its crossover, added last,
    // is the node dragged below. For i = 2 the nodes get 1200 Hz, -2 dB and 14000 Hz; for i = 0
    // they get 400 Hz, 6 dB and 8000 Hz.
    for (int i = 2; i >= 0; --i) {
        plots[i]->Activate();
        TQVX2FilterNode* peq = model.SelectNode(6);
        peq->SetFrequency(400 * (i + 1));
        peq->SetGain(6 - 4 * i);
        TQVX2FilterNode* cut = model.SelectNode(9);
        cut->SetFrequency(8000 + 3000 * i);
    }
    m_plot.SetMatrixVisible(true);
    EXPECT_TRUE(model.SetShowPhase(true));
    m_plot.show();
    TQVX2FilterNode* node = model.GetActiveNode();
    const IntRect hit = node->HitRect();
    const QPoint centre((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
    QTest::mousePress(&m_plot, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&m_plot, centre + QPoint(-30, 20));
    QTest::mouseMove(&m_plot, centre + QPoint(-31, 21));
    QTest::mouseRelease(&m_plot, Qt::LeftButton, {}, centre + QPoint(-31, 21));
    // Only the size is checked here, against the resize in SetUp; the drawing itself is saved as a
    // screenshot for a person to look at.
    const QImage image = m_plot.grab().toImage();
    EXPECT_EQ(image.size(), QSize(640, 360));
    test::SaveScreenshot(m_plot, QStringLiteral("filter-plot"));
    // Covers the microphone and the three blocks, since Block() added each block to the same list.
    for (const auto& channel : m_channels) {
        model.RemoveFilter(channel.Get());
    }
}

}  // namespace
}  // namespace processing
