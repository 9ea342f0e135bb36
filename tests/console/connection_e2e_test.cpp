// Connecting a site from the main window against the simulated site: the connect dialog with
// discovery on loopback, the typed address road end to end, the finish codes and errors as the
// operator sees them (boxes, event-log rows, connection frame), Safety Mute; then the
// event-log viewer and the conversion log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "console/shell/console_registry.h"
#include "console/shell/conversion_log.h"
#include "console/shell/data_folder.h"
#include "console/shell/device_connection.h"
#include "console/shell/device_log.h"
#include "console/shell/log_viewer.h"
#include "console/shell/main_window.h"
#include "console/shell/progress_frame.h"
#include "console/shell/qvx_log.h"
#include "console/shell/site_item.h"
#include "console/shell/system_settings.h"
#include "console/shell/timed_notice.h"
#include "console/shell/unit_item.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/discovery_responder.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

using A = MainAction;

using ::test::kJyr;
using ::test::kMerq;
using ::test::kPlux;

// A row of the Log table without its identifier and time, which differ from run to run; what is
// left can be compared whole. The times are read apart, by LogTimes.
struct LogRow {
    int code = 0;
    QString message;
    QString extra;

    bool operator==(const LogRow&) const = default;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside LogRow; without it a
// failed comparison would print the struct's raw bytes.
void PrintTo(const LogRow& row, std::ostream* out) {
    *out << row.code << " \"" << row.message.toStdString() << "\" \"" << row.extra.toStdString()
         << '"';
}

// The fixture for all tests of connecting: a simulated site on one side, the real main window on
// the other, with scripted answers for the boxes and timers moved by hand. Answers are queued
// before the step that brings up the box, since the box takes its answer when it shows.
class ConnectionE2eTest : public test::SimSiteFixture {
  protected:
    ConnectionE2eTest() {
        EXPECT_TRUE(PrepareDataFolder(m_context.directories, ConsoleRegistry(), m_prompter));
    }

    ~ConnectionE2eTest() override {
        // Success notices run out on the manual timers.
        Advance(3000);
    }

    TfrmMain& Window(bool usb = false) { return m_host.Open({}, usb); }

    // Moves the timers on in steps, then frees what closed meanwhile.
    void Advance(int ms) {
        // Steps of 100 ms let timers started by other timers, such as a fade after a hold, run in
        // their turn. A time that is no multiple of 100 is rounded up: 250 moves the timers by
        // 300.
        for (int done = 0; done < ms; done += 100) {
            m_timers.Advance(100);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Finds the notices among the application's top-level widgets, as the window offers no list of
    // them. The pointers hold until the next Advance, which may free a notice that has run out.
    static std::vector<TimedNotice*> Notices() {
        std::vector<TimedNotice*> notices;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* notice = dynamic_cast<TimedNotice*>(widget)) {
                notices.push_back(notice);
            }
        }
        return notices;
    }

    // A new site of the window pointed at the simulator.
    TQVXSiteItem& PointedSite() {
        TQVXSiteItem* item = m_host.Window().SiteMan().Sites().AddForDocument();
        // An EXPECT, because the ASSERT macros can stand only in functions that return nothing.
        EXPECT_TRUE(item);
        PointSite(item->Site());
        return *item;
    }

