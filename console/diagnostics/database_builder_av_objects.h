#pragma once

#include <QIcon>
#include <QPointer>
#include <array>
#include <optional>

#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/av_device_rules.h"
#include "console/diagnostics/av_devices_presenter.h"
#include "console/diagnostics/device_store.h"
#include "console/shell/form_bases.h"
#include "platform/com/com_ptr.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
struct IQVXMIC;

namespace controls {
class TMultiPositionSwitch;
class TvnMinMaxSlider;
class TvnSpinEdit;
}  // namespace controls

namespace processing {
class TQVX2Filter;
class TQVX2FilterNode;
}  // namespace processing

namespace shell {
class ConsoleContext;
}

namespace diagnostics {

// The "AV Devices" page: the device library as a tree of types, microphone categories and
// devices, the shown device's fields on one of three sheets (Microphone, Stereo, Amplifier),
// and the actions New, Save, Cancel, Delete, Export, Import, Upload DB and Download DB. The
// rules live in AvDevicesPresenter; the filter plot is bound to a stand-alone microphone of
// the service, released with the page (without the service the plot is left out). GUI thread.
class TfrmDatabaseBuilderAVObjects : public shell::TfrmQVXForm, private ImportQuestions {
  public:
    enum class Sheet { Microphone, Amplifier, Stereo };

    explicit TfrmDatabaseBuilderAVObjects(shell::ConsoleContext& context, QWidget* owner = nullptr);
    ~TfrmDatabaseBuilderAVObjects() override;

    // Asked before the page or its view changes: false keeps the page.
    bool QuerySave();

    // The actions.
    void actNewExecute();
    bool actSaveExecute();
    void actCancelExecute();
    void actDeleteExecute();
    void actExportExecute();
    void actImportExecute();
    void actUploadExecute();
    void actDownloadExecute();

    // Master edit, as the heading panel's Ctrl+Shift right click switches it on.
    void SwitchMasterEditOn();

    AvDevicesPresenter& Presenter() { return m_presenter; }

    QTreeWidget& Tree() { return *m_tvwObject; }

    // The tree node of a device, category or type; null when there is none.
    QTreeWidgetItem* FindNode(const NodeRef& node) const;

    // Selects a node as a click would (with the question before leaving an edit).
    void SelectNode(QTreeWidgetItem* item);

    std::optional<Sheet> ShownSheet() const;

    // Controls the tests and the screenshots reach.
    QLineEdit& NameEdit() { return *m_edtName; }

    QLineEdit& ManufacturerEdit() { return *m_edtManufacturer; }

    QComboBox& CategoryBox() { return *m_cmbCategory; }

    QComboBox& ChannelBox() { return *m_cmbChannels; }

    QCheckBox& PushToTalk() { return *m_ckbPtt; }

    controls::TvnSpinEdit& PushToTalkThreshold() { return *m_spnPttThreshold; }

    QCheckBox& ReadOnlyBox() { return *m_ckbReadOnly; }

    QLabel& ReadOnlyLabel() { return *m_lblReadOnly; }

    QLabel& MasterEditLabel() { return *m_lblMasterEdit; }

    QWidget& HeadingPanel() { return *m_pnlHeading; }

    QPushButton& Button(const QString& name) const;

    QProgressBar& ProgressBar() { return *m_progress; }

    // The filter plot; null without the service's microphone.
    processing::TQVX2Filter* Plot() { return m_plot; }

    QTableView& Grid() { return *m_grid; }

    // The filter controls: the node box, "Filters Remaining", "Phase" and the Q spin.
    QComboBox& NodeBox() { return *m_cmbActiveFilter; }

    QLabel& NodesRemainingLabel() { return *m_lblRemaining; }

    QPushButton& PhaseButton() { return *m_btnPhase; }

    controls::TvnSpinEdit& QSpin() { return *m_q.spin; }

    controls::TMultiPositionSwitch& CoarseSwitch() { return *m_swCoarse; }

    // The coarse spin of gain row `row` (0: 9 feet ... 3: 1 foot).
    controls::TvnSpinEdit& CoarseSpin(int row) {
        return *m_gainRows[static_cast<std::size_t>(row)].coarse;
    }

    // Adds a PEQ node as "Add Filter" does; the node or null.
    processing::TQVX2FilterNode* AddFilter();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // A value of the shown node with its label, shown or hidden together.
    struct NodeValueRow {
        QLabel* label = nullptr;
        controls::TvnSpinEdit* spin = nullptr;
    };

    int AskDuplicate(const QString& caption, const QString& message, bool offerApplyAll) override;
    QString AskRename(const QString& name) override;

