/*
 * Builds the connect dialog from widgets and hands its decisions to the presenter, which holds the
 * address entries, the USB mode and the sync choice. User signals change the presenter first, then
 * ShowMode copies its state back to the widgets, so the widgets are not a second source of truth.
 * Discovery events and USB changes come in through RefreshConnections, which merges the locator's
 * units with a fresh snapshot of the selected site. Connect takes the presenter's current address,
 * writes it into the site and starts the connection. The controls must exist before discovery
 * starts, since its callback redraws them.
 */
#include "console/shell/device_connection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "console/shell/connection_address.h"
#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/udp_locator_events.h"

namespace shell {

namespace {

constexpr int kConnectionHelpContext = 11;

// A QPointer turns null by itself when the dialog is destroyed, by its parent for instance, so the
// next ShowConnectDialog makes a new one instead of using a dangling pointer.
QPointer<TfrmDeviceConnection>& TheDialog() {
    static QPointer<TfrmDeviceConnection> dialog;
    return dialog;
}

QString Text(const com::Bstr& text) {
    return QString::fromStdU16String(text);
}

// The getters' results are not checked: a property whose getter writes nothing keeps the value set
// here, such as CONN_NONE for the connection type or 0 for the device id.
TSiteConnectionRec ReadConnection(locator::IDevSiteConnection& connection) {
    TSiteConnectionRec record;
    locator::eFamilyType family = locator::CFM_QVX;
    locator::eConnectionType type = locator::CONN_NONE;
    locator::eObjectType deviceType{};
    LONG deviceId = 0;
    short status = 0;
    com::Bstr address;
    com::Bstr name;
    com::Bstr uid;
    connection.get_FamilyType(&family);
    connection.get_ConnectionType(&type);
    connection.get_ConnectionString(&address);
    connection.get_DeviceType(&deviceType);
    connection.get_DeviceID(&deviceId);
    connection.get_DeviceName(&name);
    connection.get_DeviceUID(&uid);
    connection.get_DeviceStatus(&status);
    record.FamilyType = family;
    record.ConnectionType = type;
    record.ConnectionString = Text(address);
    record.DeviceType = deviceType;
    record.DeviceID = deviceId;
    record.DeviceName = Text(name);
    record.DeviceUID = Text(uid);
    record.DeviceStatus = status;
    return record;
}

}  // namespace

// When a dialog exists already it is shown again with the owner and parent it was built with; only
// the closed callback is taken from this call's owner.
void TfrmDeviceConnection::ShowConnectDialog(TQVXSiteManager* siteMan,
                                             const ConnectDialogOwner& owner,
                                             QWidget* parent) {
    if (!siteMan) {
        throw std::invalid_argument("DeviceConnection: SiteManager undefined");
    }
    if (!TheDialog()) {
        TheDialog() = new TfrmDeviceConnection(*siteMan, owner, parent);
    }
    TheDialog()->exec();
    // Every close, whichever way: the main window's pair shows no connection until the
    // connection's events say otherwise.
    if (owner.closed) {
        owner.closed();
    }
    // Lets pending repaints and posted events run before the caller goes on. Clicks and keys stay
    // queued meanwhile, so no user action can start in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TfrmDeviceConnection* TfrmDeviceConnection::Instance() {
    return TheDialog();
}

// The order matters: the controls come first because everything after them uses them, then the
// sync choices from the site's state, then discovery. The constructor registers itself in
// TheDialog, so Instance finds a dialog made without ShowConnectDialog too.
TfrmDeviceConnection::TfrmDeviceConnection(TQVXSiteManager& siteMan,
                                           ConnectDialogOwner owner,
                                           QWidget* parent)
    : TfrmBasePopup(TUserInterface(), parent),
      m_siteMan(siteMan),
      m_context(siteMan.Context()),
      m_owner(std::move(owner)) {
    setWindowTitle(QStringLiteral("Connect"));
    setObjectName(QStringLiteral("frmDeviceConnection"));
    TheDialog() = this;
    CreateControls();
    m_presenter.Setup(SiteState());
    for (SyncChoice choice : {SyncChoice::Pull, SyncChoice::NewDocument, SyncChoice::Push}) {
        const SyncChoiceState state = m_presenter.Choice(choice);
        ChoiceButton(choice).setEnabled(state.enabled);
        if (state.checked) {
            ChoiceButton(choice).setChecked(true);
        }
    }
    StartDiscovery();
    // Called even when discovery did not start: this first refresh creates entry 0, the typed
    // address, without which there would be nothing to select.
    RefreshConnections();
    // Saved here and put back by the destructor, so the dialog's help context holds for the
    // object's lifetime, not just for one showing.
    m_previousHelp = m_context.CurrentHelpContext;
    m_context.CurrentHelpContext = kConnectionHelpContext;
}

// The event object goes first because its callback refreshes this dialog; it must be gone before
// the locator is switched off and the members are destroyed.
TfrmDeviceConnection::~TfrmDeviceConnection() {
    m_context.CurrentHelpContext = m_previousHelp;
    m_events.reset();
    if (m_locator) {
        m_locator->put_Active(VARIANT_FALSE);
    }
}

void TfrmDeviceConnection::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* addresses = new QGridLayout;
    m_listLabel = new QLabel(QStringLiteral("Available Addresses"), this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cmbConnectionList"));
    m_addressLabel = new QLabel(QStringLiteral("Enter Address"), this);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("edtConnectionString"));
    m_address->setValidator(new ConnectionAddressValidator(m_address));
    // The six characters beyond the host leave room for a colon and a port of up to five digits,
    // as in ":65535".
    m_address->setMaxLength(static_cast<int>(kMaxHostLength) + 6);
    addresses->addWidget(m_listLabel, 0, 0);
    addresses->addWidget(m_list, 1, 0);
    addresses->addWidget(m_addressLabel, 2, 0);
    addresses->addWidget(m_address, 3, 0);
    layout->addLayout(addresses);