    std::vector<LogRow> LogRows() {
        std::vector<LogRow> rows;
        // Read from the database itself at each call, not from a copy the console keeps, so a row
        // counts once it is really stored. Ordering by ID gives the order of writing.
        QSqlQuery query(m_context.SystemSettings().Database());
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT EventCode, Message, ExtraData FROM Log "
                                      "ORDER BY ID")));
        while (query.next()) {
            rows.push_back(
                {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
        }
        return rows;
    }

    // The time of each row, in order.
    std::vector<QDateTime> LogTimes() {
        std::vector<QDateTime> times;
        QSqlQuery query(m_context.SystemSettings().Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT Timestamp FROM Log ORDER BY ID")));
        while (query.next()) {
            // A time that does not parse becomes an invalid QDateTime rather than an error; the
            // milliseconds matter to the test that compares the time of a loss with the time of
            // its box.
            times.push_back(QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs));
        }
        return times;
    }

    bool Logged(int code) {
        // Reads the whole table again at each call, which makes it fit for polling in
        // ProcessEventsUntil.
        const std::vector<LogRow> rows = LogRows();
        return std::any_of(
            rows.begin(), rows.end(), [code](const LogRow& row) { return row.code == code; });
    }

    // Every box shown so far, for a failure's message.
    std::string BoxTexts() const {
        std::string texts;
        for (const auto& prompt : m_prompter.Prompts()) {
            texts += "[" + prompt.text.toStdString() + "] ";
        }
        return texts;
    }

    // A box that begins with `text` (the reason the service gives may follow it).
    bool BoxShown(const QString& text) const {
        // Looks through every box since the test began, not just the last one. A test that goes
        // through several failures must therefore ask for text that differs between them, as the
        // address and the reason do. Credential prompts have another kind and do not count.
        for (const auto& prompt : m_prompter.Prompts()) {
            if (prompt.kind == QStringLiteral("MessageForm") && prompt.text.startsWith(text)) {
                return true;
            }
        }
        return false;
    }

    // The condition for a finished connection: the exact number of units, the site's quality at 6
    // and each unit in state 2. The count comes first, so an empty site does not pass through a
    // loop that has nothing to check.
    bool Online(TQVXSiteItem& item, int units) {
        if (item.Units().Count() != units || item.GetQuality() != 6) {
            return false;
        }
        for (int i = 0; i < units; ++i) {
            if (item.Units().GetItem(i)->State() != 2) {
                return false;
            }
        }
        return true;
    }

    void DisconnectAndSettle(TQVXSiteItem& item) {
        item.Disconnect();
        // Waits for the simulator's side to see the links close, so that what follows does not
        // meet a connection still shutting down. The ASSERT leaves this helper alone; a caller
        // that must stop too wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    }

    // Destroyed before the base's members, so the window is gone before the context it was built
    // on.
    test::MainWindowHost m_host{m_context};
};

// The road a new user takes: no document, the connect dialog, a typed address with the
// simulator's port, Home on Connect and Enter, the default login offered, three units online.
TEST_F(ConnectionE2eTest, NewDocumentOnATypedAddressConnectsWithTheDefaultLogin) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}, {kPlux}}));
    const QString user = m_context.SystemSettings().ReadString(QStringLiteral("DefaultUser"));
    const QString password =
        m_context.SystemSettings().ReadString(QStringLiteral("DefaultPassword"));
    // An empty default name would make the later check of the offered login pass without proving
    // anything.
    ASSERT_FALSE(user.isEmpty());
    m_sim->SetLogin({user.toStdString(), password.toStdString(), 'A'});
    TfrmMain& window = Window();
    window.show();
    // Accepted, with the name and password to give back; the last member is a function to run
    // while the prompt is up, unused here.
    m_prompter.QueueCredentials({true, user, password, {}});

    bool driven = false;
    // Triggering the action does not return until the dialog is done, so the steps for the dialog
    // are posted beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        TfrmDeviceConnection* dialog = TfrmDeviceConnection::Instance();
        // A failed ASSERT leaves only this lambda. `driven` is set after it, so the check behind
        // the trigger stops the test as well.
        ASSERT_TRUE(dialog);
        driven = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connect"));
        EXPECT_EQ(m_context.CurrentHelpContext, 11);
        EXPECT_TRUE(dialog->ChoiceButton(SyncChoice::NewDocument).isChecked());
        // Without a document there is nothing to pull into and nothing to push, so making a new
        // one is the only choice open.
        EXPECT_FALSE(dialog->ChoiceButton(SyncChoice::Pull).isEnabled());
        EXPECT_FALSE(dialog->ChoiceButton(SyncChoice::Push).isEnabled());
        EXPECT_TRUE(dialog->AddressBox().text().isEmpty());
        EXPECT_FALSE(dialog->ConnectButton().isEnabled());
        // Enter on the empty manual entry only beeps; so do a space and a pasted "a b".
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(&dialog->AddressBox(), Qt::Key_Space);
        // insert() puts the text in at one go, as pasting does. The beeps add up to three: Enter,
        // the space and this text, which is refused whole because of its space, leaving the box
        // empty.
        dialog->AddressBox().insert(QStringLiteral("a b"));
        EXPECT_EQ(m_prompter.Beeps(), 3);
        EXPECT_TRUE(dialog->AddressBox().text().isEmpty());
        QTest::keyClicks(&dialog->AddressBox(), QStringLiteral("127.0.0.1:%1").arg(m_sim->Port()));
        EXPECT_TRUE(dialog->ConnectButton().isEnabled());
        test::SaveScreenshot(*dialog, QStringLiteral("console-connect-dialog-ip"));
        QTest::keyClick(&dialog->ConnectButton(), Qt::Key_Home);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    window.Action(A::ConnectToSite)->trigger();
    ASSERT_TRUE(driven);
    // The closed dialog may still wait for its deletion or be gone already; both are right, as
    // long as it is not visible.
    EXPECT_FALSE(TfrmDeviceConnection::Instance() && TfrmDeviceConnection::Instance()->isVisible());

    TQVXSiteItem* item = window.SiteMan().SelectedSite();
    ASSERT_TRUE(item);
    EXPECT_EQ(window.SiteMan().ConnectingSite(), item);
    bool syncingSeen = false;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // State 2 passes while the units are read, and after the wait only state 3 would be left
        // to see. So it is caught inside the polled condition, and the flag keeps the screenshot
        // to one.
        if (!syncingSeen && window.Progress().State() == 2) {
            syncingSeen = true;
            test::SaveScreenshot(window, QStringLiteral("console-main-window-syncing"));
        }
        return Online(*item, 3) && window.Progress().State() == 3;
    }));
    EXPECT_TRUE(syncingSeen);
    short port = 0;
    item->Site().get_TCPPort(&port);
    // The property is a signed short; the cast brings ports above 32767 back to their real number.
    EXPECT_EQ(static_cast<std::uint16_t>(port), m_sim->Port());
    ASSERT_FALSE(m_prompter.Prompts().empty());
    const auto& credential = m_prompter.Prompts().back();
    EXPECT_EQ(credential.kind, QStringLiteral("UserPasswordDialog"));
    EXPECT_EQ(credential.caption, QStringLiteral("Remote Site Authentication"));
    EXPECT_EQ(credential.text, user) << "the default login is offered";
    EXPECT_FALSE(window.UseDefaultCredentials());
    EXPECT_EQ(window.StatusPanel(1)->text(), QStringLiteral("Site Data: Good"));
    EXPECT_TRUE(window.Action(A::Disconnect)->isEnabled());
    // The connection made is recorded.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Logged(1); }));
    EXPECT_EQ(LogRows(),
              (std::vector<LogRow>{{1, QStringLiteral("Connection to Site Successful!"), {}}}));
    test::SaveScreenshot(window, QStringLiteral("console-main-window-connected"));
    // The success notice, centred on the window, is held 2 s, then fades over 500 ms.
    ASSERT_EQ(Notices().size(), 1u);
    const QPoint offCentre = Notices()[0]->geometry().center() - window.geometry().center();
    // Two pixels in all, one on each axis, are left for the rounding of the centres where a width
    // or height is even.
    EXPECT_LE(offCentre.manhattanLength(), 2)
        << offCentre.x() << ", " << offCentre.y() << " from the window's centre";
    // 1900 ms is still within the 2000 of the hold. The 700 that follow bring the total to 2600,
    // past the 2500 at which the fade has ended, and Advance then frees the notice.
    Advance(1900);
    EXPECT_EQ(Notices().size(), 1u);
    Advance(700);
    EXPECT_TRUE(Notices().empty());

    m_prompter.QueueAnswer(kIdYes);
    window.Action(A::Disconnect)->trigger();
    // No events need processing for this: the question is asked and answered within the trigger,
    // while the links close later and are waited for.
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Disconnect From Site?"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    EXPECT_FALSE(window.SiteMan().IsSiteConnected());
}

