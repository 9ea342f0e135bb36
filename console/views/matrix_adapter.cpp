/*
 * Holds the state that bound grids share over one matrix: the copied cell, the disabled flags and
 * the list of grids to notify. Counts, values and preset membership come from a subclass through
 * virtual calls; the enable rules turn them into flags, which copy and paste then test. Cells are
 * numbered from 1 in the methods and from 0 inside m_disabled.
 */
#include "console/views/matrix_adapter.h"

#include <algorithm>

namespace views {

TMatrixAdapterBase::~TMatrixAdapterBase() {
    // The loop runs over a copy of the list, so a grid may call DetachGrid from the notice. The
    // subclass part is already destroyed here, so a grid must not ask for counts or values in
    // reply.
    for (MatrixGridProtocol* grid : std::vector<MatrixGridProtocol*>(m_grids)) {
        grid->AdapterDestroyed();
    }
}

void TMatrixAdapterBase::BindPreset() {
    ApplyEnableRulesToAll();
}

void TMatrixAdapterBase::SetModel(int model) {
    if (model == m_model) {
        return;
    }
    m_model = model;
    ModelChanging();
    LayoutChanged();
    Reload();
}

void TMatrixAdapterBase::SetRowIncluded(int row, bool) {
    ApplyEnableRules(row);
}

void TMatrixAdapterBase::AttachGrid(MatrixGridProtocol& grid) {
    if (std::find(m_grids.begin(), m_grids.end(), &grid) == m_grids.end()) {
        m_grids.push_back(&grid);
    }
}

void TMatrixAdapterBase::DetachGrid(MatrixGridProtocol& grid) {
    m_grids.erase(std::remove(m_grids.begin(), m_grids.end(), &grid), m_grids.end());
}

bool TMatrixAdapterBase::IsDisabled(int col, int row) const {
    if (col < 1 || col > kMatrixColumns || row < 1 || row > kMatrixColumns) {
        return true;
    }
    return m_disabled[row - 1][col - 1];
}

bool TMatrixAdapterBase::InRange(MatrixCell cell) {
    return cell.col >= 1 && cell.col <= ColCount() && cell.row >= 1 && cell.row <= RowCount();
}

bool TMatrixAdapterBase::CanCopy(MatrixCell cell) {
    return InRange(cell) && !IsDisabled(cell.col, cell.row);
}

bool TMatrixAdapterBase::CopyCell(MatrixCell cell) {
    if (!CanCopy(cell)) {
        return false;
    }
    m_copied = cell;
    m_copiedStatus = Status(cell.col, cell.row);
    m_copiedLevel = Level(cell.col, cell.row);
    return true;
}

bool TMatrixAdapterBase::CanPaste(MatrixCell cell) {
    // The copied cell is checked again because hiding the virtual columns can shrink ColCount()
    // after the copy. A cleared copy, (-1, -1), fails here too.
    return InRange(m_copied) && InRange(cell) && CanCopyTo(m_copied, cell) &&
           !IsDisabled(cell.col, cell.row);
}

bool TMatrixAdapterBase::PasteCell(MatrixCell cell) {
    if (!CanPaste(cell)) {
        return false;
    }
    SetStatus(cell.col, cell.row, m_copiedStatus);
    SetLevel(cell.col, cell.row, m_copiedLevel);
    return true;
}

void TMatrixAdapterBase::SetShowVirtual(bool on) {
    m_showVirtual = on;
    ApplyEnableRulesToAll();
    LayoutChanged();
}

void TMatrixAdapterBase::ReloadAndRepaint() {
    Reload();
    Notify([](MatrixGridProtocol& grid) { grid.Repaint(); });
}

void TMatrixAdapterBase::ApplyEnableRules(int row) {
    if (row < 1 || row > kMatrixColumns) {
        return;
    }
    const bool excluded = m_presetMode && !RowIncluded(row);
    const int cols = std::min(ColCount(), kMatrixColumns);
    // With 20 columns, 4 of them virtual and shown, fixed is 16: columns 1 to 16 are locked and 17
    // to 20 stay open unless the row is excluded. With virtual columns hidden, fixed is 0 and no
    // column is locked by position.
    const int fixed = m_showVirtual ? cols - VirtualColCount() : 0;
    for (int col = 1; col <= cols; ++col) {
        SetDisabled(col, row, col <= fixed || excluded);
    }
}

void TMatrixAdapterBase::ApplyEnableRulesToAll() {
    const int rows = RowCount();
    for (int row = 1; row <= rows; ++row) {
        ApplyEnableRules(row);
    }
}

void TMatrixAdapterBase::SetDisabled(int col, int row, bool disabled) {
    m_disabled[row - 1][col - 1] = disabled;
    Notify([col, row](MatrixGridProtocol& grid) { grid.CellEnableChanged(col, row); });
}

}  // namespace views
