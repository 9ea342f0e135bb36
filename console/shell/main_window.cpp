/*
 * Builds the console's main window and keeps its menus, tool bar, status bar and views in step
 * with the site manager, which holds the sites, the units, the mode and the connection. A user's
 * command runs through a QAction under one error guard and mostly asks the manager for a change;
 * the manager answers with signals, whose handlers refresh the window. Enabling always takes the
 * same path: CollectState takes a snapshot, a presenter rule judges it and ApplyActions copies the
 * result to the widgets. The manager also asks questions back, such as whether the mode may change
 * or which login to use. m_currentView is the view now active, null when none is, and several
 * steps clear it on purpose so that the next view opens anew.
 */
#include "console/shell/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "console/shell/console_about.h"
#include "console/shell/console_context.h"
#include "console/shell/console_registry.h"
#include "console/shell/controls/elided_label.h"
#include "console/shell/controls/exclusive_arrows.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/controls/scrolling_row.h"
#include "console/shell/conversion_log.h"
#include "console/shell/credential_request.h"
#include "console/shell/device_connection.h"
#include "console/shell/device_log.h"
#include "console/shell/dll_res.h"
#include "console/shell/firmware_loader.h"
#include "console/shell/form_bases.h"
#include "console/shell/global_texts.h"
#include "console/shell/log_viewer.h"
#include "console/shell/main_action_looks.h"
#include "console/shell/preset_navigator.h"
#include "console/shell/progress_frame.h"
#include "console/shell/quality_report.h"
#include "console/shell/qvx_log.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/qvx_view.h"
#include "console/shell/service_error.h"
#include "console/shell/site_documents.h"
#include "console/shell/site_item.h"
#include "console/shell/site_navigator.h"
#include "console/shell/site_properties.h"
#include "console/shell/startup_arguments.h"
#include "console/shell/startup_splash.h"
#include "console/shell/status_display.h"
#include "console/shell/steady_scroll_area.h"
#include "console/shell/system_settings.h"
#include "console/shell/timed_notice.h"
#include "console/shell/unit_item.h"
#include "console/shell/unit_properties.h"
#include "console/shell/view_manager.h"
#include "console/shell/window_placement.h"

namespace shell {

namespace {

using A = MainAction;

// Milliseconds between a move or resize and the writing of the geometry, so that dragging the
// window does not write at each step.
constexpr platform::sync::Tick kPlacementDebounceMs = 300;
constexpr platform::sync::Tick kStartTraceMs = 500;
// The lamp changes over at each tick, so a full on and off cycle takes 1.5 seconds.
constexpr platform::sync::Tick kSigGenBlinkMs = 750;
// ShowHelp turns this number into the page section "context-53" while preset mode is on.
constexpr int kPresetHelpContext = 53;

// The add actions' caption and model-name strings of the resource file, by unit type 50 to 55.
struct AddLook {
    MainAction action;
    int caption;
    int modelName;
};

// Read by position as type minus 50: type 53 gives entry 3, AddQVXQZ with strings 156 and 149. The
// order also sets the order of the Add menu.
constexpr AddLook kAddLooks[] = {{A::AddQVXTyk, 153, 122},
                                 {A::AddQVXQar, 154, 123},
                                 {A::AddQVXWyz, 155, 124},
                                 {A::AddQVXQZ, 156, 149},
                                 {A::AddQVXSarn, 289, 291},
                                 {A::AddQVXKasdre, 290, 292}};

// The display name strings of the unit types 50 to 55.
constexpr int kDeviceNameStrings[] = {145, 143, 144, 150, 295, 296};

// The size of the tool bar's symbols, the one the icon theme draws them at for tool bars.
constexpr int kToolIcon = 22;

// CloseConnectedSite chooses between these two texts by the site's safety mute. Answering Yes
// switches the mute off, so the second text says that first.
const char kConnectedNoMute[] = "Site is Connected!\r     Close Site?";
const char kConnectedWithMute[] =
    "                Site is Connected!\rThe safety mute will be disabled on closing!\r"
    "                     Close Site?";

// COM's VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE and any other value counts
// as true.
bool IsTrue(VARIANT_BOOL value) {
    return value != VARIANT_FALSE;
}

// Reads a boolean property and gives false for a null object or a failed call as well. A site that
// cannot answer is therefore treated as not dirty, without a document and not connected, and no
// error is raised.
template <typename Object, typename Getter>
bool ReadFlag(Object* object, Getter getter) {
    VARIANT_BOOL value = VARIANT_FALSE;
    return object && SUCCEEDED((object->*getter)(&value)) && IsTrue(value);
}

// The unit objects of a site item, in its order.
std::vector<com::ComPtr<IQVXUnitObj>> UnitsOf(const TQVXSiteItem& site) {
    std::vector<com::ComPtr<IQVXUnitObj>> units;
    for (int i = 0; i < site.Units().Count(); ++i) {
        units.emplace_back(site.Units().GetItem(i)->Unit());
    }
    return units;
}

// The commands whose tool lives in a library this program may not have.
std::bitset<kMainActionCount> MissingTools(const EntryPoints& entries) {
    std::bitset<kMainActionCount> missing;
    const auto mark = [&missing](bool present, std::initializer_list<MainAction> actions) {
        for (MainAction action : actions) {
            missing.set(static_cast<std::size_t>(action), !present);
        }
    };
    // CreateActions calls these entry points without testing them first, so the marks here are
    // what keeps a command with an empty one from running. One entry point may serve two commands:
    // without ShowDebugConsole, both Debug Console and System Checks are disabled.
    mark(static_cast<bool>(entries.ShowDialer), {A::Dialer});
    mark(static_cast<bool>(entries.ShowPhonebookEdit), {A::PhoneBook});
    mark(static_cast<bool>(entries.ShowExecutePresetMacro), {A::ExecutePreset, A::RunMacro});
    mark(static_cast<bool>(entries.ShowWebBuilder), {A::WebBuilder});
    mark(static_cast<bool>(entries.ShowDebugConsole), {A::DebugConsole, A::SystemChecks});
    mark(static_cast<bool>(entries.SelectMacroToRecord), {A::MacroMacroRecorder});
    mark(static_cast<bool>(entries.ShowLabelEditor), {A::LabelEditor});
    mark(static_cast<bool>(entries.PrintSiteReport), {A::SitePrint});
    mark(static_cast<bool>(entries.PrintUnitReport), {A::UnitReport});
    mark(static_cast<bool>(entries.ShowChannelRouting), {A::Routing});
    mark(static_cast<bool>(entries.RenameSelectedChannel), {A::RenameChannel});
    return missing;
}

// The tool bar with the logo drawn at its right end whenever it paints.
class LogoToolBar final : public QToolBar {
  public:
    LogoToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

    void SetLogo(const QPixmap& logo) {
        m_logo = logo;
        update();
    }

  protected:
    // The bar paints itself first, so that the logo lies on top of its background. With a bar 800
    // by 40 and a logo 120 by 30, the logo is drawn at x 677 and y 6.
    void paintEvent(QPaintEvent* event) override {
        QToolBar::paintEvent(event);
        if (!m_logo.isNull()) {
            QPainter painter(this);
            painter.drawPixmap(
                width() - m_logo.width() - 3, (height() - m_logo.height()) / 2 + 1, m_logo);
        }
    }

    // The logo is placed from the right edge, so a new width moves it. Repainting the whole bar
    // removes the old copy.
    void resizeEvent(QResizeEvent* event) override {
        QToolBar::resizeEvent(event);
        update();
    }

  private:
    QPixmap m_logo;
};

// A panel of the status bar: as wide as it was drawn where the window has the room. The ones
// that give way to the names of the site and the unit are given their width by the window
// (TfrmMain::FitStatusPanels), their texts shortened where it is less than they need.
class StatusBarPanel final : public QWidget {
  public:
    StatusBarPanel(int designWidth, QWidget* parent)
        : QWidget(parent), m_designWidth(designWidth) {}

    int DrawnWidth() const {
        return controls::FormScaling::ForWidget(*this, QSize(m_designWidth, 1)).width();
    }

    // What its texts need whole.
    int NeedWidth() const { return QWidget::sizeHint().width(); }

    // False where it has that width already.
    bool GiveWidth(int width) {
        // Also what ends a circle: updateGeometry makes the status bar lay itself out again, the
        // window's event filter answers that with FitStatusPanels, and this method is called once
        // more. The second time the width is the same and nothing further happens.
        if (width == m_given) {
            return false;
        }
        m_given = width;
        updateGeometry();
        return true;
    }

    QSize sizeHint() const override {
        // A width that was given counts, but not below what the layout needs at least: given 40
        // with a minimum of 60, the hint is 60. Before the first GiveWidth the panel asks for its
        // drawn width or its contents, whichever is larger.
        if (m_given >= 0) {
            return {std::max(m_given, minimumSizeHint().width()), QWidget::sizeHint().height()};
        }
        return QWidget::sizeHint().expandedTo(QSize(DrawnWidth(), 0));
    }

