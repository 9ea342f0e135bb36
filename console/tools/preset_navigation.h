#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"
#include "console/shell/preset_navigator.h"
#include "console/tools/preset_navigation_presenter.h"

namespace controls {
class TQVXPresetMask;
}

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// The panel at the main window's left in preset mode: picks which of the bound unit's 32
// presets the views edit, keeps it in a transaction of the service while it is current, saves
// or discards it, names and describes it, sets its pin mask and macros, clears, copies,
// pastes and exports it, and loads preset object files into it (also dropped ones). GUI
// thread.
class TfrmPresetNavigation final : public QWidget,
                                   public shell::PresetNavigator,
                                   public shell::BaseObjEventHandler {
  public:
    static constexpr int kWidth = 190;

    // `onExit` switches the console to configuration mode.
    TfrmPresetNavigation(shell::ConsoleContext& context,
                         const shell::TUserInterface& ui,
                         PresetNavigationHost host,
                         std::function<void()> onExit,
                         QWidget* parent = nullptr);
    ~TfrmPresetNavigation() override;

    QWidget& Widget() override { return *this; }

    void SetUnit(shell::TQVXSiteItem* site) override;
    // SetUnit's work for a unit object (none: unbound) of the site named `siteName`.
    void SetUnitObject(com::ComPtr<IQVXUnitObj> unit, const QString& siteName);
    bool EndPresetEdit() override;

    void SelectPreset(int number);
    void LoadPresetFile(const QString& path);

    const PresetNavigationPresenter& Presenter() const { return m_presenter; }

    QLabel* lblSite;
    QLabel* lblUnit;
    QLabel* lblCurrentPreset;
    QListWidget* lvwPresetSelect;
    QLineEdit* edtPreset;
    QPlainTextEdit* mmoDescription;
    controls::TQVXPresetMask* PresetMask;
    QPushButton* btnMacroSelection;
    QPushButton* btnSave;
    QPushButton* btnExit;
    QAction* actClearPreset;
    QAction* actCopyPreset;
    QAction* actPastePreset;
    QAction* actExportPreset;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildForm(const shell::TUserInterface& ui);
    void ConnectHandlers();
    void FillPresetList();
    void SelectListEntry(int number);
    void ShowPreset();
    void ShowPresetMask();
    void ShowLabels();
    void ConnectCurrent();
    bool Run(const std::function<void()>& body);
    // Runs an operation that keeps the current preset in its transaction; after a failure the
    // panel shows the preset as the service left it (AfterFailedEdit).
    void RunEdit(const std::function<void()>& body);
    void AfterFailedEdit();

    void DataChanged(ePropertyOrd propertyOrd) override;
    void DirtyChanged(bool dirty) override;
    void ListenerDataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd);
    // Save is enabled exactly while the current preset holds unsaved edits.
    void FollowPresetDirty();

    void SaveClicked();
    void ClearPreset();
    void PastePreset();
    void ExportPreset();
    void NameLeft();
    void DescriptionLeft();

    shell::ConsoleContext& m_context;
    PresetNavigationPresenter m_presenter;
    std::function<void()> m_onExit;
    shell::TkwQVXListener m_listener;
    std::unique_ptr<shell::BaseObjEvents> m_currentEvents;
    QMenu* m_menu;
    bool m_filling = false;
};

}  // namespace tools