// "Create New Document and Connect to Site" whose credential prompt is cancelled, with and
// without another document open: nothing connects, and the document made for it is gone.
TEST_F(ConnectionE2eTest, CancelledNewDocumentConnectLeavesNoDocument) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    TfrmMain& window = Window();
    window.show();
    for (const bool otherOpen : {false, true}) {
        SCOPED_TRACE(otherOpen ? "another document open" : "no document open");
        // With the flag set, a second site exists before the dialog opens, and it must come out of
        // the cancelled attempt still selected.
        TQVXSiteItem* other = otherOpen ? &PointedSite() : nullptr;
        // The leading false is the prompt's Cancel.
        m_prompter.QueueCredentials({false, {}, {}, {}});
        bool driven = false;
        QTimer::singleShot(0, [&] {
            TfrmDeviceConnection* dialog = TfrmDeviceConnection::Instance();
            ASSERT_TRUE(dialog);
            driven = true;
            // Chosen explicitly for the second round: with a pointed site open the dialog starts
            // on Pull, and Enter would then connect that site instead of making a new document.
            dialog->ChoiceButton(SyncChoice::NewDocument).click();
            dialog->AddressBox().setText(QStringLiteral("127.0.0.1:%1").arg(m_sim->Port()));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        window.Action(A::ConnectToSite)->trigger();
        ASSERT_TRUE(driven);
        EXPECT_EQ(m_prompter.Prompts().back().kind, QStringLiteral("UserPasswordDialog"));
        // Checked directly after the trigger, without processing events: cancelling must undo the
        // attempt at once, not when some later message arrives.
        EXPECT_EQ(window.SiteMan().ConnectingSite(), nullptr);
        EXPECT_EQ(window.SiteMan().Sites().Count(), otherOpen ? 1 : 0);
        EXPECT_EQ(window.SiteMan().SelectedSite(), other);
        EXPECT_EQ(m_sim->ConnectionCount(), 0);
        if (other) {
            window.SiteMan().CloseSite(other);
        }
    }
}

// Every failure says why, with the address and port, and the status bar has left the step
// that failed by the time the box shows.
TEST_F(ConnectionE2eTest, FailedConnectionsSayWhyAndResetTheStatus) {
    // One way for a connection to fail and all that the operator gets to see of it. An empty
    // `login` leaves the simulator's own login, and an empty `logCode` means that no row may be
    // written.
    struct Case {
        const char* name;
        sim::Faults faults;
        std::optional<sim::LoginSettings> login;
        bool listening;
        const char* host;
        // How many prompts for a login the case must have answers for, beyond the login the site
        // already holds.
        int credentialRequests;
        QString box;
        // The reason after the address and port.
        QString why;
        std::optional<int> logCode;
    };

    const QString failed = QStringLiteral("Connection to Site Failed!");
    const QString loginFailed = QStringLiteral("Login attempt failed!");
    sim::Faults refuse;
    // Four refusals are the stored login and the three typed after it, which is why this case has
    // three credential requests and its reason says "4 times".
    refuse.refuseLogins = 4;
    sim::Faults silent;
    silent.silentAt = sim::Phase::Greeting;
    sim::Faults hangUp;
    hangUp.closeAt = sim::Phase::User;
    // The heading does not decide the row: the silent unit shows a box like the others but logs
    // nothing. A link closed during the login shares its heading and code 5 with a refused login
    // and differs in the reason alone.
    const Case cases[] = {
        {"nothing listening", {}, {}, false, "127.0.0.1", 0, failed, ": Connection refused.", 3},
        {"a name that does not resolve",
         {},
         {},
         true,
         "nosuch.invalid",
         0,
         failed,
         ": the name does not resolve (names under .invalid never do).",
         3},
        {"login refused",
         refuse,
         {},
         true,
         "127.0.0.1",
         3,
         loginFailed,
         ": the unit refused the user name or password 4 times.",
         5},
        {"monitor level",
         {},
         sim::LoginSettings{"admin", "secret", 'M'},
         true,
         "127.0.0.1",
         0,
         QStringLiteral("Access denied!"),
         ": the login has no administrator rights.",
         4},
        {"silent unit",
         silent,
         {},
         true,
         "127.0.0.1",
         0,
         QStringLiteral("No response from device!"),
         ": no login prompt within 3 s.",
         {}},
        {"link closed during the login",
         hangUp,
         {},
         true,
         "127.0.0.1",
         0,
         loginFailed,
         ": the unit closed the connection during the login.",
         5},
    };
    TfrmMain& window = Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous simulator goes before the next one starts, so that two do not run side by
        // side and each case meets just its own faults.
        m_sim.reset();
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}, c.faults));
        if (c.login) {
            m_sim->SetLogin(*c.login);
        }
        TQVXSiteItem& item = PointedSite();
        ASSERT_EQ(item.Site().put_TCPAddress(QString::fromLatin1(c.host).toStdU16String()), S_OK);
        if (!c.listening) {
            // Stopped only after the site was pointed at it, so the site holds a port that was
            // real a moment ago and now has nobody listening, which gives a refusal and not a
            // timeout.
            m_sim->Stop();
        }
        const QString address = QStringLiteral("%1:%2").arg(c.host).arg(m_sim->Port());
        const QString why = c.box == failed ? QStringLiteral("Cannot connect to ") + address + c.why
                                            : address + c.why;
        // Each case checks the whole table, so rows left by the case before must be gone.
        QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));
        m_prompter.QueueAnswer(kIdOk);
        QString statusAtBox;
        int frameAtBox = 0;
        std::vector<LogRow> rowsAtBox;
        // Runs while the box is up and keeps what the operator would see behind it. Checking after
        // the wait would not do: the box has been answered by then, and a status put right only
        // afterwards would look correct.
        m_prompter.SetOnBox([&] {
            statusAtBox = window.StatusPanelText(4);
            frameAtBox = window.Progress().State();
            rowsAtBox = LogRows();
        });
        // The refused login asks again with the stored credentials emptied.
        for (int i = 0; i < c.credentialRequests; ++i) {
            m_prompter.QueueCredentials(
                {true, QStringLiteral("admin"), QStringLiteral("secret"), {}});
        }
        item.Connect(stDevice);
        // The heading and the reason are parted by two carriage returns; the whole text must be
        // there, so a missing reason fails the wait.
        const QString box = c.box + QStringLiteral("\r\r") + why;
        ASSERT_TRUE(ProcessEventsUntil([&] { return BoxShown(box); }))
            << m_prompter.Prompts().back().text.toStdString();
        // The function refers to this round's local variables, so it is taken away before they
        // end; a later box would otherwise write into variables that are gone.
        m_prompter.SetOnBox({});
        EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Error"));
        EXPECT_TRUE(statusAtBox.startsWith(QStringLiteral("Site: "))) << statusAtBox.toStdString();
        EXPECT_EQ(frameAtBox, 1);
        EXPECT_EQ(window.Progress().State(), 1);
        const std::vector<LogRow> rows = LogRows();
        if (c.logCode) {
            // The extra data starts with the general "Connection to Site Failed!" whatever heading
            // the box had, then a semicolon and the reason. For the monitor login the message is
            // "Access denied!" and the extra data still names the failed connection.
            const LogRow expected{*c.logCode, c.box, failed + QLatin1Char(';') + why};
            EXPECT_EQ(rows, std::vector<LogRow>{expected});
            EXPECT_EQ(rowsAtBox, rows) << "logged when met, before the box";
        } else {
            EXPECT_TRUE(rows.empty());
        }
        // The box comes before the connection has quite ended, so the site is closed only when the
        // window no longer counts it as connected.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window.SiteMan().IsSiteConnected(); }));
        EXPECT_TRUE(window.Action(A::ConnectToSite)->isEnabled());
        window.SiteMan().CloseSite(&item);
    }
}

// A wrong password: the box comes back saying so, with the user name kept and the password
// empty, and the right one connects.
TEST_F(ConnectionE2eTest, WrongPasswordIsAskedAgainSayingSo) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    // Only the password is spoilt. The user name set by PointSite stays, and the prompt must offer
    // it again.
    ASSERT_EQ(item.Site().put_TCPPass(u"wrong"), S_OK);
    // A value that cannot pass: if the prompt never came, the text would stay and the check for an
    // empty password below would fail.
    QString offered = QStringLiteral("not asked");
    // The function runs while the prompt is up and reads the site's password at that moment,
    // before the typed one is stored, so it shows that the refused password was dropped first.
    m_prompter.QueueCredentials({true, QStringLiteral("admin"), QStringLiteral("secret"), [&] {
                                     BSTR password;
                                     item.Site().get_TCPPass(&password);
                                     offered = QString::fromStdU16String(password);
                                 }});
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1); }));
    const auto& prompt = m_prompter.Prompts().back();
    EXPECT_EQ(prompt.kind, QStringLiteral("UserPasswordDialog"));
    EXPECT_EQ(prompt.text, QStringLiteral("admin"));
    EXPECT_EQ(prompt.detail, QStringLiteral("The unit refused the user name or password."));
    EXPECT_TRUE(offered.isEmpty()) << offered.toStdString();
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(item));
    window.SiteMan().CloseSite(&item);
}