    auto* links = new QHBoxLayout;
    m_usbButton = new QRadioButton(QStringLiteral("USB Connection"), this);
    m_usbButton->setToolTip(QStringLiteral("Connect to device using USB."));
    m_usbButton->setEnabled(false);
    m_ipButton = new QRadioButton(QStringLiteral("IP Connection"), this);
    m_ipButton->setToolTip(QStringLiteral("Connect to device using IP connection."));
    links->addWidget(m_usbButton);
    links->addWidget(m_ipButton);
    layout->addLayout(links);

    m_information = new QGroupBox(QStringLiteral(" Device Information "), this);
    auto* info = new QGridLayout(m_information);
    m_connectionCaption = new QLabel(QStringLiteral("IP Address:"), m_information);
    // The row order is shared with ShowMode and InformationText, which address the values by
    // index. Only the first caption is a member, because its text changes with USB mode.
    const std::array<QLabel*, 4> captions{m_connectionCaption,
                                          new QLabel(QStringLiteral("Device Name:"), m_information),
                                          new QLabel(QStringLiteral("Device Type:"), m_information),
                                          new QLabel(QStringLiteral("Device ID:"), m_information)};
    for (std::size_t row = 0; row < captions.size(); ++row) {
        m_values[row] = new QLabel(m_information);
        // Names come from the units themselves; plain text keeps a name with markup in it from
        // being rendered as rich text.
        m_values[row]->setTextFormat(Qt::PlainText);
        info->addWidget(captions[row], static_cast<int>(row), 0);
        info->addWidget(m_values[row], static_cast<int>(row), 1);
    }
    layout->addWidget(m_information);

    auto* sync = new QGroupBox(this);
    auto* syncLayout = new QVBoxLayout(sync);
    // The order must follow the values of SyncChoice, because ChoiceButton indexes this array with
    // them. The buttons have the group box as parent, which makes them exclusive among themselves
    // and independent of the USB and IP buttons.
    m_choices = {
        new QRadioButton(QStringLiteral("Pull Data from Unit to Current Document"), sync),
        new QRadioButton(QStringLiteral("Create New Document and Connect to Site"), sync),
        new QRadioButton(QStringLiteral("Connect to Site and Push Current Document"), sync)};
    for (QRadioButton* choice : m_choices) {
        choice->setEnabled(false);
        syncLayout->addWidget(choice);
    }
    layout->addWidget(sync);

