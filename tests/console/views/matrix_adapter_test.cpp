// The matrix data source against real units of the service: binding, caches, copy and paste,
// its own writes and the notices of other sources, clearing, indexes from outside; and the
// preset's crosspoint records as statuses.

#include <gtest/gtest.h>

#include <algorithm>

#include "console/shell/service_error.h"
#include "console/views/matrix_adapter_com.h"
#include "service/idl/listener_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"

namespace views {
namespace {

// Logs every notice of a data source.
class RecordingGrid final : public MatrixGridProtocol {
  public:
    // Enable changes are only counted and stay out of `notices`, so tests that compare the whole
    // log are unaffected by them and must read this counter separately.
    void CellEnableChanged(int, int) override { ++enableChanges; }

    void CellValueChanged(int col, int row) override { Log("value", col, row); }

    void CellChanged(int col, int row) override { Log("cell", col, row); }

    // `isRow` is logged as a number: 1 for a row label, 0 for a column label. "label 1,0" is
    // therefore the column label at index 1.
    void LabelChanged(int index, bool isRow) override { Log("label", index, isRow); }

    // The row takes the second place and the first is a fixed 0, matching the col,row order of the
    // cell notices: row 1 reads "row 0,1".
    void RowChanged(int row) override { Log("row", 0, row); }

    void Reloaded() override { Log("reloaded", 0, 0); }

    void Repaint() override { Log("repaint", 0, 0); }

    void AdapterDestroyed() override { Log("destroyed", 0, 0); }

    // Builds the text that tests compare literally, so a change of this format breaks their
    // expected strings. Log("cell", 2, 5) gives "cell 2,5".
    void Log(const char* what, int a, int b) {
        notices.push_back(QStringLiteral("%1 %2,%3").arg(QString::fromLatin1(what)).arg(a).arg(b));
    }

    // Counts by the start of the text, so a caller passes the whole notice word: "reloaded" and
    // "repaint" both begin with "re", and that prefix would count the two together.
    int Count(const QString& prefix) const {
        return static_cast<int>(
            std::count_if(notices.begin(), notices.end(), [&](const QString& n) {
                return n.startsWith(prefix);
            }));
    }

    // Kept in order of arrival, so a comparison with a full vector checks the number and order of
    // the notices as well as their content.
    std::vector<QString> notices;
    int enableChanges = 0;
};

// Joins one unit, one data source and one recording grid. The grid is attached before the unit is
// bound, so its log may already hold notices of the binding; tests that inspect `m_grid` clear it
// just before the action they check.
class MatrixAdapterTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_jyr);
        ASSERT_EQ(m_jyr->get_QVXMatrix(m_matrix.ReleaseAndGetAddressOf()), S_OK);
        m_source.AttachGrid(m_grid);
        m_source.SetQvxUnit(m_jyr.Get());
    }

    // The first column and a row of `group` whose crosspoint exists.
    MatrixCell CellOf(eGroup group) {
        // Rows and columns of the data source count from 1 up to and including their totals, which
        // leaves 0 free to mean that nothing was found.
        for (int row = 1; row <= m_source.RowCount(); ++row) {
            if (m_source.RowGroup(row) != group) {
                continue;
            }
            for (int col = 1; col <= m_source.ColCount(); ++col) {
                // MTRX_INVALID marks a column that has no crosspoint with this row. Such a cell is
                // skipped because the tests need one whose status can be written.
                if (m_source.Status(col, row) != MTRX_INVALID) {
                    return {col, row};
                }
            }
        }
        // A default cell means that no row of the group has a usable crosspoint. Tests that depend
        // on a cell compare it with MatrixCell{} before they use it.
        return {};
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    com::ComPtr<IQVXMatrix> m_matrix;
    RecordingGrid m_grid;
    // Declared after `m_grid` so that it is destroyed first: its destructor sends AdapterDestroyed
    // to the attached grids, and the grid must still exist to receive that call.
    TMatrixAdapterCom m_source{m_prompter};
};

