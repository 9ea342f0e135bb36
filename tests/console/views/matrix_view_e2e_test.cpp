// The matrix view against the simulated unit site: a row report of the unit reaches the grid.

#include <gtest/gtest.h>

#include "console/shell/site_events.h"
#include "console/views/matrix_view.h"
#include "tests/console/support/sim_site_fixture.h"

namespace views {
namespace {

constexpr sim::UnitAddress kSarn{13, 0};  // unit type 54, device id 0

class FinishReceiver final : public shell::SiteEventHandler {
  public:
    void AsyncFinish(eAsyncFinish code) override { finishes.push_back(code); }

    std::vector<eAsyncFinish> finishes;
};

class MatrixViewE2eTest : public test::SimSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kSarn}}));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_DovranceSarnUnit, kSarn.deviceId);
        ASSERT_TRUE(m_unit);
        m_events = std::make_unique<shell::SiteEvents>(*m_site, m_finishes, m_timers);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
        ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
    }

    void TearDown() override { m_events.reset(); }

    FinishReceiver m_finishes;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::unique_ptr<shell::SiteEvents> m_events;
    shell::TUserInterface m_ui;
};

TEST_F(MatrixViewE2eTest, RowReportOfTheUnitReachesItsRow) {
    TfrmMatrixView view(m_context, m_ui);
    view.resize(900, 700);
    view.Activate(m_unit.Get(), nullptr);
    TMatrixAdapterCom& source = view.Adapter();
    // The unit's matrix is known once the unit has reported it.
    int row = 0;
    int col = 0;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        row = source.RowIndex(5, grp_M);
        col = source.ColIndex(3, grp_O);
        return row > 0 && col > 0;
    }));
    source.Reload();
    const int before = source.Status(col, row);
    const std::uint32_t routes = 1u << (col - 1);
    ASSERT_EQ(m_sim->ReportMatrixRow(kSarn, grp_M, 5, {routes, 0, 0, 0, 0, 0}), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return source.Status(col, row) == MTRX_GATED; }))
        << "was " << before;
    for (int other = 1; other <= source.ColCount(); ++other) {
        if (other != col && source.Status(other, row) != MTRX_INVALID) {
            EXPECT_EQ(source.Status(other, row), MTRX_DISABLED) << other;
        }
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

}  // namespace
}  // namespace views