// A site that holds no user name asks for one before the first login goes out.
TEST_F(ConnectionE2eTest, FirstLoginWaitsForAUserName) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    ASSERT_EQ(item.Site().put_TCPUser(u""), S_OK);
    ASSERT_EQ(item.Site().put_TCPPass(u""), S_OK);
    // Starts at -1 so that a prompt that did not come cannot be mistaken for one that came with no
    // connection open.
    int connectionsAtPrompt = -1;
    m_prompter.QueueCredentials({true, QStringLiteral("admin"), QStringLiteral("secret"), [&] {
                                     connectionsAtPrompt = m_sim->ConnectionCount();
                                 }});
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1); }));
    EXPECT_EQ(connectionsAtPrompt, 0);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_TRUE(m_prompter.Prompts()[0].detail.isEmpty()) << "nothing was refused";
    // The first line the simulator received must be the typed name. Had a login gone out with the
    // empty name before the question, that empty line would stand here instead.
    const std::vector<sim::Received> log = m_sim->ReceivedLog();
    const auto firstLine = std::find_if(log.begin(), log.end(), [](const sim::Received& r) {
        return r.kind == sim::Received::Kind::Line;
    });
    // Stops the test when no line came at all, as the next check reads through the iterator.
    ASSERT_NE(firstLine, log.end());
    EXPECT_EQ(firstLine->line, "admin");
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(item));

    // Cancelled, nothing connects.
    ASSERT_EQ(item.Site().put_TCPUser(u""), S_OK);
    m_prompter.QueueCredentials({false, {}, {}, {}});
    item.Connect(stDevice);
    // The prompt comes within Connect itself, so after a Cancel the site is back in state 1 when
    // the call returns and nothing has to be awaited.
    EXPECT_EQ(window.SiteMan().ConnectingSite(), nullptr);
    EXPECT_EQ(item.State(), 1);
    window.SiteMan().CloseSite(&item);
}

// Two ways for a unit to leave. A line dropped unasked is news to the operator and brings a box; a
// unit that goes because the console reset it was expected to, so it leaves a row and no box. The
// codes -111 and -112 keep the two apart.
TEST_F(ConnectionE2eTest, UnitsLeavingTheConnectionDisconnectWithOrWithoutABox) {
    struct Case {
        const char* name;
        sim::Faults faults;
        int code;
        bool box;
    };

    sim::Faults onReset;
    // Makes the simulated unit close its link when the reset reaches it, as the second case needs.
    onReset.closeOnReset = true;
    const Case cases[] = {
        {"the line dropped", {}, -111, true},
        {"closed on the console's reset", onReset, -112, false},
    };
    TfrmMain& window = Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.reset();
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}, c.faults));
        TQVXSiteItem& item = PointedSite();
        item.Connect(stDevice);
        // Waits for the success row too. Without that it could be written after the table is
        // emptied and be taken for the row of the disconnect.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1) && Logged(1); }));
        QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));
        // The boxes so far, including those of the case before, so that only what this case adds
        // is counted.
        const std::size_t before = m_prompter.Prompts().size();
        if (c.box) {
            m_prompter.QueueAnswer(kIdOk);
            m_sim->CloseConnections();
        } else {
            item.ResetUnits();
        }
        // The end of the connection and the writing of the row are separate events, so both are
        // awaited before the row is read.
        ASSERT_TRUE(ProcessEventsUntil(
            [&] { return !window.SiteMan().IsSiteConnected() && !LogRows().empty(); }));
        const std::vector<LogRow> rows = LogRows();
        EXPECT_EQ(rows.front().code, c.code);
        if (c.box) {
            ASSERT_EQ(m_prompter.Prompts().size(), before + 1);
            // What happened, in a sentence; the code is in the details.
            EXPECT_EQ(m_prompter.Prompts().back().text,
                      QStringLiteral("The connection to the site was lost: a unit closed it or "
                                     "stopped answering."));
            // The number of the event is for support and stays out of the sentence the operator
            // reads.
            EXPECT_TRUE(m_prompter.Prompts().back().detail.startsWith(
                QStringLiteral("Event Code: %1: ").arg(c.code)))
                << m_prompter.Prompts().back().detail.toStdString();
        } else {
            EXPECT_EQ(m_prompter.Prompts().size(), before);
        }
        window.SiteMan().CloseSite(&item);
    }
}

// The operator may leave a lost connection's box open for an hour: its row is written when the
// loss is met, with that time, and nothing is written when the box closes.
TEST_F(ConnectionE2eTest, LostConnectionIsLoggedAtTheLossWhileItsBoxIsStillOpen) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1) && Logged(1); }));
    QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));

    std::vector<LogRow> rowsWhileOpen;
    std::vector<QDateTime> timesWhileOpen;
    QDateTime opened;
    // Taken at the moment the box shows: the rows, their times and the clock. Rows written only
    // after the answer would leave `rowsWhileOpen` empty.
    m_prompter.SetOnBox([&] {
        opened = QDateTime::currentDateTime();
        rowsWhileOpen = LogRows();
        timesWhileOpen = LogTimes();
    });
    m_prompter.QueueAnswer(kIdOk);
    // Milliseconds are what the log keeps.
    const QDateTime lost = QDateTime::currentDateTime().addMSecs(-1);
    m_sim->CloseConnections();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window.SiteMan().IsSiteConnected(); }));
    m_prompter.SetOnBox({});

    ASSERT_TRUE(BoxShown(QStringLiteral("The connection to the site was lost"))) << BoxTexts();
    ASSERT_EQ(rowsWhileOpen.size(), 1u) << "the row waits for no box";
    EXPECT_EQ(rowsWhileOpen[0].code, -111);
    ASSERT_EQ(timesWhileOpen.size(), 1u);
    // The row's time must lie between the moment before the line was dropped and the moment the
    // box came up, which ties it to the loss and not to the answer.
    EXPECT_GE(timesWhileOpen[0], lost);
    EXPECT_LE(timesWhileOpen[0], opened);
    // The same rows with the same times after the box has closed: nothing was added and nothing
    // was rewritten.
    EXPECT_EQ(LogRows(), rowsWhileOpen);
    EXPECT_EQ(LogTimes(), timesWhileOpen);
}

