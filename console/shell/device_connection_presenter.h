#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace shell {

// One offered connection, filled from a found unit's site connection.
struct TSiteConnectionRec {
    int FamilyType = 1;
    // 0 none, 1 Ethernet, 2 USB.
    int ConnectionType = 0;
    QString ConnectionString;
    int DeviceType = 0;
    int DeviceID = 0;
    // The unit's name; the caption of the manual entry.
    QString DeviceName;
    QString DeviceUID;
    int DeviceStatus = 0;
};

inline constexpr int kConnNone = 0;
inline constexpr int kConnEthernet = 1;
inline constexpr int kConnUsb = 2;

// What the connect dialog reads of the site manager when it refreshes.
struct ConnectionSiteState {
    bool hasSite = false;
    // The selected site's host, and its address as the operator types it (the host, with
    // ":port" when the site connects to another port than the units' own).
    QString siteHost;
    QString siteAddress;
    bool canAddSite = false;
    int totalUnits = 0;
    bool usbPresent = false;
    // The USB-attached unit's own address on its link; empty without one.
    QString usbDhcp;
};

// How the document and the units are synchronised.
enum class SyncChoice { Pull, NewDocument, Push };

struct SyncChoiceState {
    bool enabled = false;
    bool checked = false;
};

// What the device information group shows.
struct DeviceInformation {
    QString connectionLabel;
    QString connection;
    QString name;
    int deviceType = 0;
    int deviceId = 0;
};

// The connect dialog's rules without its widgets: the list of offered connections (the manual
// entry first, units found over Ethernet after it, each address and link once), the USB record,
// the remembered selection, IP and USB modes, the synchronisation choices and when Connect may
// run. GUI thread.
class DeviceConnectionPresenter {
  public:
    static constexpr const char* kManualCaption = "<Manually enter address>";

    // The synchronisation choices for the site manager's state.
    void Setup(const ConnectionSiteState& site);

    // Adds what `found` holds that is not listed yet and keeps the selection where it can.
    // True when the selected index changed (the dialog then shows IP mode again).
    bool RefreshConnections(const std::vector<TSiteConnectionRec>& found,
                            const ConnectionSiteState& site);

    // The text the address box takes after the last refresh: the selected site's address,
    // unless that is the USB link's (none then).
    const std::optional<QString>& AddressBoxText() const { return m_addressBox; }

    // A USB arrival empties the list; a removal drops the USB link's entry and leaves USB mode.
    void ClearEntries();
    void UsbRemoved(const QString& usbDhcp);

    int EntryCount() const { return static_cast<int>(m_entries.size()); }

    QString EntryCaption(int index) const;

    const TSiteConnectionRec& Entry(int index) const { return m_entries.at(index); }

    int SelectedIndex() const { return m_selected; }

    // IP mode on entry `index` (any list change).
    void Select(int index);

    // USB mode when the USB record has an address, else IP mode; false when it stayed IP.
    bool ShowUsbMode();

    void ShowIpMode() { Select(m_selected); }

    bool UsbMode() const { return m_usbMode; }

    bool UsbEnabled() const { return m_usbEnabled; }

    const TSiteConnectionRec& UsbRecord() const { return m_usb; }

    const TSiteConnectionRec& Current() const;

    // The manual entry's address as typed.
    void SetManualAddress(const QString& text);

    bool ManualSelected() const { return !m_usbMode && m_selected == 0; }

    bool ConnectEnabled() const;

    // Enter connects, unless the manual entry is selected without an address (a beep then).
    bool EnterConnects() const { return ConnectEnabled(); }

    DeviceInformation Information() const;

    SyncChoiceState Choice(SyncChoice choice) const {
        return m_choices.at(static_cast<std::size_t>(choice));
    }

    void Check(SyncChoice choice);

    // The checked choice.
    SyncChoice Checked() const;

    // The resource string of a unit type's model name; 0 for an unknown type.
    static int ModelNameString(int deviceType);

  private:
    bool Listed(const TSiteConnectionRec& record) const;

    std::vector<TSiteConnectionRec> m_entries;
    std::vector<QString> m_captions;
    std::optional<QString> m_addressBox;
    TSiteConnectionRec m_usb;
    int m_selected = -1;
    bool m_usbMode = false;
    bool m_usbEnabled = false;
    std::array<SyncChoiceState, 3> m_choices{};
};

}  // namespace shell
