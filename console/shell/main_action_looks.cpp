#include "console/shell/main_action_looks.h"

namespace shell {

namespace {

using A = MainAction;
constexpr QKeySequence::StandardKey kNoKey = QKeySequence::UnknownKey;

constexpr MainActionLook kLooks[] = {
    {A::NewSite, "&New Site", "", QKeySequence::New, "document-new"},
    {A::OpenSite, "&Open Site", "", QKeySequence::Open, "document-open"},
    {A::CloseSite, "&Close Site", "", kNoKey, "document-close"},
    {A::SaveSite, "&Save", "", QKeySequence::Save, "document-save"},
    {A::SaveAsSite, "Save &As", "", QKeySequence::SaveAs, "document-save-as"},
    {A::SiteProperties, "Site Pr&operties", "", kNoKey, "document-properties"},
    {A::SitePrintMenu, "&Print", "", kNoKey, "document-print"},
    {A::SitePrint, "Print Site Report", "", kNoKey, "document-print-preview"},
    {A::UnitReport, "Print Unit Report", "", kNoKey, "document-print-preview"},
    {A::History1, "&1", "", kNoKey, ""},
    {A::History2, "&2", "", kNoKey, ""},
    {A::History3, "&3", "", kNoKey, ""},
    {A::History4, "&4", "", kNoKey, ""},
    {A::Exit, "E&xit", "", QKeySequence::Quit, "application-exit"},
    {A::UnitView, "&Unit View", "", kNoKey, "audio-card"},
    {A::ChannelView, "&Channel View", "", kNoKey, "view-media-equalizer"},
    {A::MatrixView, "Matri&x View", "", kNoKey, "view-grid"},
    {A::AECRefBuilder, "&AEC Reference Builder", "", kNoKey, "media-playlist-repeat"},
    {A::MacroBuilder, "&Macro Builder", "", kNoKey, "format-list-ordered"},
    {A::GatingBuilder, "&Gating Builder", "", kNoKey, "object-group"},
    {A::ControlBuilder, "Con&trol Builder", "", kNoKey, "draw-connector"},
    {A::CommandStrings, "Command &Strings", "", kNoKey, "format-text-code"},
    {A::EventScheduler, "Event &Scheduler", "", kNoKey, "view-calendar-day"},
    {A::DatabaseBuilder, "&Database Builder", "", kNoKey, "server-database"},
    {A::AddQVXTyk, "", "", kNoKey, "list-add"},
    {A::AddQVXQar, "", "", kNoKey, "list-add"},
    {A::AddQVXWyz, "", "", kNoKey, "list-add"},
    {A::AddQVXQZ, "", "", kNoKey, "list-add"},
    {A::AddQVXSarn, "", "", kNoKey, "list-add"},
    {A::AddQVXKasdre, "", "", kNoKey, "list-add"},
    {A::ConnectToSite, "&Connect", "", kNoKey, "network-connect"},
    {A::Disconnect, "&Disconnect", "", kNoKey, "network-disconnect"},
    {A::ConfigurationMode, "&Configuration", "F5", kNoKey, "configure"},
    {A::PresetMode, "&Preset", "F6", kNoKey, "bookmarks"},
    {A::DebugMode, "&Debug", "", kNoKey, "debug-run"},
    {A::Dialer, "&Dialer", "", kNoKey, "call-start"},
    {A::PhoneBook, "&Phonebook", "", kNoKey, "x-office-address-book"},
    {A::LabelEditor, "&Label Editor", "", kNoKey, "edit-rename"},
    {A::DeviceLog, "&Device Log", "", kNoKey, "text-x-log"},
    {A::EventLog, "E&vent Log", "", kNoKey, "view-history"},
    {A::WebBuilder, "&Web Builder", "", kNoKey, "text-html"},
    {A::FirmwareLoader, "&Firmware Loader", "", kNoKey, "run-install"},
    {A::DebugConsole, "Debu&g Console", "", kNoKey, "utilities-terminal"},
    {A::SystemChecks, "&System Checks", "", kNoKey, "view-task"},
    {A::ExecutePreset, "&Execute Preset", "", kNoKey, "media-playback-start"},
    {A::RunMacro, "&Run Macro", "", kNoKey, "system-run"},
    {A::MacroMacroRecorder, "&Macro Record", "F8", kNoKey, "media-record"},
    {A::SafetyMute, "Safety Mute", "", kNoKey, "audio-volume-muted"},
    {A::Content, "&Content", "", kNoKey, "help-contents"},
    {A::About, "&About", "", kNoKey, "help-about"},
    {A::HelpContext, "Help Context", "F1", kNoKey, "help-contextual"},
    {A::CopyUnit, "Copy Unit", "", kNoKey, "edit-copy"},
    {A::PasteUnit, "Paste Unit", "", kNoKey, "edit-paste"},
    {A::RenameChannel, "Rename Channel", "", kNoKey, "edit-rename"},
    {A::RemoveUnit, "Remove Unit", "", kNoKey, "list-remove"},
    {A::Routing, "Channel Routing", "", kNoKey, "distribute-graph-directed"},
    {A::UnitProperties, "Unit Properties", "", kNoKey, "document-properties"},
};

static_assert(std::size(kLooks) == kMainActionCount);

}  // namespace

std::span<const MainActionLook> MainActionLooks() {
    return kLooks;
}

const char* MainActionIcon(MainAction action) {
    return kLooks[static_cast<std::size_t>(action)].icon;
}

}  // namespace shell