    void LoadTypeIcons();
    QIcon TypeIcon(int type) const;
    void BuildForm();
    QWidget* BuildMicrophoneSheet();
    QWidget* BuildStereoSheet();
    QWidget* BuildAmplifierSheet();
    QWidget* BuildFilterPanel();
    void BindMicrophone();
    void BuildTree();
    void NodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowNode(QTreeWidgetItem* item);
    void AfterScroll();
    void ShowDevice();
    void ShowEmptyDevice();
    void ShowPushToTalk(int category);
    void EnterGainRow(int row);
    void CoarseSpinChanged();
    void LoadFilters(const DeviceRow& row);
    std::vector<FilterSlot> PlotSlots() const;
    DeviceRow ReadControls() const;
    void SetReadOnlyView(bool readOnly);
    void UpdateActions();
    void Edited();
    void ToggleGrid();
    void FillNodeBox();
    void NodeValuesChanged(processing::TQVX2FilterNode* node, int data);
    std::vector<processing::TQVX2FilterNode*> NodesInSlotOrder() const;
    void ShowNodeType(int type);
    void ShowValueRow(const NodeValueRow& row, bool visible);
    void ShowNodesRemaining();
    static QString NodeText(const processing::TQVX2FilterNode& node);
    QTreeWidgetItem* CategoryNode(QTreeWidgetItem* item) const;
    std::optional<NodeRef> RefOf(const QTreeWidgetItem* item) const;

    shell::ConsoleContext& m_context;
    DeviceStore m_store;
    AvDevicesPresenter m_presenter;
    com::ComPtr<IQVXMIC> m_mic;
    std::optional<qint64> m_shownId;
    std::vector<DeviceCode> m_types;
    std::array<QIcon, 6> m_typeIcons;
    bool m_pingPong = false;
    bool m_nodeUpdate = false;
    int m_activeRow = 0;

    QWidget* m_pnlHeading;
    QLabel* m_lblMasterEdit;
    QLabel* m_lblEdit;
    QLabel* m_lblReadOnly;
    QCheckBox* m_ckbReadOnly;
    QTreeWidget* m_tvwObject;
    QLineEdit* m_edtType;
    QComboBox* m_cmbCategory;
    QLineEdit* m_edtName;
    QLineEdit* m_edtManufacturer;
    QLineEdit* m_edtModel;
    QLineEdit* m_edtPrice;
    QStackedWidget* m_pgcMaster;
    QProgressBar* m_progress;
    // Microphone sheet
    QCheckBox* m_ckbPhantom = nullptr;
    QCheckBox* m_ckbPtt = nullptr;
    QLabel* m_lblPttThreshold = nullptr;
    controls::TvnSpinEdit* m_spnPttThreshold = nullptr;

    struct GainRow {
        QWidget* panel = nullptr;
        QCheckBox* use = nullptr;
        controls::TvnSpinEdit* coarse = nullptr;
        controls::TvnSpinEdit* fine = nullptr;
    };

    std::array<GainRow, 4> m_gainRows{};
    controls::TMultiPositionSwitch* m_swCoarse = nullptr;
    controls::TvnMinMaxSlider* m_sldFine = nullptr;
    processing::TQVX2Filter* m_plot = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_filterPanel = nullptr;
    QComboBox* m_cmbActiveFilter = nullptr;
    QComboBox* m_cmbFilterType = nullptr;
    QLabel* m_lblActiveFilter = nullptr;
    QLabel* m_lblFilterType = nullptr;

    NodeValueRow m_frequency;
    NodeValueRow m_gain;
    NodeValueRow m_q;
    NodeValueRow m_bandwidth;
    QLabel* m_lblRemaining = nullptr;
    QPushButton* m_btnPhase = nullptr;
    // Stereo sheet
    QGroupBox* m_grpInput = nullptr;
    QGroupBox* m_grpOutput = nullptr;
    QCheckBox* m_ckbStereoInput = nullptr;
    QCheckBox* m_ckbStereoOutput = nullptr;
    controls::TvnMinMaxSlider* m_sldInputGain = nullptr;
    controls::TvnSpinEdit* m_spnInputGain = nullptr;
    controls::TvnMinMaxSlider* m_sldOutputGain = nullptr;
    controls::TvnSpinEdit* m_spnOutputGain = nullptr;
    // Amplifier sheet
    QComboBox* m_cmbChannels = nullptr;
    controls::TvnMinMaxSlider* m_sldAmpGain = nullptr;
    controls::TvnSpinEdit* m_spnAmpGain = nullptr;
};

}  // namespace diagnostics