TEST_F(MatrixAdapterTest, BindingTheSameUnitAgainOnlyReloads) {
    short filters = 0;
    ASSERT_EQ(m_source.Listener().Listener()->get_NumDataFilters(&filters), S_OK);
    EXPECT_EQ(filters, 7);
    EXPECT_EQ(m_source.Model(), 2);
    m_grid.notices.clear();
    m_source.SetQvxUnit(m_jyr.Get());
    // The whole log is compared, so a second binding may send one reload and nothing else.
    EXPECT_EQ(m_grid.notices, std::vector<QString>{"reloaded 0,0"});
    ASSERT_EQ(m_source.Listener().Listener()->get_NumDataFilters(&filters), S_OK);
    EXPECT_EQ(filters, 7) << "filters not registered again";
}

TEST_F(MatrixAdapterTest, ColumnCountWithAndWithoutVirtualColumns) {
    short cols = 0;
    // The unit's own count includes the virtual columns, while the data source hides them until
    // asked. If the unit reported 12, ColCount() would be 8 at first and 12 after
    // SetShowVirtual(true).
    ASSERT_EQ(m_matrix->get_NumCols(&cols), S_OK);
    EXPECT_EQ(m_source.VirtualColCount(), 4);
    EXPECT_EQ(m_source.ColCount(), cols - 4);
    m_source.SetShowVirtual(true);
    EXPECT_EQ(m_source.ColCount(), cols);
    EXPECT_TRUE(m_source.IsDisabled(1, 1)) << "only the virtual columns are editable";
    EXPECT_FALSE(m_source.IsDisabled(cols, 1));
}

TEST_F(MatrixAdapterTest, LookupOfAMissingChannelAnswersZeroEachTime) {
    EXPECT_EQ(m_source.RowIndex(40, grp_M), 0);
    // The same lookup is repeated because a first miss might be remembered: the second answer has
    // to be 0 as well, not some leftover of the first.
    EXPECT_EQ(m_source.RowIndex(40, grp_M), 0);
    EXPECT_EQ(m_source.ColIndex(1, grp_O), 1);
    EXPECT_TRUE(m_source.RowNameOf(40, grp_M).isEmpty());
    EXPECT_EQ(m_source.RowIndex(300, grp_L), 0) << "channels above 13 are looked up too";
}

TEST_F(MatrixAdapterTest, CopyAndPasteFollowTheRowKinds) {
    const MatrixCell mic = CellOf(grp_M);
    const MatrixCell line = CellOf(grp_L);
    ASSERT_NE(mic, MatrixCell{});
    ASSERT_NE(line, MatrixCell{});
    ASSERT_TRUE(m_source.CopyCell(mic));
    EXPECT_FALSE(m_source.PasteCell(line)) << "a microphone cell never goes to a line row";

    // The target is the next column of the same row, so source and target share the row kind and
    // the paste is allowed.
    MatrixCell otherMic = mic;
    otherMic.col = mic.col + 1;
    m_source.SetStatus(mic.col, mic.row, MTRX_GATED);
    m_source.SetLevel(mic.col, mic.row, -6);
    ASSERT_TRUE(m_source.CopyCell(mic));
    // Created after the two preparing writes, so that the first two changes it is expected to hold
    // are those of the paste: status first, then level.
    test::RecordingListener recorder(*m_site);
    ASSERT_TRUE(m_source.PasteCell(otherMic));
    EXPECT_EQ(m_source.Status(otherMic.col, otherMic.row), MTRX_GATED);
    EXPECT_EQ(m_source.Level(otherMic.col, otherMic.row), -6);
    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.Changes().size() >= 2; }));
    const auto changes = recorder.Changes();
    EXPECT_EQ(changes[0].propertyOrd, PRP_STATUS);
    EXPECT_EQ(changes[1].propertyOrd, PRP_LEVEL);
    // The notice carries a channel counted from 0 while cells count columns from 1, so a paste
    // into column 2 is reported as channel 1.
    EXPECT_EQ(changes[0].channel, otherMic.col - 1);

    // Preset mode without a preset: no row is included, so every cell is disabled.
    m_source.SetPresetMode(true);
    EXPECT_FALSE(m_source.PasteCell(otherMic));
    EXPECT_FALSE(m_source.CanCopy(mic));
    m_source.SetRowIncluded(mic.row, true);
    EXPECT_TRUE(m_source.IsDisabled(mic.col, mic.row)) << "nothing to include into";
}

