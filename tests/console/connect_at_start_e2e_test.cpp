// The console told on its command line to connect, as the demo starts it, and a unit found by
// discovery that leads to its site.

#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/device_connection.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/system_settings.h"
#include "console/shell/unit_item.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/sim/discovery_responder.h"
#include "tests/support/sim_units.h"

namespace shell {
namespace {

using ::test::kJyr;
using ::test::kMerq;
using ::test::kPlux;

// Runs the console against a simulated site. The context, the scripted prompter, the manual timers
// and the simulator come from the base; this class adds the main window's host and the conditions
// the tests wait for.
class ConnectAtStartE2eTest : public test::SimSiteFixture {
  protected:
    ConnectAtStartE2eTest() {
        // The data folder has to be ready before a test opens the window. This is an EXPECT
        // because the ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(PrepareDataFolder(m_context.directories, ConsoleRegistry(), m_prompter));
    }

    ~ConnectAtStartE2eTest() override {
        // Success notices run out on the manual timers.
        for (int done = 0; done < 3000; done += 100) {
            m_timers.Advance(100);
        }
        // Widgets closed with deleteLater go when their deferred delete is delivered; the null
        // receiver means those of all objects. This runs before m_host is destroyed, as a
        // destructor's body comes before its members.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // True once the site has exactly `units` units, its data is current and each unit is in state
    // 2. It is meant for polling: while units are still arriving the count differs and it just
    // says false.
    bool Online(TQVXSiteItem& item, int units) {
        if (item.Units().Count() != units || item.GetQuality() != QUALITY_CURRENT) {
            return false;
        }
        for (int i = 0; i < units; ++i) {
            if (item.Units().GetItem(i)->State() != 2) {
                return false;
            }
        }
        return true;
    }

    std::string BootLog() const {
        // The file is opened anew at each call, so a polling caller sees lines added since. A file
        // that is not there yet reads as an empty string.
        std::ifstream in(m_context.directories.BootLogFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool Asked(const QString& kind) const {
        for (const auto& prompt : m_prompter.Prompts()) {
            if (prompt.kind == kind) {
                return true;
            }
        }
        return false;
    }

    // Built from the base's context and, as a member of the derived class, destroyed before it.
    test::MainWindowHost m_host{m_context};
};

// A new document connects with the default login filled in, so the units never ask; the
// start-up trace says when every unit is current.
TEST_F(ConnectAtStartE2eTest, NewDocumentPullsTheSiteWithTheDefaultLogin) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}, {kPlux}}));
    TSystemSettings& settings = m_context.SystemSettings();
    // The simulator takes the very login the settings hold as default, so the connection succeeds
    // without a question; any other login here would bring up the credential prompt that the test
    // rules out.
    m_sim->SetLogin({settings.ReadString(QStringLiteral("DefaultUser")).toStdString(),
                     settings.ReadString(QStringLiteral("DefaultPassword")).toStdString(),
                     'A'});
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_sim->Port());
    TfrmMain& window = m_host.Open({QStringLiteral("--connect"), address});
    window.show();
    TQVXSiteItem* item = window.SiteMan().SelectedSite();
    ASSERT_TRUE(item);
    EXPECT_EQ(window.SiteMan().ConnectingSite(), item);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(*item, 3); }));
    EXPECT_FALSE(Asked(QStringLiteral("UserPasswordDialog")));
    // The trace looks every half second.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // The manual timers stand still unless moved, so each poll moves them by one period of the
        // trace; waiting alone would not make it look.
        m_timers.Advance(500);
        return BootLog().find("Connected to " + address.toStdString() + ": 3 units current") !=
               std::string::npos;
    })) << BootLog();
    short port = 0;
    item->Site().get_TCPPort(&port);
    // The port comes back in a signed short, so one above 32767 reads as negative: 50000 comes as
    // -15536, and the cast turns it back into 50000.
    EXPECT_EQ(static_cast<std::uint16_t>(port), m_sim->Port());
    item->Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
}

TEST_F(ConnectAtStartE2eTest, AddressThatDoesNotReadIsSaidAndNothingConnects) {
    // Queued before the window opens, since the message comes up on the way and needs its answer
    // ready. No events are processed before the checks, so the message must have been shown by the
    // time show() returns.
    m_prompter.QueueAnswer(kIdOk);
    TfrmMain& window = m_host.Open({QStringLiteral("--connect"), QStringLiteral("a b")});
    window.show();
    ASSERT_FALSE(m_prompter.Prompts().empty());
    EXPECT_TRUE(m_prompter.Prompts().back().text.startsWith(QStringLiteral("--connect needs")));
    EXPECT_FALSE(window.SiteMan().ConnectingSite());
    EXPECT_FALSE(window.SiteMan().SelectedSite());
}

// The connect dialog lists the units discovery found; each one's address leads to the site.
TEST_F(ConnectAtStartE2eTest, FoundUnitsAddressLeadsToTheSite) {
    sim::SiteOptions options;
    options.units = {{kMerq}, {kJyr}};
    options.listenAtUnitAddresses = true;
    ASSERT_NO_FATAL_FAILURE(StartSim(std::move(options)));
    sim::DiscoveryResponder responder(*m_sim, DiscoveryResponderOptions());
    std::string error;
    ASSERT_TRUE(responder.Start(&error)) << error;
    TfrmMain& window = m_host.Open();
    TQVXSiteItem* item = window.SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(item);
    PointSite(item->Site());

    auto* dialog = new TfrmDeviceConnection(
        window.SiteMan(), {.setUseDefaultCredentials = {}, .closed = {}}, &window);
    dialog->show();
    // Three entries are the manual entry at index 0 and the two units found, so the loop below
    // starts at 1.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ConnectionList().count() == 3; }));
    QString found;
    for (int entry = 1; entry < 3; ++entry) {
        dialog->ConnectionList().setCurrentIndex(entry);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test emits it to make the dialog take the entry.
        emit dialog->ConnectionList().activated(entry);
        if (dialog->Presenter().Current().DeviceType == ID_QVXTykUnit) {
            found = dialog->Presenter().Current().ConnectionString;
        }
    }
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(found, QStringLiteral("127.0.3.2"));

    // The simulated units listen at the site's port where real ones listen on 23.
    ASSERT_EQ(item->Site().put_TCPAddress(found.toStdU16String()), S_OK);
    item->Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Online(*item, 2); }));
    item->Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
}

}  // namespace
}  // namespace shell
