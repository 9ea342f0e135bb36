/*
 * Serves a matrix grid from vectors in memory. Callers address rows and columns from 1, the
 * vectors count from 0, and each accessor checks the range before it subtracts 1. Lookups by
 * channel and group go through IndexOf to an index, which the name accessors then turn into text.
 * Level, inclusion and reload changes are passed to the grids through Notify, after the table has
 * been updated.
 */
#include "console/views/table_matrix_source.h"

#include <algorithm>

namespace views {

// The cell and inclusion tables take their sizes from the members, since the parameters have been
// moved from by then. This relies on m_rows and m_cols being declared before m_cells and
// m_included.
TableMatrixSource::TableMatrixSource(std::vector<MatrixLine> rows,
                                     std::vector<MatrixLine> cols,
                                     int model,
                                     int virtualCount)
    : m_rows(std::move(rows)),
      m_cols(std::move(cols)),
      m_cells(m_rows.size(), std::vector<Cell>(m_cols.size())),
      m_included(m_rows.size(), false),
      m_virtualCount(virtualCount) {
    SetModel(model);
}

// Checks against the whole table, not ColCount, so cells in virtual columns stay readable and
// writable while those columns are hidden.
bool TableMatrixSource::ValidCell(int col, int row) const {
    return col >= 1 && col <= static_cast<int>(m_cols.size()) && row >= 1 &&
           row <= static_cast<int>(m_rows.size());
}

void TableMatrixSource::SetCell(int col, int row, int status, double level) {
    if (ValidCell(col, row)) {
        m_cells[row - 1][col - 1] = {status, level};
    }
}

// Gives the first match counted from 1, and 0 for none. As 0 is outside every range check here,
// ColNameOf and RowNameOf return an empty name for an unknown channel without a test of their own.
int TableMatrixSource::IndexOf(const std::vector<MatrixLine>& lines, int channel, eGroup group) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const MatrixLine& line) {
        return line.channel == channel && line.group == group;
    });
    return found == lines.end() ? 0 : static_cast<int>(found - lines.begin()) + 1;
}

// A group can stand on both sides, so the larger count is taken and not the sum: 8 rows and 8
// columns of one group give 8.
int TableMatrixSource::ChannelCount(eGroup group) {
    int count = 0;
    for (const auto* lines : {&m_rows, &m_cols}) {
        count = std::max<int>(
            count,
            static_cast<int>(std::count_if(lines->begin(), lines->end(), [group](const auto& line) {
                return line.group == group;
            })));
    }
    return count;
}

// Finds the lowest channel number of the group on either side, whatever the order of the lines; 0
// means that none has been found.
int TableMatrixSource::FirstChannel(eGroup group) {
    int first = 0;
    for (const auto* lines : {&m_rows, &m_cols}) {
        for (const MatrixLine& line : *lines) {
            if (line.group == group && (first == 0 || line.channel < first)) {
                first = line.channel;
            }
        }
    }
    return first;
}

int TableMatrixSource::ColIndex(int channel, eGroup group) {
    return IndexOf(m_cols, channel, group);
}

int TableMatrixSource::RowIndex(int channel, eGroup group) {
    return IndexOf(m_rows, channel, group);
}

int TableMatrixSource::ColChannel(int col) {
    return col >= 1 && col <= static_cast<int>(m_cols.size()) ? m_cols[col - 1].channel : -1;
}

int TableMatrixSource::ColGroup(int col) {
    return col >= 1 && col <= static_cast<int>(m_cols.size()) ? m_cols[col - 1].group : -1;
}

QString TableMatrixSource::ColName(int col) {
    return col >= 1 && col <= static_cast<int>(m_cols.size()) ? m_cols[col - 1].name : QString();
}

int TableMatrixSource::RowChannel(int row) {
    return row >= 1 && row <= static_cast<int>(m_rows.size()) ? m_rows[row - 1].channel : -1;
}

int TableMatrixSource::RowGroup(int row) {
    return row >= 1 && row <= static_cast<int>(m_rows.size()) ? m_rows[row - 1].group : -1;
}

