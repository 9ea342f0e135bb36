// The connect dialog's rules without widgets: the offered list, the remembered selection, the
// USB record and modes, the synchronisation choices, and the typed address's rule.

#include "console/shell/device_connection_presenter.h"

#include <gtest/gtest.h>

#include "console/shell/connection_address.h"

namespace shell {
namespace {

// Type 51 and ID 2 are the same for each record built here, so the tests tell units apart by name
// and address alone. Information() is later expected to hand the 2 back.
TSiteConnectionRec Found(const QString& name, const QString& address, int type = kConnEthernet) {
    TSiteConnectionRec record;
    record.ConnectionType = type;
    record.ConnectionString = address;
    record.DeviceName = name;
    record.DeviceType = 51;
    record.DeviceID = 2;
    return record;
}

ConnectionSiteState SiteAt(const QString& address, int units = 1, bool canAdd = true) {
    ConnectionSiteState site;
    site.hasSite = true;
    site.siteHost = address.section(QLatin1Char(':'), 0, 0);
    site.siteAddress = address;
    site.canAddSite = canAdd;
    site.totalUnits = units;
    return site;
}

// Each row gets a fresh presenter that has only seen Setup, so the choices checked are the ones
// the dialog opens with and no row depends on the one before.
TEST(DeviceConnectionPresenterTest, ChoicesFollowTheOpenSite) {
    struct Case {
        const char* name;
        ConnectionSiteState site;
        std::array<SyncChoiceState, 3> expected;  // pull, new document, push
    };

    // The pairs are {enabled, checked}, and each row has exactly one checked choice. Without a
    // site only a new document is possible. With one, pull is checked; zero units turn push off,
    // and a site count at its limit turns the new document off.
    const Case cases[] = {
        {"no site", {}, {{{false, false}, {true, true}, {false, false}}}},
        {"site with units", SiteAt("10.1.1.1"), {{{true, true}, {true, false}, {true, false}}}},
        {"site without units", SiteAt("", 0), {{{true, true}, {true, false}, {false, false}}}},
        {"sites at the limit",
         SiteAt("", 2, false),
         {{{true, true}, {false, false}, {true, false}}}},
    };
    for (const Case& c : cases) {
        DeviceConnectionPresenter presenter;
        presenter.Setup(c.site);
        for (SyncChoice choice : {SyncChoice::Pull, SyncChoice::NewDocument, SyncChoice::Push}) {
            const SyncChoiceState state = presenter.Choice(choice);
            // The choice's numeric value is the index into the row, so the table's order of pull,
            // new document, push holds only while the enumerators keep the values 0, 1 and 2 in
            // that order.
            const SyncChoiceState want = c.expected[static_cast<std::size_t>(choice)];
            EXPECT_EQ(state.enabled, want.enabled) << c.name << " " << static_cast<int>(choice);
            EXPECT_EQ(state.checked, want.checked) << c.name << " " << static_cast<int>(choice);
        }
    }
}

TEST(DeviceConnectionPresenterTest, WithoutSiteOnlyTheEmptyManualEntryAndNoConnect) {
    DeviceConnectionPresenter presenter;
    presenter.Setup({});
    // The first refresh returns true even with nothing found; the next test expects false from a
    // refresh that keeps the selected unit.
    EXPECT_TRUE(presenter.RefreshConnections({}, {}));
    ASSERT_EQ(presenter.EntryCount(), 1);
    EXPECT_EQ(presenter.EntryCaption(0), QStringLiteral("<Manually enter address>"));
    EXPECT_EQ(presenter.Entry(0).ConnectionType, kConnNone);
    EXPECT_TRUE(presenter.ManualSelected());
    EXPECT_FALSE(presenter.ConnectEnabled());
    EXPECT_FALSE(presenter.EnterConnects());
    // The result is an optional: no value means there is no address to put in the box, which is
    // not the same as an empty text.
    EXPECT_FALSE(presenter.AddressBoxText());
    // A typed address is enough to enable connecting, with no refresh in between. Current()
    // returns the text as typed, port included, not split into host and port.
    presenter.SetManualAddress(QStringLiteral("127.0.0.1:4000"));
    EXPECT_TRUE(presenter.ConnectEnabled());
    EXPECT_EQ(presenter.Current().ConnectionString, QStringLiteral("127.0.0.1:4000"));
}

// Follows one selection through two refreshes. Each refresh passes the whole list of units found
// so far, not just the new ones, so a unit has to be in it again to stay listed.
TEST(DeviceConnectionPresenterTest, FoundUnitsAreListedOnceAndTheSelectionStays) {
    DeviceConnectionPresenter presenter;
    const ConnectionSiteState site = SiteAt(QStringLiteral("10.0.0.9"));
    presenter.Setup(site);
    presenter.RefreshConnections({}, site);
    // With no unit found, the box still gets the open site's own address, which also belongs to
    // the manual entry 0.
    EXPECT_EQ(presenter.AddressBoxText(), QStringLiteral("10.0.0.9"));
    const TSiteConnectionRec room = Found(QStringLiteral("ROOM-1"), QStringLiteral("127.0.3.2"));
    // Found twice, and once at the manual entry's own address: listed once.
    presenter.RefreshConnections(
        {room, room, Found(QStringLiteral("SITE"), QStringLiteral("10.0.0.9"))}, site);
    // Of the three records passed only one adds an entry: index 0 stays the manual entry and index
    // 1 is ROOM-1.
    ASSERT_EQ(presenter.EntryCount(), 2);
    EXPECT_EQ(presenter.EntryCaption(1), QStringLiteral("ROOM-1 (Ethernet: 127.0.3.2)"));
    presenter.Select(1);
    EXPECT_FALSE(presenter.ManualSelected());
    EXPECT_TRUE(presenter.ConnectEnabled());
    const DeviceInformation info = presenter.Information();
    EXPECT_EQ(info.connectionLabel, QStringLiteral("IP Address:"));
    EXPECT_EQ(info.connection, QStringLiteral("127.0.3.2"));
    EXPECT_EQ(info.name, QStringLiteral("ROOM-1"));
    EXPECT_EQ(info.deviceId, 2);

    // A second unit later: the selected one stays selected.
    EXPECT_FALSE(presenter.RefreshConnections(
        {room, Found(QStringLiteral("HALL"), QStringLiteral("127.0.4.1"))}, site));
    // The manual entry, ROOM-1 and HALL make three. HALL is added after ROOM-1, so index 1 still
    // means the same unit.
    EXPECT_EQ(presenter.EntryCount(), 3);
    EXPECT_EQ(presenter.SelectedIndex(), 1);
    EXPECT_EQ(presenter.Current().DeviceName, QStringLiteral("ROOM-1"));
}

// Index 2 is selected while two units are listed. Clearing the list and refreshing with only a USB
// record leaves no entry 2, so the selection has to move to the manual entry instead of pointing
// past the end.
TEST(DeviceConnectionPresenterTest, UsbArrivalEmptiesTheListAndTheSelectionFallsBackToEntryZero) {
    DeviceConnectionPresenter presenter;
    ConnectionSiteState site = SiteAt(QStringLiteral("10.0.0.9"));
    presenter.RefreshConnections({Found(QStringLiteral("A"), QStringLiteral("127.0.3.2")),
                                  Found(QStringLiteral("B"), QStringLiteral("127.0.3.3"))},
                                 site);
    presenter.Select(2);
    presenter.ClearEntries();
    site.usbPresent = true;
    site.usbDhcp = QStringLiteral("169.254.1.2");
    // The record carries the same address as site.usbDhcp. It is kept apart from the entries and
    // becomes Current() once USB mode is shown.
    const TSiteConnectionRec usb =
        Found(QStringLiteral("USB UNIT"), QStringLiteral("169.254.1.2"), kConnUsb);
    presenter.RefreshConnections({usb}, site);
    EXPECT_EQ(presenter.EntryCount(), 1);  // USB connections never become entries
    EXPECT_EQ(presenter.SelectedIndex(), 0);
    EXPECT_TRUE(presenter.UsbEnabled());
    // The refresh's list change shows IP mode after the USB record was taken.
    EXPECT_FALSE(presenter.UsbMode());
    // The return value tells whether the mode could be shown: true here, false for the presenter
    // without a USB address in the next test.
    EXPECT_TRUE(presenter.ShowUsbMode());
    EXPECT_EQ(presenter.Current().DeviceName, QStringLiteral("USB UNIT"));
    EXPECT_EQ(presenter.Information().connection, QStringLiteral("USB"));
    EXPECT_EQ(presenter.Information().connectionLabel, QStringLiteral("Connection:"));

    // Removal ends USB mode as well as disabling it, so the dialog is not left on a unit that has
    // gone. The manual entry remains the only one.
    presenter.UsbRemoved(site.usbDhcp);
    EXPECT_FALSE(presenter.UsbEnabled());
    EXPECT_FALSE(presenter.UsbMode());
    EXPECT_EQ(presenter.EntryCount(), 1);
}

// USB mode is chosen by comparing the site's host with the USB link's address, and only while the
// unit is present. The three presenters cover a match, a match with the unit gone, and no address
// at all.
TEST(DeviceConnectionPresenterTest, SiteAtTheUsbLinkAddressOpensInUsbMode) {
    DeviceConnectionPresenter presenter;
    // The site connects to another port: its host is what counts.
    ConnectionSiteState site = SiteAt(QStringLiteral("169.254.1.2:2300"));
    site.usbPresent = true;
    site.usbDhcp = QStringLiteral("169.254.1.2");
    presenter.Setup(site);
    presenter.RefreshConnections({}, site);
    EXPECT_TRUE(presenter.UsbMode());
    // The connection is the bare link address; the site's port 2300 is not carried over.
    EXPECT_EQ(presenter.Current().ConnectionString, QStringLiteral("169.254.1.2"));
    EXPECT_TRUE(presenter.ConnectEnabled());
    // The manual entry does not take the USB link's address, nor does the box.
    EXPECT_TRUE(presenter.Entry(0).ConnectionString.isEmpty());
    EXPECT_FALSE(presenter.AddressBoxText());
    // Once the unit has gone, the site's address no longer means USB.
    DeviceConnectionPresenter removed;
    // Only the presence flag changes and usbDhcp still equals the host, so this shows that a
    // matching address alone does not select USB mode.
    site.usbPresent = false;
    removed.RefreshConnections({}, site);
    EXPECT_FALSE(removed.UsbMode());
    // Without an address USB mode cannot be shown.
    DeviceConnectionPresenter plain;
    plain.RefreshConnections({}, {});
    EXPECT_FALSE(plain.ShowUsbMode());
    EXPECT_FALSE(plain.UsbMode());
}

// Types 50 to 55 each have a string number. Their neighbours 49 and 56 are in the table to fix
// both ends of the range, where the result is 0.
TEST(DeviceConnectionPresenterTest, ModelNamesOfTheSixTypes) {
    const std::pair<int, int> cases[] = {
        {49, 0}, {50, 122}, {51, 123}, {52, 124}, {53, 149}, {54, 291}, {55, 292}, {56, 0}};
    for (const auto& [type, string] : cases) {
        EXPECT_EQ(DeviceConnectionPresenter::ModelNameString(type), string) << type;
    }
}

// A missing port means 23, and a written one must lie from 1 to 65535, so 0 and 65536 are both
// refused. "host:" is refused too: the colon promises a port, and the default does not fill it in.
TEST(ConnectionAddressTest, ParsesHostAndOptionalPort) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, int>> expected;
    };

