/*
 * Holds one table that gives each command of the main window its caption, shortcut and icon name,
 * and hands it out whole or one icon at a time. Lookup works by position: the numeric value of a
 * MainAction is the row number. A row in the wrong place would therefore give a command another
 * command's icon. The window walks the whole table when it creates its actions and again when it
 * loads their icons.
 */
#include "console/shell/main_action_looks.h"

namespace shell {

namespace {

using A = MainAction;

// Rows stand in the order of the MainAction enumerators, so a new command goes in at the same
// position in both. The strings are empty rather than null where there is nothing to show, because
// readers test the first character. The six add commands have empty captions here; the window
// fills them from its resource strings. DebugMode has no key here either, as the window binds
// Ctrl+D itself.
constexpr MainActionLook kLooks[] = {
    {A::NewSite, "&New Site", "Ctrl+N", "document-new"},
    {A::OpenSite, "&Open Site", "Ctrl+O", "document-open"},
    {A::CloseSite, "&Close Site", "", "document-close"},
    {A::SaveSite, "&Save", "Ctrl+S", "document-save"},
    {A::SaveAsSite, "Save &As", "Ctrl+Shift+S", "document-save-as"},
    {A::SiteProperties, "Site Pr&operties", "", "document-properties"},
    {A::SitePrintMenu, "&Print", "", "document-print"},
    {A::SitePrint, "Print Site Report", "", "document-print-preview"},
    {A::UnitReport, "Print Unit Report", "", "document-print-preview"},
    {A::History1, "&1", "", ""},
    {A::History2, "&2", "", ""},
    {A::History3, "&3", "", ""},
    {A::History4, "&4", "", ""},
    {A::Exit, "E&xit", "Ctrl+Q", "application-exit"},
    {A::UnitView, "&Unit View", "", "audio-card"},
    {A::ChannelView, "&Channel View", "", "view-media-equalizer"},
    {A::MatrixView, "Matri&x View", "", "view-grid"},
    {A::AECRefBuilder, "&AEC Reference Builder", "", "media-playlist-repeat"},
    {A::MacroBuilder, "&Macro Builder", "", "format-list-ordered"},
    {A::GatingBuilder, "&Gating Builder", "", "object-group"},
    {A::ControlBuilder, "Con&trol Builder", "", "draw-connector"},
    {A::CommandStrings, "Command &Strings", "", "format-text-code"},
    {A::EventScheduler, "Event &Scheduler", "", "view-calendar-day"},
    {A::DatabaseBuilder, "&Database Builder", "", "server-database"},
    {A::AddQVXTyk, "", "", "list-add"},
    {A::AddQVXQar, "", "", "list-add"},
    {A::AddQVXWyz, "", "", "list-add"},
    {A::AddQVXQZ, "", "", "list-add"},
    {A::AddQVXSarn, "", "", "list-add"},
    {A::AddQVXKasdre, "", "", "list-add"},
    {A::ConnectToSite, "&Connect", "", "network-connect"},
    {A::Disconnect, "&Disconnect", "", "network-disconnect"},
    {A::ConfigurationMode, "&Configuration", "F5", "configure"},
    {A::PresetMode, "&Preset", "F6", "bookmarks"},
    {A::DebugMode, "&Debug", "", "debug-run"},
    {A::Dialer, "&Dialer", "", "call-start"},
    {A::PhoneBook, "&Phonebook", "", "x-office-address-book"},
    {A::LabelEditor, "&Label Editor", "", "edit-rename"},
    {A::DeviceLog, "&Device Log", "", "text-x-log"},
    {A::EventLog, "E&vent Log", "", "view-history"},
    {A::WebBuilder, "&Web Builder", "", "text-html"},
    {A::FirmwareLoader, "&Firmware Loader", "", "run-install"},
    {A::DebugConsole, "Debu&g Console", "", "utilities-terminal"},
    {A::SystemChecks, "&System Checks", "", "view-task"},
    {A::ExecutePreset, "&Execute Preset", "", "media-playback-start"},
    {A::RunMacro, "&Run Macro", "", "system-run"},
    {A::MacroMacroRecorder, "&Macro Record", "F8", "media-record"},
    {A::SafetyMute, "Safety Mute", "", "audio-volume-muted"},
    {A::Content, "&Content", "", "help-contents"},
    {A::About, "&About", "", "help-about"},
    {A::HelpContext, "Help Context", "F1", "help-contextual"},
    {A::CopyUnit, "Copy Unit", "", "edit-copy"},
    {A::PasteUnit, "Paste Unit", "", "edit-paste"},
    {A::RenameChannel, "Rename Channel", "", "edit-rename"},
    {A::RemoveUnit, "Remove Unit", "", "list-remove"},
    {A::Routing, "Channel Routing", "", "distribute-graph-directed"},
    {A::UnitProperties, "Unit Properties", "", "document-properties"},
};

// Catches a row left out or added twice at compile time. It compares counts alone: two swapped
// rows still pass.
static_assert(std::size(kLooks) == kMainActionCount);

}  // namespace

// The span points into a constant with static storage, so a caller may keep it as long as it
// likes.
std::span<const MainActionLook> MainActionLooks() {
    return kLooks;
}

// Indexes without a range check, so `action` must be a real enumerator. The result is an empty
// string, not null, for a command such as History1.
const char* MainActionIcon(MainAction action) {
    return kLooks[static_cast<std::size_t>(action)].icon;
}

}  // namespace shell