// Two data sources share one unit. A status write by one must reach the other as a single cell
// notice through the event loop, while the writer's own grid hears no cell notice.
TEST_F(MatrixAdapterTest, OwnWritesReachOnlyTheOtherDataSources) {
    RecordingGrid otherGrid;
    TMatrixAdapterCom other(m_prompter);
    other.AttachGrid(otherGrid);
    other.SetQvxUnit(m_jyr.Get());
    const MatrixCell cell = CellOf(grp_L);
    m_grid.notices.clear();
    otherGrid.notices.clear();

    m_source.SetStatus(cell.col, cell.row, MTRX_ENABLED);
    ASSERT_TRUE(ProcessEventsUntil([&] { return otherGrid.Count("cell") == 1; }));
    EXPECT_EQ(otherGrid.notices.back(), QStringLiteral("cell %1,%2").arg(cell.col).arg(cell.row));
    EXPECT_EQ(other.Status(cell.col, cell.row), MTRX_ENABLED);
    // One more round of events gives a late notice the chance to arrive, so the zero count that
    // follows is not merely a matter of checking too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_grid.Count("cell"), 0);
    // A write must not leave the writer's data handler suspended.
    EXPECT_FALSE(m_source.Listener().DataHandlerSuspended());

    m_source.SetLevel(cell.col, cell.row, 3.5);
    // Checked before events are processed again, so the writer's grid hears of a level directly.
    // The count runs from the last clearing of the log, so the earlier status write and this level
    // write together gave one value notice.
    EXPECT_EQ(m_grid.Count("value"), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return other.Level(cell.col, cell.row) == 3.5; }));
}

TEST_F(MatrixAdapterTest, ClearEmptiesTheMatrixAndTheOthersReread) {
    RecordingGrid otherGrid;
    TMatrixAdapterCom other(m_prompter);
    other.AttachGrid(otherGrid);
    other.SetQvxUnit(m_jyr.Get());
    const MatrixCell cell = CellOf(grp_L);
    m_source.SetStatus(cell.col, cell.row, MTRX_ENABLED);
    // The other source must hold the enabled status before the matrix is cleared; otherwise its
    // disabled status at the end could be a value it never changed, and would not prove a new
    // read.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return other.Status(cell.col, cell.row) == MTRX_ENABLED; }));
    otherGrid.notices.clear();
    m_grid.notices.clear();

    m_source.Clear();
    // The clearing source shows the new status at once, without waiting for events. Its grid may
    // be reloaded more than once but is repainted exactly once.
    EXPECT_EQ(m_source.Status(cell.col, cell.row), MTRX_DISABLED);
    EXPECT_GE(m_grid.Count("reloaded"), 1);
    EXPECT_EQ(m_grid.Count("repaint"), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return otherGrid.Count("reloaded") >= 1; }));
    EXPECT_EQ(other.Status(cell.col, cell.row), MTRX_DISABLED);
}

TEST_F(MatrixAdapterTest, IndexesFromOutsideAreChecked) {
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    // Sends a notice as another source would, with `channel` as the column and `item` as the row,
    // both counted from 0. The ASSERT inside leaves only the lambda, so the test itself goes on
    // after a failed call.
    const auto fire = [&](short channel, short item, ePropertyOrd propId) {
        ASSERT_EQ(
            listener->FireDataChanged(ID_QVXQarUnit, 0, grp_X, channel, item, nullptr, propId),
            S_OK);
    };
    m_grid.notices.clear();
    // 255 in both places does not name a cell but stands for the whole matrix, so it leads to a
    // reload instead of being dropped as out of range.
    fire(255, 255, PRP_STATUS);
    EXPECT_EQ(m_grid.notices, std::vector<QString>{"reloaded 0,0"}) << "the whole matrix";
    m_grid.notices.clear();
    // These four notices cover a column too high, a row too high, both negative, and a row notice
    // too high. The log is checked once after all of them, so none may leave a trace.
    fire(200, 0, PRP_STATUS);
    fire(0, 120, PRP_LEVEL);
    fire(-5, -5, PRP_STATUS);
    fire(0, 90, PRP_STATUSROW);
    EXPECT_TRUE(m_grid.notices.empty()) << "a cell beyond the matrix is ignored";
    // The smallest valid row is still accepted: item 0 becomes row 1 of the grid.
    fire(0, 0, PRP_STATUSROW);
    EXPECT_EQ(m_grid.notices, std::vector<QString>{"row 0,1"});
}

