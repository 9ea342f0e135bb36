#pragma once

namespace views {

class TMatrixAdapterBase;

// What a data source tells the grids bound to it. Cells are (Col, Row) from 1; label indexes
// from 0.
class MatrixGridProtocol {
  public:
    virtual ~MatrixGridProtocol() = default;
    virtual void CellEnableChanged(int col, int row) = 0;
    virtual void CellValueChanged(int col, int row) = 0;
    virtual void CellChanged(int col, int row) = 0;
    virtual void LabelChanged(int index, bool isRow) = 0;
    virtual void RowChanged(int row) = 0;
    virtual void Reloaded() = 0;
    virtual void Repaint() = 0;
    // The data source goes: the grid drops its reference without detaching.
    virtual void AdapterDestroyed() = 0;
};

}  // namespace views
