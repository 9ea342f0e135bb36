// The one connection of the site manager against the simulated site, and the events of the
// service and of the USB locator reaching the console's GUI thread through the manager and
// the listener component.

#include <QCoreApplication>
#include <thread>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/service_error.h"
#include "service/idl/channel_interfaces.h"
#include "tests/console/site_manager_fixture.h"
#include "tests/sim/command_traits.h"
#include "tests/support/sim_units.h"

namespace shell {
namespace {

using ::test::kMerq;
using ::test::kJyr;

// Runs the site manager's single connection against a simulated site and checks what reaches its
// scripted owner. A test starts the simulator, points a site at it, calls Connect and then pumps
// the event loop until the wanted state appears, because the service reports from its own threads.
// NewPointedSite, WaitForFinish and AllOnline carry these steps, and DisconnectAndSettle ends most
// connections before the simulator goes away. Other tests fire USB locator events or call the
// manager's handler directly, and need no such waiting.
class SiteConnectionTest : public SiteManagerFixture {
  protected:
    // A new site pointed at the simulator.
    TQVXSiteItem* NewPointedSite() {
        TQVXSiteItem* item = m_manager->Sites().NewSite();
        // A function that returns a value cannot use ASSERT, so a failed creation is recorded here
        // and comes back as null for the caller to check.
        EXPECT_TRUE(item);
        if (item) {
            PointSite(item->Site());
        }
        return item;
    }

    bool WaitForFinish(int code) {
        // Searches every event recorded so far, not only new ones. A finish that arrived before
        // the call counts, so a test waiting twice for one code has to clear the events in
        // between.
        return ProcessEventsUntil([&] {
            for (const auto& event : m_owner.EventsNamed("OnSiteAsyncFinish")) {
                if (event.args[0].toInt() == code) {
                    return true;
                }
            }
            return false;
        });
    }

    bool AllOnline(const TQVXSiteItem& item, int count) {
        // The count comes first, so that a wait does not end while only some of the units have
        // been found. State 2 is online.
        if (item.Units().Count() != count) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (item.Units().GetItem(i)->State() != 2) {
                return false;
            }
        }
        return true;
    }

    // Waits until the connection has ended and the service's site has let go of it.
    void DisconnectAndSettle(TQVXSiteItem& item) {
        item.Disconnect();
        // A failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    }
};

TEST_F(SiteConnectionTest, PullIntoAnEmptySiteAddsEveryFoundUnitOnlineAndSelectsTheFirst) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}}));
    TQVXSiteItem* item = NewPointedSite();
    ASSERT_TRUE(item);
    item->Connect(stDevice);
    // No events have been processed yet: Connect claims the manager's connection and moves the
    // site to state 2 before it returns.
    EXPECT_EQ(m_manager->ConnectingSite(), item);
    EXPECT_EQ(item->State(), 2);
    EXPECT_EQ(item->Kind(), 1);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    // The open report and the units coming online are separate events, so each gets its own wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return AllOnline(*item, 2); }));
    // The pairs are object type and device id, in the order of the item list.
    EXPECT_EQ(UnitsOf(*item), (std::vector<std::pair<int, int>>{{50, 1}, {51, 0}}));
    ASSERT_TRUE(item->SelectedUnit());
    const auto selections = m_owner.EventsNamed("OnUnitSelectionChange");
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back().args[1], test::ScriptedOwner::Item(item->SelectedUnit()))
        << "the first unit found stays selected";
    EXPECT_TRUE(m_manager->IsSiteConnected());

    // Connect while connected does nothing.
    TQVXSiteItem* other = m_manager->Sites().NewSite();
    other->Connect(stDevice);
    EXPECT_EQ(m_manager->ConnectingSite(), item);
    // State 0 is a site that never connected, while a site whose connection has ended goes to 1,
    // as checked below.
    EXPECT_EQ(other->State(), 0);

    // Cleared here so that the count at the end covers the disconnect alone.
    m_owner.ClearEvents();
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
    EXPECT_EQ(item->State(), 1);
    EXPECT_EQ(m_manager->ConnectingSite(), nullptr);
    for (int i = 0; i < item->Units().Count(); ++i) {
        EXPECT_EQ(item->Units().GetItem(i)->State(), 1);
    }
    EXPECT_EQ(m_owner.Count("OnSiteAsyncFinish"), 0) << "the sink is gone with the connection";
}