TEST_F(MatrixAdapterTest, NewNameOfAnOutputReachesItsColumn) {
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_O, 2, u"Foyer"), S_OK);
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    m_grid.notices.clear();
    // The name is already stored in the unit; this notice is what makes the data source read it
    // again. Output channels count from 1 here, so channel 2 is passed unchanged to ColIndex
    // below.
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_O, 2, 0, nullptr, PRP_CHILDNAME),
              S_OK);
    const int col = m_source.ColIndex(2, grp_O);
    EXPECT_EQ(m_source.ColName(col), "Foyer");
    // LabelChanged takes an index counted from 0, unlike ColName: column 2 would be logged as
    // "label 1,0".
    EXPECT_EQ(m_grid.notices, std::vector<QString>{QStringLiteral("label %1,0").arg(col - 1)});
}

TEST_F(MatrixAdapterTest, DestroyedSourceClearsItsGrids) {
    RecordingGrid grid;
    {
        TMatrixAdapterCom source(m_prompter);
        source.AttachGrid(grid);
        // Attaching the same grid twice must not register it twice, or the end of the inner scope
        // would log two "destroyed" notices.
        source.AttachGrid(grid);
    }
    EXPECT_EQ(grid.notices, std::vector<QString>{"destroyed 0,0"});
}

TEST_F(MatrixAdapterTest, PresetRowNoticeWithoutABoundPresetChangesNothing) {
    m_source.SetPresetMode(true);
    EXPECT_FALSE(m_source.HasPreset()) << "the unit edits no preset";
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    m_grid.notices.clear();
    // Reset apart from the log because enable changes are not written there.
    m_grid.enableChanges = 0;
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_S, 1, 2, nullptr, PRP_PRESETROW),
              S_OK);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_grid.notices.empty());
    EXPECT_EQ(m_grid.enableChanges, 0);
}

// The unit edits preset 1 while the data sources bind it.
class PresetMatrixTest : public MatrixAdapterTest {
  protected:
    void SetUp() override {
        MatrixAdapterTest::SetUp();
        ASSERT_EQ(m_jyr->get_QVXPreset(1, m_preset.ReleaseAndGetAddressOf()), S_OK);
        // The cells are picked while the source still shows the live matrix, before preset mode is
        // switched on.
        m_mic = CellOf(grp_M);
        m_line = CellOf(grp_L);
        ASSERT_NE(m_mic, MatrixCell{});
        // The live matrix before the preset is edited.
        m_source.SetStatus(m_mic.col, m_mic.row, MTRX_NONGATED);
        m_source.SetLevel(m_mic.col, m_mic.row, -4);
        // From here the unit is editing the preset, and a data source switched to preset mode
        // finds one to bind. The live values above had to be written before this.
        ASSERT_EQ(m_preset->BeginTrans(), S_OK);
    }

    // A nonzero mode means that the preset is still being edited. Rolling back ends the edit and
    // drops what the test wrote into the preset.
    void TearDown() override {
        short mode = 0;
        if (m_preset->get_PresetMode(&mode) == S_OK && mode) {
            m_preset->RollBack();
        }
    }

    // Asks the unit's matrix directly, past the data source's cache and any bound preset. The
    // source only translates the cell into channels and groups. A failed read is reported and
    // leaves MTRX_INVALID as the answer.
    eMatrixStatus LiveStatus(MatrixCell cell) {
        eMatrixStatus status = MTRX_INVALID;
        EXPECT_EQ(m_matrix->get_Status(m_source.RowChannel(cell.row),
                                       static_cast<eGroup>(m_source.RowGroup(cell.row)),
                                       m_source.ColChannel(cell.col),
                                       static_cast<eGroup>(m_source.ColGroup(cell.col)),
                                       &status),
                  S_OK);
        return status;
    }

    com::ComPtr<IQVXPreset> m_preset;
    MatrixCell m_mic;
    MatrixCell m_line;
};

