// The main window over the real service: documents opened, saved and closed through its
// commands, the file history and the file password, the questions when it closes, the modes,
// the views behind their tabs, and the status bar.

#include "console/shell/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/shell/about.h"
#include "console/shell/console_registry.h"
#include "console/shell/controls/damage_teller.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/data_folder.h"
#include "console/shell/file_history.h"
#include "console/shell/global_texts.h"
#include "console/shell/progress_frame.h"
#include "console/shell/qvx_view.h"
#include "console/shell/site_documents.h"
#include "console/shell/site_item.h"
#include "console/shell/status_display.h"
#include "console/shell/unit_item.h"
#include "console/shell/view_manager.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using A = MainAction;

// A view that records what the window asks of it and may refuse to be left.
class TestView final : public TfrmQVXView {
  public:
    // Stands in for a real view in the tab row; beyond the two overrides it keeps the behaviour of
    // its base class.
    explicit TestView(QWidget* parent) : TfrmQVXView(parent) {}

    // The window asks this before it changes the view, the mode or the selected unit, and before
    // it closes. A false answer must stop the change.
    bool CanLeave() override { return canLeave; }

    // Counted so that a test can tell a view that was shown again from one that was left alone.
    void ViewActivated() override { ++activations; }

    // True by default, so tests that are not about refusing can change views freely.
    bool canLeave = true;
    int activations = 0;
};

class MainWindowTest : public test::ServiceSiteFixture {
  protected:
    // Registers the views before a window is opened, because the window builds its tabs from them.
    // Slot 3 gets a real caption, since one test watches that tab being renamed.
    MainWindowTest() {
        // Views in every slot but 9, so that the tab row has something to show.
        for (int index = 0; index < 9; ++index) {
            // Registered as a factory, which receives the parent for the new view. Since the
            // factory makes a TestView in each of these slots, the cast in View is valid.
            m_context.ViewManager().RegisterView(
                [](QWidget* parent) { return new TestView(parent); },
                index == 3 ? QStringLiteral("AEC Reference") : QStringLiteral("View %1").arg(index),
                index);
        }
    }

    // Opens a window through the host; the arguments are those of the command line, such as a
    // document to open. What the window reads when it is created, the registry values and entry
    // points, must be set before this call.
    TfrmMain& Window(QStringList arguments = {}) { return m_host.Open(std::move(arguments)); }

    // Writes a site document through the service and returns its path. Each pair is a unit's type
    // and device ID, so {51, 0} is a unit of type 51 with ID 0. The checks are EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    QString MakeDocument(const QString& name,
                         const std::vector<std::pair<int, int>>& units,
                         const QString& password = {}) {
        com::ComPtr<IQVXSite> site = CreateSite();
        for (const auto& [type, id] : units) {
            AddUnit(*site, static_cast<eObjectType>(type), static_cast<short>(id));
        }
        if (!password.isEmpty()) {
            // Set before the save, so that the password goes into the file.
            EXPECT_EQ(site->put_FilePassword(password.toStdU16String()), S_OK);
        }
        const fs::path file = m_env.Root() / name.toStdString();
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        return QString::fromStdString(file.string());
    }

    // Triggers a command as a menu would, but fails first if it is disabled: QAction::trigger does
    // nothing on a disabled action, and the test would go wrong later without saying why. The
    // ASSERT leaves only this helper, not the test that called it.
    void Trigger(MainAction action) {
        QAction* a = m_host.Window().Action(action);
        ASSERT_TRUE(a->isEnabled()) << MainActionName(action).toStdString();
        a->trigger();
    }

    // The cast is not checked at run time. It holds for slots 0 to 8, which the constructor fills
    // with TestView; slot 9 has no such view.
    TestView* View(int index) {
        return static_cast<TestView*>(m_context.ViewManager().Form(index));
    }

    // Renaming the site through the service is enough to mark it as changed. The question on
    // closing still names the document's file, not the new name.
    void MakeDirty(TQVXSiteItem& site) { ASSERT_EQ(site.Site().put_Name(u"Changed"), S_OK); }

    // Declared in the derived class, so it is built after the fixture's context and destroyed
    // before it. It refers to that context, which must outlive it.
    test::MainWindowHost m_host{m_context};
};

// The state of a console with nothing open. It also fixes the numbers of the panels: 0 is the mode
// and 4 the names of site and unit.
TEST_F(MainWindowTest, CreatedWithoutSiteShowsTitleStatusAndDisabledCommands) {
    TfrmMain& window = Window();
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console"));
    EXPECT_EQ(window.StatusPanel(0)->text(), QStringLiteral("Mode:"));
    // StatusPanelText gives the full text, while the label's own text may be shortened when the
    // bar is narrow. Panel 4 is therefore checked through the former.
    EXPECT_EQ(window.StatusPanelText(4), QStringLiteral("Site: None    Unit: None"));
    EXPECT_EQ(window.Progress().State(), 1);
    EXPECT_TRUE(window.Action(A::OpenSite)->isEnabled());
    EXPECT_FALSE(window.Action(A::CloseSite)->isEnabled());
    // The shell's own dialogs make new sites.
    EXPECT_TRUE(window.Action(A::NewSite)->isEnabled());
    EXPECT_TRUE(window.Action(A::About)->isEnabled());
    EXPECT_FALSE(window.ViewPanel()->isVisible());
    // isVisibleTo asks about the button itself, even if one of its parents is hidden, as the view
    // panel is here. Slot 9 has no view registered, so its tab is hidden.
    EXPECT_FALSE(window.TabButton(9)->isVisibleTo(&window));
    // A tab may be as wide as its caption with two more letters W, which leaves a margin that
    // grows with the font.
    EXPECT_EQ(window.TabButton(0)->maximumWidth(),
              window.TabButton(0)->fontMetrics().horizontalAdvance(QStringLiteral("View 0WW")));
    // The help pages ship with the program.
    window.Action(A::HelpContext)->trigger();
    // The host records the pages asked for instead of opening a browser. The fragment carries the
    // help context, and the file itself must exist on disk.
    ASSERT_EQ(m_host.HelpShown().size(), 1u);
    EXPECT_EQ(m_host.HelpShown()[0].fragment(), QStringLiteral("context-1"));
    EXPECT_TRUE(fs::is_regular_file(m_host.HelpShown()[0].toLocalFile().toStdString()));
    test::SaveScreenshot(window, QStringLiteral("console-main-window-empty"));
}