TEST_F(SiteConnectionTest, ConnectDuringAConnectionDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    TQVXSiteItem* first = NewPointedSite();
    TQVXSiteItem* second = NewPointedSite();
    // Nothing pumps events between the three calls, so the first connection is still being set up
    // when the others come. Both the second site and a repeat on the first are ignored.
    first->Connect(stDevice);
    // Still connecting: the service's site is not yet Connected.
    second->Connect(stDevice);
    first->Connect(stDevice);
    EXPECT_EQ(m_manager->ConnectingSite(), first);
    EXPECT_EQ(second->State(), 0);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    // A single finish shows that neither extra call started an opening of its own.
    EXPECT_EQ(m_owner.Count("OnSiteAsyncFinish"), 1);
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*first));
}

TEST_F(SiteConnectionTest, NotSetSyncTypeStartsNothing) {
    TQVXSiteItem* item = m_manager->Sites().NewSite();
    ASSERT_TRUE(item->Units().CreateUnit(50));
    // With stPrompt the manager asks the owner, whose answer here is stNotSet; with stNotSet
    // passed directly the result is the same. Neither call claims the connection or changes the
    // site's state.
    m_owner.syncType = stNotSet;
    item->Connect(stPrompt);
    item->Connect(stNotSet);
    EXPECT_EQ(m_manager->ConnectingSite(), nullptr);
    EXPECT_EQ(item->State(), 0);
    EXPECT_EQ(m_owner.queries.back(), "SyncTypeQuery");
}

TEST_F(SiteConnectionTest, PushOffersTheRestartOnceWhenTheSiteFirstBecomesCurrent) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    TQVXSiteItem* item = NewPointedSite();
    ASSERT_TRUE(item->Units().CreateUnit(50));
    // A unit made by hand gets device id 0, while the simulated one answers at 1. The test
    // therefore goes on with a document that holds the matching id.
    ASSERT_EQ(item->Units().GetItem(0)->GetDeviceID(), 0);
    // The document's unit at the simulator's address.
    m_manager->Sites().Clear();
    const QString document = MakeDocument("push.dvn", {{50, 1}});
    ASSERT_TRUE(m_manager->OpenDocument(document));
    // Clearing the sites ended the first item, so the pointer has to be taken again from the
    // opened document.
    item = m_manager->SelectedSite();
    PointSite(item->Site());
    item->Connect(stDocument);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_owner.restartOffers.empty(); }));
    EXPECT_EQ(m_owner.restartOffers[0], item);
    // Once the offer is made, the pending mark and the sync type are both reset, so a later event
    // finds nothing left to offer.
    EXPECT_FALSE(item->RestartPending());
    EXPECT_EQ(item->SyncType(), stNotSet);
    // Later quality changes offer nothing more.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_owner.restartOffers.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
}

TEST_F(SiteConnectionTest, PushOfAnotherThanTheSelectedSiteOffersTheRestartWhenItIsSelected) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    const QString document = MakeDocument("push.dvn", {{50, 1}});
    ASSERT_TRUE(m_manager->OpenDocument(document));
    TQVXSiteItem* pushed = m_manager->SelectedSite();
    PointSite(pushed->Site());
    // A new site becomes the selected one, which leaves the document's site unselected during its
    // push.
    TQVXSiteItem* other = m_manager->Sites().NewSite();
    ASSERT_EQ(m_manager->SelectedSite(), other);
    pushed->Connect(stDocument);
    // The push is finished but its site is not selected, so the offer is kept as a pending mark.
    // The owner hears nothing until the selection changes.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pushed->RestartPending(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_owner.restartOffers.empty());
    pushed->SetSelected(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_owner.restartOffers.empty(); }));
    EXPECT_EQ(m_owner.restartOffers, std::vector<TQVXSiteItem*>{pushed});
    EXPECT_FALSE(pushed->RestartPending());
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*pushed));
}

