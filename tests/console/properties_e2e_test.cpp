// The site and unit property dialogs over the real service objects, offline and against the
// simulated site; new sites and units through the main window; the firmware loader against the
// simulated site.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <ctime>
#include <fstream>
#include <string>

#include "console/shell/console_registry.h"
#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/data_folder.h"
#include "console/shell/firmware_loader.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_properties.h"
#include "console/shell/unit_item.h"
#include "console/shell/unit_properties.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

using A = MainAction;

using ::test::kJyr;
using ::test::kMerq;
// Numbers the tests match against frames the simulator receives, or put into reports it sends. The
// reset command comes from sim::cmd instead, so a change of protocol numbers has to be followed in
// both places.
constexpr std::uint16_t kClock = 17;
constexpr std::uint16_t kUploadProgress = 79;
constexpr std::uint32_t kFirmwareChannel = 3;

// A unit's upload progress as the unit reports it: status, percent and its message.
sim::Frame UploadReportFrame(sim::UnitAddress unit,
                             std::uint32_t status,
                             std::uint32_t percent,
                             const std::string& message) {
    // The first word packs three values: the channel in the top byte, the status from bit 8 up and
    // the percentage in the low byte. Status 1 at 40 percent gives 0x03000128, status 255 at 100
    // percent 0x0300FF64. A percentage above 255 would run into the status bits.
    sim::Frame frame;
    frame.command = kUploadProgress;
    frame.deviceType = unit.deviceType;
    frame.deviceId = unit.deviceId;
    frame.SetWord(0, kFirmwareChannel << 24 | status << 8 | percent);
    // The message is appended at the end, so the word has to be set first for the text to follow
    // it.
    frame.payload.insert(frame.payload.end(), message.begin(), message.end());
    // Rounds up to whole words and adds at least one zero byte, so the text is terminated even
    // when its length already fits: 9 or 10 bytes become 12, and 8 bytes become 12 as well.
    frame.payload.resize((frame.payload.size() + 4) / 4 * 4, 0);
    return frame;
}

// A failing getter is recorded and the function still returns what the string holds, because the
// ASSERT macros cannot be used in a function that returns a value. The member pointer lets one
// helper read any text property of this interface; the overload below does the same for units.
QString Text(IQVXSiteValues& values, HRESULT (IQVXSiteValues::*getter)(BSTR*)) {
    com::Bstr value;
    EXPECT_EQ((values.*getter)(&value), S_OK);
    return QString::fromStdU16String(value);
}

QString Text(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(BSTR*)) {
    com::Bstr value;
    EXPECT_EQ((unit.*getter)(&value), S_OK);
    return QString::fromStdU16String(value);
}

// The site hands out its values as a plain IDispatch, so they have to be converted to the typed
// interface before their properties can be read.
com::ComPtr<IQVXSiteValues> ValuesOf(IQVXSite& site) {
    com::ComPtr<IDispatch> values;
    EXPECT_EQ(site.get_QVXSiteValues(values.ReleaseAndGetAddressOf()), S_OK);
    return values.As<IQVXSiteValues>();
}

// Shared ground for the dialog tests. The dialogs are heap objects without a parent and are shown
// without blocking, so a test drives them by direct calls and watches them through a QPointer.
// Answers to questions are queued in m_prompter before the call that asks, and time in m_timers
// moves when a test advances it.
class PropertiesE2eTest : public test::SimSiteFixture {
  protected:
    // The folder is prepared before a test body runs. EXPECT is used because ASSERT cannot return
    // from a constructor.
    PropertiesE2eTest() {
        EXPECT_TRUE(PrepareDataFolder(m_context.directories, ConsoleRegistry(), m_prompter));
    }