  private:
    int m_designWidth;
    // Negative means that no width has been given yet; 0 is a width like any other.
    int m_given = -1;
};

}  // namespace

// The order of the steps matters. The manager comes first, then the actions, then the menus and
// bars that take those actions, then the views, and the manager's signals are connected once all
// widgets their handlers touch exist. The first run of the enabling rules comes after that, since
// it writes to the actions, tool buttons and tabs.
TfrmMain::TfrmMain(ConsoleContext& context, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      m_context(context),
      m_options(std::move(options)),
      m_registry(m_options.registry),
      m_history(m_registry) {
    // Lets the creator of the window supply its own way to open help; without one the desktop's
    // browser is used.
    if (!m_options.openHelp) {
        m_options.openHelp = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    // Polished at once: its placement below is in the screen's own pixels, which the form
    // scaling (done as a widget is polished) must leave as they are.
    ensurePolished();
    if (m_context.splash) {
        m_context.splash->BootLog(QStringLiteral("Creating Main form"));
    }
    CheckHelp();
    m_context.CurrentHelpContext = 1;
    SetFormColor(*this, TUserInterface().FormColor);
    // Its first size is the forms' for the user's font; its least is what its contents need,
    // so that it can be made smaller, on a small screen too.
    resize(controls::FormScaling::ForWidget(*this, kFormSize));
    // Replaces the size just set with the stored one. The site manager and the placement timer do
    // not exist yet, which is why the paint and resize handlers and UpdateCaption test for them.
    LoadPlacement();

    m_siteMan = std::make_unique<TQVXSiteManager>(m_context, *this);
    m_siteMan->SetMaxSites(4);
    m_siteMan->SetDefaultPath(SiteDocumentsFolder());

    // Fills m_actions, from which the next two calls build their entries. ApplyResources must
    // follow all of them because it sets icons on the buttons and menu items they create.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateViewPanel();
    ApplyResources();
    UpdateCaption();
    ConnectSiteManager();
    std::filesystem::create_directories(m_context.directories.ObjectsDir());

    m_placementTimer = m_context.timers.CreateTimer(
        [this] {
            // A maximized, full-screen or minimized window is not stored here, because its size
            // would replace the normal one to which the user returns.
            if (windowState() != Qt::WindowNoState) {
                return;
            }
            if (const auto key = m_registry.MakeKey()) {
                SaveWindowGeometry(key.Value(), QRect(pos(), size()));
            }
        },
        true);
    // Flips the lamp at each tick while the timer runs; SigGenChanged starts and stops it.
    m_sigGenTimer = m_context.timers.CreateTimer(
        [this] { m_sigGenLamp->SetActive(!m_sigGenLamp->Active()); }, false);

    // Until this call the QActions are all enabled, as Qt creates them.
    UpdateAllActions();
    UpdateStatus();
    m_progress->SetState(1);
    // Switched on after the signals are connected, so that a device event finds its handler.
    m_siteMan->SetUSBEnabled(m_options.usbEnabled);
    // Its stored or first size within its screen, its frame on it.
    controls::FormScaling::PlaceWithinScreen(*this);
}

TfrmMain::~TfrmMain() {
    // The manager's last events must not reach a window that is going.
    m_siteMan->disconnect(this);
    // Destroyed here, before the private folder is deleted below. Left to the members' own
    // destruction, it would outlive the folder.
    m_siteMan.reset();
    DeleteFolder(QString::fromStdString(m_context.directories.PrivateDir().string()),
                 m_context.directories.DataDir());
}

// Null before CreateActions has run. CreateMenus replaces the entry of SitePrintMenu, so a pointer
// to that one taken earlier must not be kept.
QAction* TfrmMain::Action(MainAction action) const {
    return m_actions[static_cast<std::size_t>(action)];
}

// Commands run under the one guard: a failure of the service is shown and the window goes on.
void TfrmMain::Run(MainAction action, std::function<void()> command) {
    // Connected to `triggered`, which setChecked does not emit: the window can set check marks
    // without running a command. Each call adds a connection, so a second Run for the same action
    // would make both commands run.
    connect(Action(action), &QAction::triggered, this, [this, command = std::move(command)] {
        Guarded(m_context.prompter, command);
    });
}

void TfrmMain::ShowAbout() {
    // One box at a time: while m_about is set, the command does nothing.
    if (m_about) {
        return;
    }
    auto* about = new TfrmAbout(
        ConsoleAboutCard(m_context.dllRes),
        [this](const QString& link) { OpenHelpPage(QUrl::fromUserInput(link)); },
        this);
    about->setObjectName(QStringLiteral("frmAbout"));
    m_about = about;
    about->show();
    if (TQVXSiteItem* site = m_siteMan->SelectedSite()) {
        site->Site().TestQuality();
    }
}

// Creates an action for each row of the look table, then makes modes, views and the two switches
// checkable, then ties each command to its code. The commands are lambdas that look up the
// selected site or unit when they run, so nothing is bound to what is selected now.
void TfrmMain::CreateActions() {
    for (const MainActionLook& look : MainActionLooks()) {
        auto* action = new QAction(QString::fromLatin1(look.caption), this);
        action->setObjectName(MainActionName(look.action));
        // The table uses an empty string for no key, so the first character decides.
        if (*look.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(look.shortcut)));
        }
        m_actions[static_cast<std::size_t>(look.action)] = action;
    }
    // The group is exclusive by Qt's default, so checking one mode unchecks the others. Macro
    // recording is a mode too, but its action is not checkable and stays outside.
    auto* modes = new QActionGroup(this);
    for (MainAction mode : {A::ConfigurationMode, A::PresetMode, A::DebugMode}) {
        Action(mode)->setCheckable(true);
        modes->addAction(Action(mode));
    }
    for (int index = 0; index < kViews; ++index) {
        Action(ViewAction(index))->setCheckable(true);
        Run(ViewAction(index), [this, index] { ShowView(index); });
    }
    Action(A::SafetyMute)->setCheckable(true);
    Action(A::ConnectToSite)->setCheckable(true);
    // The presenter holds the same answer; otherwise the next ApplyActions would show the action
    // again.
    Action(A::DebugMode)->setVisible(false);
    // Shortcut-only commands belong to the window so that their keys work everywhere in it.
    addAction(Action(A::HelpContext));
    // The Debug command is in no menu; its key works wherever the console has the keys, the
    // debug console included, unless a modal dialog holds them. Hidden, the action reports
    // itself disabled, so the key asks the command's own rule.
    auto* debugKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), this);
    debugKey->setContext(Qt::ApplicationShortcut);
    connect(debugKey, &QShortcut::activated, this, [this] {
        if (m_presenter.State(A::DebugMode).enabled) {
            Action(A::DebugMode)->trigger();
        }
    });

    Run(A::NewSite, [this] { NewSite(); });
    Run(A::OpenSite, [this] { OpenSite(); });
    Run(A::SaveSite, [this] { SaveSite(m_siteMan->SelectedSite()); });
    Run(A::SaveAsSite, [this] { SaveAs(); });
    Run(A::CloseSite, [this] { CloseSite(); });
    Run(A::Exit, [this] { close(); });
    // Relies on History1 to History4 being consecutive enumerators: number 3 becomes History1 + 2,
    // which is History3.
    for (int number = 1; number <= TFileHistory::kEntries; ++number) {
        Run(static_cast<MainAction>(static_cast<int>(A::History1) + number - 1),
            [this, number] { OpenFromHistory(number); });
    }
    // The type serves twice, as table position (52 gives entry 2) and as the value handed to
    // AddUnit.
    for (int type = 50; type <= 55; ++type) {
        Run(kAddLooks[type - 50].action, [this, type] { AddUnit(type); });
    }
    Run(A::RemoveUnit, [this] { RemoveUnit(); });
    Run(A::CopyUnit, [this] { CopyUnit(); });
    Run(A::PasteUnit, [this] { PasteUnit(); });
    Run(A::ConfigurationMode, [this] { ChangeMode(mtConfig); });
    Run(A::PresetMode, [this] { ChangeMode(mtPreset); });
    // Only asks for the mode. Which macro is recorded is settled later in ModeChanged, which goes
    // back to configuration mode when none is chosen.
    Run(A::MacroMacroRecorder, [this] { ChangeMode(mtMacro); });
    Run(A::DebugMode, [this] { ChangeMode(mtDebug); });
    Run(A::Disconnect, [this] { Disconnect(); });
    Run(A::SafetyMute, [this] { SafetyMute(); });
    Run(A::Content, [this] { ShowHelp(false); });
    Run(A::HelpContext, [this] { ShowHelp(true); });
    Run(A::SiteProperties, [this] {
        TQVXSiteItem* site = m_siteMan->SelectedSite();
        if (site && TfrmSiteProperties::ShowSiteProperties(
                        m_context, site->Site(), false, UnitsOf(*site), this)) {
            // The dialog returned true, so all properties may have changed. SiteDataChanged treats
            // PRP_ALL as a change of the name and of the safety mute as well.
            Check(site->Site().FireDataChanged(PRP_ALL));
        }
    });
    Run(A::UnitProperties, [this] {
        TQVXSiteItem* site = m_siteMan->SelectedSite();
        TQVXUnitItem* unit = m_siteMan->SelectedUnit();
        if (site && unit) {
            // The dialog may write a new ID into this local copy. It is not read afterwards; the
            // status text takes the ID from the unit again.
            int deviceId = unit->GetDeviceID();
            TfrmUnitProperties::ShowUnitProperties(m_context,
                                                   *unit->Unit(),
                                                   false,
                                                   &site->Site(),
                                                   site->FreeDeviceIDs(unit->TypeID()),
                                                   deviceId,
                                                   this);
            UpdateStatusText();
        }
    });
    // Wraps a tool that needs a unit. The selected unit is looked up when the command runs, and
    // without one the command does nothing. The tool is captured by value, because the argument is
    // gone when the action fires.
    const auto withUnit = [this](const std::function<void(IQVXUnitObj&)>& tool) {
        return [this, tool] {
            if (TQVXUnitItem* unit = m_siteMan->SelectedUnit()) {
                tool(*unit->Unit());
            }
        };
    };
    Run(A::Dialer, withUnit([this](IQVXUnitObj& u) { m_context.entryPoints.ShowDialer(u); }));
    Run(A::PhoneBook,
        withUnit([this](IQVXUnitObj& u) { m_context.entryPoints.ShowPhonebookEdit(u); }));
    // This command and Run Macro share one entry point; the last argument, 0 here and 1 there,
    // tells them apart.
    Run(A::ExecutePreset,
        withUnit([this](IQVXUnitObj& u) { m_context.entryPoints.ShowExecutePresetMacro(u, 0); }));
    Run(A::RunMacro,
        withUnit([this](IQVXUnitObj& u) { m_context.entryPoints.ShowExecutePresetMacro(u, 1); }));
    Run(A::DeviceLog,
        withUnit([this](IQVXUnitObj& u) { TfrmDeviceLog::ShowDeviceLog(m_context, u, this); }));
    // Opens the same tool as System Checks below; 1 and 4 are what distinguishes the two.
    Run(A::DebugConsole, withUnit([this](IQVXUnitObj& u) {
            m_context.entryPoints.ShowDebugConsole(&m_siteMan->SelectedSite()->Site(), &u, 1);
        }));
    Run(A::SystemChecks, withUnit([this](IQVXUnitObj& u) {
            m_context.entryPoints.ShowDebugConsole(&m_siteMan->SelectedSite()->Site(), &u, 4);
        }));
    // The counterpart of `withUnit` for tools that work on the whole site.
    const auto withSite = [this](const std::function<void(IQVXSite&)>& tool) {
        return [this, tool] {
            if (TQVXSiteItem* site = m_siteMan->SelectedSite()) {
                tool(site->Site());
            }
        };
    };
    Run(A::WebBuilder, withSite([this](IQVXSite& s) { m_context.entryPoints.ShowWebBuilder(s); }));
    // The unit is optional here: the editor gets a null pointer when none is selected.
    Run(A::LabelEditor, withSite([this](IQVXSite& s) {
            TQVXUnitItem* unit = m_siteMan->SelectedUnit();
            m_context.entryPoints.ShowLabelEditor(s, unit ? unit->Unit() : nullptr);
        }));
    Run(A::FirmwareLoader, withSite([this](IQVXSite& s) {
            TQVXFirmLoaderFrm::ShowFirmwareLoader(m_context, s, this);
        }));
    Run(A::EventLog, [this] { TfrmLogViewer::ShowEventLog(m_context, this); });
    Run(A::About, [this] { ShowAbout(); });
    Run(A::ConnectToSite, [this] {
        // The manager holds one connection at a time, so a second request is dropped.
        if (m_siteMan->IsSiteConnected()) {
            return;
        }
        UpdateDocumentActions();
        if (CanLeaveViews()) {
            TfrmDeviceConnection::ShowConnectDialog(
                m_siteMan.get(),
                {.setUseDefaultCredentials = [this](bool use) { SetUseDefaultCredentials(use); },
                 .closed = [this] { m_disconnectButton->setChecked(true); }},
                this);
            // Forgotten so that the next ShowView opens its view even if it is the same one;
            // ShowView returns early for a view that is already current.
            m_currentView = nullptr;
        }
        // A click has already pressed the Connect button, and the dialog may have ended without a
        // connection. This puts the pair back to what the manager reports.
        UpdateConnectActions();
    });
    Run(A::SitePrint, withSite([this](IQVXSite& s) { m_context.entryPoints.PrintSiteReport(s); }));
    Run(A::UnitReport, withUnit([this](IQVXUnitObj& u) {
            m_context.entryPoints.PrintUnitReport(m_siteMan->SelectedSite()->Site(), u);
        }));
    Run(A::Routing, [this] {
        // Uses the unit whose routing is shown, which the manager keeps, not the selected one.
        if (m_siteMan->RoutingShown() && m_siteMan->RoutingUnit()) {
            m_context.entryPoints.ShowChannelRouting(*m_siteMan->RoutingUnit()->Unit());
        }
    });
    Run(A::RenameChannel, [this] { m_context.entryPoints.RenameSelectedChannel(); });
}