TEST_F(SiteConnectionTest, RefusedLoginsFinishWithLoginFailedThenTheSiteIsOffline) {
    sim::Faults faults;
    faults.refuseLogins = 4;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}, faults));
    // The handler gives credentials every time it is asked, so the login fails through the
    // simulator's refusals and not through a cancel.
    m_owner.onCredentials = [](TQVXSiteItem&, IQVXSite& site) {
        site.put_TCPUser(u"admin");
        site.put_TCPPass(u"secret");
        return true;
    };
    TQVXSiteItem* item = NewPointedSite();
    item->Connect(stDevice);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_LOGINFAILED));
    // The failure is reported while the connection is still held. The manager lets go of it
    // afterwards, so this needs a second wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_manager->ConnectingSite() == nullptr; }));
    EXPECT_EQ(item->State(), 1);
    // The request starts in the service but must be answered on the GUI thread, which is the
    // thread the test runs on.
    for (const std::thread::id thread : m_owner.credentialThreads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    // The loop above would also pass on an empty list, so at least one request is required.
    EXPECT_FALSE(m_owner.credentialThreads.empty());
}

TEST_F(SiteConnectionTest, SilentGreetingFinishesWithNoResponseThenClosed) {
    sim::Faults faults;
    // The simulator accepts the connection but stays silent at its greeting, so the opening can
    // end only by running out of time.
    faults.silentAt = sim::Phase::Greeting;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}, faults));
    TQVXSiteItem* item = NewPointedSite();
    item->Connect(stDevice);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_NORESPONSE));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_manager->ConnectingSite() == nullptr; }));
    EXPECT_EQ(item->State(), 1);
}

TEST_F(SiteConnectionTest, ClosingTheSiteWhileTheCredentialRequestWaitsCancelsIt) {
    sim::Faults faults;
    faults.refuseLogins = 1;
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}, faults));
    TQVXSiteItem* item = NewPointedSite();
    // The site is closed from within its own credential request. After that the item is gone, and
    // the test asks only the manager about it.
    m_owner.onCredentials = [this](TQVXSiteItem& closing, IQVXSite&) {
        m_manager->CloseSite(&closing);
        return false;
    };
    item->Connect(stDevice);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_owner.credentialThreads.empty(); }));
    EXPECT_EQ(m_manager->Sites().Count(), 0);
    EXPECT_EQ(m_manager->ConnectingSite(), nullptr);
    int logins = 0;
    // The log is read after the connection has ended, so a late second login could not be missed.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
    for (const sim::Received& received : m_sim->ReceivedLog()) {
        // Each login sends the user name as a line of its own, and the comparison adds 1 for each.
        // The refused first attempt accounts for the expected 1.
        logins += received.kind == sim::Received::Kind::Line && received.line == "admin";
    }
    EXPECT_EQ(logins, 1) << "no second login after the cancelled request";
}

TEST_F(SiteConnectionTest, SafetyMuteAndResetReachTheUnitsOnlyWithCommunication) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}, {kJyr}}));
    TQVXSiteItem* item = NewPointedSite();
    // While offline, the value is only stored. It is set back to false before connecting, so that
    // the later change to true is a real change.
    item->SetSafetyMute(false);
    item->SetSafetyMute(true);
    EXPECT_TRUE(item->SafetyMute()) << "stored without communication";
    item->SetSafetyMute(false);
    item->Connect(stDevice);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    ASSERT_TRUE(ProcessEventsUntil([&] { return AllOnline(*item, 2); }));
    // The log length serves as a mark: it must not grow when the value already in force is set
    // again.
    const std::size_t before = m_sim->ReceivedLog().size();
    item->SetSafetyMute(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sim->ReceivedLog().size(), before) << "the current value sends nothing";
    item->SetSafetyMute(true);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->SafetyMute(kMerq) == 1 && m_sim->SafetyMute(kJyr) == 1; }));
    item->ResetUnits();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // Counted afresh in each round, since the log keeps all frames from the start.
        int resets = 0;
        for (const sim::Received& received : m_sim->ReceivedLog()) {
            resets += received.kind == sim::Received::Kind::Frame &&
                      received.frame.command == sim::cmd::kReset;
        }
        return resets >= 1;
    }));
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
}