// However a connected site ends (closed, left for another document, its line dropped, closed by
// Exit before a later site's question is cancelled), the status bar then says what is true: the
// site still shown and its data, and "Not Connected" with the running light stopped wherever
// no connected site is shown.
TEST_F(ConnectionE2eTest, StatusTellsTheTruthHoweverAConnectedSiteEnds) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    // A document of another site, not connected.
    const std::filesystem::path annex = m_env.Root() / "Annex plan.dvn";
    {
        // The block releases this site before the console opens its file, so the document is read
        // from disk and shares nothing with the object that wrote it.
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, ID_QVXTykUnit, 4);
        ASSERT_EQ(site->put_Name(u"Annex"), S_OK);
        ASSERT_EQ(site->SaveDocument(annex.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    }
    const auto openAnnex = [&] {
        return m_host.Window().SiteMan().OpenDocument(QString::fromStdString(annex.string()));
    };

    // One way for a connected site to end. `end` does what the operator does, queueing its answers
    // first, and `siteShown` is the name the status bar must have afterwards.
    struct Case {
        const char* name;
        bool annexFirst;  // open and changed before the connected site
        std::function<void(TfrmMain&)> end;
        const char* siteShown;  // nullptr: no site
    };

    const Case cases[] = {
        {"Close Site",
         false,
         [&](TfrmMain& window) {
             // Only the connection is asked about, since the document was saved before; a second
             // question would find no answer queued.
             m_prompter.QueueAnswer(kIdYes);  // "Site is Connected! Close Site?"
             window.Action(A::CloseSite)->trigger();
         },
         nullptr},
        {"another document opened", false, [&](TfrmMain&) { ASSERT_TRUE(openAnnex()); }, "Annex"},
        {"the line dropped",
         false,
         [&](TfrmMain&) {
             m_prompter.QueueAnswer(kIdOk);  // "The connection to the site was lost: ..."
             m_sim->CloseConnections();
         },
         "Boardroom"},
        {"Exit, cancelled at the next site's question",
         true,
         [&](TfrmMain& window) {
             // Two answers in the order of the questions: the connected site agrees to close, then
             // the changed annex document stops the exit. The window stays, with the annex shown
             // and the connected site already gone.
             m_prompter.QueueAnswer(kIdYes);     // "Site is Connected! Close Site?"
             m_prompter.QueueAnswer(kIdCancel);  // "Save Changes to Site File Annex plan?"
             window.close();
             ASSERT_TRUE(window.isVisible());
         },
         "Annex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own window and closes it at the end, so no document or status text
        // is carried over; the simulator stays the same for all.
        TfrmMain& window = Window();
        window.show();
        if (c.annexFirst) {
            ASSERT_TRUE(openAnnex());
            // The change makes the annex document ask whether to save it, which is the question
            // the exit is cancelled at.
            ASSERT_EQ(window.SiteMan().SelectedSite()->Site().put_Description(u"changed"), S_OK);
        }
        TQVXSiteItem& item = PointedSite();
        ASSERT_EQ(item.Site().put_Name(u"Boardroom"), S_OK);
        item.Connect(stDevice);
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return Online(item, 1) && window.Progress().State() == 3; }));
        // Saved: closing asks only about the connection.
        ASSERT_TRUE(item.SaveDocument(QString::fromStdString(
            (m_env.Root() / ("Boardroom " + std::to_string(&c - cases) + ".dvn")).string())));
        // Proves that the light was running, without which finding it stopped at the end would say
        // nothing.
        ASSERT_TRUE(window.Progress().TimerActive());

        c.end(window);
        // An ASSERT that fails inside `end` leaves only that function, so the test has to look and
        // stop by itself.
        if (HasFatalFailure()) {
            return;
        }
        // Opening another document does not have to end the connection, so there is no close to
        // wait for here. That connection is ended at the bottom of the loop.
        if (std::string(c.name) != "another document opened") {
            ASSERT_TRUE(ProcessEventsUntil([&] {
                return m_sim->ConnectionCount() == 0 && !window.SiteMan().IsSiteConnected();
            }));
        }
        // The site's last quality comes through the queue from the service's thread.
        ProcessEventsUntil([&] {
            return window.Progress().State() == 1 &&
                   window.StatusPanelText(1) == QStringLiteral("Site Data: Default");
        });
        EXPECT_EQ(window.Progress().State(), 1);
        EXPECT_EQ(window.Progress().Text(), QStringLiteral("Not Connected"));
        EXPECT_FALSE(window.Progress().TimerActive());
        for (int led = 0; led < TfmeProgress::kLamps; ++led) {
            EXPECT_FALSE(window.Progress().Led(led).Active()) << led;
        }
        EXPECT_EQ(window.StatusPanelText(1), QStringLiteral("Site Data: Default"));
        const QString site = window.StatusPanelText(4);
        // The site's name is followed by four spaces and the unit. With no site left both parts
        // read "None".
        if (c.siteShown) {
            EXPECT_TRUE(site.startsWith(QStringLiteral("Site: %1    Unit: ").arg(c.siteShown)))
                << site.toStdString();
        } else {
            EXPECT_EQ(site, QStringLiteral("Site: None    Unit: None"));
        }
        // True where the connected site was only left for another one: it is still connected in
        // the background and must be ended before the window closes.
        if (window.SiteMan().ConnectingSite()) {
            DisconnectAndSettle(*window.SiteMan().ConnectingSite());
        }
        m_host.Close();
    }
}

// A session as a user has it: a connection leaves its row and the user's own disconnect none;
// the line dropped by the units and a refused connection each leave theirs, and the viewer
// shows them.
TEST_F(ConnectionE2eTest, WholeSessionLogsEachConnectAndFailureAndTheViewerShowsThem) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1) && Logged(1); }));
    // The row of the connection has been awaited already, so any row found after this would come
    // from the user's own disconnect, and there must be none.
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(item));
    const LogRow connected{1, QStringLiteral("Connection to Site Successful!"), {}};
    EXPECT_EQ(LogRows(), std::vector<LogRow>{connected});
    // From here on the rows are counted for the rest of the session: one connection, one loss and
    // one refusal.
    QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));

    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1) && Logged(1); }));
    m_prompter.QueueAnswer(kIdOk);
    m_sim->CloseConnections();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window.SiteMan().IsSiteConnected(); }));
    // Takes effect for the next login: the same name and password, but at a level without
    // administrator rights, so the site's stored login is accepted and then denied.
    m_sim->SetLogin({"admin", "secret", 'M'});
    m_prompter.QueueAnswer(kIdOk);
    // A connect asked while the service still shuts the dropped link may be cancelled by that
    // shutdown, without a box or a row; the user's next click connects.
    const auto denied = [this] { return BoxShown(QStringLiteral("Access denied!")); };
    // Up to three clicks, stopping at the first that gets its box. Each wait ends either with the
    // box or with the attempt given up, so a cancelled attempt leads to the next click and not to
    // a timeout.
    for (int attempt = 0; attempt < 3 && !denied(); ++attempt) {
        item.Connect(stDevice);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return denied() || !window.SiteMan().ConnectingSite();
        })) << "attempt "
            << attempt << ", boxes: " << BoxTexts() << ", quality " << item.GetQuality()
            << ", connections " << m_sim->ConnectionCount();
    }
    ASSERT_TRUE(denied());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window.SiteMan().IsSiteConnected(); }));

    const std::vector<LogRow> rows = LogRows();
    // Exactly three rows: an attempt that was cancelled on the way must not have added one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], connected);
    EXPECT_EQ(rows[1].code, -111);
    EXPECT_FALSE(rows[1].message.isEmpty());
    // The extra data carries the service's reason after the box's own line.
    const QString failed =
        QStringLiteral(
            "Connection to Site Failed!;127.0.0.1:%1: the login has no administrator "
            "rights.")
            .arg(m_sim->Port());
    EXPECT_EQ(rows[2], (LogRow{4, QStringLiteral("Access denied!"), failed}));
    auto* viewer = new TfrmLogViewer(m_context, &window);
    viewer->show();
    ASSERT_EQ(viewer->Grid().model()->rowCount(), 3);
    EXPECT_EQ(viewer->EventCodeBox().text(), QStringLiteral("1: Connected"));
    // Moves from the first row to the lost connection's. The panel below the grid must follow the
    // current row, showing the code with its title.
    viewer->Grid().setCurrentIndex(viewer->Grid().model()->index(1, 0));
    EXPECT_EQ(viewer->Grid().model()->index(1, 1).data().toString(), rows[1].message);
    EXPECT_EQ(viewer->EventCodeBox().text(), QStringLiteral("-111: Remote disconnect"));
    // Shown whole, from its start.
    EXPECT_EQ(viewer->EventCodeBox().cursorPosition(), 0);
    // The box has to be wider than its text as the box's own font draws it, or the end of the
    // title would be cut off.
    EXPECT_GT(
        viewer->EventCodeBox().width(),
        viewer->EventCodeBox().fontMetrics().horizontalAdvance(viewer->EventCodeBox().text()));
    viewer->Grid().setCurrentIndex(viewer->Grid().model()->index(2, 0));
    EXPECT_EQ(viewer->MessageBox().text(), QStringLiteral("Access denied!"));
    EXPECT_EQ(viewer->ExtraDataBox().toPlainText(), failed);
    viewer->close();
    window.SiteMan().CloseSite(&item);
}

