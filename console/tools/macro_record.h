#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <functional>

#include "console/shell/form_bases.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
class TQVXSiteManager;
}  // namespace shell

namespace tools {

// Where the record panel goes: centred across the main form, a little above its middle.
QPoint MacroRecordPanelPosition(const QRect& mainForm, const QSize& panel);

// "Macro": chooses the macro to record among the unit's macros (their number as each entry's
// data), preselecting `preselect` or the first. GUI thread.
class TfrmMacroRecordSelect : public shell::TfrmBasePopup {
  public:
    TfrmMacroRecordSelect(const shell::TUserInterface& ui, QWidget* owner = nullptr);

    // Throws ServiceError.
    void Fill(IQVXUnitObj& unit, int preselect);

    // The chosen entry's number; 0 with none.
    int Selected() const;

    QComboBox* cmbMacroSelect;
    QPushButton* btnStart;
    QPushButton* btnCancel;
};

// "Macro Record": the floating panel shown while the console records into a macro. It cannot
// be closed but by "Stop", which ends the recording through the site manager; recorded lines
// go to the macro builder of `takeOver`. Frees itself when closed. GUI thread.
class TfrmMacroRecord : public shell::TfrmBasePopup {
  public:
    TfrmMacroRecord(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    shell::TQVXSiteManager& siteMan,
                    std::function<void(int macro)> takeOver,
                    QWidget* owner = nullptr);

    // Starts recording macro `number`; false (the panel closes) when it cannot start.
    bool Start(int number);
    void btnStopClick();

    QLabel* lblRecording;
    QPushButton* btnStop;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    shell::ConsoleContext& m_context;
    shell::TQVXSiteManager& m_siteMan;
    std::function<void(int)> m_takeOver;
    int m_number = 0;
    bool m_mayClose = false;
};

}  // namespace tools