// Builds the menus from the actions CreateActions made, so one enabling rule reaches the menu, the
// popup and the tool bar together. Menus with a rule of their own run it in aboutToShow, just
// before the user sees the entries.
void TfrmMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    for (MainAction action : {A::NewSite, A::OpenSite, A::CloseSite, A::SaveSite, A::SaveAsSite}) {
        m_fileMenu->addAction(Action(action));
    }
    m_fileMenu->addAction(Action(A::SiteProperties));
    // A submenu brings its own action. The one made for SitePrintMenu is therefore thrown away
    // after lending its caption, and its place in m_actions goes to the submenu's action, so that
    // the presenter's rule greys out the whole submenu.
    QMenu* print = m_fileMenu->addMenu(Action(A::SitePrintMenu)->text());
    print->menuAction()->setObjectName(MainActionName(A::SitePrintMenu));
    m_actions[static_cast<std::size_t>(A::SitePrintMenu)]->deleteLater();
    m_actions[static_cast<std::size_t>(A::SitePrintMenu)] = print->menuAction();
    print->addAction(Action(A::SitePrint));
    print->addAction(Action(A::UnitReport));
    m_fileMenu->addSeparator();
    for (MainAction action : {A::History1, A::History2, A::History3, A::History4}) {
        m_fileMenu->addAction(Action(action));
    }
    // Kept in a member because UpdateFileMenu hides it when the history is empty.
    m_historySeparator = m_fileMenu->addSeparator();
    m_fileMenu->addAction(Action(A::Exit));
    connect(m_fileMenu, &QMenu::aboutToShow, this, [this] { UpdateFileMenu(); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    for (int index = 0; index < kViews; ++index) {
        view->addAction(Action(ViewAction(index)));
    }
    connect(
        view, &QMenu::aboutToShow, this, [this] { Apply(&MainActionsPresenter::UpdateViewMenu); });

    QMenu* add = bar->addMenu(QStringLiteral("&Add"));
    for (const AddLook& look : kAddLooks) {
        add->addAction(Action(look.action));
    }
    connect(
        add, &QMenu::aboutToShow, this, [this] { Apply(&MainActionsPresenter::UpdateAddActions); });

    m_sitePopup = new QMenu(this);
    for (MainAction action : {A::CopyUnit, A::PasteUnit, A::RenameChannel}) {
        m_sitePopup->addAction(Action(action));
    }
    m_sitePopup->addSeparator();
    QMenu* popupAdd = m_sitePopup->addMenu(add->title());
    // The same action objects as in the Add menu, so captions and states cannot differ between the
    // two.
    popupAdd->addActions(add->actions());
    connect(popupAdd, &QMenu::aboutToShow, this, [this] {
        Apply(&MainActionsPresenter::UpdateAddActions);
    });
    m_sitePopup->addAction(Action(A::RemoveUnit));
    m_sitePopup->addAction(Action(A::CloseSite));
    m_sitePopup->addSeparator();
    for (MainAction action : {A::Routing, A::UnitProperties, A::SiteProperties}) {
        m_sitePopup->addAction(Action(action));
    }
    m_sitePopup->addSeparator();
    m_sitePopup->addAction(Action(A::SitePrint));
    m_sitePopup->addAction(Action(A::UnitReport));
    connect(m_sitePopup, &QMenu::aboutToShow, this, [this] {
        Apply(&MainActionsPresenter::UpdateSitePopup);
    });

    // The Connect menu's items follow their own rule beside the tool buttons.
    QMenu* connectMenu = bar->addMenu(QStringLiteral("&Connect"));
    // Separate items rather than the actions themselves, since the menu flags can differ: with a
    // live connection of the selected site the Connect action is enabled but this item is not. A
    // click is passed on to the action.
    m_connectMenuItem = connectMenu->addAction(Action(A::ConnectToSite)->text());
    m_disconnectMenuItem = connectMenu->addAction(Action(A::Disconnect)->text());
    connect(m_connectMenuItem, &QAction::triggered, Action(A::ConnectToSite), &QAction::trigger);
    connect(m_disconnectMenuItem, &QAction::triggered, Action(A::Disconnect), &QAction::trigger);

    QMenu* modes = bar->addMenu(QStringLiteral("&Modes"));
    modes->addAction(Action(A::ConfigurationMode));
    modes->addAction(Action(A::PresetMode));

    QMenu* services = bar->addMenu(QStringLiteral("&Services"));
    for (MainAction action : {A::Dialer,
                              A::PhoneBook,
                              A::LabelEditor,
                              A::DeviceLog,
                              A::EventLog,
                              A::DebugConsole,
                              A::SystemChecks,
                              A::WebBuilder,
                              A::FirmwareLoader,
                              A::ExecutePreset,
                              A::RunMacro,
                              A::MacroMacroRecorder}) {
        services->addAction(Action(action));
    }

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    // F1 is the window's (Help Context, in no menu); the Help menu shows it beside Content,
    // where people look for it. The entry runs Content; it only shows the key (a second action
    // bound to F1 would make the key ambiguous, and neither would run).
    m_contentMenuItem =
        help->addAction(Action(A::Content)->text() + QLatin1Char('\t') +
                        Action(A::HelpContext)->shortcut().toString(QKeySequence::NativeText));
    connect(m_contentMenuItem, &QAction::triggered, Action(A::Content), &QAction::trigger);
    help->addAction(Action(A::About));
}

void TfrmMain::CreateToolBar() {
    auto* tools = new LogoToolBar(QStringLiteral("Tools"), this);
    addToolBar(tools);
    // Stored as the base type in the header; ApplyResources casts it back to LogoToolBar, so no
    // other kind of bar may be put here.
    m_toolBar = tools;
    tools->setObjectName(QStringLiteral("tlbMain"));
    tools->setMovable(false);
    tools->setIconSize(QSize(kToolIcon, kToolIcon));
    tools->addAction(Action(A::NewSite));
    tools->addAction(Action(A::OpenSite));
    tools->addAction(Action(A::SaveSite));
    tools->addSeparator();
    // Connect and Disconnect: exactly one is down and shows the connection. Like every other
    // button of the bar they take no focus, so that the window's focus starts in its contents;
    // should one hold it anyway, an arrow key only moves it: only a click or Space acts.
    m_connectButton = new QToolButton(tools);
    m_disconnectButton = new QToolButton(tools);
    auto* pair = new QButtonGroup(tools);
    // An exclusive button group: pressing one button releases the other. ApplyActions relies on
    // that and only ever presses one.
    for (QToolButton* button : {m_connectButton, m_disconnectButton}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        pair->addButton(button);
        tools->addWidget(button);
    }
    controls::KeepArrowKeysFromChecking(*tools);
    m_connectButton->setToolTip(QStringLiteral("Connect"));
    m_disconnectButton->setToolTip(QStringLiteral("Disconnect"));
    // Uses `clicked`, which only a user's action emits. With `toggled`, ApplyActions would start a
    // connection or a disconnection each time it shows the current state.
    connect(m_connectButton, &QToolButton::clicked, Action(A::ConnectToSite), &QAction::trigger);
    connect(m_disconnectButton, &QToolButton::clicked, Action(A::Disconnect), &QAction::trigger);
    tools->addSeparator();
    tools->addAction(Action(A::ConfigurationMode));
    tools->addAction(Action(A::PresetMode));
    tools->addSeparator();
    tools->addAction(Action(A::ExecutePreset));
    tools->addAction(Action(A::RunMacro));
    tools->addSeparator();
    for (MainAction action : {A::Dialer,
                              A::PhoneBook,
                              A::LabelEditor,
                              A::DeviceLog,
                              A::EventLog,
                              A::DebugConsole,
                              A::WebBuilder,
                              A::FirmwareLoader}) {
        tools->addAction(Action(action));
    }
    tools->addSeparator();
    tools->addAction(Action(A::SafetyMute));
    m_sigGenLamp = new controls::Lamp(tools);
    m_sigGenLamp->setToolTip(QStringLiteral("Site Signal Generator Status"));
    tools->addWidget(m_sigGenLamp);
    tools->addAction(Action(A::Content));
}

// Creates five panels that are addressed by number from then on: 0 the mode, 1 the site's quality,
// 2 the unit's quality, 3 the connection progress, 4 the site and unit names or a progress
// message.
void TfrmMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    constexpr int kWidths[] = {125, 130, 130, 200, 50};
    for (int index = 0; index < 5; ++index) {
        auto* panel = new StatusBarPanel(kWidths[index], bar);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(2, 0, 2, 0);
        // Site and unit names are the user's, as long as they like; the other texts are
        // shortened before the names are.
        m_panels[static_cast<std::size_t>(index)] = new controls::ElidedLabel(panel);
        if (index == 1 || index == 2) {
            auto* lamp = new controls::Lamp(panel);
            lamp->setFixedSize(12, 12);
            layout->addWidget(lamp);
            (index == 1 ? m_siteLamp : m_unitLamp) = lamp;
        }
        if (index == 3) {
            m_progress = new TfmeProgress(m_context.timers, panel);
            layout->addWidget(m_progress);
        }
        layout->addWidget(m_panels[static_cast<std::size_t>(index)], 1);
        // Runs after the lamp and the label were added, because findChildren sees only what
        // exists. The filter has to sit on the parts too, as the mouse event goes to the widget
        // under the pointer first.
        if (index == 1 || index == 2) {
            // A click on the panel, its text or its lamp tells what stands behind the quality.
            for (QWidget* part : panel->findChildren<QWidget*>()) {
                part->installEventFilter(this);
            }
            panel->installEventFilter(this);
            panel->setCursor(Qt::PointingHandCursor);
        }
        // Only the last panel has a stretch factor, so it takes the width the others leave.
        bar->addPermanentWidget(panel, index == 4 ? 1 : 0);
    }
    // The panel that FitStatusPanels favours. It has to remain the last one, since that method
    // matches its results to the panels by position.
    m_sitePanel = m_panels[4];
    bar->installEventFilter(this);
}

// Shares out the bar's width again. Room is the sum of the widths the five panels have now, for
// instance 125 + 130 + 130 + 200 + 215 = 800. StatusPanelWidths gets that, the width the names
// panel asks for, and the minimum, needed and drawn widths of the other four, and returns a width
// for each of those four.
void TfrmMain::FitStatusPanels() {
    // The bar's layout gives its panels all the room it has: what they hold now.
    int room = 0;
    std::vector<StatusPanelRoom> panels;
    for (QLabel* label : m_panels) {
        room += label->parentWidget()->width();
        // The names panel is skipped. Being the last, it leaves no gap: result 0 to 3 still
        // belongs to panel 0 to 3 in the loop below.
        if (label != m_sitePanel) {
            const auto& panel = static_cast<const StatusBarPanel&>(*label->parentWidget());
            panels.push_back(
                {panel.minimumSizeHint().width(), panel.NeedWidth(), panel.DrawnWidth()});
        }
    }
    const std::vector<int> widths =
        StatusPanelWidths(room, m_sitePanel->parentWidget()->sizeHint().width(), panels);
    bool changed = false;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        auto* panel = static_cast<StatusBarPanel*>(m_panels[index]->parentWidget());
        // GiveWidth stands first on purpose. Written the other way round, the || would stop
        // calling it as soon as one panel had changed.
        changed = panel->GiveWidth(widths[index]) || changed;
    }
    if (changed) {
        // Laid out at once, so that a text just set shows shortened only where it must.
        statusBar()->layout()->activate();
    }
}

// The one way to set a panel's text, so that the widths are fitted after each change. An index
// outside the panels throws from at().
void TfrmMain::ShowStatusText(int index, const QString& text) {
    m_panels.at(static_cast<std::size_t>(index))->SetFullText(text);
    FitStatusPanels();
}

// Puts the window's contents together from left to right: site navigation, preset navigation, then
// the holder with the tab row above the views. The navigations and the drag-and-drop lists come
// from optional entry points, so their members may stay null.
void TfrmMain::CreateViewPanel() {
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_context.entryPoints.CreateSiteNavigation) {
        m_navigation = m_context.entryPoints.CreateSiteNavigation(*this, *central);
        m_navigationWidget = &m_navigation->Widget();
        // Docked left: while the view panel is hidden nothing else takes the width, and the
        // narrow form would otherwise stand in the middle of the window.
        layout->addWidget(m_navigationWidget, 0, Qt::AlignLeft);
        m_navigationWidget->hide();
    }
    if (m_context.entryPoints.CreatePresetNavigation) {
        m_presetNavigation = m_context.entryPoints.CreatePresetNavigation(*this, *central);
        layout->addWidget(&m_presetNavigation->Widget(), 0, Qt::AlignLeft);
        m_presetNavigation->Widget().hide();
    }
    m_viewHolder = new QWidget(central);
    m_viewHolder->setAutoFillBackground(true);
    auto* holderLayout = new QVBoxLayout(m_viewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    // Each tab keeps the width of its caption; where the window is narrower than the row, the
    // row scrolls rather than draw the captions over each other.
    m_tabRow = new controls::ScrollingRow(m_viewHolder);
    QHBoxLayout* tabLayout = &m_tabRow->Row();
    m_viewPanel = new QWidget(m_viewHolder);
    TViewManager& views = m_context.ViewManager();
    // Must come before the loop below, which asks the manager for each view's data.
    views.CreateViews(*m_viewPanel);
    for (int index = 0; index < kViews; ++index) {
        auto* button = new QToolButton(&m_tabRow->Contents());
        m_tabButtons[static_cast<std::size_t>(index)] = button;
        button->setCheckable(true);
        button->setAutoRaise(true);
        const TViewFormData* data = views.Data(index);
        // A view the manager has no data for keeps its button, hidden, so that a button's position
        // still equals the view index.
        button->setVisible(data != nullptr);
        if (data) {
            UpdateTabCaption(index, data->Caption);
        }
        // The click has already toggled the button itself. ApplyActions then sets all tabs from
        // the presenter, which releases this one again when ShowView refused, for example because
        // another view could not be left.
        connect(button, &QToolButton::clicked, this, [this, index] {
            QAction* action = Action(ViewAction(index));
            if (action->isEnabled()) {
                action->trigger();
            }
            ApplyActions();
        });
        tabLayout->addWidget(button);
    }
    // Takes the spare width, so that the tabs stand together on the left.
    tabLayout->addStretch(1);
    holderLayout->addWidget(m_tabRow);
    auto* viewRow = new QHBoxLayout;
    viewRow->setSpacing(0);
    // A view larger than the room the window leaves it (the device page, the macro builder)
    // scrolls instead of being cut; Tab moves it only to show the control it comes to.
    m_viewScroller = new SteadyScrollArea(m_viewHolder);
    m_viewScroller->setFrameShape(QFrame::NoFrame);
    // Lets a view grow with the scroller; bars appear only when its minimum size does not fit.
    m_viewScroller->setWidgetResizable(true);
    m_viewScroller->setWidget(m_viewPanel);
    viewRow->addWidget(m_viewScroller, 1);
    if (m_context.entryPoints.CreateDragDropLists) {
        QWidget* lists = m_context.entryPoints.CreateDragDropLists(*m_viewHolder);
        lists->hide();
        viewRow->addWidget(lists);
    }
    holderLayout->addLayout(viewRow, 1);
    layout->addWidget(m_viewHolder, 1);
    // Hidden until ShowFormHolder finds a selected unit. Until then paintEvent shows the
    // background picture.
    m_viewHolder->hide();
    setCentralWidget(central);
}