// The service gives up a connect for a disconnect asked before the connect started (the site
// closing a dropped link, the program ending): the disconnect's CLOSED may come first, then the
// connect's CANCELLED with no progress before it. The connection ends there, with no box and no
// row, and the user's next click connects again. The site's engine is a script here, so that
// the two reports come in that order.
TEST_F(ConnectionE2eTest, ConnectCancelledBeforeItStartedEndsTheConnectingWithoutABox) {
    // Owned by the site, which gets it from the factory below; this pointer is for scripting it
    // and may be used until the site is closed.
    sitetest::CapturingEngine* engine = nullptr;
    // Has to be set before the document is added, as the site asks for its engine while it is
    // being made. The check that `engine` is set shows that the factory was used.
    m_siteEngine = [&engine](platform::sync::Clock&) {
        auto made = std::make_unique<sitetest::CapturingEngine>();
        engine = made.get();
        return made;
    };
    TfrmMain& window = Window();
    window.show();
    TQVXSiteItem* item = window.SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(item);
    ASSERT_TRUE(engine);
    ASSERT_EQ(item->Site().put_TCPAddress(u"127.0.0.1"), S_OK);
    ASSERT_EQ(item->Site().put_TCPUser(u"admin"), S_OK);
    QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));
    const std::size_t boxes = m_prompter.Prompts().size();

    item->Connect(stDevice);
    // The script counts the starts and reports nothing by itself, so the site stays in state 2,
    // connecting, until the test fires a report.
    EXPECT_EQ(engine->starts, 1);
    ASSERT_EQ(window.SiteMan().ConnectingSite(), item);
    EXPECT_EQ(item->State(), 2);
    // On the engine's worker, as the engine reports them.
    std::thread([engine] {
        engine->Site().FireAsyncFinish(ASYNCFINISH_CLOSED, {});
        engine->Site().FireAsyncFinish(ASYNCFINISH_CANCELLED, {});
    }).join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.SiteMan().ConnectingSite() == nullptr; }));
    EXPECT_EQ(item->State(), 1);
    EXPECT_FALSE(window.SiteMan().IsSiteConnected());
    // Compared with the count taken before connecting: neither of the two reports may bring up a
    // box.
    EXPECT_EQ(m_prompter.Prompts().size(), boxes) << BoxTexts();
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(window.Action(A::ConnectToSite)->isEnabled());

    item->Connect(stDevice);
    // A second start proves that the cancelled attempt left nothing behind that would hold back
    // the next one.
    EXPECT_EQ(engine->starts, 2);
    EXPECT_EQ(window.SiteMan().ConnectingSite(), item);
    item->Disconnect();
    EXPECT_EQ(window.SiteMan().ConnectingSite(), nullptr);
    window.SiteMan().CloseSite(item);
}

TEST_F(ConnectionE2eTest, SafetyMuteReachesEveryUnitAndFollowsTheirReports) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 2); }));
    QAction* mute = window.Action(A::SafetyMute);
    ASSERT_TRUE(mute->isEnabled());
    mute->trigger();
    // Reads the state the simulated units hold, so it proves that the command arrived at both and
    // not just that the button changed.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->SafetyMute(kMerq) == 1 && m_sim->SafetyMute(kJyr) == 1; }));
    // The units' own reports move the button and send nothing back.
    const auto report = [this](sim::UnitAddress unit, std::uint32_t on) {
        sim::Frame frame;
        frame.command = sim::cmd::kSftyMute;
        frame.SetWord(0, on);
        return m_sim->SendReport(unit, frame);
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return mute->isChecked(); }));
    // Marks the place in the simulator's record after the commands sent by the button, so that
    // those are not found by the search below.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(report(kMerq, 0), 1);
    ASSERT_EQ(report(kJyr, 0), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !mute->isChecked(); }));
    // Expects nothing to be found, so it waits its full time when all is well. An answer sent back
    // for a report would make console and units set each other off without end.
    EXPECT_FALSE(m_sim->WaitForFrame(sim::cmd::kSftyMute, 2000, -1, from));
    ASSERT_EQ(report(kMerq, 1), 1);
    ASSERT_EQ(report(kJyr, 1), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return mute->isChecked(); }));
    // Disconnecting asks, then releases the mute.
    m_prompter.QueueAnswer(kIdYes);
    window.Action(A::Disconnect)->trigger();
    // Compared by its end, since with the mute on the question may have a text before it.
    EXPECT_TRUE(m_prompter.Prompts().back().text.endsWith(QStringLiteral("Disconnect From Site?")));
    // The button is released at once, while the links close later.
    EXPECT_FALSE(mute->isChecked());
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
}

// Discovery on loopback: the responder answers every request twice for each unit.
TEST_F(ConnectionE2eTest, ConnectDialogListsEachFoundUnitOnceAndKeepsTheSelection) {
    sim::Faults twice;
    twice.discoveryRepeat = 2;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}}, twice));
    sim::DiscoveryResponder responder(*m_sim, DiscoveryResponderOptions());
    std::string error;
    ASSERT_TRUE(responder.Start(&error)) << error;
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    ASSERT_EQ(item.TotalUnits(), 0);

    auto* dialog = new TfrmDeviceConnection(
        window.SiteMan(), {.setUseDefaultCredentials = {}, .closed = {}}, &window);
    dialog->show();
    EXPECT_EQ(TfrmDeviceConnection::Instance(), dialog);
    // The site's own address, with the simulator's port, is the manual entry's.
    EXPECT_EQ(dialog->AddressBox().text(), QStringLiteral("127.0.0.1:%1").arg(m_sim->Port()));
    EXPECT_TRUE(dialog->ChoiceButton(SyncChoice::Pull).isChecked());
    EXPECT_FALSE(dialog->ChoiceButton(SyncChoice::Push).isEnabled()) << "a site without units";
    // Two units answering twice give four answers to each request, yet the list holds three
    // entries: the manual one and one for each unit.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ConnectionList().count() == 3; }));
    EXPECT_EQ(dialog->ConnectionList().itemText(0), QStringLiteral("<Manually enter address>"));
    dialog->ConnectionList().setCurrentIndex(2);
    // Qt emits activated for the user's choice and not for an index set by code, so it is sent by
    // hand.
    emit dialog->ConnectionList().activated(2);
    // A copy, kept to be compared after more rounds of discovery have gone through the list.
    const TSiteConnectionRec chosen = dialog->Presenter().Current();
    EXPECT_FALSE(dialog->AddressBox().isVisibleTo(dialog));
    EXPECT_TRUE(dialog->InformationGroup().isVisibleTo(dialog));
    EXPECT_EQ(dialog->InformationText(0), chosen.ConnectionString);
    EXPECT_EQ(dialog->ConnectionList().itemText(2),
              QStringLiteral("%1 (Ethernet: %2)").arg(chosen.DeviceName, chosen.ConnectionString));
    EXPECT_EQ(dialog->InformationText(2),
              m_host.Res().LoadStr(DeviceConnectionPresenter::ModelNameString(chosen.DeviceType)));
    // Later rounds of discovery add nothing and leave the selection alone.
    const std::size_t requests = responder.RequestTimes().size();
    ASSERT_TRUE(ProcessEventsUntil([&] { return responder.RequestTimes().size() > requests; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->ConnectionList().count(), 3);
    EXPECT_EQ(dialog->ConnectionList().currentIndex(), 2);
    EXPECT_EQ(dialog->Presenter().Current().ConnectionString, chosen.ConnectionString);
    test::SaveScreenshot(*dialog, QStringLiteral("console-connect-dialog-found"));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TfrmDeviceConnection::Instance());
}

