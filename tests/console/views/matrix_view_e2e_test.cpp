// The matrix view against the simulated unit site: a row report of the unit reaches the grid.

#include <gtest/gtest.h>

#include "console/views/matrix_view.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

using ::test::kSarn;

class MatrixViewE2eTest : public ConnectedSiteTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Connect(kSarn, ID_DovranceSarnUnit)); }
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