// Every tool bar command shows a symbol of the resource file, and the commands carry the keys
// people expect, shown in the menus.
TEST_F(MainWindowTest, ToolBarSymbolsAndMenuKeys) {
    // The tool bar is found by its object name, so renaming it breaks this test.
    TfrmMain& window = Window();
    auto* tools = window.findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_NE(tools, nullptr);
    int symbols = 0;
    for (QAction* action : tools->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        // An action that stands for another kind of widget gives null here and is skipped, as it
        // has no icon to check.
        const auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(action));
        if (!button) {
            continue;  // the signal-generator lamp
        }
        EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
        ++symbols;
    }
    // The count guards the loop, which would also pass with no buttons at all. It has to be
    // changed when a command is added to the tool bar or taken away.
    EXPECT_EQ(symbols, 19);

    // The keys as users see them, compared as key sequences, so the spelling of a shortcut in the
    // program does not matter.
    const struct {
        MainAction action;
        const char* key;
    } keys[] = {
        {A::NewSite, "Ctrl+N"},
        {A::OpenSite, "Ctrl+O"},
        {A::SaveSite, "Ctrl+S"},
        {A::SaveAsSite, "Ctrl+Shift+S"},
        {A::Exit, "Ctrl+Q"},
        {A::HelpContext, "F1"},
        {A::ConfigurationMode, "F5"},
        {A::PresetMode, "F6"},
        {A::MacroMacroRecorder, "F8"},
    };

    for (const auto& k : keys) {
        EXPECT_EQ(window.Action(k.action)->shortcut(), QKeySequence(QString::fromLatin1(k.key)))
            << k.key;
    }
}

// Connect and Disconnect act on a click or Space only. Like every other button of the tool bar
// they take no focus, so that a fresh window's focus is elsewhere; given it anyway, with Connect
// down as when connected, the arrow keys only move it and connect or disconnect nothing.
TEST_F(MainWindowTest, ConnectionButtonsActOnlyWhenPressed) {
    TfrmMain& window = Window();
    window.show();
    window.activateWindow();
    // Without an active window there is no focus widget, and the key presses below would have no
    // receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tools = window.findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_NE(tools, nullptr);
    QToolButton* connectButton = nullptr;
    QToolButton* disconnectButton = nullptr;
    // The buttons are told apart by their tool tips, so the tips must stay exactly these words.
    for (QToolButton* button : tools->findChildren<QToolButton*>()) {
        if (button->toolTip() == QStringLiteral("Connect")) {
            connectButton = button;
        } else if (button->toolTip() == QStringLiteral("Disconnect")) {
            disconnectButton = button;
        }
    }
    ASSERT_TRUE(connectButton && disconnectButton);
    EXPECT_NE(QApplication::focusWidget(), connectButton);
    EXPECT_NE(QApplication::focusWidget(), disconnectButton);
    int triggered = 0;
    // Counts triggers of both commands together. Only triggered is counted, so checking the button
    // from code below does not disturb the number.
    for (const A action : {A::ConnectToSite, A::Disconnect}) {
        QObject::connect(window.Action(action), &QAction::triggered, &window, [&] { ++triggered; });
    }

    connectButton->setChecked(true);
    connectButton->setFocus();
    // Left and Up first: from Disconnect down the platform would click Connect, whose dialog
    // would wait for an answer.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
        // Sent to whatever has the focus at that moment, because each arrow key may have moved it.
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    EXPECT_EQ(triggered, 0);
    EXPECT_TRUE(connectButton->isChecked());
    // Without a site Disconnect has nothing to ask.
    disconnectButton->setFocus();
    // Space presses the button and the count becomes 1. This also proves that the counter works,
    // so the 0 above means something.
    QTest::keyClick(disconnectButton, Qt::Key_Space);
    EXPECT_EQ(triggered, 1);
}

// Checks the box's lines against the program's resource texts, so a changed text needs no change
// here.
TEST_F(MainWindowTest, AboutShowsTheResourceTextsOnceAndItsLinkOpensThroughTheHelpRoad) {
    TfrmMain& window = Window();
    window.show();
    // Triggered twice on purpose: the second time the existing box must be used again, so only one
    // is found.
    window.Action(A::About)->trigger();
    window.Action(A::About)->trigger();
    const QList<TfrmAbout*> boxes = window.findChildren<TfrmAbout*>();
    ASSERT_EQ(boxes.size(), 1);
    TfrmAbout& about = *boxes.front();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About ") + m_host.Res().LoadStr(121));
    EXPECT_EQ(about.Line(0)->text(), ProgramVersionText());
    EXPECT_EQ(about.Line(1)->text(), m_host.Res().LoadStr(119));
    const QString link = m_host.Res().LoadStr(142);
    ASSERT_FALSE(link.isEmpty());
    // The line holds the link as rich text, so the plain address has to be escaped before it is
    // searched for.
    EXPECT_TRUE(about.Line(2)->text().contains(link.toHtmlEscaped()));
    // The signal is raised by hand in place of a click on the link. The host then records the
    // address like a help page, and no browser starts.
    emit about.Line(2)->linkActivated(link);
    ASSERT_EQ(m_host.HelpShown().size(), 1u);
    EXPECT_EQ(m_host.HelpShown()[0], QUrl::fromUserInput(link));
    test::SaveScreenshot(about, QStringLiteral("console-about"));
}

// Builds its own context over an empty share folder, so there are no help files to find. The
// fixture's service, prompter and timers are used again.
TEST_F(MainWindowTest, HelpNotInstalledIsSaidOnceAndHelpDoesNothing) {
    const fs::path share = m_env.Root() / "share";
    fs::create_directories(share);
    ConsoleContext context(
        m_service, m_prompter, m_timers, TQvxDirectories(m_env.Root() / "data", share));
    // The warning appears while the window is being created, so the answer must be queued before
    // the constructor runs.
    m_prompter.QueueAnswer(kIdOk);
    TfrmMain window(context, m_host.Options());
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("Html Help is Not Installed!"));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Warning"));
    // Both commands may be triggered without harm; the host's record stays empty because the
    // window's options are the host's.
    window.Action(A::Content)->trigger();
    window.Action(A::HelpContext)->trigger();
    EXPECT_TRUE(m_host.HelpShown().empty());
}

