/*
 * Decides which commands of the main window are enabled, checked and visible, from a plain
 * MainState record and without touching a widget. Each Update routine applies the rule of one
 * group of commands and writes into a shared array of ActionState, or into the record for the
 * Connect and Disconnect controls; commands outside the group keep their last result. Some
 * commands have two rules, and the routine that ran last wins. The window fills the record, calls
 * a routine and then copies the results to its actions through State() and Connect().
 */
#include "console/shell/main_actions_presenter.h"

#include <stdexcept>

namespace shell {

namespace {

// Read by enumerator value, so the order must match MainAction. Too many names fail to compile,
// but too few do not: the missing ones at the end would be null pointers.
constexpr std::array<const char*, kMainActionCount> kNames{"actNewSite",
                                                           "actOpenSite",
                                                           "actCloseSite",
                                                           "actSaveSite",
                                                           "actSaveAsSite",
                                                           "actSiteProperties",
                                                           "mnuPrint",
                                                           "actSitePrint",
                                                           "actUnitReport",
                                                           "mnuHistory1",
                                                           "mnuHistory2",
                                                           "mnuHistory3",
                                                           "mnuHistory4",
                                                           "actExit",
                                                           "actUnitView",
                                                           "actChannelView",
                                                           "actMatrixView",
                                                           "actAECRefBuilder",
                                                           "actMacroBuilder",
                                                           "actGatingBuilder",
                                                           "actControlBuilder",
                                                           "actCommandStrings",
                                                           "actEventScheduler",
                                                           "actDatabaseBuilder",
                                                           "actAddQVXTyk",
                                                           "actAddQVXQar",
                                                           "actAddQVXWyz",
                                                           "actAddQVXQZ",
                                                           "actAddQVXSarn",
                                                           "actAddQVXKasdre",
                                                           "actConnectToSite",
                                                           "actDisconnect",
                                                           "actConfigurationMode",
                                                           "actPresetMode",
                                                           "actDebugMode",
                                                           "actDialer",
                                                           "actPhoneBook",
                                                           "actLabelEditor",
                                                           "actDeviceLog",
                                                           "actEventLog",
                                                           "actWebBuilder",
                                                           "actFirmwareLoader",
                                                           "actDebugConsole",
                                                           "actSystemChecks",
                                                           "actExecutePreset",
                                                           "actRunMacro",
                                                           "actMacroMacroRecorder",
                                                           "actSafetyMute",
                                                           "actContent",
                                                           "actAbout",
                                                           "actHelpContext",
                                                           "actCopyUnit",
                                                           "actPasteUnit",
                                                           "actRenameChannel",
                                                           "actRemoveUnit",
                                                           "actRouting",
                                                           "actUnitProperties"};

// The position is the view index used throughout the window: 0 is UnitView, 3 AECRefBuilder, 9
// DatabaseBuilder. ViewAllowed switches on the same numbers, so reordering this list means
// changing its cases too.
constexpr std::array<MainAction, 10> kViewActions{MainAction::UnitView,
                                                  MainAction::ChannelView,
                                                  MainAction::MatrixView,
                                                  MainAction::AECRefBuilder,
                                                  MainAction::MacroBuilder,
                                                  MainAction::GatingBuilder,
                                                  MainAction::ControlBuilder,
                                                  MainAction::CommandStrings,
                                                  MainAction::EventScheduler,
                                                  MainAction::DatabaseBuilder};

// Entry i belongs to unit type 50 + i and is paired with canAddUnit[i]; AddQVXQZ, for example, is
// entry 3 and so type 53.
constexpr std::array<MainAction, 6> kAddActions{MainAction::AddQVXTyk,
                                                MainAction::AddQVXQar,
                                                MainAction::AddQVXWyz,
                                                MainAction::AddQVXQZ,
                                                MainAction::AddQVXSarn,
                                                MainAction::AddQVXKasdre};

// What UpdateServiceActions switches off when no unit is selected. A command added to the second
// half of that routine must be listed here too, or it keeps its old state once the unit is gone.
constexpr std::array<MainAction, 11> kServiceActions{MainAction::EventLog,
                                                     MainAction::DebugConsole,
                                                     MainAction::SystemChecks,
                                                     MainAction::Dialer,
                                                     MainAction::PhoneBook,
                                                     MainAction::LabelEditor,
                                                     MainAction::DeviceLog,
                                                     MainAction::FirmwareLoader,
                                                     MainAction::ExecutePreset,
                                                     MainAction::RunMacro,
                                                     MainAction::MacroMacroRecorder};

std::size_t Index(MainAction action) {
    return static_cast<std::size_t>(action);
}

// Qualities 3 and 4 block opening, removing and macro recording; 2 and 5 do not. Without a
// selected site the quality is not looked at.
bool Busy(const MainState& s) {
    return s.siteSelected && (s.siteQuality == 3 || s.siteQuality == 4);
}

bool Config(const MainState& s) {
    return s.mode == mtConfig;
}

// Type 0, which the state record holds while no unit is selected, falls outside the range and so
// gives false.
bool UnitModel(const MainState& s) {
    return s.unitType >= 50 && s.unitType <= 55;
}

// Whether view `index` may be shown for the selected unit.
bool ViewAllowed(const MainState& s, int index) {
    const bool c = Config(s);
    switch (index) {
        case 3:
            return UnitModel(s);
        case 4:
        case 8:
        case 9:
            return UnitModel(s) && c;
        case 5:
            // Leaves out type 52, which is why UnitModel cannot be used here: a type 52 unit in
            // configuration mode gets views 3, 4, 6, 7, 8 and 9 but not 5.
            return s.unitType == 50 || s.unitType == 51 || s.unitType == 53 || s.unitType == 54 ||
                   s.unitType == 55;
        case 6:
            return UnitModel(s) && s.mode != mtMacro;
        case 7:
            return c;
        // Views 0 to 2 suit any unit; the caller still demands that a unit is selected.
        default:
            return true;
    }
}

// Shared by the document rule and the service rule, so that both give the same answer whichever
// runs last.
bool MacroRecordAllowed(const MainState& s) {
    return s.unitSelected && Config(s) && !Busy(s);
}

}  // namespace

QString MainActionName(MainAction action) {
    return QString::fromLatin1(kNames[Index(action)]);
}

MainAction ViewAction(int index) {
    // Tested before the cast below, which would turn -1 into a huge unsigned index.
    if (index < 0 || index >= static_cast<int>(kViewActions.size())) {
        throw std::out_of_range("Invalid ViewIdentifier");
    }
    return kViewActions[static_cast<std::size_t>(index)];
}

// An ActionState starts out enabled, so the constructor has to switch each one off.
MainActionsPresenter::MainActionsPresenter() {
    // Nothing is enabled before the first rule ran.
    for (ActionState& action : m_actions) {
        action.enabled = false;
    }
    // None of the rules changes visibility, so this command stays hidden for the presenter's whole
    // life, although UpdateModeActions still enables it.
    m_actions[Index(MainAction::DebugMode)].visible = false;
}

// Returns a reference into the array, so it shows the result of later updates as well.
const ActionState& MainActionsPresenter::State(MainAction action) const {
    return m_actions[Index(action)];
}

// Every rule enables through here, so a command whose tool is missing stays disabled whatever its
// rule says. The check mark and visibility are not affected.
void MainActionsPresenter::Set(const MainState& state, MainAction action, bool enabled) {
    m_actions[Index(action)].enabled = enabled && !state.missingTools.test(Index(action));
}

void MainActionsPresenter::SetChecked(MainAction action, bool checked) {
    m_actions[Index(action)].checked = checked;
}

void MainActionsPresenter::UpdateNewOpenActions(const MainState& s) {
    const bool allowed = !Busy(s) && s.canAddSite;
    for (MainAction action : {MainAction::NewSite,
                              MainAction::OpenSite,
                              MainAction::History1,
                              MainAction::History2,
                              MainAction::History3,
                              MainAction::History4}) {
        Set(s, action, allowed);
    }
}

// Close is allowed in any mode here and Save As needs an existing document, while UpdateFileMenu
// ties both to configuration mode and does not ask for a document.
void MainActionsPresenter::UpdateDocumentActions(const MainState& s) {
    UpdateNewOpenActions(s);
    Set(s, MainAction::CloseSite, s.siteSelected);
    Set(s, MainAction::SaveSite, s.siteSelected && Config(s) && s.dirty);
    Set(s, MainAction::SaveAsSite, s.siteSelected && s.hasDocument);
    // Recording depends on the site's quality through Busy, so it is refreshed along with the
    // document commands. Without a site and a unit it is left as it was, and UpdateServiceActions
    // is what disables it.
    if (s.siteSelected && s.unitSelected) {
        Set(s, MainAction::MacroMacroRecorder, MacroRecordAllowed(s));
    }
}

void MainActionsPresenter::UpdateAddActions(const MainState& s) {
    for (std::size_t i = 0; i < kAddActions.size(); ++i) {
        Set(s, kAddActions[i], s.siteSelected && s.canAddUnit[i]);
    }
}

// Handles three cases: no site or another mode than configuration, a connection held by the
// manager, and no connection. The menu items and tool buttons get flags of their own because they
// may differ from the actions they trigger.
void MainActionsPresenter::UpdateConnectActions(const MainState& s) {
    // With no site selected in configuration mode, Connect is offered in both menu and bar; in any
    // other mode both commands are off. Which button is down stays as the last call left it.
    if (!s.siteSelected || !Config(s)) {
        Set(s, MainAction::ConnectToSite, Config(s));
        Set(s, MainAction::Disconnect, Config(s));
        m_connect.connectMenuEnabled = State(MainAction::ConnectToSite).enabled;
        m_connect.connectButtonEnabled = m_connect.connectMenuEnabled;
        m_connect.disconnectButtonEnabled = State(MainAction::Disconnect).enabled;
        m_connect.disconnectMenuEnabled = false;
        return;
    }
    // The connection may belong to another site than the selected one. Then both commands are
    // disabled, yet the Connect button still shows as down, because a connection exists.
    if (s.siteConnected) {
        Set(s, MainAction::ConnectToSite, s.selectedIsConnecting);
        Set(s, MainAction::Disconnect, s.selectedIsConnecting);
        m_connect.connectButtonEnabled = State(MainAction::ConnectToSite).enabled;
        m_connect.connectMenuEnabled = false;
        m_connect.connectButtonDown = true;
        m_connect.disconnectButtonEnabled = State(MainAction::Disconnect).enabled;
        m_connect.disconnectMenuEnabled = m_connect.disconnectButtonEnabled;
        return;
    }
    // Connecting is offered for qualities 0 to 2. The Disconnect button stays enabled although its
    // action is off: it is the one shown down, and a click on it finds a disabled action.
    Set(s, MainAction::ConnectToSite, s.siteQuality < 3);
    SetChecked(MainAction::ConnectToSite, false);
    Set(s, MainAction::Disconnect, false);
    m_connect.connectButtonEnabled = State(MainAction::ConnectToSite).enabled;
    m_connect.connectMenuEnabled = m_connect.connectButtonEnabled;
    m_connect.disconnectButtonEnabled = true;
    m_connect.disconnectMenuEnabled = false;
    m_connect.connectButtonDown = false;
}

void MainActionsPresenter::UpdateModeActions(const MainState& s) {
    if (!s.unitSelected) {
        Set(s, MainAction::ConfigurationMode, false);
        Set(s, MainAction::PresetMode, false);
        Set(s, MainAction::DebugMode, false);
        SetChecked(MainAction::ConfigurationMode, false);
        return;
    }
    Set(s, MainAction::ConfigurationMode, s.canEnterConfigMode);
    Set(s, MainAction::PresetMode, s.canEnterPresetMode);
    // Enabled but not visible: the window's Ctrl+D shortcut reads this flag before it triggers the
    // command.
    Set(s, MainAction::DebugMode, true);
    SetChecked(MainAction::ConfigurationMode, Config(s));
    SetChecked(MainAction::PresetMode, s.mode == mtPreset);
    SetChecked(MainAction::DebugMode, s.mode == mtDebug);
}

// Loop position and view index are the same number, so `currentView` of -1 checks none. The Web
// Builder is no view, but its rule depends on the same unit type and mode.
void MainActionsPresenter::UpdateViewActions(const MainState& s) {
    for (std::size_t i = 0; i < kViewActions.size(); ++i) {
        const int index = static_cast<int>(i);
        Set(s, kViewActions[i], s.unitSelected && ViewAllowed(s, index));
        SetChecked(kViewActions[i], s.unitSelected && s.currentView == index);
    }
    Set(s, MainAction::WebBuilder, s.unitSelected && UnitModel(s) && Config(s));
}

void MainActionsPresenter::UpdateServiceActions(const MainState& s) {
    if (!s.unitSelected) {
        for (MainAction action : kServiceActions) {
            Set(s, action, false);
        }
        return;
    }
    // Preset and macro execution are the two commands below that do not look at this; they follow
    // the site manager's own answers in any mode.
    const bool c = Config(s);
    Set(s, MainAction::EventLog, c);
    Set(s, MainAction::DebugConsole, c);
    Set(s, MainAction::SystemChecks, c);
    Set(s, MainAction::Dialer, s.hasTelco && c && s.unitHasComm);
    Set(s, MainAction::PhoneBook, s.hasTelco && c);
    Set(s, MainAction::LabelEditor, c);
    Set(s, MainAction::DeviceLog, c);
    Set(s, MainAction::FirmwareLoader, s.siteHasComm && c);
    Set(s, MainAction::ExecutePreset, s.canExecutePreset);
    Set(s, MainAction::RunMacro, s.canRunMacro);
    Set(s, MainAction::MacroMacroRecorder, MacroRecordAllowed(s));
}

void MainActionsPresenter::UpdateSafetyMuteAction(const MainState& s) {
    Set(s, MainAction::SafetyMute, s.siteSelected && Config(s) && s.selectedIsConnecting);
}

// For the moment the File menu opens. It overwrites the document rule for Close and Save As and is
// the one routine that sets the print submenu.
void MainActionsPresenter::UpdateFileMenu(const MainState& s) {
    UpdateNewOpenActions(s);
    const bool sc = s.siteSelected && Config(s);
    Set(s, MainAction::CloseSite, sc);
    Set(s, MainAction::SiteProperties, sc);
    Set(s, MainAction::SaveSite, sc && s.dirty);
    Set(s, MainAction::SaveAsSite, sc);
    Set(s, MainAction::SitePrintMenu, sc);
    Set(s, MainAction::SitePrint, sc);
    Set(s, MainAction::UnitReport, s.unitSelected && Config(s));
    Set(s, MainAction::Exit, Config(s));
}

void MainActionsPresenter::UpdateViewMenu(const MainState& s) {
    for (MainAction action :
         {MainAction::UnitView, MainAction::ChannelView, MainAction::MatrixView}) {
        Set(s, action, s.unitSelected);
    }
}

// Properties open for a site or unit that is offline or has reached quality 5: with a connection,
// quality 4 refuses and 5 allows. A unit with communication of its own cannot be removed.
void MainActionsPresenter::UpdateSitePopup(const MainState& s) {
    const bool c = Config(s);
    const bool u = s.unitSelected;
    Set(s,
        MainAction::SiteProperties,
        s.siteSelected && c && (!s.siteHasComm || s.siteQuality >= 5));
    Set(s, MainAction::UnitProperties, u && c && (!s.unitHasComm || s.unitQuality >= 5));
    Set(s, MainAction::RemoveUnit, u && c && !Busy(s) && !s.unitComm);
    Set(s, MainAction::Routing, s.routingShown);
    Set(s, MainAction::CopyUnit, u && c);
    Set(s, MainAction::RenameChannel, u && s.channelSelected && c);
    Set(s, MainAction::SitePrint, s.siteSelected && c);
    Set(s, MainAction::UnitReport, u && c);
    Set(s, MainAction::PasteUnit, u && s.canPaste && c);
}

// Runs the groups one after another, with the popup's rule after the document rule. The File
// menu's rule is left out, so the print submenu keeps its last state.
void MainActionsPresenter::UpdateAllActions(const MainState& s) {
    UpdateDocumentActions(s);
    UpdateAddActions(s);
    UpdateConnectActions(s);
    UpdateModeActions(s);
    UpdateViewActions(s);
    UpdateServiceActions(s);
    UpdateSafetyMuteAction(s);
    // The site popup belongs to the site navigation and runs its own rule when it opens; its
    // commands keep that rule meanwhile so that none of them is enabled against it.
    UpdateSitePopup(s);
    Set(s, MainAction::Exit, Config(s));
    for (MainAction action : {MainAction::Content, MainAction::About, MainAction::HelpContext}) {
        Set(s, action, true);
    }
}

// For a change of site. Mode, view and service commands hang on the unit and are left to
// UpdateUnitActions.
void MainActionsPresenter::UpdateSiteActions(const MainState& s) {
    UpdateDocumentActions(s);
    UpdateConnectActions(s);
    UpdateAddActions(s);
}

void MainActionsPresenter::UpdateUnitActions(const MainState& s) {
    UpdateModeActions(s);
    UpdateViewActions(s);
    UpdateServiceActions(s);
    UpdateSafetyMuteAction(s);
}

}  // namespace shell