TEST_F(SiteConnectionTest, DisconnectOfAUsbConnectionClearsTheAddress) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    m_manager->SetUSBEnabled(true);
    ASSERT_TRUE(m_manager->USBEnabled());
    com::ComPtr<locator::IDevUSBLocator> usb;
    ASSERT_EQ(m_service.Activator().CreateInstance(
                  locator::CLSID_DevUSBLocator, &usb, CLSCTX_INPROC_SERVER),
              S_OK);
    // The arrival has to come before Connect, because the kind is fixed by then: 2 with a USB
    // device present, against 1 in the network test above.
    ASSERT_EQ(usb->FireDeviceArrivalEvent(u"127.0.0.2", u"USB-1", 1, 3, u"127.0.0.1"), S_OK);
    EXPECT_TRUE(m_manager->USBDevicePresent());
    TQVXSiteItem* item = NewPointedSite();
    item->Connect(stDevice);
    EXPECT_EQ(item->Kind(), 2);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
    BSTR address;
    ASSERT_EQ(item->Site().get_TCPAddress(&address), S_OK);
    // The address belonged to the USB connection and must not stay in the site after it.
    EXPECT_TRUE(address.empty());
    m_manager->SetUSBEnabled(false);
}

TEST_F(SiteConnectionTest, UsbReportsAreStoredAndPassedOn) {
    m_manager->SetUSBEnabled(true);
    ASSERT_TRUE(m_manager->USBEnabled());
    com::ComPtr<locator::IDevUSBLocator> usb;
    ASSERT_EQ(m_service.Activator().CreateInstance(
                  locator::CLSID_DevUSBLocator, &usb, CLSCTX_INPROC_SERVER),
              S_OK);
    // The arguments end up, in order, as the connection string, the unique id, the device id, the
    // device type and the DHCP string.
    ASSERT_EQ(usb->FireDeviceArrivalEvent(u"169.254.1.2", u"PATH-1", 2, 7, u"169.254.1.1"), S_OK);
    EXPECT_TRUE(m_manager->USBDevicePresent());
    EXPECT_EQ(m_manager->GetUSBConnectionString(), "169.254.1.2");
    EXPECT_EQ(m_manager->GetUSBDHCPString(), "169.254.1.1");
    EXPECT_EQ(m_manager->USBUniqueID(), "PATH-1");
    EXPECT_EQ(m_manager->USBDeviceID(), 2);
    EXPECT_EQ(m_manager->USBDeviceType(), 7);
    m_manager->ClearUSBDHCPString();
    EXPECT_EQ(m_manager->GetUSBDHCPString(), "169.254.1.1") << "kept while the unit is present";

    // The last argument of a custom report is not a DHCP string, so the stored one stays, while
    // the connection string is replaced.
    ASSERT_EQ(usb->FireDeviceCustomEvent(u"169.254.1.3", u"PATH-1", 3, 7, u"SN9"), S_OK);
    EXPECT_EQ(m_manager->GetUSBConnectionString(), "169.254.1.3");
    EXPECT_EQ(m_manager->GetUSBDHCPString(), "169.254.1.1") << "a custom report keeps it";

    ASSERT_EQ(usb->FireDeviceRemovalEvent(u"PATH-1"), S_OK);
    EXPECT_FALSE(m_manager->USBDevicePresent());
    // Removal keeps the DHCP string too. Only a clear after the removal empties it, whereas the
    // clear above, with the unit present, did nothing.
    EXPECT_EQ(m_manager->GetUSBDHCPString(), "169.254.1.1");
    m_manager->ClearUSBDHCPString();
    EXPECT_TRUE(m_manager->GetUSBDHCPString().isEmpty());

    const std::vector<QString> names = {
        "OnUSBLocatorDeviceArrival", "OnUSBLocatorDeviceCustom", "OnUSBLocatorDeviceRemoval"};
    std::vector<QString> seen;
    // Other owner events are left out. The comparison then demands one event for each report, in
    // the order fired.
    for (const auto& event : m_owner.Events()) {
        if (event.name.startsWith("OnUSB")) {
            seen.push_back(event.name);
        }
    }
    EXPECT_EQ(seen, names);
    m_manager->SetUSBEnabled(false);
}