// With no web browser to show a page, Content, F1 and the About box's link each say so in a
// box naming what could not be shown. F1 stands beside Content in the Help menu, and acts once:
// as Help Context, at the window's context.
TEST_F(MainWindowTest, HelpWithNoBrowserSaysSoNamingThePage) {
    TfrmMain& window = Window();
    window.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    // From here on the host still records each page but reports that it could not be opened.
    m_host.SetHelpOpens(false);
    // The Help menu shows F1 beside Content; one action alone has the key, or it would do
    // nothing.
    QAction* contentEntry = nullptr;
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        for (QAction* entry : menu->actions()) {
            // The part after the tab character is only shown as a key in the menu and binds
            // nothing. The real key belongs to another action.
            if (entry->text() == QStringLiteral("&Content\tF1")) {
                contentEntry = entry;
            }
        }
    }
    ASSERT_TRUE(contentEntry);
    int boundToF1 = 0;
    // Qt treats a key bound to two actions of one window as ambiguous and triggers neither. Each
    // action that has F1 adds one, and the sum must be exactly 1.
    for (const QAction* action : window.findChildren<QAction*>()) {
        boundToF1 += action->shortcuts().contains(QKeySequence(Qt::Key_F1));
    }
    EXPECT_EQ(boundToF1, 1);
    const QString helpFile = QDir::toNativeSeparators(QString::fromStdString(
        (m_context.directories.ShareDir() / "Help" / "index.html").string()));
    // The box is opened here because its link is one of the three ways tried below.
    window.Action(A::About)->trigger();
    auto* about = window.findChild<TfrmAbout*>();
    ASSERT_TRUE(about);
    const QString link = m_host.Res().LoadStr(142);

    // The three ways to ask for help, each with the page its box must name. The section is kept
    // apart, since it belongs to the recorded address but not to the box's text.
    const struct {
        const char* name;
        std::function<void()> ask;
        QString page;
        QString section;
    } cases[] = {
        {"Content", [&] { contentEntry->trigger(); }, helpFile, QString()},
        {"F1",
         [&] { QTest::keyClick(&window, Qt::Key_F1); },
         helpFile,
         QStringLiteral("context-1")},
        {"the About box's link",
         [&] { emit about->Line(2)->linkActivated(link); },
         QUrl::fromUserInput(link).toString(),
         QString()},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records grow from case to case, so the sizes before asking are kept and each case
        // must add exactly one entry to each.
        const std::size_t asked = m_host.HelpShown().size();
        const std::size_t prompts = m_prompter.Prompts().size();
        m_prompter.QueueAnswer(kIdOk);
        c.ask();
        ASSERT_EQ(m_host.HelpShown().size(), asked + 1);
        EXPECT_EQ(m_host.HelpShown().back().fragment(), c.section);
        ASSERT_EQ(m_prompter.Prompts().size(), prompts + 1);
        const auto& box = m_prompter.Prompts().back();
        EXPECT_EQ(box.text,
                  QStringLiteral("The help page cannot be shown: no web browser was found to "
                                 "open\r") +
                      c.page);
        EXPECT_EQ(box.caption, QStringLiteral("Warning"));
    }
    // With a browser the page opens and nothing is said.
    m_host.SetHelpOpens(true);
    // No answer is queued this time, and the unchanged number of prompts shows that no box came
    // up.
    const std::size_t prompts = m_prompter.Prompts().size();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(m_prompter.Prompts().size(), prompts);
}

