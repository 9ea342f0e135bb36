/*
 * Puts one interface between crosspoint grids and whatever holds the matrix. A subclass supplies
 * counts, names and values through the pure virtual methods, while the base decides which cells
 * may be edited, keeps the copy buffer and passes notices to attached grids. Changes of model,
 * layout or preset mode reach the subclass through virtual methods, some of them empty hooks.
 */
#pragma once

#include <QString>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "console/views/matrix_grid_protocol.h"
#include "console/views/preset_crosspoints.h"
#include "service/idl/object_types.h"

namespace views {

// A crosspoint cell, (Col, Row) from 1; (-1, -1) is no cell.
struct MatrixCell {
    int col = -1;
    int row = -1;
    friend bool operator==(const MatrixCell&, const MatrixCell&) = default;
};

// The data source every crosspoint grid reads and writes through: counts, channels, names,
// statuses and levels of a routing matrix, which cells may be edited, the copy buffer, and the
// notices to the grids bound to it. GUI thread.
class TMatrixAdapterBase {
  public:
    TMatrixAdapterBase() = default;
    virtual ~TMatrixAdapterBase();
    TMatrixAdapterBase(const TMatrixAdapterBase&) = delete;
    TMatrixAdapterBase& operator=(const TMatrixAdapterBase&) = delete;

    virtual int ChannelCount(eGroup group) = 0;
    virtual int ColIndex(int channel, eGroup group) = 0;
    virtual int ColChannel(int col) = 0;
    virtual int ColCount() = 0;
    virtual int ColGroup(int col) = 0;
    virtual QString ColName(int col) = 0;
    virtual QString ColNameOf(int channel, eGroup group) = 0;
    virtual int FirstChannel(eGroup group) = 0;
    virtual double Level(int col, int row) = 0;
    virtual bool HasPreset() = 0;

    virtual bool RowIncluded(int /*row*/) { return false; }

    virtual int RowIndex(int channel, eGroup group) = 0;
    virtual int RowChannel(int row) = 0;
    virtual int RowCount() = 0;
    virtual int RowGroup(int row) = 0;
    virtual QString RowName(int row) = 0;
    virtual QString RowNameOf(int channel, eGroup group) = 0;
    virtual int Status(int col, int row) = 0;
    virtual int VirtualColCount() = 0;
    virtual bool CanCopyTo(MatrixCell source, MatrixCell target) = 0;
    virtual void BindPreset();

    // SetModel calls this after m_model has changed and before LayoutChanged and Reload, so
    // Model() already gives the new value here.
    virtual void ModelChanging() {}

    virtual void SetColName(int col, const QString& name) = 0;
    virtual void SetLevel(int col, int row, double level) = 0;
    virtual void SetModel(int model);

    // Sets the flag alone: the disabled flags follow only when the enable rules are next applied.
    virtual void SetPresetMode(bool on) { m_presetMode = on; }

    // The base ignores `included` and just applies the row's enable rules again; a subclass that
    // stores the flag must do so before those rules run.
    virtual void SetRowIncluded(int row, bool included);
    virtual void SetRowName(int row, const QString& name) = 0;
    virtual void SetStatus(int col, int row, int status) = 0;
    virtual void Clear() = 0;

    virtual void LayoutChanged() {}

    virtual void Reload() = 0;

    void AttachGrid(MatrixGridProtocol& grid);
    void DetachGrid(MatrixGridProtocol& grid);
    bool IsDisabled(int col, int row) const;
    bool CanCopy(MatrixCell cell);
    bool CopyCell(MatrixCell cell);
    bool CanPaste(MatrixCell cell);
    bool PasteCell(MatrixCell cell);

    void ClearCopy() { m_copied = {}; }

    void SetShowVirtual(bool on);
    void ReloadAndRepaint();

    bool ShowVirtual() const { return m_showVirtual; }

    bool PresetMode() const { return m_presetMode; }

    int Model() const { return m_model; }

    MatrixCell CopiedCell() const { return m_copied; }

  protected:
    // The enable rules of one row, and of every row.
    void ApplyEnableRules(int row);
    void ApplyEnableRulesToAll();
    bool InRange(MatrixCell cell);

    // Iterates over a copy, so a notice may attach or detach grids. A grid detached halfway still
    // gets the current notice and must live until the loop ends.
    template <typename Notice>
    void Notify(Notice notice) {
        for (MatrixGridProtocol* grid : std::vector<MatrixGridProtocol*>(m_grids)) {
            notice(*grid);
        }
    }

  private:
    // Does no range check: `col` and `row` must lie in 1 to kMatrixColumns, which ApplyEnableRules
    // ensures.
    void SetDisabled(int col, int row, bool disabled);

    MatrixCell m_copied;
    // Status and level as they were when copied, so later edits of the source cell do not change
    // what is pasted.
    int m_copiedStatus = 0;
    double m_copiedLevel = 0;
    bool m_showVirtual = false;
    // Not owned: a grid that dies before the adapter has to detach itself first.
    std::vector<MatrixGridProtocol*> m_grids;
    bool m_presetMode = false;
    // Row first, then column, both from 0. A cell counts as enabled until the rules have run over
    // its row.
    std::array<std::array<bool, kMatrixColumns>, kMatrixColumns> m_disabled{};
    int m_model = 0;
};

}  // namespace views