TEST_F(ConnectionE2eTest, PushedDocumentOffersTheRestartOnceAndYesResetsTheUnits) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    TfrmMain& window = Window();
    // A saved document holding the simulated unit.
    {
        // The document needs a unit of the kind the simulator runs, as its settings are sent to
        // that unit. The block releases the site before the console opens the file.
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, ID_QVXTykUnit, 1);
        PointSite(*site);
        const std::filesystem::path file = m_env.Root() / "push.dvn";
        ASSERT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        ASSERT_TRUE(window.SiteMan().OpenDocument(QString::fromStdString(file.string())));
    }
    TQVXSiteItem& item = *window.SiteMan().SelectedSite();
    ASSERT_EQ(item.TotalUnits(), 1);

    auto* dialog = new TfrmDeviceConnection(
        window.SiteMan(), {.setUseDefaultCredentials = {}, .closed = {}}, &window);
    // Enabled because the document holds a unit; a site without units has nothing to push.
    ASSERT_TRUE(dialog->ChoiceButton(SyncChoice::Push).isEnabled());
    dialog->ChoiceButton(SyncChoice::Push).click();
    QTest::keyClicks(&dialog->AddressBox(), QStringLiteral("127.0.0.1:%1").arg(m_sim->Port()));
    // Taken before connecting, so that a reset is found however early it arrives while the test
    // waits for something else.
    const std::uint64_t from = m_sim->NextSequence();
    // A document keeps no login: the connection asks for it.
    m_prompter.QueueCredentials({true, QStringLiteral("admin"), QStringLiteral("secret"), {}});
    // The Yes for the restart question, queued now because the question comes by itself once the
    // document has been sent.
    m_prompter.QueueAnswer(kIdYes);
    dialog->ConnectButton().click();
    EXPECT_EQ(item.SyncType(), stDocument);
    const auto restartQuestions = [this] {
        int count = 0;
        for (const auto& prompt : m_prompter.Prompts()) {
            // The comparison adds 1 for each question that matches and 0 for any other prompt.
            count += prompt.text.startsWith(QStringLiteral("All units in the site"));
        }
        return count;
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return restartQuestions() > 0; }));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->WaitForFrame(sim::cmd::kReset, 0, -1, from).has_value(); }));
    // Counted after the reset has reached the unit, so a second question asked on the way would
    // show.
    EXPECT_EQ(restartQuestions(), 1);
    DisconnectAndSettle(item);
}

TEST_F(ConnectionE2eTest, ConnectDialogFollowsTheUsbUnit) {
    // The window is opened with USB on, which the other tests leave off. A USB unit is played by
    // firing the locator's own events, so no simulator is needed.
    TfrmMain& window = Window(true);
    ASSERT_TRUE(window.SiteMan().USBEnabled());
    com::ComPtr<locator::IDevUSBLocator> usb;
    ASSERT_EQ(m_service.Activator().CreateInstance(
                  locator::CLSID_DevUSBLocator, &usb, CLSCTX_INPROC_SERVER),
              S_OK);
    ASSERT_EQ(usb->FireDeviceArrivalEvent(u"127.0.0.3", u"USB-1", 1, 50, u"127.0.0.4"), S_OK);
    TQVXSiteItem* item = window.SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(item);
    // The same address that the arrival gave last, so the site already points at the USB unit when
    // the dialog opens and the dialog starts in USB mode.
    ASSERT_EQ(item->Site().put_TCPAddress(u"127.0.0.4"), S_OK);
    QCoreApplication::processEvents();

    auto* dialog = new TfrmDeviceConnection(
        window.SiteMan(), {.setUseDefaultCredentials = {}, .closed = {}}, &window);
    dialog->show();
    EXPECT_TRUE(dialog->Presenter().UsbMode());
    EXPECT_TRUE(dialog->UsbButton().isChecked());
    // In USB mode there is one unit and nothing to choose, so the list is hidden and Connect is
    // ready without an address.
    EXPECT_FALSE(dialog->ConnectionList().isVisibleTo(dialog));
    EXPECT_EQ(dialog->InformationText(0), QStringLiteral("USB"));
    EXPECT_TRUE(dialog->ConnectButton().isEnabled());
    test::SaveScreenshot(*dialog, QStringLiteral("console-connect-dialog-usb"));

    // The removal reaches the dialog later, from the message loop.
    ASSERT_EQ(usb->FireDeviceRemovalEvent(u"USB-1"), S_OK);
    // Still checked right after the event was fired: the removal is only queued so far. The wait
    // that follows runs the event loop, and the dialog goes over to IP.
    EXPECT_TRUE(dialog->UsbButton().isChecked());
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->IpButton().isChecked(); }));
    EXPECT_FALSE(dialog->UsbButton().isEnabled());
    EXPECT_TRUE(dialog->ConnectionList().isVisibleTo(dialog));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.SiteMan().GetUSBDHCPString().isEmpty(); }));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.SiteMan().SetUSBEnabled(false);
}