// What a new user does: start with a document, save it elsewhere, close it, reopen it from
// the history.
TEST_F(MainWindowTest, DocumentFromTheCommandLineSavedAsClosedAndReopenedFromHistory) {
    // The units are written as 51, then 50. The site sorts them by type, so the unit selected
    // after opening is the one of type 50.
    const QString document = MakeDocument("two.dvn", {{51, 0}, {50, 1}});
    TfrmMain& window = Window({document});
    window.show();
    TQVXSiteItem* site = window.SiteMan().SelectedSite();
    ASSERT_TRUE(site);
    ASSERT_TRUE(window.SiteMan().SelectedUnit());
    EXPECT_EQ(window.SiteMan().SelectedUnit()->TypeID(), 50) << "the first after sorting";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console - two.dvn"));
    EXPECT_TRUE(window.ViewPanel()->isVisible());
    EXPECT_EQ(window.CurrentView(), View(0));
    EXPECT_EQ(window.StatusPanel(0)->text(), QStringLiteral("Mode: Configuration"));
    // Looks at the registry directly, so it sees each entry the window makes below.
    const TFileHistory history{ConsoleRegistry()};
    EXPECT_TRUE(history.Entries().isEmpty()) << "a document of the command line is not entered";
    test::SaveScreenshot(window, QStringLiteral("console-main-window-unit"));

    const QString copy = QString::fromStdString((m_env.Root() / "copy.dvn").string());
    // The prompter answers the file dialog with this name when Save As asks for it.
    m_prompter.QueueFileName(copy);
    window.FileMenu()->popup(QPoint(0, 0));
    test::SaveScreenshot(*window.FileMenu(), QStringLiteral("console-main-window-file-menu"));
    // The menu was opened for its picture. It is hidden again before going on, because an open
    // popup takes the input.
    window.FileMenu()->hide();
    Trigger(A::SaveAsSite);
    EXPECT_TRUE(fs::is_regular_file(copy.toStdString()));
    // Save As enters the new document, and it alone: the one from the command line is still not in
    // the history.
    EXPECT_EQ(history.Entries(), QStringList({copy}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console - copy.dvn"));

    Trigger(A::CloseSite);
    EXPECT_FALSE(window.SiteMan().SelectedSite());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console"));
    EXPECT_FALSE(window.ViewPanel()->isVisible());

    // The history entries are filled in when the File menu is updated. The menu is not opened
    // here, so this is done by hand, or the entries would not be up to date.
    window.UpdateFileMenu();
    EXPECT_TRUE(window.Action(A::History1)->isVisible());
    // An entry shows its number and the bare file name; the full path is in its tool tip. Entries
    // without a file are hidden.
    EXPECT_EQ(window.Action(A::History1)->text(), QStringLiteral("&1  copy.dvn"));
    EXPECT_FALSE(window.Action(A::History2)->isVisible());
    Trigger(A::History1);
    ASSERT_TRUE(window.SiteMan().SelectedSite());
    // Both units come back, so the copy was written completely.
    EXPECT_EQ(window.SiteMan().SelectedSite()->Units().Count(), 2);
}

TEST_F(MainWindowTest, OpenSiteEntersTheHistoryButNotAnOlderDocument) {
    const QString document = MakeDocument("one.dvn", {{51, 0}});
    TfrmMain& window = Window();
    m_prompter.QueueFileName(document);
    Trigger(A::OpenSite);
    ASSERT_TRUE(window.SiteMan().SelectedSite());
    // The file dialog was the last thing asked, so opening the document brought up no message.
    EXPECT_EQ(m_prompter.Prompts().back().kind, QStringLiteral("OpenFileDialog"));
    window.UpdateFileMenu();
    EXPECT_EQ(window.Action(A::History1)->toolTip(), document);
    // An empty name stands for a cancelled dialog. The site that is already open must stay, and no
    // second one may appear.
    m_prompter.QueueFileName(QString());
    Trigger(A::OpenSite);
    EXPECT_EQ(window.SiteMan().Sites().Count(), 1) << "a cancelled dialog opens nothing";
}

// A file that is no site document says so with its name; the service's words and code are
// details, and nothing stays open.
TEST_F(MainWindowTest, TextFileOpenedAsASiteDocumentSaysItIsNone) {
    const fs::path text = m_env.Root() / "notes.txt";
    test::WriteBytes(text, std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    TfrmMain& window = Window();
    m_prompter.QueueFileName(QString::fromStdString(text.string()));
    // The error is shown in a box, which needs an answer, so one is queued along with the file
    // name.
    m_prompter.QueueAnswer(kIdOk);
    Trigger(A::OpenSite);
    const auto& box = m_prompter.Prompts().back();
    EXPECT_EQ(box.kind, QStringLiteral("MessageForm"));
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    // The box's text has the sentence and the path on separate lines, divided by a carriage
    // return. The service's codes may appear only in the details.
    EXPECT_EQ(box.text,
              QStringLiteral("This file is not a site document.\r") +
                  QString::fromStdString(text.string()));
    EXPECT_TRUE(box.detail.contains(QStringLiteral("0x80040201"))) << box.detail.toStdString();
    EXPECT_TRUE(box.detail.endsWith(QStringLiteral("ErrorCode:400"))) << box.detail.toStdString();
    // The attempt must leave no half-opened site in the list.
    EXPECT_EQ(window.SiteMan().Sites().Count(), 0);
}

// New documents are offered under their site's name in the user's documents folder, in a
// "Dovrance" folder made when first needed.
TEST_F(MainWindowTest, NewDocumentsAreSavedUnderTheSiteNameInTheUsersDocuments) {
    TfrmMain& window = Window();
    const fs::path folder = m_env.DocumentsDir() / "Dovrance";
    // Checked after the window has been created, so starting the console does not make the folder.
    EXPECT_FALSE(fs::exists(folder)) << "not made before it is needed";
    // As the connect dialog's "Create New Document" makes it.
    TQVXSiteItem* connected = window.SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->Caption(), QStringLiteral("Site1"));
    // A document that has never been saved is titled with its caption and the mark <New>, which
    // goes once it has a file.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console - Site1.dvn <New>"));
    // The rename after creation matters: the dialog must offer the site's present name, not the
    // caption "Site1" it started with.
    ASSERT_EQ(connected->Site().put_Name(u"Boardroom"), S_OK);
    const QString saved = QString::fromStdString((folder / "Boardroom.dvn").string());
    m_prompter.QueueFileName(saved);
    Trigger(A::SaveSite);
    EXPECT_EQ(m_prompter.Prompts().back().kind, QStringLiteral("SaveFileDialog"));
    // The prompter records the offered folder and name as one text, divided by a bar.
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QString::fromStdString(folder.string()) + QStringLiteral("|Boardroom"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_regular_file(saved.toStdString()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrance Console - Boardroom.dvn"));
    // A site's name may hold characters that no file name can. A slash becomes an underscore, and
    // a name of blanks alone becomes "Untitled".
    EXPECT_EQ(DocumentFileName(QStringLiteral("a/b")), QStringLiteral("a_b"));
    EXPECT_EQ(DocumentFileName(QStringLiteral(" ")), QStringLiteral("Untitled"));
}

// The data panels say what their quality means, and a click lists what is not current and the
// last error the service reported.
TEST_F(MainWindowTest, DataPanelsExplainTheirQualityOnHoverAndClick) {
    const QString document = MakeDocument("hall.dvn", {{51, 0}});
    TfrmMain& window = Window({document});
    window.show();
    TQVXSiteItem* site = window.SiteMan().SelectedSite();
    ASSERT_TRUE(site);
    const int quality = site->GetQuality();
    // The tool tip belongs to the panel's frame, the parent of the label, so it appears over the
    // whole panel.
    EXPECT_EQ(window.StatusPanel(1)->parentWidget()->toolTip(), QualityToolTip(quality, true));
    // Set before the click, because the box is put together from what is known when it opens.
    site->SetLastError(QStringLiteral("Event Code: -110: No Response from Units."));

    m_prompter.QueueAnswer(kIdOk);
    QTest::mouseClick(window.StatusPanel(1), Qt::LeftButton);
    ASSERT_FALSE(m_prompter.Prompts().empty());
    const auto& box = m_prompter.Prompts().back();
    EXPECT_EQ(box.caption, QStringLiteral("Site Data"));
    EXPECT_EQ(box.flags, kMbIconInformation);
    const QStringList lines = box.text.split(QLatin1Char('\r'));
    // The lines are used by index up to 3 below, so a shorter text must stop the test here.
    ASSERT_GE(lines.size(), 4) << box.text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Site %1: %2").arg(site->SiteName(), QualityWord(quality)));
    EXPECT_EQ(lines[1],
              QStringLiteral("    Last error: Event Code: -110: No Response from Units."));
    // The document has one unit with ID 0, so the list of what is not current begins with it. A
    // long list is cut, and the word "more" tells of the rest.
    const TQVXUnitItem* unit = site->Units().GetItem(0);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("%1 (Device ID 0): ").arg(unit->Name())))
        << lines[3].toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("more"))) << "a unit's many objects are counted";

    m_prompter.QueueAnswer(kIdOk);
    // The unit's panel opens a box about the unit alone, without the site's line at its head.
    QTest::mouseClick(window.StatusPanel(2), Qt::LeftButton);
    EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Unit Data"));
    EXPECT_FALSE(m_prompter.Prompts().back().text.startsWith(QStringLiteral("Site ")));
}