    auto* buttons = new QHBoxLayout;
    m_connect = new QPushButton(QStringLiteral("Connect"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {m_connect, m_cancel}) {
        // Dialog buttons are auto-default in Qt and would take the Enter key; here keyPressEvent
        // decides what Enter does.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_connect->setEnabled(false);
    m_connect->installEventFilter(this);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The activated signal comes from the operator's choice only, so setting the index in ShowList
    // does not select again.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        m_presenter.Select(index);
        ShowMode();
    });
    // Fires for setText as well as for typing, so an address that RefreshConnections puts into the
    // box also reaches entry 0 in the presenter.
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_presenter.SetManualAddress(text);
        ShowMode();
    });
    connect(m_address, &QLineEdit::inputRejected, this, [this] { m_context.prompter.Beep(); });
    connect(m_ipButton, &QRadioButton::clicked, this, [this] {
        m_presenter.ShowIpMode();
        ShowMode();
    });
    // The presenter may refuse USB mode when it has no USB address; ShowMode then moves the check
    // mark back to the IP button. The clicked signal is used because ShowMode's own setChecked
    // does not emit it.
    connect(m_usbButton, &QRadioButton::clicked, this, [this] {
        m_presenter.ShowUsbMode();
        ShowMode();
    });
    for (SyncChoice choice : {SyncChoice::Pull, SyncChoice::NewDocument, SyncChoice::Push}) {
        connect(&ChoiceButton(choice), &QRadioButton::toggled, this, [this, choice](bool on) {
            // A change of choice toggles two buttons. Only the one switched on is reported, since
            // the presenter clears the others itself.
            if (on) {
                m_presenter.Check(choice);
            }
        });
    }
    connect(m_connect, &QPushButton::clicked, this, &TfrmDeviceConnection::Connect);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDeviceConnection::StartDiscovery() {
    // Without discovery the typed address and the USB unit are still offered.
    try {
        com::ComPtr<locator::IDevUDPLocator> udpLocator;
        Check(m_context.service.Activator().CreateInstance(
            locator::CLSID_DevUDPLocator, &udpLocator, CLSCTX_INPROC_SERVER));
        // The event object is attached before the locator is made active, so units announced right
        // after activation are not missed.
        m_events =
            std::make_unique<UdpLocatorEvents>(*udpLocator, [this] { RefreshConnections(); });
        m_locator = udpLocator;
        Check(m_locator->put_Active(VARIANT_TRUE));
    } catch (const ServiceError& error) {
        // Drops a half-made locator, whichever step failed. The null pointer is what
        // FoundConnections and USBChanged test to go on without discovery.
        m_events.reset();
        m_locator = nullptr;
        m_context.prompter.MessageForm(QStringLiteral("DevUDPLocator ") + error.Description(),
                                       QStringLiteral("Dovrance Console Error"),
                                       kMbOk | kMbIconError,
                                       true);
    }
}

// Takes a fresh snapshot at each call, so the presenter needs no access to the site manager.
// Without a selected site the host, address and unit count keep their defaults.
ConnectionSiteState TfrmDeviceConnection::SiteState() const {
    ConnectionSiteState state;
    state.canAddSite = m_siteMan.CanAddSite();
    state.usbPresent = m_siteMan.USBDevicePresent();
    state.usbDhcp = m_siteMan.GetUSBDHCPString();
    if (TQVXSiteItem* item = m_siteMan.SelectedSite()) {
        state.hasSite = true;
        state.totalUnits = item->TotalUnits();
        com::Bstr host;
        short port = kDefaultUnitPort;
        item->Site().get_TCPAddress(&host);
        item->Site().get_TCPPort(&port);
        state.siteHost = Text(host);
        // The site stores the port in a signed 16-bit value; the cast restores the upper half, so
        // a stored -25536 is shown as port 40000.
        state.siteAddress = ConnectionAddressText(state.siteHost, static_cast<std::uint16_t>(port));
    }
    return state;
}

std::vector<TSiteConnectionRec> TfrmDeviceConnection::FoundConnections() const {
    std::vector<TSiteConnectionRec> found;
    if (!m_locator) {
        return found;
    }
    com::ComPtr<locator::IDevSiteConnection> connection;
    m_locator->GetFirstConnection(locator::CONN_NONE, connection.ReleaseAndGetAddressOf());
    while (connection) {
        found.push_back(ReadConnection(*connection));
        // The current connection is the cursor for the next call and must stay alive during it,
        // hence the second pointer. A null result ends the walk.
        com::ComPtr<locator::IDevSiteConnection> next;
        m_locator->GetNextConnection(
            locator::CONN_NONE, connection.Get(), next.ReleaseAndGetAddressOf());
        connection = next;
    }
    return found;
}

// The presenter merges first, then the widgets follow. Setting the address runs the textChanged
// handler, which writes it to entry 0; when the presenter offers no text, what the operator typed
// stays.
void TfrmDeviceConnection::RefreshConnections() {
    m_presenter.RefreshConnections(FoundConnections(), SiteState());
    ShowList();
    if (const auto& text = m_presenter.AddressBoxText()) {
        m_address->setText(*text);
    }
    ShowMode();
}

void TfrmDeviceConnection::ShowList() {
    // Rebuilding moves the current index about before the presenter's selection is restored;
    // blocked signals keep these steps from being seen as changes.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (int index = 0; index < m_presenter.EntryCount(); ++index) {
        m_list->addItem(m_presenter.EntryCaption(index));
    }
    m_list->setCurrentIndex(m_presenter.SelectedIndex());
}