void TfrmMain::UpdateTabCaption(int index, const QString& caption) {
    QToolButton* button = m_tabButtons.at(static_cast<std::size_t>(index));
    if (!button) {
        return;
    }
    button->setText(caption);
    // The two extra letters are measured only, as a margin around the caption. The width is fixed,
    // so it must be set again with each new caption, as happens for tab 3 when the unit type
    // changes.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(caption + QStringLiteral("WW")));
}

// Ties the manager's signals to the handlers that refresh the window. The small adapters in
// between drop arguments that are not needed or turn an error into a ConnectionReaction, which
// React then carries out.
void TfrmMain::ConnectSiteManager() {
    TQVXSiteManager* man = m_siteMan.get();
    connect(man, &TQVXSiteManager::OnSiteSelectionChange, this, &TfrmMain::SiteSelectionChanged);
    connect(man, &TQVXSiteManager::OnSiteUpdate, this, &TfrmMain::SiteUpdated);
    connect(man, &TQVXSiteManager::OnUnitSelectionChange, this, &TfrmMain::UnitSelectionChanged);
    connect(man, &TQVXSiteManager::OnUnitUpdate, this, &TfrmMain::UnitUpdated);
    connect(man, &TQVXSiteManager::OnModeChanged, this, &TfrmMain::ModeChanged);
    connect(man, &TQVXSiteManager::OnSiteQualityChanged, this, &TfrmMain::SiteQualityChanged);
    connect(man, &TQVXSiteManager::OnUnitQualityChanged, this, &TfrmMain::UnitQualityChanged);
    connect(man, &TQVXSiteManager::OnSiteDirtyChanged, this, &TfrmMain::SiteDirtyChanged);
    connect(man, &TQVXSiteManager::OnSiteDataChanged, this, &TfrmMain::SiteDataChanged);
    connect(man,
            &TQVXSiteManager::OnUpdateRouting,
            this,
            [this](bool show, int, int group, int channel) {
                // Null when there is no navigation. The routing unit is read from the manager,
                // which SetRoutingShown has told.
                if (SiteNavigator* navigation = SiteNavigation()) {
                    navigation->ShowRouting(show, m_siteMan->RoutingUnit(), group, channel);
                }
            });
    connect(
        man,
        &TQVXSiteManager::OnUnitDataChanged,
        this,
        [this](const ListenerNotice&, ePropertyOrd propertyOrd) { UnitDataChanged(propertyOrd); });
    connect(man, &TQVXSiteManager::OnSigGenChanged, this, [this](TQVXSiteItem*, bool state) {
        SigGenChanged(state);
    });
    connect(man, &TQVXSiteManager::OnManagerError, this, &TfrmMain::ManagerError);
    connect(man, &TQVXSiteManager::OnSiteAsyncFinish, this, &TfrmMain::SiteAsyncFinish);
    // The last argument separates a site's error from a unit's, which passes false below; both
    // take the same route through React.
    connect(man, &TQVXSiteManager::OnSiteAsyncError, this, [this](int number, const QString& text) {
        React(AsyncErrorReaction(number, text, true));
    });
    connect(man, &TQVXSiteManager::OnUnitAsyncError, this, [this](int number, const QString& text) {
        React(AsyncErrorReaction(number, text, false));
    });
    connect(man, &TQVXSiteManager::OnSiteError, this, [this](int number, const QString& text) {
        React(SiteErrorReaction(number, text));
    });
    connect(man, &TQVXSiteManager::OnConversionError, this, [this](int, const QString& text) {
        TfrmConversionLog::AddConversionLogLine(m_context, text, this);
    });
    // The USB watch's events come back later, from the message loop, each as one refresh.
    const auto postUsbRefresh = [this] {
        QMetaObject::invokeMethod(this, &TfrmMain::UsbRefresh, Qt::QueuedConnection);
    };
    connect(man, &TQVXSiteManager::OnUSBLocatorDeviceArrival, this, postUsbRefresh);
    connect(man, &TQVXSiteManager::OnUSBLocatorDeviceCustom, this, postUsbRefresh);
    connect(man, &TQVXSiteManager::OnUSBLocatorDeviceRemoval, this, postUsbRefresh);
    // Message "Loading" with 40 shows as "Loading 40%". It takes the place of the site and unit
    // names until UpdateStatusText runs again.
    connect(man,
            &TQVXSiteManager::OnSiteAsyncUpdate,
            this,
            [this](const QString& message, int percent) {
                ShowStatusText(4, QStringLiteral("%1 %2%").arg(message).arg(percent));
            });
}

void TfrmMain::UsbRefresh() {
    if (TfrmDeviceConnection* dialog = TfrmDeviceConnection::Instance()) {
        dialog->USBChanged();
    }
    m_siteMan->ClearUSBDHCPString();
}

// Without a resource file the window keeps the captions of the look table and shows no icons, logo
// or background.
void TfrmMain::ApplyResources() {
    const TDLLRes* res = m_context.dllRes;
    if (!res) {
        return;
    }
    m_background = res->LoadJPEG(219);
    // These six commands have no caption in the look table; both their caption and their tool tip
    // come from here.
    for (const AddLook& look : kAddLooks) {
        Action(look.action)->setText(res->LoadStr(look.caption));
        Action(look.action)
            ->setToolTip(
                QStringLiteral("Add %1 to current site").arg(res->LoadStr(look.modelName)));
    }
    for (const MainActionLook& look : MainActionLooks()) {
        if (*look.icon) {
            Action(look.action)->setIcon(res->LoadIcon(QString::fromLatin1(look.icon)));
        }
    }
    QPixmap logo = res->LoadBitmap(195);
    // Magenta pixels of the bitmap become transparent.
    if (!logo.isNull()) {
        logo.setMask(logo.createMaskFromColor(Qt::magenta));
    }
    static_cast<LogoToolBar*>(m_toolBar)->SetLogo(logo);
    // The buttons and the extra menu items are not the actions themselves, so each needs its own
    // copy of the icon. This has to follow the loop that loads the actions' icons.
    m_connectButton->setIcon(Action(A::ConnectToSite)->icon());
    m_disconnectButton->setIcon(Action(A::Disconnect)->icon());
    m_connectMenuItem->setIcon(Action(A::ConnectToSite)->icon());
    m_disconnectMenuItem->setIcon(Action(A::Disconnect)->icon());
    m_contentMenuItem->setIcon(Action(A::Content)->icon());
}

// Restores position, size and state. The stored rectangle picks the screen, is then clamped to
// that screen's usable area, and is applied before any maximizing, so that leaving the maximized
// state returns to it.
void TfrmMain::LoadPlacement() {
    const WindowPlacement stored = LoadWindowPlacement(m_registry.Key());
    // It opens on the screen it was closed on; on the primary where that screen is gone.
    QScreen* shown =
        controls::ScreenHolding(QRect(stored.left, stored.top, stored.width, stored.height));
    if (!shown) {
        shown = QGuiApplication::primaryScreen();
    }
    const WindowPlacement placement =
        shown ? ClampPlacement(stored, shown->availableGeometry()) : stored;
    if (shown) {
        setScreen(shown);
    }
    resize(QSize(placement.width, placement.height));
    move(placement.left, placement.top);
    // 2 is the value of Qt::WindowMaximized, the flag FormCloseQuery stores.
    if (placement.windowState == 2) {
        setWindowState(Qt::WindowMaximized);
    }
    m_placementLoaded = true;
}

// Tested once at the start, with one warning. ShowHelp then returns silently when the help is
// absent.
void TfrmMain::CheckHelp() {
    m_helpInstalled =
        std::filesystem::is_regular_file(m_context.directories.ShareDir() / "Help" / "index.html");
    if (!m_helpInstalled) {
        m_context.prompter.MessageForm(QStringLiteral("Html Help is Not Installed!"),
                                       QStringLiteral("Warning"),
                                       kMbIconWarning,
                                       true);
    }
}

void TfrmMain::ShowHelp(bool context) {
    if (!m_helpInstalled) {
        return;
    }
    QUrl page = QUrl::fromLocalFile(QString::fromStdString(
        (m_context.directories.ShareDir() / "Help" / "index.html").string()));
    // The number becomes a section of the start page: context 53 opens index.html at "context-53".
    if (context) {
        page.setFragment(QStringLiteral("context-%1").arg(m_context.CurrentHelpContext));
    }
    OpenHelpPage(page);
}

// Used for the help file and for links in the About box. When the opener reports failure, the user
// is shown the path or address instead.
void TfrmMain::OpenHelpPage(const QUrl& page) {
    if (m_options.openHelp(page)) {
        return;
    }
    // The file (without the section) is what the user can open by hand.
    const QString where =
        page.isLocalFile() ? QDir::toNativeSeparators(page.toLocalFile()) : page.toString();
    m_context.prompter.MessageForm(
        QStringLiteral("The help page cannot be shown: no web browser was found to open\r") + where,
        QStringLiteral("Warning"),
        kMbOk | kMbIconWarning,
        true);
}

// Takes a fresh snapshot of everything the enabling rules look at. Fields of a missing site or
// unit keep their defaults, such as quality 0 and type 0, so the rules need no null tests.
MainState TfrmMain::CollectState() const {
    MainState s;
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    // Without a site the unit does not count, whatever the manager says.
    TQVXUnitItem* unit = site ? m_siteMan->SelectedUnit() : nullptr;
    s.siteSelected = site != nullptr;
    s.unitSelected = unit != nullptr;
    s.mode = m_siteMan->Mode();
    s.canAddSite = m_siteMan->CanAddSite();
    s.siteConnected = m_siteMan->IsSiteConnected();
    s.routingShown = m_siteMan->RoutingShown();
    s.channelSelected = m_navigation && m_navigationWidget && m_navigation->IsChannelSelected();
    s.canEnterConfigMode = m_siteMan->CanEnterConfigMode();
    s.canEnterPresetMode = m_siteMan->CanEnterPresetMode();
    s.canExecutePreset = m_siteMan->CanExecutePreset();
    s.canRunMacro = m_siteMan->CanRunMacro();
    // -1 matches no view index, so no view is checked.
    s.currentView = m_currentView ? m_currentView->ViewIndex() : -1;
    s.missingTools = MissingTools(m_context.entryPoints);
    if (site) {
        IQVXSite* object = &site->Site();
        s.siteQuality = site->GetQuality();
        s.dirty = ReadFlag(object, &IQVXSite::get_Dirty);
        s.hasDocument = ReadFlag(object, &IQVXSite::get_HasDocument);
        s.siteHasComm = ReadFlag(object, &IQVXSite::get_HasComm);
        s.selectedIsConnecting = site == m_siteMan->ConnectingSite();
        // Type 50 goes to slot 0 and type 55 to slot 5, the order in which the presenter keeps its
        // add commands.
        for (int type = 50; type <= 55; ++type) {
            s.canAddUnit[static_cast<std::size_t>(type - 50)] = site->CanAddUnit(type);
        }
    }
    if (unit) {
        IQVXUnitObj* object = unit->Unit();
        s.unitType = unit->TypeID();
        eQuality quality = eQuality{};
        // A failed call leaves the unit's quality at 0 instead of raising an error, since this
        // method runs on nearly every refresh.
        if (object && SUCCEEDED(object->get_Quality(&quality))) {
            s.unitQuality = quality;
        }
        s.unitHasComm = ReadFlag(object, &IQVXUnitObj::get_HasComm);
        s.unitComm = ReadFlag(object, &IQVXUnitObj::get_UnitComm);
        s.canPaste = ReadFlag(object, &IQVXUnitObj::get_CanPaste);
        s.hasTelco = unit->HasTelco();
    }
    return s;
}