TEST_F(MainWindowTest, DeletedHistoryFileIsRemovedAndReported) {
    const QString kept = MakeDocument("kept.dvn", {{51, 0}});
    // This path is entered in the history, but no file is ever made for it.
    const QString gone = QString::fromStdString((m_env.Root() / "gone.dvn").string());
    TfrmMain& window = Window();
    window.AddToFileHistory(kept);
    // Entered last, so it is the newest and stands at place 1, with the existing file at 2.
    window.AddToFileHistory(gone);
    m_prompter.QueueAnswer(kIdOk);
    window.OpenFromHistory(1);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("File not found!"));
    EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Error"));
    window.UpdateFileMenu();
    // With the missing file removed, the remaining one has moved up to place 1, and place 2 is
    // empty and hidden.
    EXPECT_EQ(window.Action(A::History1)->toolTip(), kept);
    EXPECT_FALSE(window.Action(A::History2)->isVisible());
    EXPECT_FALSE(window.SiteMan().SelectedSite());
}

TEST_F(MainWindowTest, FilePasswordOpensOnlyOnTheExactText) {
    // The password has a blank and a capital letter, so a comparison that trims or ignores case
    // would be noticed.
    const QString document = MakeDocument("locked.dvn", {{51, 0}}, QStringLiteral("Se cret"));
    TfrmMain& window = Window();

    struct Case {
        const char* name;
        std::optional<QString> typed;
        bool opened;
        bool box;
    };

    // The cases run in this order on one window. The first two must leave no site open, or the
    // counts after them would be wrong; the last one opens the document.
    const Case cases[] = {
        {"cancel", std::nullopt, false, false},
        {"other case", QStringLiteral("se cret"), false, true},
        {"right", QStringLiteral("Se cret"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_prompter.Prompts().size();
        // No value stands for a cancelled prompt, which is not the same as a wrong password:
        // cancelling brings no message.
        m_prompter.QueuePassword(c.typed);
        if (c.box) {
            m_prompter.QueueAnswer(kIdOk);
        }
        EXPECT_EQ(window.SiteMan().OpenDocument(document), c.opened);
        EXPECT_EQ(window.SiteMan().Sites().Count(), c.opened ? 1 : 0);
        // One prompt for the password, and a second one for the message when the text was wrong.
        // The password prompt is therefore at index before.
        ASSERT_EQ(m_prompter.Prompts().size(), before + (c.box ? 2 : 1));
        EXPECT_EQ(m_prompter.Prompts()[before].caption, QStringLiteral("File Password"));
        if (c.box) {
            EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Invalid file password."));
        }
    }
}

// Three attempts to close, each going one step further. The sites are asked about from the last
// opened to the first.
TEST_F(MainWindowTest, ClosingAsksForEveryDirtySiteFromTheLast) {
    const QString first = MakeDocument("first.dvn", {{51, 0}});
    const QString second = MakeDocument("second.dvn", {{50, 0}});
    TfrmMain& window = Window();
    window.show();
    ASSERT_TRUE(window.SiteMan().OpenDocument(first));
    ASSERT_TRUE(window.SiteMan().OpenDocument(second));
    MakeDirty(*window.SiteMan().Sites().GetItem(0));
    MakeDirty(*window.SiteMan().Sites().GetItem(1));

    // Cancel at the first question keeps the window and both sites.
    m_prompter.QueueAnswer(kIdCancel);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(window.SiteMan().Sites().Count(), 2);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("Save Changes to Site File second?"));

    // No closes the second site at once, before the first is asked about. The Cancel that follows
    // stops the closing but does not bring it back, so one site is left.
    m_prompter.QueueAnswer(kIdNo);
    m_prompter.QueueAnswer(kIdCancel);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(window.SiteMan().Sites().Count(), 1);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save Changes to Site File first?"));

    m_prompter.QueueAnswer(kIdNo);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.SiteMan().Sites().Count(), 0);
}

// Tries each way of leaving a view while it refuses: another view, another mode, another unit and
// closing the window.
TEST_F(MainWindowTest, ViewRefusingToBeLeftKeepsEverything) {
    const QString document = MakeDocument("two.dvn", {{51, 0}, {51, 1}});
    TfrmMain& window = Window({document});
    window.show();
    ASSERT_EQ(window.CurrentView(), View(0));
    const int activations = View(0)->activations;
    window.ShowView(0);
    EXPECT_EQ(View(0)->activations, activations) << "the shown view is not shown again";

    // From here the view refuses. The changes below must leave the view, the mode and the selected
    // unit exactly as they were.
    View(0)->canLeave = false;
    window.ShowView(1);
    EXPECT_EQ(window.CurrentView(), View(0));
    window.Action(A::PresetMode)->trigger();
    EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
    TQVXUnitItem* selected = window.SiteMan().SelectedUnit();
    window.SiteMan().SelectedSite()->SelectUnit(
        window.SiteMan().SelectedSite()->Units().GetItem(1));
    EXPECT_EQ(window.SiteMan().SelectedUnit(), selected);
    EXPECT_FALSE(window.close());
    // The view is asked before any question about unsaved changes, so the user never answers in
    // vain.
    EXPECT_TRUE(m_prompter.Prompts().empty()) << "nothing is asked";

    View(0)->canLeave = true;
    window.ShowView(1);
    EXPECT_EQ(window.CurrentView(), View(1));
    EXPECT_TRUE(window.TabButton(1)->isChecked());
    // The unit remembers the view last shown for it, and the refused attempt above has not touched
    // this.
    EXPECT_EQ(selected->LastViewAction, 1);
}

