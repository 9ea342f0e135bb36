#pragma once

#include <QLabel>
#include <vector>

#include "console/diagnostics/base_debug_console.h"
#include "console/diagnostics/gate_layout.h"
#include "console/shell/kw_qvx_listener.h"

class QGroupBox;

namespace controls {
class Lamp;
}

namespace diagnostics {

// One unit's row of the gate view: its caption and one lamp per microphone, lit while that
// microphone's gate is open. It follows the unit's gate-status changes. GUI thread.
class TfrmGateControl : public QWidget {
  public:
    TfrmGateControl(shell::ConsoleContext& context, QWidget* parent);
    ~TfrmGateControl() override;

    // Throws ServiceError.
    void Bind(IQVXUnitObj& unit, bool minimized);
    // Places the row in the compact or normal layout with a unit column `labelWidth` wide.
    void SetCompact(bool minimized, int labelWidth = GateLayout::kLabelWidth);

    // The width and the height the unit's caption needs under the row's font, in the forms'
    // pixels.
    int CaptionWidth() const;
    int CaptionHeight() const;

    const std::vector<controls::Lamp*>& Lamps() const { return m_lamps; }

    QLabel& UnitLabel() const { return *m_lblUnit; }

  private:
    void RefreshLamps();
    void PlaceRow();

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXUnitObj> m_unit;
    QLabel* m_lblUnit;
    std::vector<controls::Lamp*> m_lamps;
    shell::TkwQVXListener m_listener;
    bool m_minimized = false;
    int m_labelWidth = GateLayout::kLabelWidth;
};

// The "Gate View" page: a row of gate lamps for every unit of the site with microphones,
// numbered in eight columns. Rows are made when the page is bound to a site. GUI thread.
class TfrmGateStatus : public TfrmBaseDebugConsole {
  public:
    explicit TfrmGateStatus(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmGateStatus() override;

    void SetMinimized(bool minimized) override;

    const std::vector<TfrmGateControl*>& Rows() const { return m_rows; }

    const std::vector<QLabel*>& HeaderLabels() const { return m_headerLabels; }

    QGroupBox& GroupBox() const { return *m_gbxGateStatus; }

  protected:
    void SiteAssigned(bool minimized) override;

  private:
    void FreeRows();
    void PlacePage(bool minimized);

    QGroupBox* m_gbxGateStatus;
    QLabel* m_lblUnit;
    std::vector<TfrmGateControl*> m_rows;
    std::vector<QLabel*> m_headerLabels;
    // The unit column's width: the widest caption of the rows, at least the layout's own.
    int m_labelWidth = GateLayout::kLabelWidth;
};

}  // namespace diagnostics
