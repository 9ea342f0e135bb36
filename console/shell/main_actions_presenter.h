#pragma once

#include <QString>
#include <array>
#include <bitset>

#include "console/shell/site_manager_types.h"

namespace shell {

// Every command of the main window, in the order of the names table.
enum class MainAction {
    NewSite,
    OpenSite,
    CloseSite,
    SaveSite,
    SaveAsSite,
    SiteProperties,
    SitePrintMenu,
    SitePrint,
    UnitReport,
    History1,
    History2,
    History3,
    History4,
    Exit,
    UnitView,
    ChannelView,
    MatrixView,
    AECRefBuilder,
    MacroBuilder,
    GatingBuilder,
    ControlBuilder,
    CommandStrings,
    EventScheduler,
    DatabaseBuilder,
    AddQVXTyk,
    AddQVXQar,
    AddQVXWyz,
    AddQVXQZ,
    AddQVXSarn,
    AddQVXKasdre,
    ConnectToSite,
    Disconnect,
    ConfigurationMode,
    PresetMode,
    DebugMode,
    Dialer,
    PhoneBook,
    LabelEditor,
    DeviceLog,
    EventLog,
    WebBuilder,
    FirmwareLoader,
    DebugConsole,
    SystemChecks,
    ExecutePreset,
    RunMacro,
    MacroMacroRecorder,
    SafetyMute,
    Content,
    About,
    HelpContext,
    CopyUnit,
    PasteUnit,
    RenameChannel,
    RemoveUnit,
    Routing,
    UnitProperties,
};

inline constexpr int kMainActionCount = static_cast<int>(MainAction::UnitProperties) + 1;

// The action's object name ("actNewSite", "mnuHistory1", ...).
QString MainActionName(MainAction action);

// The view action of view `index` (0 to 9); throws std::out_of_range "Invalid ViewIdentifier"
// for any other index.
MainAction ViewAction(int index);

// What the enabling rules look at: the selection, the mode, the selected site's and unit's
// state, what the site manager allows, and which commands have no tool in this program.
struct MainState {
    bool siteSelected = false;
    bool unitSelected = false;
    TModeType mode = mtConfig;
    int siteQuality = 0;
    bool dirty = false;
    bool hasDocument = false;
    bool siteHasComm = false;
    int unitType = 0;
    int unitQuality = 0;
    bool unitHasComm = false;  // the unit object's HasComm (its site's connection)
    bool unitComm = false;     // the unit's own communication
    bool hasTelco = false;
    bool canPaste = false;
    bool canAddSite = true;
    std::array<bool, 6> canAddUnit{};  // unit types 50 to 55
    bool siteConnected = false;        // the site manager holds a connection
    bool selectedIsConnecting = false;
    bool routingShown = false;
    bool channelSelected = false;
    bool canEnterConfigMode = false;
    bool canEnterPresetMode = false;
    bool canExecutePreset = false;
    bool canRunMacro = false;
    int currentView = -1;
    // Commands whose tool this program does not have: always disabled.
    std::bitset<kMainActionCount> missingTools;
};

struct ActionState {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
};

// The Connect and Disconnect pair beyond their actions: the menu items and which tool button
// is down (Connect down: connected).
struct ConnectControls {
    bool connectMenuEnabled = true;
    bool disconnectMenuEnabled = true;
    bool connectButtonEnabled = true;
    bool disconnectButtonEnabled = true;
    bool connectButtonDown = false;
};

// The enabling rules of the main window's commands as routines over a state record. A later
// routine may overwrite what an earlier one set (Save As: the File menu's rule wins while the
// menu is open), so the window runs them in the order the situation asks for.
class MainActionsPresenter {
  public:
    MainActionsPresenter();

    const ActionState& State(MainAction action) const;

    const ConnectControls& Connect() const { return m_connect; }

    void UpdateNewOpenActions(const MainState& state);
    void UpdateDocumentActions(const MainState& state);
    void UpdateAddActions(const MainState& state);
    void UpdateConnectActions(const MainState& state);
    void UpdateModeActions(const MainState& state);
    void UpdateViewActions(const MainState& state);
    void UpdateServiceActions(const MainState& state);
    void UpdateSafetyMuteAction(const MainState& state);
    void UpdateFileMenu(const MainState& state);
    // The View menu opens: its three unit views follow the unit selection.
    void UpdateViewMenu(const MainState& state);
    // The site popup opens.
    void UpdateSitePopup(const MainState& state);
    void UpdateAllActions(const MainState& state);
    void UpdateSiteActions(const MainState& state);
    void UpdateUnitActions(const MainState& state);

  private:
    void Set(const MainState& state, MainAction action, bool enabled);
    void SetChecked(MainAction action, bool checked);

    std::array<ActionState, kMainActionCount> m_actions;
    ConnectControls m_connect;
};

}  // namespace shell
