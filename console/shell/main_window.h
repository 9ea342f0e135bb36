#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

#include "console/shell/connection_address.h"
#include "console/shell/connection_events_presenter.h"
#include "console/shell/file_history.h"
#include "console/shell/main_actions_presenter.h"
#include "console/shell/site_manager.h"
#include "console/shell/site_manager_owner.h"
#include "console/shell/timer_source.h"
#include "platform/registry/registry.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace controls {
class ElidedLabel;
class Lamp;
class ScrollingRow;
}  // namespace controls

namespace shell {

class ConsoleContext;
class PresetNavigator;
class SiteNavigator;
class TfmeProgress;
class TfrmQVXView;

// What the program and the tests give the main window besides the context.
struct MainWindowOptions {
    // The command line without the program (ParseStartupArguments): when the window is first
    // shown it opens the document the command line names when that is an existing file, then
    // with "--connect ADDRESS" connects the selected site, or a new one, to that address,
    // pulling the units' data, with the default login where the site stores none.
    QStringList arguments;
    // Shows a help page; QDesktopServices by default. False when nothing could show it (no
    // web browser found).
    std::function<bool(const QUrl&)> openHelp;
    // Where the placement and the file history live.
    platform::registry::Registry registry;
    // Whether the USB locator watches for units (off in tests that need no locator).
    bool usbEnabled = true;
};

// The console's main window and the site manager's owner: the commands as actions shared by
// menus, tool bar and shortcuts, with their enabling from MainActionsPresenter; the ten views
// behind their tab row; the status bar with the quality lamps and the connection-state frame;
// the stored placement and file history; the questions about connected and unsaved sites when
// it closes. Commands whose tool is not part of this program (its entry point empty) stay
// disabled. GUI thread; `context` outlives it.
class TfrmMain final : public QMainWindow, public SiteManagerOwner {
    Q_OBJECT

  public:
    static constexpr int kViews = 10;
    // The least size the window was drawn for, in the forms' pixels.
    static constexpr QSize kFormSize{1024, 734};

    TfrmMain(ConsoleContext& context, MainWindowOptions options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TQVXSiteManager& SiteMan() { return *m_siteMan; }

    ConsoleContext& Context() { return m_context; }

    QAction* Action(MainAction action) const;

    // The state the enabling rules see now.
    MainState CollectState() const;

    // Views.
    void ShowView(int index);
    // The view panel scrolled back to its top left.
    void ScrollViewHome();
    bool CanLeaveViews() const;
    void SetViewsMode(TModeType mode);
    void SetContext(IDispatch* context);
    void LockViewsRedraw(bool lock);
    void ShowRouting(bool show, int group, int channel);

    TfrmQVXView* CurrentView() const { return m_currentView; }

    QToolButton* TabButton(int index) const { return m_tabButtons.at(index); }

    // Documents.
    bool SaveSite(TQVXSiteItem* item);
    void AddToFileHistory(const QString& path);
    // Where the open and save dialogs start: the site manager's document folder, made when it
    // is the default one and does not exist yet.
    QString DialogFolder() const;
    void OpenFromHistory(int number);

    void SetUseDefaultCredentials(bool use) { m_useDefaultCredentials = use; }

    bool UseDefaultCredentials() const { return m_useDefaultCredentials; }

    // The enabling routines over the current state.
    void UpdateAllActions();
    void UpdateDocumentActions();
    void UpdateConnectActions();
    void UpdateSiteActions();
    void UpdateUnitActions();
    void UpdateViewActions();
    void UpdateServiceActions();
    void UpdateFileMenu();

    void UpdateCaption();
    void UpdateStatus();
    void UpdateStatusText();

    // The status bar's panels (0 to 4), lamps and connection-state frame.
    QLabel* StatusPanel(int index) const;

    // What a status panel says, whole where the panel shows it shortened.
    QString StatusPanelText(int index) const;

    controls::Lamp& SiteLamp() const { return *m_siteLamp; }

    controls::Lamp& UnitLamp() const { return *m_unitLamp; }

    controls::Lamp& SigGenLamp() const { return *m_sigGenLamp; }

    TfmeProgress& Progress() const { return *m_progress; }

    QMenu* FileMenu() const { return m_fileMenu; }

    QWidget* ViewPanel() const { return m_viewPanel; }

    QScrollArea* ViewScroller() const { return m_viewScroller; }

    // The site navigation at the left (none when this program has none) and the site popup
    // menu it opens.
    SiteNavigator* SiteNavigation() const;

    QMenu* SitePopup() const { return m_sitePopup; }

    void PopupSiteMenu(const QPoint& globalPos);

    // The site manager's questions.
    bool ModeChangeQuery(TModeType mode) override;
    bool PassWordQuery(const QString& caption, const QString& password) override;
    TSyncType SyncTypeQuery(TSyncType syncType) override;
    bool SiteCreate(IQVXSite& site) override;
    bool UnitCreate(IQVXUnitObj& unit, int unitType, int& deviceId) override;
    QString DeviceNameRequest(int deviceType) override;
    bool SiteChangeQuery() override;
    bool UnitChangeQuery() override;
    bool CredentialRequest(TQVXSiteItem& item, IQVXSite& site, bool refused) override;
    void RestartOffer(TQVXSiteItem& item) override;

    // What the click on the site or unit data panel shows: which units and objects are not
    // current and the last errors the service reported.
    void ShowQualityReport(bool site);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The About box: one at a time, not modal; showing it asks the selected site to test its
    // link.
    void ShowAbout();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The widths of the status panels that give way to the site's and the unit's names, for the
    // room the bar has.
    void FitStatusPanels();
    void ShowStatusText(int index, const QString& text);
    void CreateViewPanel();
    void ConnectSiteManager();
    void ApplyResources();
    void LoadPlacement();
    void CheckHelp();
    void ApplyActions();
    // Runs one enabling rule over the current state and shows its answer.
    void Apply(void (MainActionsPresenter::*rule)(const MainState&));
    void Run(MainAction action, std::function<void()> command);

    // Commands.
    void NewSite();
    void OpenSite();
    void SaveAs();
    void CloseSite();
    void AddUnit(int type);
    void RemoveUnit();
    void CopyUnit();
    void PasteUnit();
    void ChangeMode(TModeType mode);
    void Disconnect();
    void SafetyMute();
    void ShowHelp(bool context);
    // Shows `page` through the help road; when nothing can show it, says so in a box naming it.
    void OpenHelpPage(const QUrl& page);
    bool FormCloseQuery();
    // Asks whether a connected site may be closed, and disconnects it when it may.
    bool CloseConnectedSite(TQVXSiteItem& item, const QString& warningCaption);
    void ClearSafetyMute();

    // Handlers of the site manager's events.
    void SiteSelectionChanged(TQVXSiteItem* item);
    void SiteUpdated(TQVXSiteItem* item, TSiteData change);
    void UnitSelectionChanged(TQVXSiteItem* item, TQVXUnitItem* unit);
    void UnitUpdated(TQVXUnitItem* unit, TUnitData change);
    void ModeChanged(TModeType mode);
    void SiteQualityChanged(int quality);
    void ConnectAtStart(const ConnectionAddress& address);
    // The console's default login into a site that stores none; false when it has its own.
    bool FillDefaultLogin(IQVXSite& site);
    // Once every unit of the site connected at start is current, the start-up trace says so;
    // looked at every kStartTraceMs until then or until the connection ends.
    void TraceStartConnection();
    void UnitQualityChanged(int quality);
    void SiteDirtyChanged(bool dirty);
    void SiteDataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd);
    void UnitDataChanged(ePropertyOrd propertyOrd);
    // A channel's name changed: the navigation's node of it, for a unit of the selected site.
    void ShowChannelName(SiteNavigator& navigation, const ListenerNotice& notice);
    void SigGenChanged(bool state);
    void ManagerError(const QString& format,
                      const QVariantList& args,
                      int code,
                      const QString& details);
    void SiteAsyncFinish(int code);
    // A USB unit arrived or left: the connect dialog's refresh.
    void UsbRefresh();
    // `met`: when the event happened, if a box came between (now when invalid).
    void React(const ConnectionReaction& reaction, const QDateTime& met = {});
    void ShowFormHolder();
    void ShowSiteQuality(int quality);
    void ShowUnitQuality(int quality);
    void UpdateTabCaption(int index, const QString& caption);
    QString DefaultExtension() const;