// Cancelled, the macro choice leaves the console in Configuration as it was, the debug console
// open with it; the modes that leave Configuration close it.
TEST_F(MainWindowTest, MacroRecordCancelledReturnsToConfigurationAndDebugKeyWorks) {
    const QString document = MakeDocument("one.dvn", {{51, 0}});
    int asked = 0;
    // Takes the place of the dialog that chooses a macro. Returning 0 means that none was chosen,
    // and the count shows that it was asked once.
    m_context.entryPoints.SelectMacroToRecord = [&](IQVXUnitObj&) {
        ++asked;
        return 0;
    };
    int consoleClosed = 0;
    m_context.entryPoints.CloseDebugConsole = [&consoleClosed] { ++consoleClosed; };
    TfrmMain& window = Window({document});
    window.show();
    Trigger(A::MacroMacroRecorder);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
    EXPECT_EQ(consoleClosed, 0) << "the debug console stays open";
    // Not only the console's mode but that of each view must be back, including the views that are
    // not shown.
    for (int index = 0; index < 9; ++index) {
        EXPECT_EQ(View(index)->ViewMode(), mtConfig) << index;
    }

    window.Action(A::DebugMode)->trigger();
    EXPECT_EQ(window.SiteMan().Mode(), mtDebug);
    // Going to Debug mode closes the debug console once; the cancelled recording before it did
    // not.
    EXPECT_EQ(consoleClosed, 1);
    EXPECT_FALSE(window.Action(A::DeviceLog)->isEnabled());
    EXPECT_FALSE(window.Action(A::SaveAsSite)->isEnabled() &&
                 window.Action(A::CommandStrings)->isEnabled());
    EXPECT_FALSE(window.Action(A::CommandStrings)->isEnabled());
    EXPECT_EQ(window.StatusPanel(0)->text(), QStringLiteral("Mode: Debug"));
    test::SaveScreenshot(window, QStringLiteral("console-main-window-debug"));
    Trigger(A::ConfigurationMode);
    EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
    EXPECT_TRUE(window.Action(A::CommandStrings)->isEnabled());

    Trigger(A::PresetMode);
    EXPECT_EQ(window.SiteMan().Mode(), mtPreset);
    // Preset mode brings its own view, number 2, to the front and moves the help context along
    // with it.
    EXPECT_EQ(window.CurrentView(), View(2));
    EXPECT_EQ(m_context.CurrentHelpContext, 53);
    test::SaveScreenshot(window, QStringLiteral("console-main-window-preset"));
}

// Ctrl+D is the Debug command's only road, the command being in no menu: pressed where the
// console has the keys (the main window, a view, a tool window of its own such as the debug
// console) it chooses Debug mode, and F5 returns. A modal dialog holds the keys; without a unit
// the command is off.
TEST_F(MainWindowTest, DebugKeyChoosesDebugModeWhereverTheConsoleHasTheKeysAndF5Returns) {
    const QString document = MakeDocument("one.dvn", {{51, 0}});
    int consoleClosed = 0;
    m_context.entryPoints.CloseDebugConsole = [&consoleClosed] { ++consoleClosed; };
    TfrmMain& window = Window({document});
    window.show();
    QApplication::setActiveWindow(&window);
    // Goes through each menu of the menu bar to show that the command is in none of them, so the
    // key is the way to reach it.
    for (QAction* top : window.menuBar()->actions()) {
        if (top->menu()) {
            EXPECT_FALSE(top->menu()->actions().contains(window.Action(A::DebugMode)))
                << top->text().toStdString();
        }
    }
    const auto press = [](QWidget& at) { QTest::keyClick(&at, Qt::Key_D, Qt::ControlModifier); };

    // Shown, with the keys.
    const auto activated = [](QWidget& shown) -> QWidget& {
        // Makes the given window the active one without relying on a window manager, and returns
        // it so that the key can be sent there.
        shown.show();
        QApplication::setActiveWindow(&shown);
        return shown;
    };
    // Both are children of the main window but windows of their own. They differ in that the modal
    // one blocks input to the main window.
    QWidget tool(&window, Qt::Tool);
    QDialog modal(&window);
    modal.setModal(true);

    // Each function moves the focus and returns the widget that gets the key. It runs just before
    // the key press, so the cases do not disturb each other.
    const struct {
        const char* name;
        std::function<QWidget&()> focus;
        bool debug;
    } cases[] = {
        {"the main window", [&]() -> QWidget& { return window; }, true},
        {"a view",
         [&]() -> QWidget& {
             QWidget* view = window.CurrentView();
             // A plain widget accepts no focus by default, so without this policy the call after
             // it would have no effect.
             view->setFocusPolicy(Qt::StrongFocus);
             view->setFocus();
             return *view;
         },
         true},
        {"a tool window of the console", [&]() -> QWidget& { return activated(tool); }, true},
        {"a modal dialog", [&]() -> QWidget& { return activated(modal); }, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(window.SiteMan().Mode(), mtConfig);
        // The counter runs on through the cases, so each compares with its own starting value.
        const int closed = consoleClosed;
        press(c.focus());
        if (c.debug) {
            EXPECT_EQ(window.SiteMan().Mode(), mtDebug);
            EXPECT_EQ(consoleClosed, closed + 1);
            EXPECT_EQ(window.StatusPanel(0)->text(), QStringLiteral("Mode: Debug"));
            EXPECT_FALSE(window.Action(A::CommandStrings)->isEnabled());
        } else {
            EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
        }
        // Both windows are hidden before F5 is pressed, since an open modal dialog would hold that
        // key too. The next case then starts again in Configuration mode.
        tool.hide();
        modal.hide();
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, Qt::Key_F5);
        EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
        EXPECT_EQ(window.StatusPanel(0)->text(), QStringLiteral("Mode: Configuration"));
        EXPECT_TRUE(window.Action(A::CommandStrings)->isEnabled());
    }

    // With the site closed there is no unit, so the command is disabled and its key does nothing.
    Trigger(A::CloseSite);
    ASSERT_FALSE(window.SiteMan().SelectedUnit());
    press(window);
    EXPECT_EQ(window.SiteMan().Mode(), mtConfig);
}

