#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "console/shell/device_connection_presenter.h"
#include "console/shell/form_bases.h"
#include "locator/locator_interfaces.h"
#include "platform/com/com_ptr.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class ConsoleContext;
class TQVXSiteManager;
class UdpLocatorEvents;

// What the connect dialog asks of the main window.
struct ConnectDialogOwner {
    // Home on the Connect button offers the default login at the next credential request
    // with empty stored credentials; any other key there withdraws the offer.
    std::function<void(bool use)> setUseDefaultCredentials;
    // Every close: the Connect and Disconnect pair shows no connection until the connection's
    // events say otherwise.
    std::function<void()> closed;
};

// The modal "Connect" dialog: the units discovery finds on the network while it exists, the
// typed address (host, optionally ":port") and the unit attached by USB; the choice between
// pulling the units' configuration, a new document and pushing the current one. Connect writes
// the address into the selected (or a new) site and starts its connection. At most one exists.
// GUI thread; the site manager outlives it.
class TfrmDeviceConnection final : public TfrmBasePopup {
  public:
    // Shows the one dialog modally, making it first when there is none. Throws
    // std::invalid_argument without a site manager.
    static void ShowConnectDialog(TQVXSiteManager* siteMan,
                                  const ConnectDialogOwner& owner,
                                  QWidget* parent);

    // The dialog while it exists.
    static TfrmDeviceConnection* Instance();

    TfrmDeviceConnection(TQVXSiteManager& siteMan, ConnectDialogOwner owner, QWidget* parent);
    ~TfrmDeviceConnection() override;

    // A USB unit arrived or left.
    void USBChanged();
    // Reads discovery's list again.
    void RefreshConnections();
    void Connect();

    const DeviceConnectionPresenter& Presenter() const { return m_presenter; }

    QComboBox& ConnectionList() const { return *m_list; }

    QLineEdit& AddressBox() const { return *m_address; }

    QRadioButton& UsbButton() const { return *m_usbButton; }

    QRadioButton& IpButton() const { return *m_ipButton; }

    QRadioButton& ChoiceButton(SyncChoice choice) const {
        return *m_choices.at(static_cast<std::size_t>(choice));
    }

    QPushButton& ConnectButton() const { return *m_connect; }

    QGroupBox& InformationGroup() const { return *m_information; }

    // The device information's values: connection, name, type, id.
    QString InformationText(int row) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void StartDiscovery();
    ConnectionSiteState SiteState() const;
    std::vector<TSiteConnectionRec> FoundConnections() const;
    void ShowList();
    void ShowMode();

    TQVXSiteManager& m_siteMan;
    // Outlives the site manager, which the main window frees before its children.
    ConsoleContext& m_context;
    ConnectDialogOwner m_owner;
    DeviceConnectionPresenter m_presenter;
    com::ComPtr<locator::IDevUDPLocator> m_locator;
    std::unique_ptr<UdpLocatorEvents> m_events;
    QLabel* m_listLabel = nullptr;
    QComboBox* m_list = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QRadioButton* m_usbButton = nullptr;
    QRadioButton* m_ipButton = nullptr;
    QGroupBox* m_information = nullptr;
    QLabel* m_connectionCaption = nullptr;
    std::array<QLabel*, 4> m_values{};
    std::array<QRadioButton*, 3> m_choices{};
    QPushButton* m_connect = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_previousHelp = 0;
};

}  // namespace shell