    ConsoleContext& m_context;
    MainWindowOptions m_options;
    ConsoleRegistry m_registry;
    TFileHistory m_history;
    std::unique_ptr<TQVXSiteManager> m_siteMan;
    MainActionsPresenter m_presenter;
    std::array<QAction*, kMainActionCount> m_actions{};
    std::array<QToolButton*, kViews> m_tabButtons{};
    controls::ScrollingRow* m_tabRow = nullptr;
    std::array<controls::ElidedLabel*, 5> m_panels{};
    controls::ElidedLabel* m_sitePanel = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_historySeparator = nullptr;
    QAction* m_connectMenuItem = nullptr;
    QAction* m_disconnectMenuItem = nullptr;
    QAction* m_contentMenuItem = nullptr;
    QToolButton* m_connectButton = nullptr;
    QToolButton* m_disconnectButton = nullptr;
    controls::Lamp* m_siteLamp = nullptr;
    controls::Lamp* m_unitLamp = nullptr;
    controls::Lamp* m_sigGenLamp = nullptr;
    TfmeProgress* m_progress = nullptr;
    QPointer<QWidget> m_navigationWidget;
    SiteNavigator* m_navigation = nullptr;
    PresetNavigator* m_presetNavigation = nullptr;
    QMenu* m_sitePopup = nullptr;
    QWidget* m_viewHolder = nullptr;
    QWidget* m_viewPanel = nullptr;
    // Scrolls the view panel when a view is larger than the room the window leaves it.
    QScrollArea* m_viewScroller = nullptr;
    TfrmQVXView* m_currentView = nullptr;
    com::ComPtr<IDispatch> m_viewContext;
    QPointer<QWidget> m_about;
    QImage m_background;
    std::unique_ptr<ConsoleTimer> m_placementTimer;
    std::unique_ptr<ConsoleTimer> m_sigGenTimer;
    bool m_helpInstalled = false;
    bool m_useDefaultCredentials = false;
    bool m_shown = false;
    // The connection the command line asked for: its address, and the timer that looks until
    // its units are current, for the start-up trace.
    QString m_startConnection;
    std::unique_ptr<ConsoleTimer> m_startTraceTimer;
    bool m_placementLoaded = false;
    int m_dataChangeDepth = 0;
};

}  // namespace shell