// The one place that brings mode-dependent widgets in line with the presenter; call it after each
// change there. The address box shows only for the typed entry, and the device information for the
// others.
void TfrmDeviceConnection::ShowMode() {
    const bool usb = m_presenter.UsbMode();
    const bool manual = m_presenter.ManualSelected();
    m_usbButton->setEnabled(m_presenter.UsbEnabled());
    (usb ? m_usbButton : m_ipButton)->setChecked(true);
    m_listLabel->setVisible(!usb);
    m_list->setVisible(!usb);
    m_addressLabel->setVisible(manual);
    m_address->setVisible(manual);
    m_information->setVisible(!manual);
    const DeviceInformation info = m_presenter.Information();
    m_connectionCaption->setText(info.connectionLabel);
    const TDLLRes* res = m_context.dllRes;
    const int model = DeviceConnectionPresenter::ModelNameString(info.deviceType);
    m_values[0]->setText(info.connection);
    m_values[1]->setText(info.name);
    // Model number 0 means a device type without a name string; it reads "Unknown", as it does
    // when no resource library is loaded.
    m_values[2]->setText(model && res ? res->LoadStr(model) : QStringLiteral("Unknown"));
    m_values[3]->setText(QString::number(info.deviceId));
    m_connect->setEnabled(m_presenter.ConnectEnabled());
}

// Rows run from 0 to 3; any other value, negative ones included, throws std::out_of_range.
QString TfrmDeviceConnection::InformationText(int row) const {
    return m_values.at(static_cast<std::size_t>(row))->text();
}

// On arrival the locator is told of the unit first, so that the refresh can find it, and the list
// is built anew. On removal the presenter drops the unit and the locator forgets it before the
// refresh, which would otherwise list it again.
void TfrmDeviceConnection::USBChanged() {
    if (m_siteMan.USBDevicePresent()) {
        if (m_locator) {
            m_locator->AddUSBDatagram(m_siteMan.GetUSBConnectionString().toStdU16String());
        }
        m_presenter.ClearEntries();
        RefreshConnections();
    } else {
        const QString dhcp = m_siteMan.GetUSBDHCPString();
        m_presenter.UsbRemoved(dhcp);
        if (!dhcp.isEmpty() && m_locator) {
            m_locator->RemoveUSBDatagram(m_siteMan.GetUSBConnectionString().toStdU16String());
        }
    }
    // After an arrival this second pass matters: the first starts with no selection, and selecting
    // entry 0 switches USB mode off. Now entry 0 is already selected, so the mode stays on once
    // the USB unit is found.
    RefreshConnections();
}

void TfrmDeviceConnection::Connect() {
    // Parsed before anything is created or written: an address that does not parse beeps and
    // leaves the dialog open, with the sites untouched.
    const std::optional<ConnectionAddress> address =
        ParseConnectionAddress(m_presenter.Current().ConnectionString);
    if (!address) {
        m_context.prompter.Beep();
        return;
    }
    const SyncChoice choice = m_presenter.Checked();
    // The document made for this connection; it goes again when the connection does not start
    // (the credential prompt cancelled, a failure), so that nothing is left open in vain.
    TQVXSiteItem* made = nullptr;
    // Runs on failure and after a normal return alike. A new document survives only while it is
    // the site the manager is connecting; without a new document this does nothing.
    const auto dropMade = [&] {
        if (made && m_siteMan.ConnectingSite() != made) {
            m_siteMan.CloseSite(made);
        }
    };
    try {
        if (choice == SyncChoice::NewDocument) {
            made = m_siteMan.Sites().AddForDocument();
            if (!made) {
                return;
            }
        }
        // Read only after a new document may have been added, because the address goes to
        // whichever site is selected at this point.
        TQVXSiteItem* item = m_siteMan.SelectedSite();
        if (!item) {
            return;
        }
        Check(item->Site().put_TCPAddress(address->host.toStdU16String()));
        // The site keeps the port as 16 bits; ports above 32767 pass as the same bits.
        Check(item->Site().put_TCPPort(
            static_cast<short>(static_cast<std::uint16_t>(address->port))));
        // Only Push makes the document the source; a new document is filled from the device, just
        // as with Pull.
        item->Connect(choice == SyncChoice::Push ? stDocument : stDevice);
    } catch (const ServiceError& error) {
        dropMade();
        m_context.prompter.MessageForm(
            error.Description(), QStringLiteral("Error"), kMbOk | kMbIconError, true);
        return;
    }
    dropMade();
    accept();
}

// Enter does not reach the base class, so no default button can be pressed by it; the presenter
// says whether it connects or beeps.
void TfrmDeviceConnection::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        TfrmBasePopup::keyPressEvent(event);
        return;
    }
    if (m_presenter.EnterConnects()) {
        Connect();
    } else {
        m_context.prompter.Beep();
    }
}

bool TfrmDeviceConnection::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the key still goes on to the button. Every key press there sets the offer
    // anew, so Home followed by a mouse click keeps it, while Home followed by Space withdraws it.
    if (watched == m_connect && event->type() == QEvent::KeyPress &&
        m_owner.setUseDefaultCredentials) {
        m_owner.setUseDefaultCredentials(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Home);
    }
    return TfrmBasePopup::eventFilter(watched, event);
}

}  // namespace shell
