// The main window's pure parts: the enabling rules of its commands, its stored placement, the
// status bar's quality display and texts, and the file history in the registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "console/shell/connection_events_presenter.h"
#include "console/shell/file_history.h"
#include "console/shell/main_actions_presenter.h"
#include "console/shell/status_display.h"
#include "console/shell/window_placement.h"
#include "tests/console/support/console_fixture.h"

namespace shell {
namespace {

using A = MainAction;

// Walks the command numbers from 0 up to kMainActionCount and collects the names of those the
// presenter has enabled. Tests compare the whole set, so a command that is on by mistake fails as
// surely as one that is missing. The cast relies on MainAction running from 0 without gaps.
std::set<QString> Enabled(const MainActionsPresenter& presenter) {
    std::set<QString> names;
    for (int i = 0; i < kMainActionCount; ++i) {
        if (presenter.State(static_cast<MainAction>(i)).enabled) {
            names.insert(MainActionName(static_cast<MainAction>(i)));
        }
    }
    return names;
}

// Builds the expected side of the comparison with the same MainActionName that Enabled uses. The
// result is a set, so lists that overlap or repeat a command do no harm.
std::set<QString> Names(std::initializer_list<MainAction> actions) {
    std::set<QString> names;
    for (MainAction action : actions) {
        names.insert(MainActionName(action));
    }
    return names;
}

// A selected site with no unit, where every kind of unit may be added. All other fields keep
// MainState's defaults, so a test states just what differs.
MainState SiteState() {
    MainState s;
    s.siteSelected = true;
    s.canAddUnit.fill(true);
    return s;
}

// SiteState plus a selected unit of the given type number; the cases below use 50 for Merq, 51 for
// Jyr, 52 for Plux and 53 for Qz. The four permissions are switched on, so a command that stays
// off in a case is off because of the mode, the quality, the type or a missing tool.
MainState UnitState(int type) {
    MainState s = SiteState();
    s.unitSelected = true;
    s.unitType = type;
    s.canEnterConfigMode = true;
    s.canEnterPresetMode = true;
    s.canExecutePreset = true;
    s.canRunMacro = true;
    return s;
}

// The commands that are on in an idle console in configuration mode, with or without a site. They
// are not on in every state: preset and debug mode drop Exit, and a pending site drops New, Open
// and the history entries.
const std::initializer_list<MainAction> kAlways = {A::NewSite,
                                                   A::OpenSite,
                                                   A::History1,
                                                   A::History2,
                                                   A::History3,
                                                   A::History4,
                                                   A::Exit,
                                                   A::Content,
                                                   A::About,
                                                   A::HelpContext};

// Joins kAlways with the commands a case adds. Sets make the order of both lists irrelevant.
std::set<QString> AlwaysAnd(std::initializer_list<MainAction> more) {
    std::set<QString> names = Names(kAlways);
    const std::set<QString> extra = Names(more);
    names.insert(extra.begin(), extra.end());
    return names;
}

// The commands that add a unit, one for each kind. They need a selected site, so the "no site"
// case leaves them out, and they stay on in preset and debug mode.
constexpr std::initializer_list<MainAction> kAdds = {
    A::AddQVXTyk, A::AddQVXQar, A::AddQVXWyz, A::AddQVXQZ, A::AddQVXSarn, A::AddQVXKasdre};

// Feeds one state per case to UpdateAllActions and compares the full set of enabled commands. When
// a new command is added, it must be entered in the sets of the cases where it is on, or those
// cases fail.
TEST(MainActionsPresenter, EveryActionAfterUpdateAllActions) {
    struct Case {
        const char* name;
        MainState state;
        std::set<QString> enabled;
    };

    // Unsaved changes, an existing document and something to paste: together they add Save, Save
    // As and Paste to the plain set of this unit type, and nothing else.
    MainState dirtyJyr = UnitState(51);
    dirtyJyr.dirty = true;
    dirtyJyr.hasDocument = true;
    dirtyJyr.canPaste = true;
    MainState presetPlux = UnitState(52);
    presetPlux.mode = mtPreset;
    MainState busy = UnitState(51);
    // Quality 3 is a pending state, in which the site's data is still on its way; it is enough to
    // make the console busy here, with no connection flag set.
    busy.siteQuality = 3;
    MainState connectedMerq = UnitState(50);
    connectedMerq.siteQuality = 6;
    connectedMerq.unitQuality = 6;
    // The selected site is the connected one, and its unit communicates. That is what brings
    // Disconnect and the firmware loader, while hasTelco stands for the telephone commands of the
    // expected set.
    connectedMerq.siteHasComm = connectedMerq.unitHasComm = connectedMerq.unitComm = true;
    connectedMerq.hasTelco = true;
    connectedMerq.siteConnected = connectedMerq.selectedIsConnecting = true;
    MainState debug = UnitState(53);
    debug.mode = mtDebug;
    MainState noTools = UnitState(51);
    // The bits of missingTools are indexed by the command's own number, so a missing tool is
    // marked through the command that would start it.
    noTools.missingTools.set(static_cast<std::size_t>(A::DeviceLog));
    noTools.missingTools.set(static_cast<std::size_t>(A::AddQVXQar));

    // Takes the set by value, so jyrBase is copied and stays unchanged for the cases that follow.
    const auto with = [](std::set<QString> names, std::initializer_list<MainAction> more) {
        for (const QString& name : Names(more)) {
            names.insert(name);
        }
        return names;
    };
    // Everything that is on for an idle unit of type 51 in configuration mode. Several cases are
    // written as this set plus or minus a few commands, so a changed rule for the plain state is
    // entered here once. Save, Save As, Paste and Disconnect are absent because UnitState gives
    // them no ground.
    const std::set<QString> jyrBase =
        with(AlwaysAnd(kAdds),
             {A::CloseSite,      A::ConnectToSite,  A::ConfigurationMode, A::PresetMode,
              A::DebugMode,      A::UnitView,       A::ChannelView,       A::MatrixView,
              A::AECRefBuilder,  A::MacroBuilder,   A::GatingBuilder,     A::ControlBuilder,
              A::CommandStrings, A::EventScheduler, A::DatabaseBuilder,   A::WebBuilder,
              A::EventLog,       A::DebugConsole,   A::SystemChecks,      A::LabelEditor,
              A::DeviceLog,      A::ExecutePreset,  A::RunMacro,          A::MacroMacroRecorder,
              A::SiteProperties, A::UnitProperties, A::RemoveUnit,        A::CopyUnit,
              A::SitePrint,      A::UnitReport});

    // With no site at all both Connect and Disconnect are on, whereas an idle selected site has
    // Connect only. Preset and debug mode list their commands in full, since they lose too much of
    // the plain set: the builders of texts and events, the logs, the property pages and Exit among
    // them.
    const Case cases[] = {
        {"no site", MainState{}, AlwaysAnd({A::ConnectToSite, A::Disconnect})},
        {"site without unit",
         SiteState(),
         with(AlwaysAnd(kAdds), {A::CloseSite, A::ConnectToSite, A::SiteProperties, A::SitePrint})},
        {"dirty saved Jyr", dirtyJyr, with(jyrBase, {A::SaveSite, A::SaveAsSite, A::PasteUnit})},
        {"Plux in preset mode",
         presetPlux,
         with(Names({A::NewSite,
                     A::OpenSite,
                     A::History1,
                     A::History2,
                     A::History3,
                     A::History4,
                     A::Content,
                     A::About,
                     A::HelpContext}),
              {A::CloseSite,
               A::ConfigurationMode,
               A::PresetMode,
               A::DebugMode,
               A::UnitView,
               A::ChannelView,
               A::MatrixView,
               A::AECRefBuilder,
               A::ControlBuilder,
               A::ExecutePreset,
               A::RunMacro,
               A::AddQVXTyk,
               A::AddQVXQar,
               A::AddQVXWyz,
               A::AddQVXQZ,
               A::AddQVXSarn,
               A::AddQVXKasdre})},
        {"busy Jyr",
         busy,
         [&] {
             // While the site is pending, the commands that would open or connect another site are
             // taken away, and so are recording a macro and removing the unit. The rest of the
             // plain set stays on.
             std::set<QString> names = jyrBase;
             for (const QString& name : Names({A::NewSite,
                                               A::OpenSite,
                                               A::History1,
                                               A::History2,
                                               A::History3,
                                               A::History4,
                                               A::ConnectToSite,
                                               A::MacroMacroRecorder,
                                               A::RemoveUnit})) {
                 names.erase(name);
             }
             return names;
         }()},
        {"connected Merq with telephone",
         connectedMerq,
         [&] {
             // Starts from the set of type 51, because type 50 has the same plain commands.
             // Connect stays on although the site is connected; its button then shows the
             // connection.
             std::set<QString> names =
                 with(jyrBase,
                      {A::Disconnect, A::Dialer, A::PhoneBook, A::FirmwareLoader, A::SafetyMute});
             names.erase(MainActionName(A::RemoveUnit));  // the unit has communication
             return names;
         }()},
        {"Qz in debug mode",
         debug,
         with(Names({A::NewSite,       A::OpenSite,      A::History1,          A::History2,
                     A::History3,      A::History4,      A::Content,           A::About,
                     A::HelpContext,   A::CloseSite,     A::ConfigurationMode, A::PresetMode,
                     A::DebugMode,     A::UnitView,      A::ChannelView,       A::MatrixView,
                     A::AECRefBuilder, A::GatingBuilder, A::ControlBuilder,    A::ExecutePreset,
                     A::RunMacro}),
              kAdds)},
        {"tools missing",
         noTools,
         [&] {
             // Each missing tool removes its own command and no other. The add command goes off
             // even though canAddUnit allows that kind of unit.
             std::set<QString> names = jyrBase;
             names.erase(MainActionName(A::DeviceLog));
             names.erase(MainActionName(A::AddQVXQar));
             return names;
         }()},
    };
    // A new presenter for each case, so nothing is carried over from the state before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainActionsPresenter presenter;
        presenter.UpdateAllActions(c.state);
        EXPECT_EQ(Enabled(presenter), c.enabled);
    }
}

// The check marks follow mode and view. One presenter is updated twice, which shows that the
// second update clears marks the first one set.
TEST(MainActionsPresenter, CheckedModeAndViewFollowTheState) {
    MainActionsPresenter presenter;
    MainState s = UnitState(55);
    // View 3 belongs to AECRefBuilder, so that command is checked and UnitView, the command of
    // another view, is not.
    s.currentView = 3;
    presenter.UpdateAllActions(s);
    EXPECT_TRUE(presenter.State(A::ConfigurationMode).checked);
    EXPECT_TRUE(presenter.State(A::AECRefBuilder).checked);
    EXPECT_FALSE(presenter.State(A::UnitView).checked);
    EXPECT_FALSE(presenter.State(A::DebugMode).visible);

    s.mode = mtPreset;
    // currentView is still 3, but without a selected unit no view is shown, so its command loses
    // the mark. ConfigurationMode loses its mark through the change of mode.
    s.unitSelected = false;
    presenter.UpdateAllActions(s);
    EXPECT_FALSE(presenter.State(A::ConfigurationMode).checked);
    EXPECT_FALSE(presenter.State(A::AECRefBuilder).checked);
}

// The File menu's rule wins while the menu is open: Save As needs no document there.
TEST(MainActionsPresenter, FileMenuRuleOverwritesSaveAs) {
    // Both updates write the same command state, and the later call wins. With no document
    // UpdateAllActions turns Save As off, then UpdateFileMenu turns it on again; the other order
    // would leave it off.
    MainActionsPresenter presenter;
    MainState s = SiteState();
    presenter.UpdateAllActions(s);
    EXPECT_FALSE(presenter.State(A::SaveAsSite).enabled);
    presenter.UpdateFileMenu(s);
    EXPECT_TRUE(presenter.State(A::SaveAsSite).enabled);
    EXPECT_TRUE(presenter.State(A::SitePrintMenu).enabled);
    EXPECT_FALSE(presenter.State(A::UnitReport).enabled);
    // In macro mode the menu's own rule turns off even Save As and Exit, which it had no reason to
    // refuse before.
    s.mode = mtMacro;
    presenter.UpdateFileMenu(s);
    EXPECT_FALSE(presenter.State(A::SaveAsSite).enabled);
    EXPECT_FALSE(presenter.State(A::Exit).enabled);
}

// Checks the two commands, their two menu entries and the pressed look of the Connect button.
// These are separate values, because the button and the menu entry differ while a site is
// connected.
TEST(MainActionsPresenter, ConnectPairShowsTheConnection) {
    struct Case {
        const char* name;
        MainState state;
        bool connect, disconnect, connectMenu, disconnectMenu, connectDown;
    };

    MainState idle = SiteState();
    MainState connected = SiteState();
    connected.siteConnected = connected.selectedIsConnecting = true;
    MainState other = SiteState();
    // A site is connected, but it is not the selected one, since selectedIsConnecting stays false.
    // The Connect button is then down, yet neither command nor menu entry can be used.
    other.siteConnected = true;
    MainState pending = SiteState();
    pending.siteQuality = 4;
    MainState macro = SiteState();
    macro.mode = mtMacro;
    // In the "connected" row the Connect command is on and its button down, while its menu entry
    // is off and that of Disconnect is on. Pending and macro mode turn off everything, and the
    // button stays up.
    const Case cases[] = {
        {"idle", idle, true, false, true, false, false},
        {"connected", connected, true, true, false, true, true},
        {"another site connected", other, false, false, false, false, true},
        {"pending", pending, false, false, false, false, false},
        {"macro mode", macro, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainActionsPresenter presenter;
        presenter.UpdateConnectActions(c.state);
        EXPECT_EQ(presenter.State(A::ConnectToSite).enabled, c.connect);
        EXPECT_EQ(presenter.State(A::Disconnect).enabled, c.disconnect);
        EXPECT_EQ(presenter.Connect().connectMenuEnabled, c.connectMenu);
        EXPECT_EQ(presenter.Connect().disconnectMenuEnabled, c.disconnectMenu);
        EXPECT_EQ(presenter.Connect().connectButtonDown, c.connectDown);
    }
}

// View numbers run from 0 to 9. 9 is still valid and names the database builder; 10 and -1 are the
// nearest numbers outside.
TEST(MainActionsPresenter, ViewActionOutsideTheTenThrows) {
    EXPECT_EQ(ViewAction(9), A::DatabaseBuilder);
    EXPECT_THROW(ViewAction(10), std::out_of_range);
    // EXPECT_THROW does not hand over the exception, so a catch block is used to read its text.
    try {
        ViewAction(-1);
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Invalid ViewIdentifier");
    }
}

// The window is moved, never resized. Off the right and bottom edge, left becomes 1920 - 1024 =
// 896 and top 1080 - 734 = 346. A window wider than the screen would get 1920 - 2500 = -580, so
// the limit at 0 has to be applied last.
TEST(WindowPlacement, ClampedOntoTheScreen) {
    struct Case {
        const char* name;
        WindowPlacement stored;
        int left, top;
    };

    const QRect screen(0, 0, 1920, 1080);
    const Case cases[] = {
        {"inside", {100, 50, 1024, 734, 0}, 100, 50},
        {"off right and bottom", {1500, 900, 1024, 734, 0}, 896, 346},
        {"negative", {-40, -7, 1024, 734, 0}, 0, 0},
        {"larger than the screen", {300, 300, 2500, 1200, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placed = ClampPlacement(c.stored, screen);
        EXPECT_EQ(placed.left, c.left);
        EXPECT_EQ(placed.top, c.top);
        EXPECT_EQ(placed.width, c.stored.width);
    }
}

// Gives the registry tests a key to work on. Key() asks for the same path at each call, so values
// written through one key object are found through the next.
class RegistryTest : public test::ConsoleFixture {
  protected:
    platform::registry::Key Key() const {
        return platform::registry::Registry()
            .CreateKey(platform::registry::Hive::CurrentUser, "Software\\Test")
            .Value();
    }
};

// Loading has a side effect: values that are missing are written with their defaults. The load
// must therefore come before the queries, which look at the raw numbers in the key.
TEST_F(RegistryTest, MissingPlacementIsWrittenWithTheDefaults) {
    const platform::registry::Key key = Key();
    EXPECT_EQ(LoadWindowPlacement(key), (WindowPlacement{0, 0, 1024, 734, 0}));
    EXPECT_EQ(key.QueryNumber("MainApp.Width").Value(), 1024u);
    EXPECT_EQ(key.QueryNumber("MainApp.Height").Value(), 734u);
    EXPECT_EQ(key.QueryNumber("MainApp.WindowState").Value(), 0u);

    // The position -5 comes back as stored, so loading does not clamp; that is left to
    // ClampPlacement. SaveWindowState stores true as 2 and false as 0, and leaves the geometry
    // alone.
    SaveWindowGeometry(key, QRect(-5, 20, 1100, 800));
    SaveWindowState(key, true);
    EXPECT_EQ(LoadWindowPlacement(key), (WindowPlacement{-5, 20, 1100, 800, 2}));
    SaveWindowState(key, false);
    EXPECT_EQ(LoadWindowPlacement(key).windowState, 0);
}

// Follows the four places of the history through adding, repeating and removing, with the full
// order checked after each step.
TEST_F(RegistryTest, FileHistoryKeepsFourNewestFirstWithoutDuplicates) {
    const TFileHistory history{ConsoleRegistry()};
    // Five paths go into four places, so the first one, a.dvn, falls out at the end.
    for (const char* path : {"/d/a.dvn", "/d/b.dvn", "/d/c.dvn", "/d/d.dvn", "/d/e.dvn"}) {
        history.AddToFileHistory(QString::fromLatin1(path));
    }
    EXPECT_EQ(history.Entries(), QStringList({"/d/e.dvn", "/d/d.dvn", "/d/c.dvn", "/d/b.dvn"}));

    // The path already stands third. It is moved to the front instead of being entered twice, so e
    // and d slip down one place and b stays last.
    history.AddToFileHistory(QStringLiteral("/d/c.dvn"));
    EXPECT_EQ(history.Entries(), QStringList({"/d/c.dvn", "/d/e.dvn", "/d/d.dvn", "/d/b.dvn"}));

    // Another document on Linux: it is entered, not taken for its namesake.
    history.AddToFileHistory(QStringLiteral("/D/C.DVN"));
    EXPECT_EQ(history.Entries(), QStringList({"/D/C.DVN", "/d/c.dvn", "/d/e.dvn", "/d/d.dvn"}));

    // Entries are counted from 1, so 2 is /d/c.dvn. The later entries move up and leave no gap,
    // which makes place 4 empty: reading it gives an empty text, and removing it changes nothing.
    history.RemoveEntry(2);
    EXPECT_EQ(history.Entries(), QStringList({"/D/C.DVN", "/d/e.dvn", "/d/d.dvn"}));
    EXPECT_EQ(history.Entry(4), QString());
    history.RemoveEntry(4);
    EXPECT_EQ(history.Entries().size(), 3);
}

// The words and lamp colours for each quality, for the site and for a unit that answers. Several
// qualities share one display, so the table also fixes which of them look alike.
TEST(StatusDisplay, QualityTable) {
    struct Case {
        int quality;
        bool comm;
        const char* site;
        QColor lamp;
        int frame;
        const char* unit;
    };

    // Qualities 0 and 2 differ only in the frame, 1 without communication and 0 with it. Error and
    // Good share frame 3, so there the lamp and the text alone tell them apart.
    const Case cases[] = {
        {0, false, "Site Data: Default", QColor(0, 85, 0), 1, "Unit Data: Default"},
        {2, true, "Site Data: Default", QColor(0, 85, 0), 0, "Unit Data: Default"},
        {3, true, "Site Data: Pending", Qt::yellow, 2, "Unit Data: Pending"},
        {4, true, "Site Data: Pending", Qt::yellow, 2, "Unit Data: Pending"},
        {5, true, "Site Data: Error", Qt::magenta, 3, "Unit Data: Error"},
        {6, true, "Site Data: Good", Qt::green, 3, "Unit Data: Good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const QualityDisplay site = SiteQualityDisplay(c.quality, c.comm);
        EXPECT_EQ(site.text, QString::fromLatin1(c.site));
        EXPECT_EQ(site.lamp, c.lamp);
        EXPECT_EQ(site.frameState, c.frame);
        const QualityDisplay unit = UnitQualityDisplay(c.quality, true);
        EXPECT_EQ(unit.text, QString::fromLatin1(c.unit));
        EXPECT_EQ(unit.lamp, c.lamp);
    }
    // A unit that does not answer is shown as offline whatever its quality: 5 would otherwise read
    // "Error" with a magenta lamp. QualityWord is finer than the panels, which say just "Pending"
    // for 3, and a number it does not know gives "Unknown".
    const QualityDisplay offline = UnitQualityDisplay(5, false);
    EXPECT_EQ(offline.text, QStringLiteral("Unit Data: Offline"));
    EXPECT_EQ(offline.lamp, QColor(225, 0, 68));
    EXPECT_EQ(QualityWord(3), QStringLiteral("Pending up"));
    EXPECT_EQ(QualityWord(9), QStringLiteral("Unknown"));
}

// Every quality says what it means; the error states add that a click tells more.
TEST(StatusDisplay, ToolTipsExplainEachQuality) {
    // Quality 5 is the only one of the seven whose site text may mention a click.
    for (int quality = 0; quality <= 6; ++quality) {
        SCOPED_TRACE(quality);
        const QString site = QualityToolTip(quality, true);
        EXPECT_TRUE(site.startsWith(QStringLiteral("The site's data "))) << site.toStdString();
        EXPECT_EQ(site.contains(QStringLiteral("Click")), quality == 5) << site.toStdString();
    }
    EXPECT_EQ(QualityToolTip(5, true),
              QStringLiteral("The site's data is connected, but some objects did not take or "
                             "give their values. Click to see which and why."));
    // The second argument chooses between the site's text and the unit's. The third, false here,
    // says that the unit is not answering, and its sentence replaces the one for quality 5.
    EXPECT_EQ(QualityToolTip(5, false, false),
              QStringLiteral("The unit does not answer. Click to see why."));
    EXPECT_EQ(QualityToolTip(6, false), QStringLiteral("The unit's data agrees with the units."));
}

// The mode is named only when the first argument is true. Macro mode reads as "Configuration". For
// the other panel a null name means that there is none, and the blanks between the two parts are
// compared exactly: five after a site's name without a unit, otherwise four.
TEST(StatusDisplay, PanelTexts) {
    EXPECT_EQ(ModePanelText(false, mtPreset), QStringLiteral("Mode:"));
    EXPECT_EQ(ModePanelText(true, mtMacro), QStringLiteral("Mode: Configuration"));
    EXPECT_EQ(ModePanelText(true, mtPreset), QStringLiteral("Mode: Preset"));
    EXPECT_EQ(ModePanelText(true, mtDebug), QStringLiteral("Mode: Debug"));
    const QString site = QStringLiteral("Hall");
    const QString unit = QStringLiteral("(B0) JYR-0");
    EXPECT_EQ(SiteUnitPanelText(nullptr, nullptr, 0), QStringLiteral("Site: None    Unit: None"));
    EXPECT_EQ(SiteUnitPanelText(&site, nullptr, 0), QStringLiteral("Site: Hall     Unit: None"));
    EXPECT_EQ(SiteUnitPanelText(&site, &unit, 3),
              QStringLiteral("Site: Hall    Unit: (B0) JYR-0 (Device ID 3)"));
}

// Where the bar is short of room, the other panels give way before the names of the site and
// the unit: first down to what their texts need, then shortening their texts to their least,
// each by a like share of what it can give; only then are the names shortened.
TEST(StatusDisplay, OtherPanelsGiveWayBeforeTheNames) {
    // The three numbers of a panel are its least width, the width its whole text needs, and the
    // width it is drawn with.
    const std::vector<StatusPanelRoom> panels = {{20, 100, 125}, {30, 110, 130}};

    struct Case {
        const char* room;
        int width;
        std::vector<int> widths;
    };

    // The names ask for 200; drawn, all take 455.
    const Case cases[] = {
        {"more than all", 900, {125, 130}},
        {"all as drawn", 455, {125, 130}},
        {"9 short: shares of 25 and 20", 446, {120, 126}},
        {"texts whole", 410, {100, 110}},
        {"texts shortened alike", 350, {70, 80}},
        {"names shortened", 200, {20, 30}},
        {"less than nothing", -50, {20, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusPanelWidths(c.width, 200, panels), c.widths) << c.room;
    }
    // A text wider than its panel was drawn keeps its room; shares are rounded to give all.
    EXPECT_EQ(StatusPanelWidths(1000, 0, {{10, 150, 125}}), (std::vector<int>{150}));
    // Three equal panels are drawn 60 wide in total and must give 10, which does not divide by
    // three. The sum must still be exactly 50, with no panel more than one pixel from another.
    const std::vector<StatusPanelRoom> three(3, {0, 10, 20});
    const std::vector<int> given = StatusPanelWidths(50, 0, three);
    EXPECT_EQ(given[0] + given[1] + given[2], 50);
    EXPECT_LE(*std::max_element(given.begin(), given.end()) -
                  *std::min_element(given.begin(), given.end()),
              1);
}

// Maps the code with which a connection attempt ends to what the console does: a box, a log row,
// the frame and the notice of success. An empty box text means that no box is shown.
TEST(ConnectionEventsPresenter, FinishCodes) {
    struct Case {
        int code;
        const char* box;
        bool logged;
        int logCode;
        bool frameNotConnected;
        bool notice;
    };

    // Codes 0, 2 and 4 pass silently. Codes 6, 7 and 8 show a box but are not logged. Code 9 is
    // logged under 4, so the log's number is not always the code.
    const Case cases[] = {
        {0, "", false, 0, false, false},
        {1, "", true, 1, false, true},
        {2, "", false, 0, false, false},
        {3, "Connection to Site Failed!", true, 3, true, false},
        {4, "", false, 0, false, false},
        {5, "Login attempt failed!", true, 5, true, false},
        {6, "Device already connected!", false, 0, false, false},
        {7, "Different Console already connected!", false, 0, true, false},
        {8, "No response from device!", false, 0, true, false},
        {9, "Access denied!", true, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ConnectionReaction reaction = FinishReaction(c.code);
        EXPECT_EQ(reaction.box, QString::fromLatin1(c.box));
        EXPECT_TRUE(reaction.boxDetails.isEmpty());
        EXPECT_EQ(reaction.boxCaption, QStringLiteral("Error"));
        EXPECT_EQ(reaction.logged, c.logged);
        // Success is logged without a box, so its log text cannot be taken from the table's box
        // column and is checked here by itself.
        if (c.code == 1) {
            // The connection made is recorded as the failures are.
            EXPECT_EQ(reaction.logCode, 1);
            EXPECT_EQ(reaction.logText, QStringLiteral("Connection to Site Successful!"));
            EXPECT_TRUE(reaction.logDetails.isEmpty());
        } else if (c.logged) {
            EXPECT_EQ(reaction.logCode, c.logCode);
            EXPECT_EQ(reaction.logText, QString::fromLatin1(c.box));
            EXPECT_EQ(reaction.logDetails,
                      QStringList{QStringLiteral("Connection to Site Failed!")});
        }
        EXPECT_EQ(reaction.frameNotConnected, c.frameNotConnected);
        EXPECT_EQ(reaction.successNotice, c.notice);
        // None of these codes asks for a disconnect; that comes from the errors of a running
        // connection.
        EXPECT_FALSE(reaction.disconnect);
    }
}

// The site's reason follows the box's text and is the log row's second detail.
TEST(ConnectionEventsPresenter, AFailureSaysWhy) {
    // The reason is set off from the box's text by two carriage returns, and in the log it follows
    // the general sentence. Success ignores a reason passed along with it.
    const QString why = QStringLiteral("Cannot connect to 127.0.0.1:1: Connection refused.");
    const ConnectionReaction failed = FinishReaction(3, why);
    EXPECT_EQ(failed.box, QStringLiteral("Connection to Site Failed!\r\r") + why);
    EXPECT_EQ(failed.logDetails, (QStringList{QStringLiteral("Connection to Site Failed!"), why}));
    EXPECT_EQ(FinishReaction(8, why).box, QStringLiteral("No response from device!\r\r") + why);
    EXPECT_TRUE(FinishReaction(1, why).box.isEmpty()) << "success says nothing";
}

// Errors that arrive outside a connection attempt. The last argument of AsyncErrorReaction decides
// about the connection: for the same code -111, true asks for a disconnect and false does not.
TEST(ConnectionEventsPresenter, AsynchronousAndSiteErrors) {
    const QString lost = QStringLiteral("Connection lost.");
    const ConnectionReaction remote = AsyncErrorReaction(-111, lost, true);
    // A sentence, not a code: the code and the service's words are the details.
    EXPECT_EQ(remote.box,
              QStringLiteral(
                  "The connection to the site was lost: a unit closed it or stopped answering."));
    EXPECT_EQ(remote.boxDetails, QStringLiteral("Event Code: -111: Connection lost."));
    EXPECT_TRUE(remote.logged);
    EXPECT_EQ(remote.logCode, -111);
    EXPECT_EQ(remote.logText, lost);
    EXPECT_TRUE(remote.disconnect);
    // Each code in this range must have a sentence of its own even when the service sends no
    // words, and that sentence must not contain the number. Without words the details end after
    // the code, with no second colon.
    for (int code = -113; code <= 0; ++code) {
        SCOPED_TRACE(code);
        const ConnectionReaction error = AsyncErrorReaction(code, QString(), false);
        EXPECT_FALSE(error.box.isEmpty());
        EXPECT_FALSE(error.box.contains(QString::number(code)));
        EXPECT_EQ(error.boxDetails, QStringLiteral("Event Code: %1").arg(code));
    }
    // For a code with no sentence of its own the service's words become the box's text, and they
    // are repeated in the details after the code.
    const ConnectionReaction unknown =
        AsyncErrorReaction(-200, QStringLiteral("Odd reply."), false);
    EXPECT_EQ(unknown.box, QStringLiteral("Odd reply."));
    EXPECT_EQ(unknown.boxDetails, QStringLiteral("Event Code: -200: Odd reply."));

    // Code -112 shows no box, but it is still logged and still ends the connection.
    const ConnectionReaction firmware = AsyncErrorReaction(-112, lost, true);
    EXPECT_TRUE(firmware.box.isEmpty());
    EXPECT_TRUE(firmware.logged);
    EXPECT_TRUE(firmware.disconnect);

    const ConnectionReaction unit = AsyncErrorReaction(-111, lost, false);
    EXPECT_FALSE(unit.box.isEmpty());
    EXPECT_FALSE(unit.disconnect);

    // As a site error, -113 is information and leaves no log row, while -105 is logged. Neither
    // ends the connection.
    const ConnectionReaction reference = SiteErrorReaction(-113, lost);
    EXPECT_EQ(reference.boxCaption, QStringLiteral("Information"));
    EXPECT_TRUE(reference.box.startsWith(QStringLiteral("The imported AEC Reference channel")));
    EXPECT_FALSE(reference.logged);
    const ConnectionReaction other = SiteErrorReaction(-105, lost);
    EXPECT_TRUE(other.logged);
    EXPECT_FALSE(other.disconnect);
}

}  // namespace
}  // namespace shell