TEST_F(SiteConnectionTest, UnitFoundConflictsRaiseTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    // The document's unit has the type and device id of the simulated one, so connecting matches
    // it and adds no second unit.
    const QString document = MakeDocument("conflict.dvn", {{50, 1}});
    ASSERT_TRUE(m_manager->OpenDocument(document));
    TQVXSiteItem* item = m_manager->SelectedSite();
    PointSite(item->Site());
    item->Connect(stDevice);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    ASSERT_TRUE(ProcessEventsUntil([&] { return AllOnline(*item, 1); }));
    // The service raises only conditions 0 and 1: the other two go to the handler directly.
    m_owner.ClearEvents();
    // Set back to offline by hand, so that state 2 after the next call can come only from that
    // call.
    item->Units().GetItem(0)->SetState(1);
    m_manager->ConnectingUnitFound(ID_QVXTykUnit, kMerq.deviceId, "00010301", 2);
    EXPECT_EQ(item->Units().GetItem(0)->State(), 2) << "marked online as condition 1";
    m_manager->ConnectingUnitFound(ID_QVXTykUnit, kMerq.deviceId, "00010301", 3);
    const auto errors = m_owner.EventsNamed("OnManagerError");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].args[0].toString(),
              "CONFLICT: The Unit ID Exists At A Different Device ID In The Document");
    // The text and its values travel apart: the device id for condition 2, the unit id for
    // condition 3. The %s is still unfilled in the event.
    EXPECT_EQ(errors[0].args[1].toList(), QVariantList{int(kMerq.deviceId)});
    EXPECT_EQ(errors[1].args[0].toString(),
              "CONFLICT: Unit Id %s already exists as different Device ID in document");
    EXPECT_EQ(errors[1].args[1].toList(), QVariantList{"00010301"});
    EXPECT_EQ(item->Units().Count(), 1) << "the unit of condition 3 is the document's own";
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
}

TEST_F(SiteConnectionTest, ListenerEventsReachTheManagerOnTheGuiThread) {
    ASSERT_NO_FATAL_FAILURE(StartSim({{kMerq}}));
    TQVXSiteItem* item = NewPointedSite();
    item->Connect(stDevice);
    ASSERT_TRUE(WaitForFinish(ASYNCFINISH_OPEN));
    ASSERT_TRUE(ProcessEventsUntil([&] { return AllOnline(*item, 1); }));
    TQVXUnitItem* unit = item->SelectedUnit();
    ASSERT_TRUE(unit);

    // The console's own put arrives inside the call.
    m_owner.ClearEvents();
    // No events are processed between these calls and the checks, so the notices must arrive
    // directly. The update names the changed property as udName.
    ASSERT_EQ(unit->Unit()->put_Name(u"Renamed"), S_OK);
    ASSERT_EQ(unit->Unit()->FireDataChanged(PRP_NAME), S_OK);
    EXPECT_GE(m_owner.Count("OnSiteDataChanged"), 1);
    const auto renamed = m_owner.EventsNamed("OnUnitUpdate");
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(renamed.back().args[1].toInt(), udName);

    // A change reported by the unit comes from the receive thread through the queue.
    m_owner.ClearEvents();
    TkwQVXListener gains;
    gains.ConnectTo(item->Site());
    // The filter admits only the gain of channel 2 in group grp_O of this one unit, so other
    // notices do not end the wait.
    gains.AddDataFilterS(ID_QVXTykUnit, kMerq.deviceId, grp_O, 2, 0, PRP_GAIN, "gain");
    std::vector<std::thread::id> threads;
    // Without a context object Qt runs the lambda on the thread that emits the signal, so the
    // recorded id tells where the listener emitted it.
    QObject::connect(
        &gains, &TkwQVXListener::DataChanged, [&](const ListenerNotice&, ePropertyOrd) {
            threads.push_back(std::this_thread::get_id());
        });
    ASSERT_EQ(m_sim->ReportGain(kMerq, grp_O, 2, -600), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !threads.empty(); }));
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle(*item));
}

}  // namespace
}  // namespace shell