QString TableMatrixSource::RowName(int row) {
    return row >= 1 && row <= static_cast<int>(m_rows.size()) ? m_rows[row - 1].name : QString();
}

QString TableMatrixSource::ColNameOf(int channel, eGroup group) {
    return ColName(ColIndex(channel, group));
}

QString TableMatrixSource::RowNameOf(int channel, eGroup group) {
    return RowName(RowIndex(channel, group));
}

// The virtual columns come last, so hiding them only shortens the count: 20 columns with 4 virtual
// ones give 16. The lower bound of 0 covers a virtual count larger than the table.
int TableMatrixSource::ColCount() {
    const int all = static_cast<int>(m_cols.size());
    return ShowVirtual() ? all : std::max(0, all - m_virtualCount);
}

int TableMatrixSource::RowCount() {
    return static_cast<int>(m_rows.size());
}

double TableMatrixSource::Level(int col, int row) {
    return ValidCell(col, row) ? m_cells[row - 1][col - 1].level : 0.0;
}

int TableMatrixSource::Status(int col, int row) {
    return ValidCell(col, row) ? m_cells[row - 1][col - 1].status : MTRX_INVALID;
}

// The flags outlive preset mode: with the mode off each row reads as not included, but the stored
// flag is kept and shows again when the mode returns.
bool TableMatrixSource::RowIncluded(int row) {
    return PresetMode() && row >= 1 && row <= RowCount() && m_included[row - 1];
}

// Copying is allowed between two microphone rows or between two other rows, but not across that
// divide; the columns play no part.
bool TableMatrixSource::CanCopyTo(MatrixCell source, MatrixCell target) {
    return (RowGroup(source.row) == grp_M) == (RowGroup(target.row) == grp_M);
}

void TableMatrixSource::SetColName(int col, const QString& name) {
    if (col >= 1 && col <= static_cast<int>(m_cols.size())) {
        m_cols[col - 1].name = name;
    }
}

void TableMatrixSource::SetRowName(int row, const QString& name) {
    if (row >= 1 && row <= RowCount()) {
        m_rows[row - 1].name = name;
    }
}

void TableMatrixSource::SetStatus(int col, int row, int status) {
    if (ValidCell(col, row)) {
        m_cells[row - 1][col - 1].status = status;
    }
}

void TableMatrixSource::SetLevel(int col, int row, double level) {
    if (ValidCell(col, row)) {
        m_cells[row - 1][col - 1].level = level;
        // The notice follows the write, so a grid that reads the cell back on being told gets the
        // new level.
        Notify([col, row](MatrixGridProtocol& grid) { grid.CellValueChanged(col, row); });
    }
}

// The base takes the new mode first, because HasPreset answers from PresetMode and BindPreset
// should run with the mode already switched.
void TableMatrixSource::SetPresetMode(bool on) {
    TMatrixAdapterBase::SetPresetMode(on);
    BindPreset();
}

// A notice goes out only when the flag really changes, while the enable rules are applied on each
// call, even with preset mode off.
void TableMatrixSource::SetRowIncluded(int row, bool included) {
    if (PresetMode() && row >= 1 && row <= RowCount() && m_included[row - 1] != included) {
        m_included[row - 1] = included;
        Notify([row](MatrixGridProtocol& grid) { grid.RowChanged(row); });
    }
    ApplyEnableRules(row);
}

// Cells marked MTRX_INVALID keep their mark, as they are not crosspoints that can be reset. The
// others return to MTRX_DISABLED at level 0; row inclusion is left alone, and the grids are told
// once at the end.
void TableMatrixSource::Clear() {
    for (auto& row : m_cells) {
        for (Cell& cell : row) {
            if (cell.status != MTRX_INVALID) {
                cell = {};
            }
        }
    }
    ReloadAndRepaint();
}

// The table in memory is the data itself, so there is nothing to fetch again and only the grids
// need telling.
void TableMatrixSource::Reload() {
    Notify([](MatrixGridProtocol& grid) { grid.Reloaded(); });
}

}  // namespace views