// Copies the presenter's results to all actions, menu items, buttons and tabs. None of these calls
// emits `triggered` or `clicked`, so no command starts from here.
void TfrmMain::ApplyActions() {
    for (int i = 0; i < kMainActionCount; ++i) {
        const ActionState& state = m_presenter.State(static_cast<MainAction>(i));
        QAction* action = m_actions[static_cast<std::size_t>(i)];
        action->setEnabled(state.enabled);
        action->setVisible(state.visible);
        if (action->isCheckable()) {
            action->setChecked(state.checked);
        }
    }
    // Of the two buttons only the one to be down is pressed; their exclusive group releases the
    // other.
    const ConnectControls& pair = m_presenter.Connect();
    m_connectMenuItem->setEnabled(pair.connectMenuEnabled);
    m_disconnectMenuItem->setEnabled(pair.disconnectMenuEnabled);
    m_connectButton->setEnabled(pair.connectButtonEnabled);
    m_disconnectButton->setEnabled(pair.disconnectButtonEnabled);
    (pair.connectButtonDown ? m_connectButton : m_disconnectButton)->setChecked(true);
    for (int index = 0; index < kViews; ++index) {
        const ActionState& state = m_presenter.State(ViewAction(index));
        QToolButton& button = *m_tabButtons[static_cast<std::size_t>(index)];
        button.setEnabled(state.enabled);
        button.setChecked(state.checked);
        // The tab row can scroll, so the current view's tab is brought into sight.
        if (state.checked && !button.isHidden()) {
            m_tabRow->EnsureVisible(button);
        }
    }
}

// Runs one presenter rule on fresh state, then applies everything, including commands that rule
// did not touch. Something set directly on an action therefore lasts only until the next call.
void TfrmMain::Apply(void (MainActionsPresenter::*rule)(const MainState&)) {
    (m_presenter.*rule)(CollectState());
    ApplyActions();
}

void TfrmMain::UpdateAllActions() {
    Apply(&MainActionsPresenter::UpdateAllActions);
}

void TfrmMain::UpdateDocumentActions() {
    Apply(&MainActionsPresenter::UpdateDocumentActions);
}

void TfrmMain::UpdateConnectActions() {
    Apply(&MainActionsPresenter::UpdateConnectActions);
}

void TfrmMain::UpdateSiteActions() {
    Apply(&MainActionsPresenter::UpdateSiteActions);
}

void TfrmMain::UpdateUnitActions() {
    Apply(&MainActionsPresenter::UpdateUnitActions);
}

void TfrmMain::UpdateViewActions() {
    Apply(&MainActionsPresenter::UpdateViewActions);
}

void TfrmMain::UpdateServiceActions() {
    Apply(&MainActionsPresenter::UpdateServiceActions);
}

void TfrmMain::UpdateFileMenu() {
    // The history items first, then the File menu's rule.
    const QStringList entries = m_history.Entries();
    for (int number = 1; number <= TFileHistory::kEntries; ++number) {
        QAction* item = Action(static_cast<MainAction>(static_cast<int>(A::History1) + number - 1));
        // With two files in the history, items 1 and 2 show and 3 and 4 are hidden.
        const bool listed = number <= entries.size();
        item->setVisible(listed);
        if (listed) {
            const QString& path = entries[number - 1];
            // Gives "&1  lobby.dvn": the number is the access key, and the full path goes into the
            // tool tip.
            item->setText(QStringLiteral("&%1  %2").arg(number).arg(QFileInfo(path).fileName()));
            item->setToolTip(path);
        }
    }
    m_historySeparator->setVisible(!entries.isEmpty());
    m_presenter.UpdateFileMenu(CollectState());
    ApplyActions();
    // Repeated because ApplyActions has just set the visibility from the presenter, which counts
    // the history items as visible and would show empty entries.
    for (int number = 1; number <= TFileHistory::kEntries; ++number) {
        Action(static_cast<MainAction>(static_cast<int>(A::History1) + number - 1))
            ->setVisible(number <= entries.size());
    }
}

void TfrmMain::UpdateCaption() {
    QString title =
        m_context.dllRes ? m_context.dllRes->LoadStr(121) : QStringLiteral("Dovrance Console");
    // The manager is tested as well, as it may not exist yet while the window is being built.
    if (TQVXSiteItem* site = m_siteMan ? m_siteMan->SelectedSite() : nullptr) {
        // A site without a document gets the New mark after its name and extension, so the user
        // sees that there is no file yet.
        const bool saved = ReadFlag(&site->Site(), &IQVXSite::get_HasDocument);
        title += QStringLiteral(" - ") + site->Caption() + QStringLiteral(".") +
                 DefaultExtension() + (saved ? QString() : QStringLiteral(" <New>"));
    }
    setWindowTitle(title);
}

// Without the dot, as the file dialogs take it; UpdateCaption adds the dot itself.
QString TfrmMain::DefaultExtension() const {
    return m_context.dllRes ? m_context.dllRes->LoadStr(146) : QStringLiteral("dvn");
}

void TfrmMain::UpdateStatus() {
    const MainState s = CollectState();
    ShowStatusText(0, ModePanelText(s.unitSelected, s.mode));
    UpdateStatusText();
    ShowSiteQuality(s.siteQuality);
    ShowUnitQuality(s.unitQuality);
}

QLabel* TfrmMain::StatusPanel(int index) const {
    return m_panels.at(index);
}

// The whole text, even where the panel shows it shortened.
QString TfrmMain::StatusPanelText(int index) const {
    return m_panels.at(index)->FullText();
}

void TfrmMain::UpdateStatusText() {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    TQVXUnitItem* unit = site ? m_siteMan->SelectedUnit() : nullptr;
    // The site's own name, as the site box shows it and Site Properties changes it.
    const QString siteCaption = site ? site->SiteName() : QString();
    QString unitCaption;
    int deviceId = 0;
    if (unit) {
        unitCaption = unit->Name();
        deviceId = unit->GetDeviceID();
    }
    // Null pointers stand for no site or no unit, which differs from one whose name is empty.
    ShowStatusText(
        4,
        SiteUnitPanelText(site ? &siteCaption : nullptr, unit ? &unitCaption : nullptr, deviceId));
}

void TfrmMain::ShowSiteQuality(int quality) {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    // An independent read of the connection: the quality number alone does not say whether the
    // site is online, and the display depends on both.
    const QualityDisplay shown =
        SiteQualityDisplay(quality, site && ReadFlag(&site->Site(), &IQVXSite::get_HasComm));
    ShowStatusText(1, shown.text);
    m_panels[1]->parentWidget()->setToolTip(QualityToolTip(quality, true));
    m_siteLamp->SetActiveColor(shown.lamp);
    m_siteLamp->SetActive(true);
    // Without a selected site no site is open, so none is connected, however the last one went.
    if (!site) {
        m_progress->SetState(1);
    } else if (shown.frameState != 0) {
        // A frame state of 0 means that this quality says nothing about the progress frame, which
        // then keeps what it shows.
        m_progress->SetState(shown.frameState);
    }
}

void TfrmMain::ShowUnitQuality(int quality) {
    TQVXUnitItem* unit = m_siteMan->SelectedUnit();
    const bool unitComm = unit && ReadFlag(unit->Unit(), &IQVXUnitObj::get_UnitComm);
    const QualityDisplay shown = UnitQualityDisplay(quality, unitComm);
    ShowStatusText(2, shown.text);
    m_panels[2]->parentWidget()->setToolTip(QualityToolTip(quality, false, unitComm));
    m_unitLamp->SetActiveColor(shown.lamp);
    m_unitLamp->SetActive(true);
}

// Views.

void TfrmMain::ShowView(int index) {
    TViewManager& views = m_context.ViewManager();
    TfrmQVXView* view = views.Form(index);
    TQVXUnitItem* unit = m_siteMan->SelectedUnit();
    // CanLeaveViews comes last, so the open views are asked only when a change will follow. A
    // missing view, no unit or the view already shown ends the call first.
    if (!view || !unit || view == m_currentView || !CanLeaveViews()) {
        return;
    }
    if (m_currentView) {
        m_currentView->Deactivate(true);
    }
    // Remembered in the unit, so that UnitSelectionChanged can return to this view when the unit
    // is selected again.
    unit->LastViewAction = index;
    // Set before ShowFormHolder, which looks up this view's index for the drag-and-drop lists.
    m_currentView = view;
    ShowFormHolder();
    view->Activate(unit->Unit(), m_viewContext.Get());
    views.ShowView(index);
    // A view opens at its top left, with its labels in sight, whatever the last one was
    // scrolled to, and wherever the focus went when the last one was hidden (the scroller
    // follows the focus to the new view's next control).
    ScrollViewHome();
    // Moves the check mark to the new view's menu item and tab.
    UpdateViewActions();
}

void TfrmMain::ScrollViewHome() {
    m_viewScroller->horizontalScrollBar()->setValue(0);
    m_viewScroller->verticalScrollBar()->setValue(0);
}

// Asks each existing view in turn and stops at the first that refuses, so later views are not
// asked at all. Closing, saving, and changing the mode, site, unit or view all depend on this
// answer.
bool TfrmMain::CanLeaveViews() const {
    TViewManager& views = m_context.ViewManager();
    for (int index = 0; index < kViews; ++index) {
        if (TfrmQVXView* view = views.Form(index); view && !view->CanLeave()) {
            return false;
        }
    }
    return true;
}

void TfrmMain::SetViewsMode(TModeType mode) {
    for (int index = 0; index < kViews; ++index) {
        if (TfrmQVXView* view = m_context.ViewManager().Form(index)) {
            view->SetMode(mode);
        }
    }
}

// Visible views are told at once. The others get the stored context from ShowView when they are
// activated.
void TfrmMain::SetContext(IDispatch* context) {
    m_viewContext = context;
    for (int index = 0; index < kViews; ++index) {
        if (TfrmQVXView* view = m_context.ViewManager().Form(index); view && view->isVisible()) {
            view->SetContextAndNotify(context);
        }
    }
}

void TfrmMain::LockViewsRedraw(bool lock) {
    for (int index = 0; index < kViews; ++index) {
        if (TfrmQVXView* view = m_context.ViewManager().Form(index)) {
            view->LockRedraw(lock);
        }
    }
}

// For example, group 6 with channel 12 counts as a source and with channel 13 does not; a grp_O
// channel is never one.
void TfrmMain::ShowRouting(bool show, int group, int channel) {
    // A channel is a source of routing except an output and an expansion-bus channel above 12.
    const bool input = group == grp_O ? false : group == 6 ? channel <= 12 : true;
    m_siteMan->SetRoutingShown(show, m_siteMan->SelectedUnit(), input, group, channel);
}

// Null when no navigation was created, so each caller tests the result.
SiteNavigator* TfrmMain::SiteNavigation() const {
    return m_navigationWidget ? m_navigation : nullptr;
}

void TfrmMain::PopupSiteMenu(const QPoint& globalPos) {
    m_sitePopup->popup(globalPos);
}

void TfrmMain::ShowFormHolder() {
    TQVXUnitItem* unit = m_siteMan->SelectedSite() ? m_siteMan->SelectedUnit() : nullptr;
    m_viewHolder->setVisible(unit != nullptr);
    if (m_context.entryPoints.UpdateDragDropLists) {
        // Stays -1 when there is no unit or no current view; the loop's condition then fails at
        // once. The lists also get unit type 0 when no unit is selected.
        int shown = -1;
        for (int index = 0; unit && m_currentView && index < kViews; ++index) {
            if (m_context.ViewManager().Form(index) == m_currentView) {
                shown = index;
            }
        }
        m_context.entryPoints.UpdateDragDropLists(
            shown, m_siteMan->Mode(), unit ? unit->TypeID() : 0);
    }
    // The background picture appears only without a unit, so a change of selection needs a
    // repaint.
    update();
}