TEST_F(MainWindowTest, UnitSelectionCaptionsTheReferenceTabAndFallsBackToTheUnitView) {
    // Type 55 names its reference view differently, and type 52 has no gating view; selecting one
    // after the other shows both effects.
    const QString document = MakeDocument("mixed.dvn", {{55, 0}, {52, 0}});
    TfrmMain& window = Window({document});
    window.show();
    TQVXSiteItem* site = window.SiteMan().SelectedSite();
    ASSERT_TRUE(site);
    TQVXUnitItem* plux = site->FindUnit(52, 0);
    TQVXUnitItem* kasdre = site->FindUnit(55, 0);
    site->SelectUnit(kasdre);
    EXPECT_EQ(window.TabButton(3)->text(), QStringLiteral("PA Adapt Reference"));
    window.ShowView(5);  // gating: not for type 52
    EXPECT_EQ(window.CurrentView(), View(5));
    // View 5 cannot stay open for this unit, so the window falls back to view 0 and disables the
    // tab. The caption of tab 3 returns to the one registered.
    site->SelectUnit(plux);
    EXPECT_EQ(window.TabButton(3)->text(), QStringLiteral("AEC Reference"));
    EXPECT_EQ(window.CurrentView(), View(0));
    EXPECT_FALSE(window.TabButton(5)->isEnabled());
    EXPECT_EQ(window.StatusPanel(2)->text(), QStringLiteral("Unit Data: Default"));
    EXPECT_EQ(window.StatusPanel(1)->text(), QStringLiteral("Site Data: Default"));
}

TEST_F(MainWindowTest, SiteNameChangeRefreshesTheStatusText) {
    const QString document = MakeDocument("named.dvn", {{51, 0}});
    TfrmMain& window = Window({document});
    window.show();
    TQVXSiteItem* site = window.SiteMan().SelectedSite();
    ASSERT_TRUE(site);
    site->SetCaption(QStringLiteral("Renamed"));
    ASSERT_EQ(site->Site().put_Name(u"Renamed"), S_OK);
    // The event reports the change of name. It reaches the window through the event loop, so the
    // new text is awaited and not read at once.
    ASSERT_EQ(site->Site().FireDataChanged(PRP_NAME), S_OK);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return window.StatusPanelText(4).startsWith(QStringLiteral("Site: Renamed"));
    })) << window.StatusPanelText(4).toStdString();
    // The rename also makes the site dirty, which enables Save.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.Action(A::SaveSite)->isEnabled(); }));
}

// Narrowed from its screen's width, the window keeps the names of the site and the unit whole
// while the other panels can give way: they are as wide as drawn where there is room, then
// narrower, then their texts are shortened; the names are shortened only when the others can
// give no more.
TEST_F(MainWindowTest, TheStatusBarShortensTheOtherPanelsBeforeTheSiteAndUnitNames) {
    const QString document = MakeDocument("Boardroom.dvn", {{51, 3}});
    TfrmMain& window = Window({document});
    window.show();
    ASSERT_TRUE(window.SiteMan().SelectedUnit());
    // The drawn widths of the first four panels, before scaling to the form's font. They must
    // match those of the status bar.
    constexpr int kDrawn[] = {125, 130, 130, 200};
    const QString names = window.StatusPanelText(4);
    ASSERT_TRUE(names.contains(QStringLiteral("(Device ID 3)"))) << names.toStdString();
    // True when the label shows its full text. A shortened label differs from StatusPanelText,
    // which is never cut.
    const auto whole = [&window](int index) {
        return window.StatusPanel(index)->text() == window.StatusPanelText(index);
    };
    // These record that narrowing, shortening and shortened names were each met. Without them the
    // loop could pass without having tried one of the steps.
    bool narrowed = false;
    bool shortened = false;
    bool namesShortened = false;
    for (int width = window.screen()->availableGeometry().width(); width > 0; width -= 8) {
        window.resize(width, window.height());
        // A resize passes through the layouts in posted events, and one layout may cause another.
        // A few rounds let the widths settle before they are measured.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
        }
        SCOPED_TRACE(width);
        bool othersNarrowed = false;
        bool othersShortened = false;
        bool othersAtTheirLeast = true;
        bool fits = true;
        for (int index = 0; index < 4; ++index) {
            const QWidget& panel = *window.StatusPanel(index)->parentWidget();
            // Scaled as the form scales it, so the comparison holds for another font or
            // resolution.
            const int drawn =
                controls::FormScaling::ForWidget(panel, QSize(kDrawn[index], 1)).width();
            othersNarrowed = othersNarrowed || panel.width() < drawn;
            othersShortened = othersShortened || !whole(index);
            // One pixel is allowed for rounding when the missing width is shared out.
            othersAtTheirLeast =
                othersAtTheirLeast && panel.width() <= panel.minimumSizeHint().width() + 1;
            fits = fits && panel.width() >= panel.minimumSizeHint().width();
        }
        if (!fits) {
            break;  // narrower than the bar's least: every panel is cut
        }
        // Once the names are shortened, no other panel may have anything left to give. While they
        // are whole, the loop just notes what the others have given.
        if (!whole(4)) {
            namesShortened = true;
            EXPECT_TRUE(othersAtTheirLeast) << "names shortened while another panel had room";
        } else {
            narrowed = narrowed || othersNarrowed;
            shortened = shortened || othersShortened;
        }
    }
    EXPECT_TRUE(narrowed && shortened && namesShortened)
        << "the widths tried give way in each step: " << narrowed << shortened << namesShortened;
}

TEST_F(MainWindowTest, PlacementIsReadAtCreationAndStateWrittenOnClosing) {
    // The key the console itself uses, so the test sees and changes exactly what the window reads.
    const platform::registry::Key key =
        platform::registry::Registry()
            .CreateKey(platform::registry::Hive::CurrentUser, kConsoleKey)
            .Value();
    {
        TfrmMain& window = Window();
        EXPECT_EQ(key.QueryNumber("MainApp.Width").Value(), 1024u);
        // Closed while minimized, the window must not come back that way: the state stored is 0,
        // the normal one.
        window.showMinimized();
        EXPECT_TRUE(window.close());
        EXPECT_EQ(key.QueryNumber("MainApp.WindowState").Value(), 0u);
    }
    // The registry holds unsigned numbers, so a negative position is stored as its 32-bit pattern.
    // It is read back as -30 and then moved to the screen's edge at 0.
    key.SetNumber("MainApp.Left", static_cast<std::uint32_t>(-30));
    key.SetNumber("MainApp.Top", 10);
    TfrmMain& again = Window();
    EXPECT_EQ(again.pos().x(), 0);
    // The stored size, within the screen with room for the window's frame (the tests' own
    // screen is narrower).
    const QSize screen = again.screen()->availableGeometry().size();
    // The stored height fits and is kept. The width of 1024 does not, so it is cut to a little
    // less than the screen, by under 40 pixels for the frame.
    EXPECT_EQ(again.height(), 734);
    EXPECT_LT(again.width(), screen.width());
    EXPECT_GT(again.width(), screen.width() - 40);
}