    ~PropertiesE2eTest() override {
        // Success notices run out on the manual timers.
        for (int ms = 0; ms < 3000; ms += 100) {
            // Thirty steps of 100 ms, three seconds of manual time in all, without real waiting.
            m_timers.Advance(100);
        }
        // A dialog a failed test left open goes without its questions.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The list is a copy, so deleting while looping does not disturb it. Deleting bypasses
            // reject(), which would ask whether to save and need a queued answer.
            if (dynamic_cast<TfrmQVXForm*>(widget)) {
                delete widget;
            }
        }
    }

    // Fixed zones, login name and clock replace those of the machine, so the texts the tests
    // compare do not depend on where they run. The account callback captures the fixture, which
    // has to outlive the dialog.
    SitePropertiesOptions Options() {
        return {.zones = ZoneList({"UTC", "Asia/Kathmandu", "America/St_Johns"}),
                .computerZone = "UTC",
                .loginName = QStringLiteral("tester"),
                .now = [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)); },
                .changeAccount =
                    [this](const QString&, QString& name, QString& password, int& code) {
                        // Three outcomes can be set up: a nonzero code reports a failure, code 0
                        // with a name delivers the new account, and code 0 with an empty name
                        // returns false without an error. The current name passed in first is
                        // ignored.
                        code = m_accountCode;
                        if (code == 0 && !m_accountName.isEmpty()) {
                            name = m_accountName;
                            password = m_accountPassword;
                            return true;
                        }
                        return false;
                    }};
    }

    // With the default empty unit list the master box offers nothing but its <None> entry, so
    // tests about a master unit have to pass units in. Options() is evaluated anew for each
    // dialog.
    TfrmSiteProperties* SiteDialog(IQVXSite& site,
                                   bool isNew,
                                   std::vector<com::ComPtr<IQVXUnitObj>> units = {}) {
        auto* dialog =
            new TfrmSiteProperties(m_context, site, isNew, std::move(units), Options(), nullptr);
        dialog->show();
        return dialog;
    }

    // Bit n of freeIds stands for device id n: a set bit offers that id. Tests of existing units
    // pass 0, which leaves the unit's own id as the single entry.
    TfrmUnitProperties* UnitDialog(IQVXUnitObj& unit,
                                   bool isNew,
                                   IQVXSite* site,
                                   std::uint16_t freeIds) {
        auto* dialog = new TfrmUnitProperties(m_context, unit, isNew, site, freeIds, nullptr);
        dialog->show();
        return dialog;
    }

    // Tests that connect a site call this first; ConnectedSite then takes the window from m_host.
    TfrmMain& Window() { return m_host.Open(); }

    // Adds a site to the main window, points it at the simulator and waits until it is fully up.
    // The number given has to equal the number of units passed to StartSim, because the wait
    // compares the counts for equality and would otherwise run out.
    TQVXSiteItem& ConnectedSite(int units) {
        TQVXSiteItem* item = m_host.Window().SiteMan().Sites().AddForDocument();
        EXPECT_TRUE(item);
        PointSite(item->Site());
        item->Connect(stDevice);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            // The count is checked before the loop, so GetItem is not asked for a unit that has
            // not arrived yet. The site's quality and the state of each unit must be reached
            // together; a listed unit alone does not end the wait.
            if (item->Units().Count() != units || item->GetQuality() != 6) {
                return false;
            }
            for (int i = 0; i < units; ++i) {
                if (item->Units().GetItem(i)->State() != 2) {
                    return false;
                }
            }
            return true;
        }));
        return *item;
    }

    // Waits for the simulator's side of the connection to go, so the test does not end with one
    // still counted. The assertion leaves this helper alone, not the calling test.
    void Disconnect(TQVXSiteItem& item) {
        item.Disconnect();
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    }

    // Compares the beginning of each text, so the tests need not repeat the whole question. It
    // counts over all prompts recorded so far, not since the last call, hence the expected 0 and
    // later 1 within one test.
    int PromptsStartingWith(const QString& text) const {
        int count = 0;
        for (const auto& prompt : m_prompter.Prompts()) {
            count += prompt.text.startsWith(text);
        }
        return count;
    }

    // An empty string stands for no prompt yet, so a comparison with an expected text fails
    // cleanly instead of reading past an empty list.
    QString LastPrompt() const {
        return m_prompter.Prompts().empty() ? QString() : m_prompter.Prompts().back().text;
    }

    // Runs `step` on the modal dialog that the next command opens.
    static void OnModal(std::function<void(QWidget&)> step) {
        // The zero timer fires once an event loop runs, which is the dialog's own loop. So this
        // must be called before the command that opens the dialog, since that command does not
        // return until the dialog has closed. The step has to close the dialog, or the test would
        // hang there.
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            step(*modal);
        });
    }

    test::MainWindowHost m_host{m_context};
    // Read by the account callback at the moment it is called, so a test can change them while a
    // dialog is open.
    int m_accountCode = 0;
    QString m_accountName;
    QString m_accountPassword;
};