TEST_F(ConnectionE2eTest, DeviceLogDownloadsSelectsAndClearsTheUnitsLog) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    constexpr std::uint8_t kLogChannel = 1;
    // The text "boot" with a line end, filled with zero bytes up to eight. The zeros must not keep
    // the text from being shown.
    const std::vector<std::uint8_t> events{'b', 'o', 'o', 't', '\n', 0, 0, 0};
    ASSERT_TRUE(m_sim->SetRecord(kJyr, grp_U, kLogChannel, events));
    TfrmMain& window = Window();
    TQVXSiteItem& item = PointedSite();
    item.Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(item, 1); }));
    IQVXUnitObj& unit = *item.Units().GetItem(0)->Unit();
    // 0x0D01 has bits 0, 8, 10 and 11 set, so it tests both a box that must be checked and bits
    // that the form cannot show.
    ASSERT_EQ(unit.put_LogMask(0x0D01), S_OK);  // bits 8, 10 and 11 have no box

    auto* log = new TfrmDeviceLog(m_context, &window);
    log->SetUnit(unit);
    log->show();
    EXPECT_EQ(log->windowTitle(),
              QStringLiteral("Device Log - %1 ").arg(item.Units().GetItem(0)->Name()));
    int visible = 0;
    // isVisibleTo asks whether a box would be seen with the form shown, and each one that would
    // adds 1.
    for (const LogMaskBox& box : kLogMaskBoxes) {
        visible += log->Box(box.bit).isVisibleTo(log);
    }
    EXPECT_EQ(visible, 10) << "a type-51 unit has no telephone events";
    EXPECT_TRUE(log->Box(0).isChecked());
    EXPECT_FALSE(log->Box(13).isChecked());
    // The log comes from the unit through the service after the form is shown, so its text is
    // awaited.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return log->Events().toPlainText().startsWith(QStringLiteral("boot")); }));
    EXPECT_FALSE(std::filesystem::exists(log->LogFileName())) << "read, then deleted";
    test::SaveScreenshot(*log, QStringLiteral("console-device-log"));
    log->PrintButton().click();
    EXPECT_EQ(m_prompter.Prompts().back().kind, QStringLiteral("PrintText"));
    EXPECT_EQ(m_prompter.Prompts().back().caption, log->windowTitle());
    EXPECT_EQ(m_prompter.Prompts().back().text, log->Events().toPlainText());

    log->Box(13).click();
    short mask = 0;
    ASSERT_EQ(unit.get_LogMask(&mask), S_OK);
    // Bit 13 adds 0x2000 to 0x0D01, which makes 0x2D01. The three bits without a box are kept, so
    // a mask built from the boxes alone would fail here.
    EXPECT_EQ(static_cast<std::uint16_t>(mask), 0x2D01);

    // A No has to leave the text as it was; the Yes after it empties the text at once, and the
    // unit's record follows later.
    m_prompter.QueueAnswer(kIdNo);
    log->Clear();
    EXPECT_FALSE(log->Events().toPlainText().isEmpty());
    m_prompter.QueueAnswer(kIdYes);
    log->Clear();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Clear device log?"));
    EXPECT_TRUE(log->Events().toPlainText().isEmpty());
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto record = m_sim->Record(kJyr, grp_U, kLogChannel);
        // The cleared record is four zero bytes and not an absent one, so the unit was really
        // written to.
        return record && *record == std::vector<std::uint8_t>(4, 0);
    }));

    // Without communication Refresh only clears the text.
    DisconnectAndSettle(item);
    // The end of the links is seen by the simulator first and by the site's quality later. Refresh
    // has to meet the site without communication, so the quality is awaited as well.
    ASSERT_TRUE(ProcessEventsUntil([&] { return item.GetQuality() < 5; }));
    // A text put in by hand, so that the emptying can be told from a form that was empty all
    // along.
    log->Events().setPlainText(QStringLiteral("old"));
    log->Refresh();
    EXPECT_TRUE(log->Events().toPlainText().isEmpty());
    QCoreApplication::processEvents();
    // No file was made, so Refresh did not start a download that could not have come to an end.
    EXPECT_FALSE(std::filesystem::exists(log->LogFileName()));
    log->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TfrmDeviceLog::Instance());
}

TEST_F(ConnectionE2eTest, EventLogViewerExplainsTheCurrentRowAndClears) {
    TQvxLog& log = m_context.GetQvxLog();
    QSqlQuery(m_context.SystemSettings().Database()).exec(QStringLiteral("DELETE FROM Log"));
    log.AddDetails(3,
                   QStringLiteral("Connection to Site Failed!"),
                   {QStringLiteral("Connection to Site Failed!")});
    // A code without an entry among the event messages and without extra data, so the second row
    // tests both gaps: the number stands alone, with no title, and the panel for extra data is
    // hidden.
    log.Add(987654, QStringLiteral("Unknown code"));
    TfrmMain& window = Window();
    auto* viewer = new TfrmLogViewer(m_context, &window);
    viewer->show();
    ASSERT_EQ(viewer->Grid().model()->rowCount(), 2);
    QSqlQuery title(m_context.SystemSettings().Database());
    ASSERT_TRUE(title.exec(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = 3")));
    ASSERT_TRUE(title.next());
    const QString title3 = title.value(0).toString();
    // Ends the query while its database is still needed: a SELECT left open can hold a lock on it,
    // and the viewer is to delete rows further down.
    title.finish();
    EXPECT_EQ(viewer->EventCodeBox().text(), QStringLiteral("3: ") + title3);
    EXPECT_EQ(viewer->MessageBox().text(), QStringLiteral("Connection to Site Failed!"));
    EXPECT_TRUE(viewer->ExtraDataPanel().isVisibleTo(viewer));
    EXPECT_EQ(viewer->ExtraDataBox().toPlainText(), QStringLiteral("Connection to Site Failed!"));
    EXPECT_FALSE(viewer->PrintButton().isEnabled()) << "no reports in this program";
    test::SaveScreenshot(*viewer, QStringLiteral("console-event-log-viewer"));
    viewer->Grid().setCurrentIndex(viewer->Grid().model()->index(1, 0));
    EXPECT_EQ(viewer->EventCodeBox().text(), QStringLiteral("987654"));
    EXPECT_FALSE(viewer->ExtraDataPanel().isVisibleTo(viewer));

    // The two answers in turn: No must keep both rows, Yes must remove them and empty the fields
    // that explained the current one.
    m_prompter.QueueAnswer(kIdNo);
    viewer->Clear();
    EXPECT_EQ(viewer->Grid().model()->rowCount(), 2);
    m_prompter.QueueAnswer(kIdYes);
    viewer->Clear();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Clear event log?"));
    EXPECT_EQ(viewer->Grid().model()->rowCount(), 0);
    EXPECT_TRUE(viewer->EventCodeBox().text().isEmpty());
    // The identifiers continue after the clearing.
    log.Add(1, QStringLiteral("after"));
    QSqlQuery id(m_context.SystemSettings().Database());
    ASSERT_TRUE(id.exec(QStringLiteral("SELECT ID FROM Log")));
    ASSERT_TRUE(id.next());
    // The two rows above had 1 and 2, so the next is 3. Numbering that started again after
    // clearing would give 1.
    EXPECT_EQ(id.value(0).toInt(), 3);
    viewer->close();
}

TEST_F(ConnectionE2eTest, ConversionLogCollectsLinesAndComesBackEmptyAfterClosing) {
    TfrmMain& window = Window();
    // The first line arrives by the site manager's signal and the second by a direct call. Both
    // must end up in one window, which the first of them opens.
    emit window.SiteMan().OnConversionError(1, QStringLiteral("first line"));
    TfrmConversionLog::AddConversionLogLine(m_context, QStringLiteral("second line"));
    TfrmConversionLog* log = TfrmConversionLog::Instance();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Conversion Log"));
    EXPECT_EQ(log->Log().toPlainText(), QStringLiteral("first line\nsecond line"));
    EXPECT_FALSE(log->PrintButton().isEnabled());
    test::SaveScreenshot(*log, QStringLiteral("console-conversion-log"));
    log->close();
    // Delivers the deletion that closing asked for; until then the old window would still be the
    // instance and take the next line after the two old ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TfrmConversionLog::Instance());
    TfrmConversionLog::AddConversionLogLine(m_context, QStringLiteral("third line"));
    ASSERT_TRUE(TfrmConversionLog::Instance());
    // Only the third line: the new window starts empty and does not bring back what the closed one
    // held.
    EXPECT_EQ(TfrmConversionLog::Instance()->Log().toPlainText(), QStringLiteral("third line"));
    TfrmConversionLog::Instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace shell
