#pragma once

#include <QPointer>
#include <array>
#include <functional>

#include "console/diagnostics/base_debug_console.h"
#include "console/diagnostics/console_layout.h"
#include "console/shell/form_bases.h"

class QPushButton;

namespace controls {
class TkwImageSelector;
}

namespace shell {
class ConsoleContext;
class VetoTabWidget;
}  // namespace shell

namespace diagnostics {

// The "Debug Console": a tool window over the selected site with one sheet per diagnostic
// page. Only the shown sheet's page exists; it is made on entering the sheet and deleted on
// leaving it. The toggle switches between the normal and the compact layout. While the page
// is busy (a system check runs) the console keeps its sheet and refuses to close. Destroyed
// when closed. GUI thread.
class TfrmDebugConsole : public shell::TfrmBasePopup {
  public:
    // Binds the console to `site` and `unit` and enters the sheet. Throws ServiceError.
    TfrmDebugConsole(shell::ConsoleContext& context,
                     IQVXSite& site,
                     IQVXUnitObj* unit,
                     Sheet sheet,
                     QWidget* owner);
    ~TfrmDebugConsole() override;

    // Binds the shown page to another site.
    void Rebind(IQVXSite& site);

    // Selects a sheet as a user would; false when the page refuses to be left.
    bool SelectSheet(Sheet sheet);

    // What the toggle does: applies the compact or the normal layout.
    void SetMinimized(bool minimized);

    bool Minimized() const;

    Sheet ShownSheet() const { return m_shownSheet; }

    TfrmBaseDebugConsole* CurrentPage() const { return m_currentPage; }

    shell::VetoTabWidget& Tabs() const { return *m_tabs; }

    controls::TkwImageSelector& Toggle() const { return *m_toggle; }

    QSize SheetSize() const;

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void PageControlChange();
    void CreatePage(Sheet sheet);
    void BindPage(TfrmBaseDebugConsole& page, Sheet sheet);
    void PlacePage(TfrmBaseDebugConsole& page, Sheet sheet);
    void ApplyLayout();
    bool PageIdle() const;

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    shell::VetoTabWidget* m_tabs;
    std::array<QWidget*, kSheetCount> m_sheets{};
    controls::TkwImageSelector* m_toggle;
    QPushButton* m_btnClose;
    Sheet m_shownSheet = Sheet::MeterView;
    bool m_sheetShown = false;
    QPointer<TfrmBaseDebugConsole> m_currentPage;
};

// The one debug console of the program, as the main window's entry points reach it.
class DebugConsoleEntry {
  public:
    DebugConsoleEntry(shell::ConsoleContext& context, QWidget* mainWindow);

    // Makes, binds and shows the console on the page's sheet, or only shows the one there is.
    void Show(IQVXSite* site, IQVXUnitObj* unit, int page);

    // Rebinds the console to `site` when it holds a unit the console lists, else closes it.
    void SiteChanged(IQVXSite* site);

    void Close();

    TfrmDebugConsole* Console() const { return m_console.data(); }

  private:
    shell::ConsoleContext& m_context;
    QPointer<QWidget> m_mainWindow;
    QPointer<TfrmDebugConsole> m_console;
};

// Fills the console context's three debug-console entry points.
void InstallDebugConsole(shell::ConsoleContext& context, QWidget& mainWindow);

}  // namespace diagnostics
