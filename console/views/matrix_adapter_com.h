#pragma once

#include <QObject>
#include <memory>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/prompter.h"
#include "console/views/matrix_adapter.h"
#include "platform/com/com_ptr.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace views {

// The data source over one unit's crosspoint matrix: reads it whole into its caches, keeps them
// current through its own listener, and announces its own writes to the site's other
// listeners (its own announcement arrives while its handler is detached). Every index that
// comes from outside is checked against the caches' sizes. GUI thread.
class TMatrixAdapterCom : public TMatrixAdapterBase {
  public:
    explicit TMatrixAdapterCom(shell::Prompter& prompter);
    ~TMatrixAdapterCom() override;

    // Binds `unit` (null: none). The same unit again only reloads. Throws ServiceError.
    void SetQvxUnit(IQVXUnitObj* unit);

    IQVXUnitObj* QvxUnit() const { return m_unit.Get(); }

    int ChannelCount(eGroup group) override;
    int ColIndex(int channel, eGroup group) override;
    int ColChannel(int col) override;
    int ColCount() override;
    int ColGroup(int col) override;
    QString ColName(int col) override;
    QString ColNameOf(int channel, eGroup group) override;
    int FirstChannel(eGroup group) override;
    double Level(int col, int row) override;

    bool HasPreset() override { return static_cast<bool>(m_preset); }

    bool RowIncluded(int row) override;

    int RowIndex(int channel, eGroup group) override;
    int RowChannel(int row) override;

    int RowCount() override { return m_rowCount; }

    int RowGroup(int row) override;
    QString RowName(int row) override;
    QString RowNameOf(int channel, eGroup group) override;
    int Status(int col, int row) override;

    int VirtualColCount() override { return m_virtualCount; }

    bool CanCopyTo(MatrixCell source, MatrixCell target) override;
    void BindPreset() override;
    void SetColName(int col, const QString& name) override;
    void SetLevel(int col, int row, double level) override;

    void SetModel(int) override {}

    void SetPresetMode(bool on) override;
    void SetRowIncluded(int row, bool included) override;
    void SetRowName(int row, const QString& name) override;
    void SetStatus(int col, int row, int status) override;
    void Clear() override;
    void Reload() override;

    shell::TkwQVXListener& Listener() { return m_listener; }

    IQVXPreset* Preset() const { return m_preset.Get(); }

  private:
    using IndexCache = std::map<std::pair<int, int>, int>;

    void EmptyCaches();
    void RegisterFilters();
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    void ReadNames(eGroup group, short channel);
    void ReadStatusRow(int row);
    void ReadMatrix();
    void LoadFromPreset();
    // The row's included flag and, for an included row, its statuses and levels.
    void ReadPresetRow(int row);
    void PresetRowChanged(int row);
    // The row's record in the preset, built from the cached statuses.
    void WriteCrossPointRow(int row);
    // Where the grids' edits go: the preset being edited, else the unit's matrix.
    IQVXMatrix& Target() const;
    void Announce(int col, int row, ePropertyOrd propId);
    int LookupIndex(IndexCache& cache, int channel, eGroup group, bool row);
    bool ValidCell(int col, int row) const;

    static bool ValidGroup(int group) { return group >= 1 && group <= 22; }

    shell::Prompter& m_prompter;
    QObject m_context;
    shell::TkwQVXListener m_listener;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXMatrix> m_matrix;
    com::ComPtr<IQVXPreset> m_preset;
    std::array<bool, kMatrixRows> m_rowIncluded{};
    int m_colCount = 0;
    int m_rowCount = 0;
    int m_virtualCount = 0;
    std::array<int, kMatrixColumns> m_colChannels{};
    std::array<int, kMatrixColumns> m_colGroups{};
    std::array<int, kMatrixColumns> m_rowChannels{};
    std::array<int, kMatrixColumns> m_rowGroups{};
    std::array<int, 23> m_firstChannels{};
    std::array<int, 23> m_channelCounts{};
    IndexCache m_colIndexes;
    IndexCache m_rowIndexes;
    std::unique_ptr<sMatrixArray> m_cells = std::make_unique<sMatrixArray>();
    std::array<QString, kMatrixColumns> m_colNames;
    std::array<QString, kMatrixRows> m_rowNames;
};

}  // namespace views
