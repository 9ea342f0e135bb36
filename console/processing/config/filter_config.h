#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <vector>

#include "console/processing/config/base_config.h"
#include "console/processing/config/filter_page_presenter.h"
#include "console/processing/filter/filter_plot.h"
#include "console/shell/controls/color_button.h"
#include "console/shell/controls/spin_edit.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"

namespace processing {

// The Filter page of a microphone or a processing channel: the channel's sections on the
// response plot, editors for the active section, the node and type lists, bypass, bypass all,
// phase, a table view, add and remove; on a processing channel the selector that overlays the
// unit's other processing channels and chooses the active one. The nodes follow their filter
// objects themselves, so the page registers no listener filters. GUI thread.
class TfrmFilterConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmFilterConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmFilterConfig() override;

    TQVX2Filter& FilterPlot() { return *m_plot; }

    FilterPlotModel& Plot() { return m_plot->Model(); }

    QComboBox& FilterList() { return *m_cbxFilter; }

    QComboBox& TypeList() { return *m_cbxType; }

    controls::TvnSpinEdit& Frequency() { return *m_nedtFreq; }

    controls::TvnSpinEdit& Gain() { return *m_nedtGain; }

    QLineEdit& NotchGain() { return *m_edtGain; }

    controls::TvnSpinEdit& Q() { return *m_nedtQ; }

    controls::TvnSpinEdit& Bandwidth() { return *m_nedtBandwidth; }

    QComboBox& Slope() { return *m_cmbSlope; }

    QComboBox& HighLowPass() { return *m_cmbHighLowPass; }

    QCheckBox& Bypass() { return *m_cbxBypass; }

    QLabel& GainCaption() { return *m_lblGain; }

    QLabel& QCaption() { return *m_lblQ; }

    QLabel& NodesRemaining() { return *m_lblNodesRemaining; }

    controls::TColorSpeedButton& PhaseButton() { return *m_btnPhase; }

    controls::TColorSpeedButton& BypassAllButton() { return *m_btnBypassAll; }

    controls::TColorSpeedButton& TableViewButton() { return *m_btnTableView; }

    controls::TColorBitBtn& AddButton() { return *m_btnAdd; }

    controls::TColorBitBtn& RemoveButton() { return *m_btnRemove; }

    QTreeWidget& Table() { return *m_lvTable; }

    QGroupBox& ChannelSelector() { return *m_channels; }

    int ChannelEntries() const { return static_cast<int>(m_entries.size()); }

    controls::TColorSpeedButton& ChannelButton(int entry) { return *Entry(entry).button; }

    QRadioButton& ChannelRadio(int entry) { return *Entry(entry).radio; }

    IQVXProcBlock* ChannelBlock(int entry) { return Entry(entry).block.Get(); }

    // The plot's pop-up menu with "Export Channel", made ready as when it is about to show.
    QMenu& PreparePopup();

    QAction& ExportAction() { return *m_export; }

    // User actions as the page's controls raise them.
    void ChannelButtonClick(int entry);
    void ChannelRadioClick(int entry);

  protected:
    void RegisterFilters() override;
    void LoadAll() override;

  private:
    struct ChannelEntry {
        controls::TColorSpeedButton* button;
        QRadioButton* radio;
        com::ComPtr<IQVXProcBlock> block;
    };

    ChannelEntry& Entry(int entry) { return m_entries.at(static_cast<std::size_t>(entry)); }

    bool Microphone() const { return Group() == grp_M; }

    void BuildControls();
    void ConnectControls();
    void BuildChannelSelector();
    void ShowChannel(int entry);
    void FillTypes();
    void SyncBypass();
    void ArrangeEditors(int type);
    void SelectComboData(QComboBox& combo, int value);

    void NodeSelect(TQVX2FilterNode* node);
    void NodeChange(TQVX2FilterNode* node, TQVX2NodeData data);
    void RebuildTable();
    void UpdateTableRow(TQVX2FilterNode& node);
    void TableSelect();
    void ExportChannel();

    // Runs an editor's change on the active node; nothing without one.
    void OnActiveNode(const std::function<void(TQVX2FilterNode&)>& change);
    // Tells the unit's watchers that bypass states may have changed.
    void AnnounceBypass();

    TQVX2Filter* m_plot = nullptr;
    QLabel* m_lblFilter;
    QComboBox* m_cbxFilter;
    QLabel* m_lblType;
    QComboBox* m_cbxType;
    QLabel* m_lblFreq;
    controls::TvnSpinEdit* m_nedtFreq;
    QLabel* m_lblGain;
    controls::TvnSpinEdit* m_nedtGain;
    QLineEdit* m_edtGain;
    QComboBox* m_cmbSlope;
    QLabel* m_lblQ;
    controls::TvnSpinEdit* m_nedtQ;
    QComboBox* m_cmbHighLowPass;
    QLabel* m_lblBandwidth;
    controls::TvnSpinEdit* m_nedtBandwidth;
    QCheckBox* m_cbxBypass;
    QWidget* m_panel;
    QTreeWidget* m_lvTable;
    controls::TColorSpeedButton* m_btnPhase;
    controls::TColorSpeedButton* m_btnBypassAll;
    controls::TColorSpeedButton* m_btnTableView;
    controls::TColorBitBtn* m_btnAdd;
    controls::TColorBitBtn* m_btnRemove;
    QLabel* m_lblNodesRemaining;
    QGroupBox* m_channels;
    QMenu* m_popup;
    QAction* m_export;
    std::vector<ChannelEntry> m_entries;
    bool m_tableView = false;
    bool m_tableSelection = false;
    bool m_nodeChange = false;
};

}  // namespace processing
