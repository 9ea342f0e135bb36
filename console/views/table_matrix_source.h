#pragma once

#include <vector>

#include "console/views/matrix_adapter.h"

namespace views {

// One row or column of a table matrix.
struct MatrixLine {
    int channel = 0;
    eGroup group = grp_UNKNOWN;
    QString name;
};

// A data source over a table of its own: rows and columns, statuses, levels and names held
// in memory, with the preset's row inclusion kept beside them. It serves grids that show a
// matrix no unit holds, such as an object file's matrix. GUI thread.
class TableMatrixSource : public TMatrixAdapterBase {
  public:
    // Every cell starts not routed at 0 dB; the last `virtualCount` columns are the virtual
    // references.
    TableMatrixSource(std::vector<MatrixLine> rows,
                      std::vector<MatrixLine> cols,
                      int model,
                      int virtualCount = 0);

    // Sets a cell without a notice, as loading a table does.
    void SetCell(int col, int row, int status, double level = 0);

    int ChannelCount(eGroup group) override;
    int ColIndex(int channel, eGroup group) override;
    int ColChannel(int col) override;
    int ColCount() override;
    int ColGroup(int col) override;
    QString ColName(int col) override;
    QString ColNameOf(int channel, eGroup group) override;
    int FirstChannel(eGroup group) override;
    double Level(int col, int row) override;

    // The table is its own preset while preset mode is on.
    bool HasPreset() override { return PresetMode(); }

    bool RowIncluded(int row) override;
    int RowIndex(int channel, eGroup group) override;
    int RowChannel(int row) override;
    int RowCount() override;
    int RowGroup(int row) override;
    QString RowName(int row) override;
    QString RowNameOf(int channel, eGroup group) override;
    int Status(int col, int row) override;

    int VirtualColCount() override { return m_virtualCount; }

    bool CanCopyTo(MatrixCell source, MatrixCell target) override;
    void SetColName(int col, const QString& name) override;
    void SetLevel(int col, int row, double level) override;
    void SetPresetMode(bool on) override;
    void SetRowIncluded(int row, bool included) override;
    void SetRowName(int row, const QString& name) override;
    void SetStatus(int col, int row, int status) override;
    void Clear() override;
    void Reload() override;

  private:
    struct Cell {
        int status = MTRX_DISABLED;
        double level = 0;
    };

    bool ValidCell(int col, int row) const;
    static int IndexOf(const std::vector<MatrixLine>& lines, int channel, eGroup group);

    std::vector<MatrixLine> m_rows;
    std::vector<MatrixLine> m_cols;
    std::vector<std::vector<Cell>> m_cells;  // [row][col], from 0
    std::vector<bool> m_included;
    int m_virtualCount;
};

}  // namespace views