// A hive found damaged while the console runs is set aside and starts empty, the console's key
// with it: the main window's later writes make the key again and are kept. The damage is told
// once, as its first call meets it.
TEST_F(MainWindowTest, WritesAfterTheHiveWasSetAsideWhileRunningAreKept) {
    // Each case writes something, damages the hive and writes again. The second value must then be
    // found, though the key it was first written to is gone.
    struct Case {
        const char* name;
        std::function<void(TfrmMain& window, int n)> write;
        std::function<std::string()> readBack;
        std::string second;
    };

    const Case cases[] = {
        {"the window's placement",
         [this](TfrmMain& window, int n) {
             // The width depends on n, so the second write differs from the first: 1101, then
             // 1102.
             const QSize size(1100 + n, 800);
             window.resize(size);
             ASSERT_TRUE(ProcessEventsUntil([&] { return window.size() == size; }));
             // The placement is not written at the resize itself, so the test's timers are moved
             // on to let the write happen.
             m_timers.Advance(1000);
         },
         [] {
             const auto width = ConsoleRegistry().Key().QueryNumber("MainApp.Width");
             // A missing value gives an empty text, so a lost write fails as a difference and not
             // by an access to nothing.
             return width ? std::to_string(width.Value()) : std::string();
         },
         "1102"},
        {"the file history",
         [](TfrmMain& window, int n) {
             window.AddToFileHistory(QStringLiteral("/d/%1.dvn").arg(n));
         },
         [] { return TFileHistory{ConsoleRegistry()}.Entries().join(';').toStdString(); },
         "/d/2.dvn"},
    };
    TfrmMain& window = Window();
    window.show();
    std::vector<QString> told;
    // Collects the messages about damage for as long as it exists, in place of showing them.
    const controls::ScopedDamageTeller teller(
        [&told](const QString& message) { told.push_back(message); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.write(window, 1);
        // Replaces the hive file with text that is no hive. The stream is a temporary, so the file
        // is written and closed at the end of this statement, before the second write.
        std::ofstream(m_env.RegistryDir() / "HKCU.reg", std::ios::trunc) << "no hive\n[";
        c.write(window, 2);
        EXPECT_EQ(c.readBack(), c.second);
        // The list was cleared for this case, and the damage was met by several calls at most; it
        // must be told a single time.
        EXPECT_EQ(told.size(), 1u);
    }
}

// Stored credentials are offered as they are and keep the flag for a later request; empty ones
// take the console's default login from its settings once.
TEST_F(MainWindowTest, CredentialRequestOffersTheDefaultLoginOnlyForEmptyCredentials) {
    // Puts the console's settings in place, from which the default login is read later. It must
    // come before the requests.
    ASSERT_TRUE(PrepareDataFolder(m_context.directories, ConsoleRegistry(), m_prompter));
    TfrmMain& window = Window();
    window.SetUseDefaultCredentials(true);
    TQVXSiteItem* item = window.SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(item);
    IQVXSite& site = item->Site();
    ASSERT_EQ(site.put_TCPUser(u"admin"), S_OK);
    ASSERT_EQ(site.put_TCPPass(u"secret"), S_OK);
    // The first field says whether the prompt was confirmed. The user name is then compared with
    // the stored one to show that the default was not offered.
    m_prompter.QueueCredentials({true, QStringLiteral("admin"), QStringLiteral("secret"), {}});
    window.CredentialRequest(*item, site, false);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("admin"));
    // The flag is not used up, because the stored credentials were not empty.
    EXPECT_TRUE(window.UseDefaultCredentials());

    // Both are emptied, which is the state in which the default login is offered.
    ASSERT_EQ(site.put_TCPUser(u""), S_OK);
    ASSERT_EQ(site.put_TCPPass(u""), S_OK);
    m_prompter.QueueCredentials({false, {}, {}, {}});
    window.CredentialRequest(*item, site, false);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("hodrevan"));
    EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Remote Site Authentication"));
    // The default has been offered once and the flag is now cleared, even though the prompt was
    // cancelled.
    EXPECT_FALSE(window.UseDefaultCredentials());
    BSTR user;
    ASSERT_EQ(site.get_TCPUser(&user), S_OK);
    EXPECT_TRUE(user.empty()) << "a cancelled prompt writes an empty user";
}

TEST_F(MainWindowTest, DragDropListsFollowTheViewTheUnitAndTheMode) {
    QWidget* lists = nullptr;
    std::vector<std::tuple<int, int, int>> updates;
    // The entry points are set before the window is opened, since it asks for the lists while it
    // is being built. The widget belongs to the parent it is given.
    m_context.entryPoints.CreateDragDropLists = [&](QWidget& parent) {
        lists = new QWidget(&parent);
        return lists;
    };
    // Each call is recorded as view, mode and unit type, and the tests below look at the latest
    // one.
    m_context.entryPoints.UpdateDragDropLists = [&](int view, int mode, int unitType) {
        updates.emplace_back(view, mode, unitType);
    };
    const QString document = MakeDocument("lists.dvn", {{54, 0}});
    TfrmMain& window = Window({document});
    window.show();
    ASSERT_TRUE(lists);
    // The views scroll in their own area; the lists stand beside it.
    const auto* scroller = qobject_cast<QScrollArea*>(
        window.ViewPanel()->parentWidget() ? window.ViewPanel()->parentWidget()->parentWidget()
                                           : nullptr);
    // A QScrollArea holds its widget inside a viewport, so the area is two parents above the view
    // panel. The lists must share the area's parent, or they would scroll away with the view.
    ASSERT_TRUE(scroller);
    EXPECT_EQ(lists->parentWidget(), scroller->parentWidget()) << "beside the views";
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), std::make_tuple(0, int{mtConfig}, 54));
    window.ShowView(2);
    EXPECT_EQ(updates.back(), std::make_tuple(2, int{mtConfig}, 54));
    window.Action(A::CloseSite)->trigger();
    // With no site left the lists are told of view -1 and unit type 0, while the mode stays as it
    // was.
    EXPECT_EQ(updates.back(), std::make_tuple(-1, int{mtConfig}, 0));
}

}  // namespace
}  // namespace shell
