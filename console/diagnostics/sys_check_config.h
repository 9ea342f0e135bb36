#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <vector>

#include "console/diagnostics/base_debug_console.h"
#include "console/shell/kw_qvx_listener.h"

class QGroupBox;
class QLabel;

namespace diagnostics {

// The "System Check Config" page: which of a unit's tests take part, and for each microphone
// the unit and output whose signal its test uses. Every change is written to the unit at
// once; changes by others reload the rows. GUI thread.
class TfrmSysCheckConfig : public TfrmBaseDebugConsole {
  public:
    // A microphone's row; its controls carry the entry index (microphone + 2).
    struct MicRow {
        QCheckBox* check = nullptr;
        QComboBox* unitList = nullptr;
        QComboBox* channelList = nullptr;
        int tag = 0;
    };

    explicit TfrmSysCheckConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmSysCheckConfig() override;

    void SetMinimized(bool) override {}

    QComboBox& ConfigUnitList() const { return *m_cmbConfigUnit; }

    QCheckBox& NetworkBox() const { return *m_ckbNetwork; }

    QCheckBox& TelcoBox() const { return *m_ckbTelco; }

    const std::vector<MicRow>& MicRows() const { return m_micRows; }

  protected:
    void UnitAssigned(IQVXUnitObj* unit, bool minimized) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FillConfigUnits();
    void cmbConfigUnitChange();
    void BuildRows(int top);
    void Load();
    void FillRowUnits(QComboBox& list);
    void FillRowChannels(QComboBox& list, IQVXUnitObj* unit);
    void ckbUseTestClick(int tag, bool checked);
    void RowUnitChosen(const MicRow& row);
    void RowChannelChosen(const MicRow& row);
    IQVXUnitObj* RowUnit(int index) const;
    void Write(const std::function<void()>& put);

    com::ComPtr<IQVXUnitObj> m_givenUnit;
    com::ComPtr<IQVXUnitObj> m_configUnit;
    std::vector<com::ComPtr<IQVXUnitObj>> m_units;
    // The units a microphone's test may use, after "<NONE>" in each row's list.
    std::vector<com::ComPtr<IQVXUnitObj>> m_rowUnits;
    shell::TkwQVXListener m_listener;

    QGroupBox* m_gbxConfig;
    QComboBox* m_cmbConfigUnit;
    QLabel* m_lblUseInTest;
    QLabel* m_lblMicUnit;
    QLabel* m_lblChannel;
    QCheckBox* m_ckbNetwork;
    QCheckBox* m_ckbTelco;
    std::vector<MicRow> m_micRows;
};

}  // namespace diagnostics
