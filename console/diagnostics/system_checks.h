#pragma once

#include <QLabel>
#include <memory>
#include <vector>

#include "console/diagnostics/base_debug_console.h"
#include "console/diagnostics/system_check_run.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;

namespace controls {
class ConsoleTimer;
class Lamp;
}  // namespace controls

namespace diagnostics {

// The "System Checks" page: starts a unit's self tests and shows one lamp and report per
// test as the results arrive. A run ends when every test of the unit's mask has reported or
// after more than ten seconds without a result; meanwhile the console keeps the page.
// GUI thread.
class TfrmSystemChecks : public TfrmBaseDebugConsole, private shell::UnitEventHandler {
  public:
    // One test's row: its name, result lamp and report.
    struct ReportRow {
        QLabel* label = nullptr;
        controls::Lamp* lamp = nullptr;
        QLabel* report = nullptr;
    };

    explicit TfrmSystemChecks(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmSystemChecks() override;

    void SetMinimized(bool minimized) override;

    bool IsIdle() const override { return !m_run.Running(); }

    QComboBox& UnitList() const { return *m_cmbUnit; }

    QPushButton& StartButton() const { return *m_btnStart; }

    const ReportRow& NetworkRow() const { return m_network; }

    const ReportRow& TelephoneRow() const { return m_telephone; }

    const std::vector<ReportRow>& MicRows() const { return m_micRows; }

    std::uint16_t Mask() const { return m_mask; }

    // What "Start" does.
    void btnStartClick();

  protected:
    void UnitAssigned(IQVXUnitObj* unit, bool minimized) override;
    void showEvent(QShowEvent* event) override;

  private:
    void AsyncSysResult(int checkNo, int passFail, const QString& message) override;

    void FillUnits();
    void cmbUnitChange();
    void BindUnit();
    void ApplyLayout();
    void RenewStart();
    void ClearResults();
    void EndRun();
    void TimeOutTick();
    ReportRow MakeRow(const QString& caption);
    IQVXUnitObj* SelectedUnit() const;

    com::ComPtr<IQVXUnitObj> m_givenUnit;
    std::vector<com::ComPtr<IQVXUnitObj>> m_units;
    com::ComPtr<IQVXUnitObj> m_unit;
    bool m_minimized = false;
    std::uint16_t m_mask = 0;
    SystemCheckRun m_run;

    shell::TkwQVXListener m_listener;
    std::unique_ptr<shell::UnitEvents> m_unitEvents;
    std::unique_ptr<controls::ConsoleTimer> m_tmrTimeOut;

    QComboBox* m_cmbUnit;
    QPushButton* m_btnStart;
    QGroupBox* m_gbxReport;
    std::vector<QLabel*> m_headings;
    QFrame* m_bvlTop;
    QFrame* m_bvlDiv1;
    QFrame* m_bvlDiv2;
    QFrame* m_bvlBottom;
    ReportRow m_network;
    ReportRow m_telephone;
    std::vector<ReportRow> m_micRows;
};

}  // namespace diagnostics