TEST_F(PropertiesE2eTest, NewSiteStartsWithTheLoginAuthorAndStoresMailDisabled) {
    com::ComPtr<IQVXSite> site = CreateSite();
    QPointer<TfrmSiteProperties> dialog = SiteDialog(*site, true);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Site Properties - New Site"));
    EXPECT_EQ(dialog->Form().author, QStringLiteral("tester"));
    // No units were passed, so there is no master to choose, and without a master unit the mail
    // and SNMP groups stay disabled.
    EXPECT_EQ(dialog->MasterBox().count(), 1);
    EXPECT_EQ(dialog->MasterBox().currentText(), QStringLiteral("<None>"));
    EXPECT_FALSE(dialog->MailGroup().isEnabled());
    EXPECT_FALSE(dialog->SnmpGroup().isEnabled());
    EXPECT_TRUE(dialog->LocalTimeButton().isChecked());
    EXPECT_EQ(dialog->ZoneBox().currentText(), QStringLiteral("(GMT+00:00) UTC"));
    for (int page = 0; page < dialog->Pages().count(); ++page) {
        dialog->Pages().setCurrentIndex(page);
        test::SaveScreenshot(*dialog, QStringLiteral("console-site-properties-new-%1").arg(page));
    }

    // Cancel asks even without a change; Cancel to the question keeps the dialog.
    m_prompter.QueueAnswer(kIdCancel);
    dialog->reject();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Save Changes to Site Properties?"));
    EXPECT_TRUE(dialog->isVisible());
    m_prompter.QueueAnswer(kIdNo);
    dialog->reject();
    // The QPointer turns null once the dialog is deleted, so the check accepts a dialog that is
    // merely hidden as well as one already gone.
    EXPECT_FALSE(dialog && dialog->isVisible());
    // Deletions requested with deleteLater wait for an event loop that the test does not run.
    // Delivering them here makes the closed dialog go now rather than during a later step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same site is opened as new a second time: answering No before has left it usable, and
    // this round ends with OK.
    QPointer<TfrmSiteProperties> second = SiteDialog(*site, true);
    second->NameEdit().setText(QStringLiteral("Hall"));
    second->Ok();
    // The result has to be read before the deferred deletions are delivered, since the dialog does
    // not survive them.
    EXPECT_EQ(second->result(), QDialog::Accepted);
    com::Bstr name;
    ASSERT_EQ(site->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), QStringLiteral("Hall"));
    com::ComPtr<IQVXSiteValues> values = ValuesOf(*site);
    // Starts at the opposite of the expected value, so a getter that succeeded without writing
    // anything would fail the check below.
    VARIANT_BOOL authen = VARIANT_TRUE;
    ASSERT_EQ(values->get_SNMPEnableAuthen(&authen), S_OK);
    EXPECT_EQ(authen, VARIANT_FALSE);
    EXPECT_EQ(Text(*values, &IQVXSiteValues::get_SMTPServerIP), QStringLiteral("0.0.0.0"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A new site on this computer takes the system's zone, TZ included, from the system's own list;
// on OK it stores that zone's offset.
TEST_F(PropertiesE2eTest, NewSiteTakesTheSystemsZone) {
    // The expected offsets are standard time without daylight saving: one hour is 3600, minus five
    // hours is -18000, and five and a half hours are 19800 seconds.
    const struct {
        const char* tz;
        const char* expected;  // empty: a "UTC" entry of offset 0
        int seconds;
    } cases[] = {
        {"Etc/UTC", "", 0},
        {"UTC", "", 0},
        {"Europe/Berlin", "(GMT+01:00) Europe/Berlin", 3600},
        {"America/New_York", "(GMT-05:00) America/New_York", -18000},
        {"Asia/Kolkata", "(GMT+05:30) Asia/Kolkata", 19800},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        const test::ScopedEnv tz("TZ", std::string(c.tz));
        // The C library keeps its own copy of the zone, so it has to be told to read TZ again
        // before the dialog's options are built.
        tzset();
        com::ComPtr<IQVXSite> site = CreateSite();
        // Built directly rather than through SiteDialog, which would pass the fixed zones of
        // Options(). SystemSiteOptions() is called inside the loop so that it sees the zone of
        // this case.
        QPointer<TfrmSiteProperties> dialog =
            new TfrmSiteProperties(m_context, *site, true, {}, SystemSiteOptions(), nullptr);
        dialog->show();
        const QString zone = dialog->ZoneBox().currentText();
        if (*c.expected) {
            EXPECT_EQ(zone, QString::fromLatin1(c.expected));
        } else {
            // Accepts "(GMT+00:00) UTC" as well as "(GMT+00:00) Etc/UTC", since systems differ in
            // which of the names they list.
            EXPECT_TRUE(zone.startsWith(QStringLiteral("(GMT+00:00) ")) &&
                        zone.endsWith(QStringLiteral("UTC")))
                << zone.toStdString();
        }
        if (std::string(c.tz) == "Etc/UTC") {
            dialog->Pages().setCurrentIndex(static_cast<int>(SitePage::Time));
            test::SaveScreenshot(*dialog, QStringLiteral("console-site-properties-new-utc"));
        }
        dialog->Ok();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        // The start value is -1 because 0 is the right answer for the UTC cases and would hide a
        // getter that wrote nothing.
        int seconds = -1;
        ASSERT_EQ(ValuesOf(*site)->get_TimeZone(&seconds), S_OK);
        EXPECT_EQ(seconds, c.seconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The last ScopedEnv is gone by now, so the C library reads TZ again and does not keep the
    // zone of the last case for the tests that follow.
    tzset();
}

TEST_F(PropertiesE2eTest, TimeSettingsLoadTheirModeAndStoreTheChosenZone) {
    com::ComPtr<IQVXSite> site = CreateSite();
    com::ComPtr<IQVXSiteValues> values = ValuesOf(*site);

    const struct {
        const char16_t* server1;
        const char16_t* server2;
        bool network;
    } modes[] = {{u"0.0.0.0", u"0.0.0.0", false}, {u"0.0.0.0", u"10.0.0.7", true}};

    for (const auto& mode : modes) {
        ASSERT_EQ(values->NTPServers(mode.server1, mode.server2), S_OK);
        QPointer<TfrmSiteProperties> dialog = SiteDialog(*site, false);
        EXPECT_EQ(dialog->NetworkTimeButton().isChecked(), mode.network);
        EXPECT_EQ(dialog->TimeServer(1).isEnabled(), mode.network);
        // Offline: no site time, and the local clock cannot be set.
        EXPECT_EQ(dialog->SiteTimeLabel().text(), QStringLiteral("Offline"));
        EXPECT_FALSE(dialog->DateEdit().isEnabled());
        EXPECT_FALSE(dialog->ApplyTimeButton().isEnabled());
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<TfrmSiteProperties> dialog = SiteDialog(*site, false);
    // An address ending in 255 is refused, and so is one starting with 0 further down. Each
    // refusal shows its message, turns to the page with the field and keeps the dialog open, so
    // the same dialog can be corrected and tried again.
    dialog->TimeServer(1).setText(QStringLiteral("10.0.0.255"));
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Invalid Time Server 1 address"));
    EXPECT_EQ(dialog->Pages().currentIndex(), static_cast<int>(SitePage::Time));
    EXPECT_TRUE(dialog->isVisible());
    dialog->TimeServer(1).setText(QStringLiteral("0.1.2.3"));
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Invalid Time Server 1 address"));
    // All zeros count as no server rather than as a bad address. That is accepted here, while the
    // second server is still set.
    dialog->TimeServer(1).setText(QStringLiteral("0.0.0.0"));
    dialog->ZoneBox().setCurrentIndex(
        dialog->ZoneBox().findText(QStringLiteral("(GMT+05:45) Asia/Kathmandu")));
    // Prompts from the refused attempts are already recorded, so the check compares the count
    // before and after instead of expecting none.
    const std::size_t before = m_prompter.Prompts().size();
    dialog->Ok();
    EXPECT_EQ(m_prompter.Prompts().size(), before) << "offline: no restart question";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    int zone = 0;
    ASSERT_EQ(values->get_TimeZone(&zone), S_OK);
    // Five hours and 45 minutes: 5 * 3600 + 45 * 60 = 20700 seconds.
    EXPECT_EQ(zone, 20700);
    EXPECT_EQ(Text(*values, &IQVXSiteValues::get_TimeZoneName),
              QStringLiteral("(GMT+05:45) Asia/Kathmandu"));
    EXPECT_EQ(Text(*values, &IQVXSiteValues::get_Time2), QStringLiteral("10.0.0.7"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A stored zone name of another system falls back to the computer's zone.
    ASSERT_EQ(values->put_TimeZoneName(u"(GMT+01:00) W. Europe Standard Time"), S_OK);
    dialog = SiteDialog(*site, false);
    EXPECT_EQ(dialog->ZoneBox().currentText(), QStringLiteral("(GMT+00:00) UTC"));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, AccountChangesThatFailShowTheirTextAndKeepTheValues) {
    com::ComPtr<IQVXSite> site = CreateSite();
    QPointer<TfrmSiteProperties> dialog = SiteDialog(*site, false);
    // A copy of the form taken before the failed change, to compare the account with afterwards.
    const SiteForm before = dialog->Form();
    // The callback now reports a failure. The dialog turns this code into its text, keeps the old
    // name and password, and does not count as modified.
    m_accountCode = -3;
    m_prompter.QueueAnswer(kIdOk);
    dialog->EditAccount(SiteAccount::Manager);
    EXPECT_EQ(LastPrompt(), QStringLiteral("New password and Confirm password don't match!"));
    EXPECT_EQ(dialog->Form().accounts[1].name, before.accounts[1].name);
    EXPECT_EQ(dialog->Form().accounts[1].password, before.accounts[1].password);
    EXPECT_FALSE(dialog->Presenter().Modified());
    // With code 0 and a name the callback succeeds. Entry 1 of the accounts is the manager's, and
    // the change marks the dialog as modified.
    m_accountCode = 0;
    m_accountName = QStringLiteral("boss");
    m_accountPassword = QStringLiteral("pw");
    dialog->EditAccount(SiteAccount::Manager);
    EXPECT_EQ(dialog->Form().accounts[1].name, QStringLiteral("boss"));
    EXPECT_EQ(dialog->AccountButton(SiteAccount::Manager).text(),
              QStringLiteral("Edit Manager Username/Password"));
    EXPECT_TRUE(dialog->Presenter().Modified());
    // The dialog now has a change, so closing it asks whether to save; No discards the new
    // account.
    m_prompter.QueueAnswer(kIdNo);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, MasterUnitEnablesMailAndRefusesHalfAMailServer) {
    com::ComPtr<IQVXSite> site = CreateSite();
    com::ComPtr<IQVXUnitObj> jyr = AddUnit(*site, ID_QVXQarUnit, 0);
    com::ComPtr<IQVXUnitObj> merq = AddUnit(*site, ID_QVXTykUnit, 1);
    QPointer<TfrmSiteProperties> dialog = SiteDialog(*site, false, {jyr, merq});
    ASSERT_EQ(dialog->MasterBox().count(), 3);
    // Entry 0 is <None> and the units follow in the order they were passed, so index 2 is the
    // second unit.
    dialog->MasterBox().setCurrentIndex(2);
    EXPECT_TRUE(dialog->MailGroup().isEnabled());
    // Server address and email belong together: either one alone is refused with its own message,
    // and the dialog stays open until both are set.
    dialog->SmtpEdit().setText(QStringLiteral("10.0.0.5"));
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(),
              QStringLiteral("If the SMTP Server IP Address is set\r\nthen the Email Address "
                             "cannot be blank"));
    dialog->SmtpEdit().clear();
    dialog->EmailEdit().setText(QStringLiteral("desk@example.org"));
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(),
              QStringLiteral("If the Email Address is set then the\r\nSMTP Server IP Address "
                             "must be set"));
    dialog->SmtpEdit().setText(QStringLiteral("10.0.0.5"));
    dialog->Ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The chosen unit is stored as 1 and the other one as 2, so OK writes to the units as well as
    // to the site's values.
    LONG master = 0;
    ASSERT_EQ(merq->get_CtrlMaster(&master), S_OK);
    EXPECT_EQ(master, 1);
    ASSERT_EQ(jyr->get_CtrlMaster(&master), S_OK);
    EXPECT_EQ(master, 2);
    com::ComPtr<IQVXSiteValues> values = ValuesOf(*site);
    EXPECT_EQ(Text(*values, &IQVXSiteValues::get_SMTPServerEmail),
              QStringLiteral("desk@example.org"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, NewUnitOffersTheFreeIdsAndRefusesPastedFaults) {
    com::ComPtr<IQVXSite> site = CreateSite();
    AddUnit(*site, ID_QVXQarUnit, 0);
    AddUnit(*site, ID_QVXQarUnit, 2);
    com::ComPtr<IQVXUnitObj> unit = m_service.CreateUnit();
    ASSERT_EQ(unit->CreateUnit(ID_QVXQarUnit), S_OK);
    ASSERT_EQ(unit->put_Name(u"ROOM"), S_OK);
    // Ids 0 and 2 are taken, which are bits 0 and 2 or 0b101. The complement marks the rest as
    // free, including bits 8 to 15, yet the box stops at 7, so it offers 1 and 3 to 7.
    QPointer<TfrmUnitProperties> dialog =
        UnitDialog(*unit, true, site.Get(), static_cast<std::uint16_t>(~0b101u));
    QStringList ids;
    for (int i = 0; i < dialog->DeviceIdBox().count(); ++i) {
        ids.append(dialog->DeviceIdBox().itemText(i));
    }
    EXPECT_EQ(ids, QStringList({"1", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(dialog->DeviceIdBox().currentText(), QStringLiteral("1"));
    EXPECT_TRUE(dialog->DeviceIdBox().isEnabled());
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral(" Unit Properties - <New Unit>")));
    EXPECT_FALSE(dialog->CountryBox().isVisibleTo(dialog)) << "type 51 has no telephone";
    EXPECT_EQ(dialog->MeterBox().count(), 9);
    for (int page = 0; page < dialog->Pages().count(); ++page) {
        dialog->Pages().setCurrentIndex(page);
        test::SaveScreenshot(*dialog, QStringLiteral("console-unit-properties-new-%1").arg(page));
    }

    // A paste with one wrong character is refused as a whole: the field stays empty instead of
    // taking the digits 1, 2 and 4.
    QApplication::clipboard()->setText(QStringLiteral("12a4"));
    dialog->PinEdit().clear();
    dialog->PinEdit().paste();
    EXPECT_TRUE(dialog->PinEdit().text().isEmpty());
    // The space makes this name unacceptable, and the selected old text survives the refused
    // paste. The next paste shows that lower case is no fault: it is accepted and turned into
    // capitals.
    QApplication::clipboard()->setText(QStringLiteral("room 1"));
    dialog->NameEdit().selectAll();
    dialog->NameEdit().paste();
    EXPECT_EQ(dialog->NameEdit().text(), QStringLiteral("ROOM"));
    QApplication::clipboard()->setText(QStringLiteral("hall-2"));
    dialog->NameEdit().selectAll();
    dialog->NameEdit().paste();
    EXPECT_EQ(dialog->NameEdit().text(), QStringLiteral("HALL-2"));
    // The pin is still empty from the refused paste, so OK stops at it and turns to the General
    // page.
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Front panel pin must be 4 digits"));
    EXPECT_EQ(dialog->Pages().currentIndex(), static_cast<int>(UnitPage::General));

    // DHCP on: addresses are neither checked nor written, filters still are.
    dialog->PinEdit().setText(QStringLiteral("4321"));
    // A click toggles the box, so it is clicked just when it is off.
    if (!dialog->DhcpBox().isChecked()) {
        dialog->DhcpBox().click();
    }
    ASSERT_TRUE(dialog->DhcpBox().isChecked());
    EXPECT_FALSE(dialog->IpEdit().isEnabled());
    // Setting the text from code works although the field is disabled. The address must not reach
    // the unit, which is checked at the end against the address stored before the final OK.
    dialog->IpEdit().setText(QStringLiteral("10.9.9.9"));
    dialog->FilterEdit(2).setText(QStringLiteral("10.1.1.255"));
    m_prompter.QueueAnswer(kIdOk);
    dialog->Ok();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Invalid IP Filter"));
    EXPECT_EQ(dialog->Pages().currentIndex(), static_cast<int>(UnitPage::Comm));
    const QString storedIp = Text(*unit, &IQVXUnitObj::get_IPAddr);
    dialog->FilterEdit(2).setText(QStringLiteral("10.1.1.7"));
    dialog->Ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Text(*unit, &IQVXUnitObj::get_Name), QStringLiteral("HALL-2"));
    EXPECT_EQ(Text(*unit, &IQVXUnitObj::get_FrontPanelPasscode), QStringLiteral("4321"));
    EXPECT_EQ(Text(*unit, &IQVXUnitObj::get_IPAddr), storedIp);
    VARIANT_BOOL dhcp = VARIANT_FALSE;
    ASSERT_EQ(unit->get_DHCP(&dhcp), S_OK);
    // Compared with VARIANT_FALSE because COM represents true as -1, not 1; any nonzero value
    // passes.
    EXPECT_NE(dhcp, VARIANT_FALSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, CancelWithChangesThenYesStoresTheValuesAndStaysCancel) {
    com::ComPtr<IQVXSite> site = CreateSite();
    com::ComPtr<IQVXUnitObj> unit = AddUnit(*site, ID_QVXQarUnit, 0);
    // A four digit pin and DHCP let the values pass the dialog's checks, so the save under test is
    // not stopped by something unrelated.
    ASSERT_EQ(unit->put_FrontPanelPasscode(u"1234"), S_OK);
    ASSERT_EQ(unit->put_DHCP(VARIANT_TRUE), S_OK);
    QPointer<TfrmUnitProperties> dialog = UnitDialog(*unit, false, site.Get(), 0);
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral(" - Device ID 0")));
    EXPECT_EQ(dialog->DeviceIdBox().count(), 1) << "the unit's own id";
    dialog->RoomEdit().setText(QStringLiteral("Board room"));
    m_prompter.QueueAnswer(kIdCancel);
    dialog->reject();
    EXPECT_EQ(LastPrompt(), QStringLiteral("Save Changes to Unit Properties?"));
    ASSERT_TRUE(dialog->isVisible());
    // Yes stores the values, but the dialog still ends as rejected: a caller that looks at the
    // result alone would not learn that the unit has changed.
    m_prompter.QueueAnswer(kIdYes);
    dialog->reject();
    EXPECT_FALSE(dialog && dialog->isVisible());
    // A dialog that is already deleted has no result to read and is taken as rejected.
    EXPECT_EQ(dialog ? dialog->result() : QDialog::Rejected, QDialog::Rejected);
    EXPECT_EQ(Text(*unit, &IQVXUnitObj::get_Room), QStringLiteral("Board room"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, ConnectedUnitAsksForARestartOnlyForNetworkChanges) {
    // A fatal failure inside StartSim leaves that function alone; the wrapper ends the test here
    // as well.
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
    Window();
    TQVXSiteItem& item = ConnectedSite(1);
    IQVXUnitObj& unit = *item.Units().GetItem(0)->Unit();
    // Starts from a complete, valid static configuration. With DHCP off the address fields take
    // part, so the later change of the address counts as a network change and OK is not refused
    // for another field.
    ASSERT_EQ(unit.put_DHCP(VARIANT_FALSE), S_OK);
    ASSERT_EQ(unit.put_IPAddr(u"192.168.1.20"), S_OK);
    ASSERT_EQ(unit.put_Subnet(u"255.255.255.0"), S_OK);
    ASSERT_EQ(unit.put_FrontPanelPasscode(u"1234"), S_OK);
    const QString restart = QStringLiteral("This Unit will need to be Restarted");

    QPointer<TfrmUnitProperties> dialog = UnitDialog(unit, false, &item.Site(), 0);
    EXPECT_FALSE(dialog->DeviceIdBox().isEnabled());
    for (int page = 0; page < dialog->Pages().count(); ++page) {
        dialog->Pages().setCurrentIndex(page);
        test::SaveScreenshot(*dialog,
                             QStringLiteral("console-unit-properties-existing-%1").arg(page));
    }
    dialog->Pages().setCurrentIndex(0);
    // The room is not a network setting, so OK stores it without asking for a restart.
    dialog->RoomEdit().setText(QStringLiteral("Lobby"));
    dialog->Ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(PromptsStartingWith(restart), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialog = UnitDialog(unit, false, &item.Site(), 0);
    dialog->IpEdit().setText(QStringLiteral("192.168.1.21"));
    // Taken before OK, so the search below considers just what the simulator receives from here on
    // and cannot match an earlier reset.
    const std::uint64_t from = m_sim->NextSequence();
    m_prompter.QueueAnswer(kIdYes);
    dialog->Ok();
    EXPECT_EQ(PromptsStartingWith(restart), 1);
    const auto reset = m_sim->WaitForReceived(
        [](const sim::Received& r) {
            return r.kind == sim::Received::Kind::Frame && r.frame.command == sim::cmd::kReset &&
                   r.frame.deviceType == kJyr.deviceType && r.frame.deviceId == kJyr.deviceId;
        },
        test::kEventWaitMs,
        from);
    EXPECT_TRUE(reset.has_value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Disconnect(item);
}

TEST_F(PropertiesE2eTest, ApplyingTheTimeSetsEverySimulatedUnitsClock) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}, {kMerq}}));
    Window();
    TQVXSiteItem& item = ConnectedSite(2);
    std::vector<com::ComPtr<IQVXUnitObj>> units;
    for (int i = 0; i < item.Units().Count(); ++i) {
        // Each entry holds its own reference to the unit while the list is handed to the dialog.
        units.emplace_back(item.Units().GetItem(i)->Unit());
    }
    QPointer<TfrmSiteProperties> dialog = SiteDialog(item.Site(), false, units);
    ASSERT_TRUE(dialog->LocalTimeButton().isChecked());
    EXPECT_TRUE(dialog->ApplyTimeButton().isEnabled());
    EXPECT_NE(dialog->SiteTimeLabel().text(), QStringLiteral("Offline"));
    for (int page = 0; page < dialog->Pages().count(); ++page) {
        dialog->Pages().setCurrentIndex(page);
        test::SaveScreenshot(*dialog,
                             QStringLiteral("console-site-properties-connected-%1").arg(page));
    }
    // With the PC clock switched off, the date and time entered below are sent, which makes the
    // expected words exact.
    dialog->UsePcClock().setChecked(false);
    dialog->DateEdit().setDate(QDate(2008, 12, 31));
    dialog->TimeEdit().setTime(QTime(23, 59, 58));
    const std::uint64_t from = m_sim->NextSequence();
    dialog->ApplyTimeButton().click();
    // Both waits start from the same sequence number, so the order in which the two units receive
    // their clocks does not matter.
    for (const sim::UnitAddress address : {kJyr, kMerq}) {
        const auto clock = m_sim->WaitForReceived(
            [address](const sim::Received& r) {
                return r.kind == sim::Received::Kind::Frame && r.frame.command == kClock &&
                       r.frame.deviceType == address.deviceType &&
                       r.frame.deviceId == address.deviceId;
            },
            test::kEventWaitMs,
            from);
        ASSERT_TRUE(clock.has_value()) << int(address.deviceType);
        // Day, month and year; hour, minute, second and weekday (4: Wednesday).
        EXPECT_EQ(clock->frame.Word(0), 0x1F0C07D8u);
        EXPECT_EQ(clock->frame.Word(1), 0x173B3A04u);
    }

    // A restart change on a connected site: Yes resets the units a second later, also after
    // the dialog has gone.
    dialog->Pages().setCurrentIndex(static_cast<int>(SitePage::Time));
    dialog->NetworkTimeButton().click();
    dialog->TimeServer(1).setText(QStringLiteral("10.0.0.7"));
    m_prompter.QueueAnswer(kIdYes);
    // Taken before OK, because the reset may be counted from the moment the question is answered.
    const std::uint64_t beforeReset = m_sim->NextSequence();
    dialog->Ok();
    EXPECT_EQ(PromptsStartingWith(QStringLiteral("All units in the site")), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog must really be gone here, otherwise the waiting below would not show that the
    // delayed reset works without it.
    EXPECT_FALSE(dialog);
    // One millisecond short of the second no reset may have arrived; the next step reaches 1000 ms
    // and releases it.
    m_timers.Advance(999);
    EXPECT_FALSE(m_sim->WaitForFrame(sim::cmd::kReset, 0, -1, beforeReset).has_value());
    m_timers.Advance(1);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->WaitForFrame(sim::cmd::kReset, 0, -1, beforeReset).has_value(); }));
    Disconnect(item);
}

TEST_F(PropertiesE2eTest, NewSiteAndNewUnitThroughTheMainWindow) {
    TfrmMain& window = Window();
    ASSERT_TRUE(window.Action(A::NewSite)->isEnabled());
    // The first round cancels the dialog and answers No, so no site may be added. Both the step
    // and the answer are set up before the trigger, which blocks until the dialog has closed.
    OnModal([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    m_prompter.QueueAnswer(kIdNo);
    window.Action(A::NewSite)->trigger();
    EXPECT_EQ(window.SiteMan().Sites().Count(), 0);

    OnModal([](QWidget& modal) {
        // The cast to a reference throws if another dialog has opened, so the step cannot go on
        // with the wrong one.
        auto& dialog = dynamic_cast<TfrmSiteProperties&>(modal);
        dialog.NameEdit().setText(QStringLiteral("Ballroom"));
        dialog.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("East wing"));
        dialog.Ok();
    });
    window.Action(A::NewSite)->trigger();
    ASSERT_EQ(window.SiteMan().Sites().Count(), 1);
    IQVXSite& site = window.SiteMan().SelectedSite()->Site();
    com::Bstr text;
    ASSERT_EQ(site.get_Name(&text), S_OK);
    EXPECT_EQ(QString::fromStdU16String(text), QStringLiteral("Ballroom"));
    ASSERT_EQ(site.get_Description(&text), S_OK);
    EXPECT_EQ(QString::fromStdU16String(text), QStringLiteral("East wing"));

    // The pin and DHCP are set so that OK passes the checks: a new unit needs a four digit pin,
    // and with DHCP on its addresses are not checked. The id is picked by its text, not by its
    // position in the box.
    OnModal([](QWidget& modal) {
        auto& dialog = dynamic_cast<TfrmUnitProperties&>(modal);
        dialog.NameEdit().setText(QStringLiteral("STAGE"));
        dialog.PinEdit().setText(QStringLiteral("1234"));
        dialog.DhcpBox().setChecked(true);
        dialog.DeviceIdBox().setCurrentIndex(dialog.DeviceIdBox().findText(QStringLiteral("3")));
        dialog.Ok();
    });
    window.Action(A::AddQVXQar)->trigger();
    TQVXSiteItem& item = *window.SiteMan().SelectedSite();
    ASSERT_EQ(item.Units().Count(), 1);
    // The menu action decides the type, the dialog the device id.
    EXPECT_EQ(item.Units().GetItem(0)->TypeID(), 51);
    EXPECT_EQ(item.Units().GetItem(0)->GetDeviceID(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PropertiesE2eTest, FirmwareLoaderResetsOnceWhenEveryUnitHasFinished) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}, {kMerq}}));
    TfrmMain& window = Window();
    TQVXSiteItem& item = ConnectedSite(2);
    const std::filesystem::path file = m_env.Root() / "update.mdo";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the loader reads it. The date comes from the first line and the version from the second:
    // 20081231 is shown as 12/31/2008, and the comma of "4.2, 17" is dropped.
    std::ofstream(file) << "DOVRANCE FIRMWARE 20081231\nVERSION 4.2, 17\nbody\n";

    QPointer<TQVXFirmLoaderFrm> loader = new TQVXFirmLoaderFrm(m_context, &window);
    ASSERT_TRUE(loader->SetSite(item.Site()));
    EXPECT_EQ(loader->Units().topLevelItemCount(), 2);
    loader->ChooseFile(QString::fromStdString(file.string()));
    EXPECT_EQ(loader->VersionLabel().text(),
              QStringLiteral("Firmware File: 4.2 17 \"Date 12/31/2008\""));
    loader->show();
    // Upload asks before it starts, so the answer has to be waiting. From then on both units are
    // pending and the button is disabled.
    m_prompter.QueueAnswer(kIdYes);
    loader->Upload();
    EXPECT_EQ(loader->Presenter().Pending(), 2);
    EXPECT_FALSE(loader->UploadButton().isEnabled());

    // Reports of the units: one finishes twice while the other still programs its flash.
    const std::uint64_t from = m_sim->NextSequence();
    m_sim->SendReport(kJyr, UploadReportFrame(kJyr, 1, 40, "Upload"));
    // The Upload cell of a unit's row, found by its device id.
    const auto cell = [&loader](sim::UnitAddress unit) {
        // Column 2 holds the device id and column 4 the progress. The lookup relies on the units
        // having different ids; with none or two matching rows it returns a text that no check
        // expects.
        const QList<QTreeWidgetItem*> rows =
            loader->Units().findItems(QString::number(unit.deviceId), Qt::MatchExactly, 2);
        return rows.size() == 1 ? rows[0]->text(4) : QStringLiteral("<no row>");
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return cell(kJyr) == QStringLiteral("40%"); }));
    test::SaveScreenshot(*loader, QStringLiteral("console-firmware-loader-uploading"));
    // Status 255 ends a unit's upload. The report is sent twice, and the repeat must not be
    // counted for the other unit: one has to remain pending.
    m_sim->SendReport(kJyr, UploadReportFrame(kJyr, 255, 100, "FLASH"));
    m_sim->SendReport(kJyr, UploadReportFrame(kJyr, 255, 100, "FLASH"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return loader->Presenter().Pending() == 1; }));
    // 100 percent with status 1 does not finish the unit. Its upload has arrived, but it is still
    // programming its flash, so the reset has to wait.
    m_sim->SendReport(kMerq, UploadReportFrame(kMerq, 1, 100, "Flash"));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return cell(kMerq) == QStringLiteral("Programming Flash"); }));
    EXPECT_FALSE(m_sim->WaitForFrame(sim::cmd::kReset, 0, -1, from).has_value());
    // A unit that refuses the firmware is finished too. As the last one pending it releases the
    // reset, even though it was not upgraded.
    m_sim->SendReport(kMerq, UploadReportFrame(kMerq, 255, 100, "NotCompatible"));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->WaitForFrame(sim::cmd::kReset, 0, -1, from).has_value(); }));
    EXPECT_EQ(cell(kJyr), QStringLiteral("Finished/Upgraded"));
    EXPECT_EQ(cell(kMerq), QStringLiteral("Not Compatible"));
    EXPECT_EQ(loader->Presenter().Pending(), 0);

    // The connected unit leaves: the loader says so and closes.
    m_prompter.QueueAnswer(kIdOk);
    Disconnect(item);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !loader || !loader->isVisible(); }));
    EXPECT_EQ(LastPrompt(),
              QStringLiteral("The Connected unit has disconnected.  Closing the Firmware Loader."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing also has to clear the shared instance once the deferred deletion has run, or later
    // code would find a loader that no longer exists.
    EXPECT_FALSE(TQVXFirmLoaderFrm::Instance());
}

// These tests read files and labels alone, so the fixture without the simulated site is enough.
class FirmwareLoaderTest : public test::ConsoleFixture {};

// The file offered when the loader opens: the user's own firmware file first, then the one the
// release ships, else none.
TEST_F(FirmwareLoaderTest, OffersTheUsersFirmwareFileFirst) {
    const std::filesystem::path data = m_env.Root() / "data";
    const std::filesystem::path share = m_env.Root() / "share";
    // The two file names differ in the case of their first letter, which matters on file systems
    // that tell them apart.
    const std::filesystem::path own = data / "Firmware" / "Dovrance.mdo";
    const std::filesystem::path shipped = share / "Firmware" / "dovrance.mdo";
    std::filesystem::create_directories(shipped.parent_path());
    std::ofstream(shipped) << "DOVRANCE FIRMWARE 20081231\nVERSION 4.2, 17\n";
    // The file is looked up when a loader is created, so each call builds a new context and
    // loader. The texts are copied before the loader is deleted, and it is deleted while the
    // context it was given still exists.
    const auto offered = [&] {
        ConsoleContext context(m_service, m_prompter, m_timers, TQvxDirectories(data, share));
        auto* loader = new TQVXFirmLoaderFrm(context, nullptr);
        const QString file = loader->FileBox().text();
        const QString version = loader->VersionLabel().text();
        delete loader;
        return std::pair{file.toStdString(), version.toStdString()};
    };
    EXPECT_EQ(offered().first, shipped.string()) << "the firmware folder is empty";
    EXPECT_EQ(offered().second, "Firmware File: 4.2 17 \"Date 12/31/2008\"");
    // A stream does not create missing folders, and this test creates just the shared one itself,
    // so the user's firmware folder has to exist by now. Its file wins over the shipped one, and
    // the date 20100102 reads 01/02/2010, month first.
    std::ofstream(own) << "DOVRANCE FIRMWARE 20100102\nVERSION 5.0, 3\n";
    EXPECT_EQ(offered(),
              std::pair(own.string(), std::string("Firmware File: 5.0 3 \"Date 01/02/2010\"")));
    // With both files gone, the file box and the version label are both empty.
    std::filesystem::remove(own);
    std::filesystem::remove(shipped);
    EXPECT_EQ(offered(), std::pair(std::string(), std::string()));
}

}  // namespace
}  // namespace shell