// Documents.

void TfrmMain::NewSite() {
    // Dropped so that the unit selected next opens its view anew instead of being taken for the
    // current one.
    m_currentView = nullptr;
    m_siteMan->Sites().NewSite();
}

void TfrmMain::OpenSite() {
    const QString file = m_context.prompter.OpenFileDialog(
        {QStringLiteral("Open"),
         DialogFolder(),
         QString(),
         m_context.dllRes ? m_context.dllRes->LoadStr(148) : QString(),
         DefaultExtension()});
    if (file.isEmpty()) {
        return;
    }
    m_currentView = nullptr;
    // A document with the suffix "qfs" is opened but not entered in the file history. The
    // comparison is case-sensitive.
    if (m_siteMan->OpenDocument(file) && QFileInfo(file).suffix() != QStringLiteral("qfs")) {
        AddToFileHistory(file);
    }
}

// Saves to the site's own file or, for a new site, to one the user picks. It returns false for a
// null item, a view that cannot be left, a cancelled dialog and a failed save alike. The closing
// code reads false as a reason to keep the site open.
bool TfrmMain::SaveSite(TQVXSiteItem* item) {
    if (!item) {
        return false;
    }
    bool saved = false;
    // Errors are caught here and not left to the command guard, because callers that go on to
    // close the site must get false back.
    try {
        if (!CanLeaveViews()) {
            return false;
        }
        if (ReadFlag(&item->Site(), &IQVXSite::get_HasDocument)) {
            // Saved under its own name, which also gives the item its caption and folder. A
            // converted older document whose new name another file already holds goes
            // through the save dialog instead of silently replacing that file.
            BSTR name;
            Check(item->Site().get_DocumentName(&name));
            const QString current = QString::fromStdU16String(name);
            // A converted document is written under its new name without asking only while no file
            // of that name exists; otherwise control falls through to the dialog.
            if (!item->ConvertedUnsaved() || !QFileInfo::exists(current)) {
                if (!item->SaveDocument(current)) {
                    return false;
                }
                AddToFileHistory(current);
                return true;
            }
        }
        const QString file = m_context.prompter.SaveFileDialog(
            {QStringLiteral("Save As"),
             DialogFolder(),
             DocumentFileName(item->SiteName()),
             m_context.dllRes ? m_context.dllRes->LoadStr(147) : QString(),
             DefaultExtension()});
        if (file.isEmpty() || !item->SaveDocument(file)) {
            return false;
        }
        AddToFileHistory(file);
        saved = true;
    } catch (const std::exception&) {
        m_context.prompter.MessageForm(QStringLiteral("Error: Saving Site Document."),
                                       QStringLiteral("Error"),
                                       kMbIconError,
                                       true);
        return false;
    }
    UpdateCaption();
    UpdateDocumentActions();
    return saved;
}

void TfrmMain::SaveAs() {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    if (!site || !CanLeaveViews()) {
        return;
    }
    BSTR name;
    Check(site->Site().get_DocumentName(&name));
    // The dialog proposes the present file name, or one made from the site's name when there is no
    // document yet.
    const QString saved = QFileInfo(QString::fromStdU16String(name)).fileName();
    const QString file = m_context.prompter.SaveFileDialog(
        {QStringLiteral("Save As"),
         DialogFolder(),
         saved.isEmpty() ? DocumentFileName(site->SiteName()) : saved,
         m_context.dllRes ? m_context.dllRes->LoadStr(147) : QString(),
         DefaultExtension()});
    if (!file.isEmpty() && site->SaveDocument(file)) {
        AddToFileHistory(file);
        UpdateCaption();
        UpdateDocumentActions();
    }
}

QString TfrmMain::DialogFolder() const {
    const QString folder = m_siteMan->DocumentFolder();
    // The user's own folder for site documents is made when first needed.
    if (folder == m_siteMan->DefaultPath()) {
        QDir().mkpath(folder);
    }
    return folder;
}

void TfrmMain::AddToFileHistory(const QString& path) {
    m_history.AddToFileHistory(path);
}

void TfrmMain::OpenFromHistory(int number) {
    const QString path = m_history.Entry(number);
    if (path.isEmpty()) {
        return;
    }
    // A file that has been moved or deleted is taken out of the history before the message, so the
    // entry is not offered again.
    if (!QFileInfo::exists(path)) {
        m_history.RemoveEntry(number);
        m_context.prompter.MessageForm(
            QStringLiteral("File not found!"), QStringLiteral("Error"), kMbIconError, true);
        return;
    }
    m_currentView = nullptr;
    if (m_siteMan->OpenDocument(path)) {
        AddToFileHistory(path);
    }
}

// Asks, then switches the safety mute off and disconnects. Any answer but Yes returns false with
// nothing changed, and the caller must then keep the site.
bool TfrmMain::CloseConnectedSite(TQVXSiteItem& item, const QString& warningCaption) {
    const bool mute = item.SafetyMute();
    const int answer = m_context.prompter.MessageForm(
        QString::fromLatin1(mute ? kConnectedWithMute : kConnectedNoMute),
        mute ? warningCaption : QStringLiteral("Confirm"),
        kMbYesNo + (mute ? kMbIconWarning : kMbIconQuestion),
        true);
    if (answer != kIdYes) {
        return false;
    }
    // The mute is released before the disconnect, as the question announced, and the button is
    // cleared afterwards.
    item.SetSafetyMute(false);
    item.Disconnect();
    ClearSafetyMute();
    return true;
}

void TfrmMain::ClearSafetyMute() {
    // setChecked does not trigger the command, so nothing is sent to a site from here.
    Action(A::SafetyMute)->setChecked(false);
}

// Closes in three stages: disconnect if this is the connected site, offer to save if it has
// changes, then remove it. Cancel at the save question keeps the site open, but a connection ended
// in the first stage stays ended.
void TfrmMain::CloseSite() {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    if (!site) {
        return;
    }
    if (site == m_siteMan->ConnectingSite() &&
        !CloseConnectedSite(*site, QStringLiteral("Confirm"))) {
        return;
    }
    // Read after the disconnect question, so the answer reflects the site as it is now.
    if (!ReadFlag(&site->Site(), &IQVXSite::get_Dirty)) {
        m_currentView = nullptr;
        m_siteMan->CloseSite(site);
        UpdateAllActions();
        return;
    }
    const int answer = m_context.prompter.MessageForm(
        QStringLiteral("Save Changes to Site File %1?").arg(site->Caption()),
        QStringLiteral("Confirm"),
        kMbYesNoCancel + kMbIconQuestion,
        true);
    // A save that was asked for and did not succeed counts like Cancel, so no changes are lost.
    // The answer No goes on to close.
    if (answer == kIdCancel || (answer == kIdYes && !SaveSite(site))) {
        UpdateAllActions();
        return;
    }
    m_currentView = nullptr;
    m_siteMan->CloseSite(site);
    UpdateAllActions();
}

void TfrmMain::AddUnit(int type) {
    if (TQVXSiteItem* site = m_siteMan->SelectedSite()) {
        site->Units().CreateUnit(type);
    }
}

void TfrmMain::RemoveUnit() {
    TQVXUnitItem* unit = m_siteMan->SelectedUnit();
    if (!unit || m_context.prompter.MessageForm(QStringLiteral("Remove Unit?"),
                                                QStringLiteral("Confirm"),
                                                kMbYesNo + kMbIconQuestion,
                                                true) != kIdYes) {
        return;
    }
    // The view lets go of the unit before the unit is deleted below; otherwise it would still be
    // showing an object that is gone.
    if (m_currentView && m_currentView->Unit() == unit->Unit()) {
        m_currentView->Deactivate(true);
        m_currentView = nullptr;
    }
    unit->SiteItem().Units().Delete(unit);
}

void TfrmMain::CopyUnit() {
    if (TQVXUnitItem* unit = m_siteMan->SelectedUnit()) {
        Check(unit->Unit()->Copy(VARIANT_TRUE, VARIANT_TRUE));
    }
}

void TfrmMain::PasteUnit() {
    if (TQVXUnitItem* unit = m_siteMan->SelectedUnit()) {
        Check(unit->Unit()->Paste(VARIANT_TRUE));
        // The pasted settings may include the signal generator, so its lamp state is worked out
        // again.
        unit->SiteItem().UpdateSigGenState();
    }
}