TEST_F(PresetMatrixTest, IncludingARowWritesItsRecordAndEditsGoToThePreset) {
    RecordingGrid otherGrid;
    TMatrixAdapterCom other(m_prompter);
    other.AttachGrid(otherGrid);
    other.SetQvxUnit(m_jyr.Get());
    other.SetPresetMode(true);
    m_source.SetPresetMode(true);
    ASSERT_TRUE(m_source.HasPreset());
    EXPECT_FALSE(m_source.RowIncluded(m_mic.row));
    EXPECT_TRUE(m_source.IsDisabled(m_mic.col, m_mic.row));
    EXPECT_THROW(m_source.SetStatus(m_mic.col, m_mic.row, MTRX_GATED), shell::ServiceError)
        << "Row not included in preset.";
    // The refused write leaves by an exception, and the data handler must not stay suspended on
    // that path either.
    EXPECT_FALSE(m_source.Listener().DataHandlerSuspended());

    m_grid.notices.clear();
    m_source.SetRowIncluded(m_mic.row, true);
    EXPECT_TRUE(m_source.RowIncluded(m_mic.row));
    EXPECT_FALSE(m_source.IsDisabled(m_mic.col, m_mic.row));
    EXPECT_EQ(m_grid.notices, std::vector<QString>{QStringLiteral("row 0,%1").arg(m_mic.row)});
    sCrossPoint record{};
    // Records are numbered from 0, as are the flags inside them, so row 3 and column 2 of the grid
    // are record 2 and flag 1.
    ASSERT_EQ(m_preset->get_CrossPointRow(static_cast<short>(m_mic.row - 1), &record), S_OK);
    EXPECT_TRUE(!record.Cross1[m_mic.col - 1] && record.Cross2[m_mic.col - 1])
        << "the cached non-gated status becomes the record's second flag";
    ASSERT_TRUE(ProcessEventsUntil([&] { return other.RowIncluded(m_mic.row); }));
    EXPECT_EQ(otherGrid.Count("row"), 1);
    EXPECT_FALSE(other.IsDisabled(m_mic.col, m_mic.row));

    // An edit now reaches the preset and the other source, never the live matrix.
    m_source.SetStatus(m_mic.col, m_mic.row, MTRX_PREAEC);
    // The live cell keeps the status written in SetUp, which differs from the one just set, so an
    // edit leaking into the unit would show here.
    EXPECT_EQ(LiveStatus(m_mic), MTRX_NONGATED);
    // Starts with a status other than the expected one, so a call that left it untouched could not
    // pass the check.
    eMatrixStatus inPreset = MTRX_DISABLED;
    ASSERT_EQ(m_preset->get_Status(m_source.RowChannel(m_mic.row),
                                   grp_M,
                                   m_source.ColChannel(m_mic.col),
                                   static_cast<eGroup>(m_source.ColGroup(m_mic.col)),
                                   &inPreset),
              S_OK);
    EXPECT_EQ(inPreset, MTRX_PREAEC);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return other.Status(m_mic.col, m_mic.row) == MTRX_PREAEC; }));

    // Excluding it again disables the row's cells.
    m_source.SetRowIncluded(m_mic.row, false);
    EXPECT_TRUE(m_source.IsDisabled(m_mic.col, m_mic.row));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !other.RowIncluded(m_mic.row); }));
}