    // These strings must outlive the table, which keeps only their c_str() pointers. Their lengths
    // sit on either side of the limit: kMaxHostLength characters pass and one more fails.
    const std::string longHost(kMaxHostLength, 'a');
    const std::string tooLong(kMaxHostLength + 1, 'a');
    const Case cases[] = {
        {"127.0.0.1", std::pair{"127.0.0.1", 23}},
        {"127.0.0.1:40000", std::pair{"127.0.0.1", 40000}},
        {"unit-7.local:1", std::pair{"unit-7.local", 1}},
        {"h:65535", std::pair{"h", 65535}},
        {longHost.c_str(), std::pair{longHost.c_str(), 23}},
        {tooLong.c_str(), std::nullopt},
        {"", std::nullopt},
        {":23", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"a b", std::nullopt},
        {"a:1:2", std::nullopt},
        {"a;rm", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseConnectionAddress(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->host, QString::fromLatin1(c.expected->first)) << c.text;
            EXPECT_EQ(parsed->port, c.expected->second) << c.text;
        }
    }
    // Writing is the reverse of parsing: the default port 23 is left out, so "h" parses back to
    // port 23, while 40000 has to be written.
    EXPECT_EQ(ConnectionAddressText(QStringLiteral("h"), 23), QStringLiteral("h"));
    EXPECT_EQ(ConnectionAddressText(QStringLiteral("h"), 40000), QStringLiteral("h:40000"));
}

TEST(ConnectionAddressTest, ValidatorRefusesWhatCanNeverBecomeAnAddress) {
    const ConnectionAddressValidator validator;

    struct Case {
        const char* text;
        QValidator::State state;
    };

    const Case cases[] = {
        {"", QValidator::Intermediate},
        {"10.0", QValidator::Acceptable},
        {"10.0.0.1:", QValidator::Intermediate},
        {"10.0.0.1:0", QValidator::Intermediate},
        {"10.0.0.1:8080", QValidator::Acceptable},
        {"10.0.0.1:99999", QValidator::Invalid},
        {"a b", QValidator::Invalid},
        {" ", QValidator::Invalid},
        {"a:b", QValidator::Invalid},
        {"a/b", QValidator::Invalid},
    };
    for (const Case& c : cases) {
        // validate() takes the text and the cursor position by non-const reference, so both need
        // variables of their own.
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(validator.validate(text, position), c.state) << c.text;
    }
}

}  // namespace
}  // namespace shell