// User input is held back while pending events run, so a second click cannot start another command
// in the middle of this one.
void TfrmMain::ChangeMode(TModeType mode) {
    if (mode == mtConfig || mode == mtPreset) {
        // The pressed button is drawn before the views react.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_siteMan->SetMode(mode);
    // Needed even when the change was refused: the click has already checked the new mode's
    // action, and the rules put the check back.
    UpdateAllActions();
}

void TfrmMain::Disconnect() {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    if (!site || site != m_siteMan->ConnectingSite()) {
        return;
    }
    // A connection that is still being set up may not have communication yet; then nothing is
    // asked and only the buttons are refreshed.
    if (ReadFlag(&site->Site(), &IQVXSite::get_HasComm)) {
        const bool mute = site->SafetyMute();
        const int answer = m_context.prompter.MessageForm(
            mute ? QStringLiteral("The safety mute will be disabled on disconnect!\r"
                                  "                Disconnect From Site?")
                 : QStringLiteral("Disconnect From Site?"),
            mute ? QStringLiteral("Warning") : QStringLiteral("Confirm"),
            kMbYesNo + (mute ? kMbIconWarning : kMbIconQuestion),
            true);
        if (answer == kIdYes) {
            site->SetSafetyMute(false);
            site->Disconnect();
            ClearSafetyMute();
        }
    }
    // Also after a No, since the click has pressed the Disconnect button and it must come up
    // again.
    UpdateConnectActions();
}

void TfrmMain::SafetyMute() {
    // Acts on the connected site, which need not be the selected one. While SiteDataChanged runs,
    // the depth is above 0 and the button only mirrors the site, so its state is not written back.
    if (m_dataChangeDepth == 0 && m_siteMan->ConnectingSite()) {
        m_siteMan->ConnectingSite()->SetSafetyMute(Action(A::SafetyMute)->isChecked());
    }
}

// Closing.

bool TfrmMain::FormCloseQuery() {
    bool canClose = true;
    if (m_siteMan->SelectedSite()) {
        if (!CanLeaveViews()) {
            return false;
        }
        // Other modes have edits and panels of their own; going back to configuration mode ends
        // them before any site is closed.
        if (m_siteMan->Mode() != mtConfig) {
            m_siteMan->SetMode(mtConfig);
        }
        // Runs backwards because closing a site takes it out of the list: with three sites the
        // order is 2, 1, 0, and no index is skipped.
        for (int index = m_siteMan->Sites().Count() - 1; index >= 0; --index) {
            TQVXSiteItem* item = m_siteMan->Sites().GetItem(index);
            if (ReadFlag(&item->Site(), &IQVXSite::get_HasComm)) {
                if (!CloseConnectedSite(*item, QStringLiteral("Warning"))) {
                    return false;
                }
                canClose = true;
            }
            // Shared by the two ways that lead to closing. The view is forgotten first, since its
            // unit goes with the site.
            const auto close = [this, item] {
                if (ReadFlag(&item->Site(), &IQVXSite::get_HasComm)) {
                    item->Disconnect();
                }
                m_currentView = nullptr;
                m_siteMan->CloseSite(item);
            };
            if (!ReadFlag(&item->Site(), &IQVXSite::get_Dirty)) {
                close();
                continue;
            }
            const int answer = m_context.prompter.MessageForm(
                QStringLiteral("Save Changes to Site File %1?").arg(item->Caption()),
                QStringLiteral("Confirm"),
                kMbYesNoCancel + kMbIconQuestion,
                true);
            // Stops at once. Sites with higher indexes were handled before this one and stay
            // closed.
            if (answer == kIdCancel) {
                return false;
            }
            // This site stays in the list when its save fails, and the loop goes on to the next.
            if (answer == kIdYes && !SaveSite(item)) {
                canClose = false;
                continue;
            }
            close();
        }
        UpdateAllActions();
    }
    if (canClose) {
        // Stores only whether the window is maximized; position and size are written by the
        // placement timer, which works in the normal state alone.
        if (const auto key = m_registry.MakeKey()) {
            SaveWindowState(key.Value(), windowState() & Qt::WindowMaximized);
        }
    }
    return canClose;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Starts as false, so that a failure caught by the guard keeps the window open instead of
    // closing it with work unsaved.
    bool canClose = false;
    Guarded(m_context.prompter, [&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    if (m_siteMan->SelectedSite() && m_siteMan->IsSiteConnected()) {
        m_siteMan->ConnectingSite()->Site().AsyncDisconnect();
    }
    event->accept();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again; the start-up work belongs to the
    // first one.
    if (m_shown) {
        return;
    }
    // From here on moves and resizes are stored. Those made while the window was being built are
    // not the user's.
    m_shown = true;
    m_siteMan->RefreshQualities();
    if (m_context.splash) {
        m_context.splash->HideSplash();
    }
    const StartupArguments start = ParseStartupArguments(m_options.arguments);
    // The document is opened before any connection is made, so that ConnectAtStart finds its site
    // selected and uses it.
    if (QFileInfo(start.document).isFile()) {
        m_currentView = nullptr;
        Guarded(m_context.prompter, [&] { m_siteMan->OpenDocument(start.document); });
    }
    // Faulty arguments are reported and no connection is tried, but a document named beside them
    // has been opened already.
    if (!start.error.isEmpty()) {
        m_context.prompter.MessageForm(
            start.error, QStringLiteral("Error"), kMbOk | kMbIconError, true);
    } else if (start.connectTo) {
        ConnectAtStart(*start.connectTo);
    }
}

// Connects to the address given at the start, using the selected site or, if there is none, a
// newly added one. Address, port and login have to be set before Connect. A timer then watches the
// outcome and writes it to the boot log.
void TfrmMain::ConnectAtStart(const ConnectionAddress& address) {
    Guarded(m_context.prompter, [&] {
        TQVXSiteItem* item = m_siteMan->SelectedSite();
        if (!item) {
            item = m_siteMan->Sites().AddForDocument();
        }
        if (!item) {
            return;
        }
        Check(item->Site().put_TCPAddress(address.host.toStdU16String()));
        // The property is a signed 16-bit number, so the port is passed with its bits unchanged:
        // 40000 arrives as -25536.
        Check(
            item->Site().put_TCPPort(static_cast<short>(static_cast<std::uint16_t>(address.port))));
        FillDefaultLogin(item->Site());
        item->Connect(stDevice);
        m_startConnection = ConnectionAddressText(address.host, address.port);
        m_startTraceTimer = m_context.timers.CreateTimer([this] { TraceStartConnection(); }, false);
        m_startTraceTimer->Start(kStartTraceMs);
    });
}

// Called every 500 ms. While the site or one of its units is not yet current it simply returns and
// waits for the next tick. It stops the timer once the log line is written, or when there is no
// connecting site any more.
void TfrmMain::TraceStartConnection() {
    const TQVXSiteItem* item = m_siteMan->ConnectingSite();
    if (!item) {
        m_startTraceTimer->Stop();
        return;
    }
    if (item->GetQuality() != QUALITY_CURRENT) {
        return;
    }
    const int count = item->Units().Count();
    for (int i = 0; i < count; ++i) {
        const TQVXUnitItem* unit = item->Units().GetItem(i);
        eQuality quality = QUALITY_UNKNOWN;
        // One unit that is not ready, or does not answer, puts the log line off to a later tick. A
        // site without units skips this loop and logs a count of 0.
        if (unit->State() != 2 || FAILED(unit->Unit()->get_Quality(&quality)) ||
            quality != QUALITY_CURRENT) {
            return;
        }
    }
    AppendBootLogLine(
        m_context.directories.BootLogFile(),
        QStringLiteral("Connected to %1: %2 units current").arg(m_startConnection).arg(count));
    m_startTraceTimer->Stop();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Nothing is stored before the first show, nor while the timer does not exist; the constructor
    // itself moves and resizes the window.
    if (m_shown && m_placementTimer) {
        m_placementTimer->Start(kPlacementDebounceMs);
    }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_shown && m_placementTimer) {
        m_placementTimer->Start(kPlacementDebounceMs);
    }
    // The background is stretched over the window, so a new size needs a full repaint.
    update();
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // With a unit selected the views fill the window, so no picture is drawn. The manager is
    // tested because a paint may come before it exists.
    if (m_siteMan && m_siteMan->SelectedUnit()) {
        return;
    }
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.drawImage(rect(), m_background);
    }
}

// The site manager's questions.

bool TfrmMain::ModeChangeQuery(TModeType mode) {
    // The views are asked first; the preset navigation is asked only when preset mode is being
    // left. Either can refuse.
    bool canChange = CanLeaveViews();
    // A closed save question keeps the preset in its edit, and so the console in preset mode.
    if (canChange && m_presetNavigation && m_siteMan->Mode() == mtPreset && mode != mtPreset) {
        canChange = m_presetNavigation->EndPresetEdit();
    }
    if (!canChange) {
        // The click that asked for the mode has already moved the check mark, and this puts it
        // back.
        UpdateAllActions();
    }
    return canChange;
}

bool TfrmMain::SiteCreate(IQVXSite& site) {
    return TfrmSiteProperties::ShowSiteProperties(m_context, site, true, {}, this);
}

bool TfrmMain::UnitCreate(IQVXUnitObj& unit, int unitType, int& deviceId) {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    // Only types 50 to 55 can be created, and only into a selected site, which supplies the list
    // of free IDs. The chosen ID is returned through `deviceId`.
    if (unitType < 50 || unitType > 55 || !site) {
        return false;
    }
    return TfrmUnitProperties::ShowUnitProperties(
        m_context, unit, true, &site->Site(), site->FreeDeviceIDs(unitType), deviceId, this);
}

bool TfrmMain::PassWordQuery(const QString& caption, const QString& password) {
    const std::optional<QString> typed =
        m_context.prompter.PasswordPrompt(caption, QStringLiteral("Password"));
    // A cancelled prompt returns false without a message, a wrong password with one.
    if (!typed) {
        return false;
    }
    if (*typed != password) {
        m_context.prompter.MessageForm(
            QStringLiteral("Invalid file password."), QStringLiteral("Error"), kMbIconError, true);
        return false;
    }
    return true;
}

TSyncType TfrmMain::SyncTypeQuery(TSyncType /*syncType*/) {
    // A prompted connection always takes the configuration from the units.
    return stDevice;
}

QString TfrmMain::DeviceNameRequest(int deviceType) {
    if (!m_context.dllRes || deviceType < 50 || deviceType > 55) {
        return {};
    }
    // Type 53 reads entry 3, which is string 150. The string numbers do not rise with the type, so
    // they cannot be calculated.
    return m_context.dllRes->LoadStr(kDeviceNameStrings[deviceType - 50]);
}

// Serves two purposes: it refits the status panels when their bar changes and opens a report when
// a quality panel is clicked. Bar events are passed on afterwards, while a click is consumed.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The bar has laid out its panels (its layout sees the event first): fit them again to the
    // room it has, or to the texts they show now.
    if (watched == statusBar() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        FitStatusPanels();
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const bool site : {true, false}) {
            QWidget* panel = m_panels[site ? 1 : 2]->parentWidget();
            // The filter sits on the panel and on its label and lamp, so a click on any of them
            // counts; for the parts, the parent is compared.
            if (watched == panel || watched->parent() == panel) {
                ShowQualityReport(site);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::ShowQualityReport(bool site) {
    TQVXSiteItem* item = m_siteMan->SelectedSite();
    TQVXUnitItem* unit = m_siteMan->SelectedUnit();
    if (!item || (!site && !unit)) {
        return;
    }
    // Guarded here because this is called from the event filter, outside the guard that Run puts
    // around commands.
    Guarded(m_context.prompter, [&] {
        m_context.prompter.MessageForm(
            QualityReport(*item, site ? nullptr : unit),
            site ? QStringLiteral("Site Data") : QStringLiteral("Unit Data"),
            kMbIconInformation,
            true);
    });
}

bool TfrmMain::SiteChangeQuery() {
    return CanLeaveViews();
}

bool TfrmMain::UnitChangeQuery() {
    return CanLeaveViews();
}

// First decides what login the site should carry, then lets AnswerCredentialRequest settle the
// request, with a notice if the last try was refused. Its result goes back to the manager.
bool TfrmMain::CredentialRequest(TQVXSiteItem& /*item*/, IQVXSite& site, bool refused) {
    // The console's default login is offered once, and only where the site stores none.
    if (m_useDefaultCredentials && FillDefaultLogin(site)) {
        m_useDefaultCredentials = false;
    } else if (refused) {
        // The refused password is not offered again; the user name is.
        Check(site.put_TCPPass(u""));
    }
    return AnswerCredentialRequest(
        site, m_context.prompter, refused ? QString::fromLatin1(kRefusedNotice) : QString());
}

bool TfrmMain::FillDefaultLogin(IQVXSite& site) {
    BSTR user;
    BSTR password;
    Check(site.get_TCPUser(&user));
    Check(site.get_TCPPass(&password));
    // Either value is enough to leave the site alone: a stored user name without a password also
    // returns false. So a default is never mixed with the user's own entries.
    if (!user.empty() || !password.empty()) {
        return false;
    }
    TSystemSettings& settings = m_context.SystemSettings();
    Check(site.put_TCPUser(settings.ReadString(QStringLiteral("DefaultUser")).toStdU16String()));
    Check(
        site.put_TCPPass(settings.ReadString(QStringLiteral("DefaultPassword")).toStdU16String()));
    return true;
}

void TfrmMain::RestartOffer(TQVXSiteItem& item) {
    if (m_context.prompter.MessageForm(
            QStringLiteral("All units in the site will need to be restarted for the changes to "
                           "take effect.  Do you want to restart them now?"),
            QStringLiteral("Confirm"),
            kMbYesNo + kMbIconQuestion,
            true) == kIdYes) {
        item.ResetUnits();
    }
}

// Handlers of the site manager's events.

void TfrmMain::SiteSelectionChanged(TQVXSiteItem* item) {
    // `item` is null when no site is selected any more; the navigation and the debug console are
    // then told so with null pointers.
    if (SiteNavigator* navigation = SiteNavigation()) {
        navigation->SetSite(item, item ? item->SelectedUnit() : nullptr);
    }
    UpdateSiteActions();
    if (m_context.entryPoints.DebugConsoleSiteChanged) {
        m_context.entryPoints.DebugConsoleSiteChanged(item ? &item->Site() : nullptr);
    }
    UpdateCaption();
}

void TfrmMain::SiteUpdated(TQVXSiteItem* item, TSiteData change) {
    SiteNavigator* navigation = SiteNavigation();
    if (change == sdState) {
        Action(A::MacroMacroRecorder)->setEnabled(false);
        UpdateConnectActions();
        if (navigation) {
            navigation->UpdateCommState();
        }
    } else if (change == sdAdd && navigation) {
        navigation->AddSite(item);
    } else if (change == sdDelete) {
        if (navigation) {
            navigation->RemoveSite(item);
        }
        // The removed site may have been the one named in the title.
        UpdateCaption();
    }
}

// Brings the window to the newly selected unit. Enabling comes first, because the choice of the
// view to open depends on it. A null unit clears the status and hides the views, and the method
// ends early.
void TfrmMain::UnitSelectionChanged(TQVXSiteItem* /*item*/, TQVXUnitItem* unit) {
    if (SiteNavigator* navigation = SiteNavigation()) {
        navigation->SelectUnit(unit);
    }
    if (unit) {
        UpdateTabCaption(3,
                         unit->TypeID() == 55 ? QStringLiteral("PA Adapt Reference")
                                              : QStringLiteral("AEC Reference"));
    }
    UpdateStatus();
    // The routing shown belongs to the previous unit, so it is switched off.
    m_siteMan->SetRoutingShown(false, nullptr, false, 0, 0);
    UpdateUnitActions();
    ShowFormHolder();
    UpdateConnectActions();
    if (!unit) {
        return;
    }
    // The unit's last view when it is allowed now, else the unit view.
    const int last = unit->LastViewAction >= 0 ? unit->LastViewAction : 0;
    // A view still showing the former unit is closed and forgotten. Otherwise ShowView would take
    // the same view for already shown and leave it on the old unit.
    if (m_currentView && m_currentView->Unit() != unit->Unit()) {
        m_currentView->Deactivate(true);
        m_currentView = nullptr;
    }
    // Reads the action's enabled state, which UpdateUnitActions has just set for this unit; run
    // earlier, it would judge by the previous one.
    const bool allowed =
        Action(ViewAction(last))->isEnabled() && m_context.ViewManager().Form(last) != nullptr;
    Guarded(m_context.prompter, [&] { ShowView(allowed ? last : 0); });
    // ShowView updates the view commands only when it really changes the view, so this covers the
    // cases where it returned early.
    UpdateViewActions();
}

void TfrmMain::UnitUpdated(TQVXUnitItem* unit, TUnitData change) {
    SiteNavigator* navigation = SiteNavigation();
    // The navigation lists the units of the selected site, so changes in other sites are not
    // passed to it.
    if (navigation && unit && &unit->SiteItem() == m_siteMan->SelectedSite()) {
        switch (change) {
            case udName:
                navigation->UpdateUnitName(unit);
                break;
            case udState:
                navigation->UpdateUnitState(unit);
                break;
            case udAdd:
                navigation->AddUnit(unit, true);
                break;
            case udDelete:
                navigation->RemoveUnit(unit);
                break;
            default:
                break;
        }
    }
    // The status bar shows the name and ID of the selected unit. A new ID refreshes it for any
    // unit, a new name only within the selected site.
    if (change == udID ||
        (change == udName && unit && &unit->SiteItem() == m_siteMan->SelectedSite())) {
        UpdateStatusText();
    }
    if ((change == udAdd || change == udDelete) && m_context.entryPoints.DebugConsoleSiteChanged) {
        TQVXSiteItem* site = m_siteMan->SelectedSite();
        m_context.entryPoints.DebugConsoleSiteChanged(site ? &site->Site() : nullptr);
    }
}

void TfrmMain::ModeChanged(TModeType mode) {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    // The result is not checked: a failure to switch the meters does not stop the change of mode.
    const auto meters = [site](bool on) {
        if (site) {
            site->Site().put_MetersEnabled(on ? VARIANT_TRUE : VARIANT_FALSE);
        }
    };
    switch (mode) {
        case mtConfig:
            meters(true);
            break;
        case mtMacro: {
            meters(false);
            TQVXUnitItem* unit = m_siteMan->SelectedUnit();
            // Without a unit the choice counts as 0, the same as a cancelled one. SetMode then
            // calls this handler again for configuration mode before the rest of this call
            // continues.
            const int macro = unit ? m_context.entryPoints.SelectMacroToRecord(*unit->Unit()) : 0;
            if (macro <= 0) {
                m_siteMan->SetMode(mtConfig);
            } else if (m_context.entryPoints.ShowMacroRecord) {
                m_context.entryPoints.ShowMacroRecord(macro);
            }
            break;
        }
        case mtPreset:
            meters(false);
            // The preset navigation takes the place of the site navigation. Without one, the site
            // navigation stays where it is.
            if (m_presetNavigation) {
                if (m_navigationWidget) {
                    m_navigationWidget->hide();
                }
                m_presetNavigation->SetUnit(site);
                m_presetNavigation->Widget().show();
            }
            break;
        case mtDebug:
            break;
    }
    // Undoes that swap for any mode other than preset. It looks at the manager's mode, not the
    // argument, which may be out of date after a cancelled macro choice.
    if (m_presetNavigation && m_siteMan->Mode() != mtPreset &&
        !m_presetNavigation->Widget().isHidden()) {
        m_presetNavigation->Widget().hide();
        if (m_navigationWidget && site) {
            m_navigationWidget->show();
        }
    }
    UpdateAllActions();
    // Preset mode opens view 2, the matrix view, and macro recording view 0, the unit view. The
    // rules have just run, so the check marks start from the new mode.
    if (m_siteMan->Mode() == mtPreset) {
        Guarded(m_context.prompter, [this] { ShowView(2); });
    } else if (m_siteMan->Mode() == mtMacro) {
        Guarded(m_context.prompter, [this] { ShowView(0); });
    }
    ShowFormHolder();
    // From here on by the mode the console is in: a cancelled macro choice has gone back to
    // Configuration inside this call, and that change has done its own steps already.
    const TModeType current = m_siteMan->Mode();
    ShowStatusText(0, ModePanelText(m_siteMan->SelectedUnit() != nullptr, current));
    if (current != mtConfig && m_context.entryPoints.CloseDebugConsole) {
        m_context.entryPoints.CloseDebugConsole();
    }
    SetViewsMode(current);
    if (current == mtPreset || current == mtMacro) {
        // The mode's view opens anew, also when it was shown already.
        ScrollViewHome();
    }
    if (current == mtPreset) {
        m_context.CurrentHelpContext = kPresetHelpContext;
    }
    // Comes last so that the File menu's stricter rule holds: UpdateAllActions lets a site be
    // closed in any mode, this one in configuration mode only.
    UpdateFileMenu();
}

void TfrmMain::SiteQualityChanged(int quality) {
    UpdateDocumentActions();
    UpdateConnectActions();
    ShowSiteQuality(quality);
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    if (!site) {
        return;
    }
    if (SiteNavigator* navigation = SiteNavigation()) {
        navigation->UpdateCommState();
    }
    // From quality 5 on, the name and the signal generator state are refreshed from the site; with
    // 4 nothing more happens.
    if (site->GetQuality() >= 5) {
        site->Site().FireDataChanged(PRP_NAME);
        site->UpdateSigGenState();
        Action(A::SafetyMute)->setEnabled(true);
    }
}

void TfrmMain::UnitQualityChanged(int quality) {
    UpdateAllActions();
    ShowUnitQuality(quality);
}

void TfrmMain::SiteDirtyChanged(bool /*dirty*/) {
    // Reads the dirty flag from the site again instead of using the argument, and then touches the
    // Save action alone. This runs with each data change, and the other results wait for the next
    // ApplyActions.
    m_presenter.UpdateDocumentActions(CollectState());
    Action(A::SaveSite)->setEnabled(m_presenter.State(A::SaveSite).enabled);
}

void TfrmMain::SiteDataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd) {
    // Marks that the window is following the site, so that SafetyMute does not send the value
    // back. It is a counter because one change can bring on another before the first is done.
    ++m_dataChangeDepth;
    SiteDirtyChanged(true);
    const bool name = propertyOrd == PRP_ALL || propertyOrd == PRP_NAME;
    SiteNavigator* navigation = SiteNavigation();
    // Group 0 and channel 0 mean the site itself, whose name appears in the navigation, the status
    // bar and the title.
    if (name && notice.group == 0 && notice.channel == 0) {
        if (navigation) {
            navigation->RefreshSiteList(m_siteMan->SelectedSite());
        }
        UpdateStatusText();
        UpdateCaption();
    }
    // A channel's name: groups 0 and 10 are left out, and channel numbers start at 1.
    if ((name || propertyOrd == PRP_CHILDNAME) && notice.group != 0 && notice.group != 10 &&
        notice.channel > 0 && navigation) {
        ShowChannelName(*navigation, notice);
    }
    if (propertyOrd == PRP_ALL || propertyOrd == PRP_SAFETYMUTE) {
        TQVXSiteItem* connecting = m_siteMan->ConnectingSite();
        VARIANT_BOOL mute = VARIANT_FALSE;
        // On only if there is a connection, the call succeeds and the site reports its mute as
        // set; in any other case the button is released.
        const bool on = m_siteMan->IsSiteConnected() && connecting &&
                        SUCCEEDED(connecting->Site().get_SafetyMute(&mute)) && IsTrue(mute);
        Action(A::SafetyMute)->setChecked(on);
    }
    m_dataChangeDepth = std::max(0, m_dataChangeDepth - 1);
}

void TfrmMain::ShowChannelName(SiteNavigator& navigation, const ListenerNotice& notice) {
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    TQVXUnitItem* unit = site ? site->FindUnit(notice.typeId, notice.deviceId) : nullptr;
    // The notice carries type and device ID. If the selected site has no such unit, there is no
    // row to change.
    if (!unit) {
        return;
    }
    BSTR name;
    // If the lookup fails, the navigation keeps the old name.
    if (SUCCEEDED(unit->Unit()->get_ChildLookup(
            notice.group, static_cast<short>(notice.channel), &name))) {
        navigation.SetChannelText(
            unit, notice.group, QString::fromStdU16String(name), notice.channel);
    }
}

void TfrmMain::UnitDataChanged(ePropertyOrd propertyOrd) {
    // Presets and macros decide whether Execute Preset and Run Macro are offered, so only these
    // changes need the service rule.
    if (propertyOrd == PRP_ALL || propertyOrd == PRP_QVXPRESET || propertyOrd == PRP_QVXMACRO) {
        UpdateServiceActions();
    }
}

void TfrmMain::SigGenChanged(bool state) {
    if (state) {
        m_sigGenTimer->Start(kSigGenBlinkMs);
    } else {
        m_sigGenTimer->Stop();
    }
    // Starts the blinking with the lamp lit and, when it stops, switches it off whatever phase it
    // was in.
    m_sigGenLamp->SetActive(state);
}

void TfrmMain::ManagerError(const QString& format,
                            const QVariantList& args,
                            int code,
                            const QString& details) {
    // Fills each argument into the leftmost %d or %s still there: "Unit %s has ID %d" with "Lobby"
    // and 3 becomes "Unit Lobby has ID 3". Arguments left over when no placeholder remains are
    // dropped.
    QString text = format;
    for (const QVariant& arg : args) {
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("%[ds]")));
        if (at < 0) {
            break;
        }
        text.replace(at, 2, arg.toString());
    }
    const QString codeText = QStringLiteral("ErrorCode:") + QString::number(code);
    // With details the code is appended to them, otherwise to the message, so the number is shown
    // in both cases.
    if (!details.isEmpty()) {
        m_context.prompter.DetailedMessageForm(
            text, details + QStringLiteral("; ") + codeText, QStringLiteral("Error"), kMbIconError);
        return;
    }
    m_context.prompter.MessageForm(
        text + QStringLiteral("; ") + codeText, QStringLiteral("Error"), kMbIconError, true);
}