TEST_F(PresetMatrixTest, BindingLoadsThePresetsRowsAndLeavingReadsTheUnitAgain) {
    // The preset routes a line input that the live matrix leaves alone.
    ASSERT_NE(m_line, MatrixCell{});
    const short lineRow = static_cast<short>(m_line.row - 1);
    // The preset is filled directly, before any source is in preset mode, so the values seen later
    // must have been loaded by the switch itself.
    ASSERT_EQ(m_preset->put_PresetInclude(lineRow, VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_preset->put_Status(m_source.RowChannel(m_line.row),
                                   grp_L,
                                   m_source.ColChannel(m_line.col),
                                   static_cast<eGroup>(m_source.ColGroup(m_line.col)),
                                   MTRX_ENABLED),
              S_OK);
    // Live and preset values must differ for this cell; only then does MTRX_ENABLED below prove
    // that the status came from the preset.
    ASSERT_EQ(LiveStatus(m_line), MTRX_DISABLED);

    m_source.SetPresetMode(true);
    EXPECT_TRUE(m_source.RowIncluded(m_line.row));
    EXPECT_EQ(m_source.Status(m_line.col, m_line.row), MTRX_ENABLED);
    EXPECT_EQ(m_source.Status(m_mic.col, m_mic.row), MTRX_NONGATED)
        << "a row outside the preset keeps the unit's value";

    // The unit's own row reports do not reach a source that edits a preset.
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    m_grid.notices.clear();
    // If the source followed this notice it would read the row from the unit, and the status would
    // fall from enabled back to disabled.
    ASSERT_EQ(
        listener->FireDataChanged(ID_QVXQarUnit, 0, grp_X, 0, lineRow, nullptr, PRP_STATUSROW),
        S_OK);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_grid.notices.empty());
    EXPECT_EQ(m_source.Status(m_line.col, m_line.row), MTRX_ENABLED);

    m_source.SetPresetMode(false);
    EXPECT_FALSE(m_source.HasPreset());
    // Leaving preset mode drops the loaded value and shows the unit's again. The cell also becomes
    // editable, since inclusion in a preset no longer matters.
    EXPECT_EQ(m_source.Status(m_line.col, m_line.row), MTRX_DISABLED);
    EXPECT_FALSE(m_source.IsDisabled(m_line.col, m_line.row));
}

TEST(PresetCrossPoints, RecordsAndStatuses) {
    // Columns 0, 1 and 2 each have one different flag set and column 3 has none, so the cases
    // below can tell the three flags apart.
    sCrossPoint record{};
    record.Cross1[0] = VARIANT_TRUE;
    record.Cross2[1] = VARIANT_TRUE;
    record.Cross3[2] = VARIANT_TRUE;

    struct Case {
        int col;
        bool gateable;
        int cached;
        int status;
    };

    // A gateable row turns the first, second and third flag into 4, 3 and 5, and no flag into 0
    // even when 1 was cached. A row that is not gateable knows only the first flag, giving 1, and
    // ignores the others. A cached 6 stays 6 whatever the flags say.
    const Case cases[] = {
        {0, true, 0, 4},
        {1, true, 0, 3},
        {2, true, 0, 5},
        {3, true, 1, 0},
        {0, false, 0, 1},
        {1, false, 0, 0},
        {2, false, 0, 0},
        {3, false, 0, 0},
        {0, true, 6, 6},
        {0, false, 6, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusFromCrossPoint(record, c.col, c.gateable, c.cached), c.status)
            << c.col << " " << c.gateable;
    }

    // The opposite direction. Columns not listed are 0, and column 4 repeats the 4 of column 0 so
    // that the two differ only in what the preset holds for them.
    std::array<int, kMatrixColumns> statuses{4, 3, 5, 1, 4};
    std::array<int, kMatrixColumns> preset{};
    preset[4] = MTRX_INVALID;
    const sCrossPoint gated = CrossPointFromStatuses(statuses, preset, true);
    EXPECT_TRUE(gated.Cross1[0] && !gated.Cross2[0] && !gated.Cross3[0]);
    EXPECT_TRUE(!gated.Cross1[1] && gated.Cross2[1] && !gated.Cross3[1]);
    EXPECT_TRUE(!gated.Cross1[2] && !gated.Cross2[2] && gated.Cross3[2]);
    EXPECT_TRUE(!gated.Cross1[3] && !gated.Cross2[3] && !gated.Cross3[3]);
    // Column 0 has the same status 4 and does get its first flag, so the preset's invalid entry
    // alone makes the difference.
    EXPECT_FALSE(gated.Cross1[4]) << "invalid in the preset keeps its flags false";
    // For a row that is not gateable only status 1 sets a flag, the first one. The 4, 3 and 5 that
    // each set a flag above now leave the first flag false.
    const sCrossPoint plain = CrossPointFromStatuses(statuses, preset, false);
    EXPECT_TRUE(!plain.Cross1[0] && !plain.Cross1[1] && !plain.Cross1[2] && plain.Cross1[3]);
    EXPECT_TRUE(!plain.Cross2[3] && !plain.Cross3[3]);
}

}  // namespace
}  // namespace views