void TfrmMain::SiteAsyncFinish(int code) {
    const ConnectionReaction reaction = FinishReaction(code, m_siteMan->LastConnectError());
    TQVXSiteItem* site = m_siteMan->SelectedSite();
    // The notice needs a connection that still exists; the finish may be handled after the site
    // has gone offline again.
    if (reaction.successNotice && site && ReadFlag(&site->Site(), &IQVXSite::get_HasComm)) {
        constexpr int kFadeMs = 500;
        constexpr double kHoldSeconds = 2;
        ShowTimedNoticeOn(TUserInterface(),
                          *this,
                          m_context.timers,
                          QStringLiteral("Connection to Site\rSuccessful!"),
                          kFadeMs,
                          kHoldSeconds);
    }
    // The status leaves the step that failed before the box says why.
    UpdateStatusText();
    React(reaction, m_siteMan->LastConnectFinish());
    // Again, because the message box may have stood open for a while and the status line may have
    // changed meanwhile.
    UpdateStatusText();
    UpdateConnectActions();
}

// Carries out a reaction in a fixed order: the progress frame, the log row, the message box, and
// the disconnect last. Each part is optional. `met` is the time of the event and goes into the
// log.
void TfrmMain::React(const ConnectionReaction& reaction, const QDateTime& met) {
    if (reaction.frameNotConnected) {
        m_progress->SetState(1);
    }
    // The row carries the time the event was met, not the time its box was closed, which may
    // be hours later: it is written before the box.
    if (reaction.logged) {
        TQvxLog& log = m_context.GetQvxLog();
        if (reaction.logDetails.isEmpty()) {
            log.Add(reaction.logCode, reaction.logText, met);
        } else {
            log.AddDetails(reaction.logCode, reaction.logText, reaction.logDetails, met);
        }
    }
    // Details take precedence: with them the detailed box is shown, otherwise the plain one, and
    // none when the text is empty.
    if (!reaction.boxDetails.isEmpty()) {
        m_context.prompter.DetailedMessageForm(
            reaction.box, reaction.boxDetails, reaction.boxCaption, reaction.boxFlags);
    } else if (!reaction.box.isEmpty()) {
        m_context.prompter.MessageForm(reaction.box, reaction.boxCaption, reaction.boxFlags, true);
    }
    // The connecting site is looked up after the box has closed, since it may have gone while the
    // box was open.
    if (reaction.disconnect && m_siteMan->ConnectingSite()) {
        m_siteMan->ConnectingSite()->Disconnect();
    }
}

}  // namespace shell
