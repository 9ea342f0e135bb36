/*
 * Keeps the connect dialog's state apart from its widgets: a list whose entry 0 is the typed
 * address, the USB unit held beside that list, the mode and the sync choice. RefreshConnections
 * merges newly found units into this state, and Select and ShowUsbMode switch between list and
 * USB. Current resolves all of it to one record, on which the shown information and the Connect
 * button depend. Entries and captions are parallel lists and must change together.
 */
#include "console/shell/device_connection_presenter.h"

#include <algorithm>

namespace shell {

namespace {

QString KindText(int connectionType) {
    switch (connectionType) {
        case kConnEthernet:
            return QStringLiteral("Ethernet");
        case kConnUsb:
            return QStringLiteral("USB");
        default:
            return QStringLiteral("<No Site>");
    }
}

}  // namespace

// Each pair is enabled, then checked. Either branch checks exactly one choice, and that one is
// enabled: Pull with a site, a new document without. Pushing needs at least one unit, so a site
// with 0 units leaves it disabled.
void DeviceConnectionPresenter::Setup(const ConnectionSiteState& site) {
    auto& pull = m_choices[static_cast<std::size_t>(SyncChoice::Pull)];
    auto& fresh = m_choices[static_cast<std::size_t>(SyncChoice::NewDocument)];
    auto& push = m_choices[static_cast<std::size_t>(SyncChoice::Push)];
    if (site.hasSite) {
        fresh = {site.canAddSite, false};
        pull = {true, true};
        push = {site.totalUnits > 0, false};
    } else {
        fresh = {true, true};
        pull = {false, false};
        push = {false, false};
    }
}

// Compares address and type together. Entry 0 takes part, so a found Ethernet unit with exactly
// the selected site's address is not listed a second time.
bool DeviceConnectionPresenter::Listed(const TSiteConnectionRec& record) const {
    return std::ranges::any_of(m_entries, [&record](const TSiteConnectionRec& entry) {
        return entry.ConnectionString == record.ConnectionString &&
               entry.ConnectionType == record.ConnectionType;
    });
}

// Adds to the list and removes nothing, so rows keep their index from one refresh to the next.
// Returns true when the selection had to move.
bool DeviceConnectionPresenter::RefreshConnections(const std::vector<TSiteConnectionRec>& found,
                                                   const ConnectionSiteState& site) {
    const int remembered = m_selected;
    if (m_entries.empty()) {
        TSiteConnectionRec manual;
        manual.DeviceName = QString::fromLatin1(kManualCaption);
        if (site.hasSite) {
            manual.ConnectionType = kConnEthernet;
            // An address that belongs to the USB link is not offered as the typed one; the unit is
            // reached through USB mode instead.
            if (site.siteHost != site.usbDhcp) {
                manual.ConnectionString = site.siteAddress;
            }
        }
        m_entries.push_back(manual);
        m_captions.push_back(manual.DeviceName);
    }
    for (const TSiteConnectionRec& connection : found) {
        if (connection.ConnectionType != kConnUsb || Listed(connection)) {
            continue;
        }
        // The USB unit is kept in m_usb and not in the list. It counts only while the unit is
        // present and its address is that of the link.
        if (site.usbPresent && connection.ConnectionString == site.usbDhcp) {
            m_usbEnabled = true;
            m_usb = connection;
            ShowUsbMode();
        }
    }
    for (const TSiteConnectionRec& connection : found) {
        if (connection.ConnectionType != kConnEthernet || Listed(connection)) {
            continue;
        }
        m_entries.push_back(connection);
        m_captions.push_back(QStringLiteral("%1 (%2: %3)")
                                 .arg(connection.DeviceName,
                                      KindText(connection.ConnectionType),
                                      connection.ConnectionString));
    }
    // A remembered row that still exists stays selected; -1, left by ClearEntries, becomes 0.
    // Select is called only on a move because it ends USB mode, which the loop above may just have
    // switched on.
    const int index = remembered >= 0 && remembered < EntryCount() ? remembered : 0;
    const bool changed = index != remembered;
    if (changed) {
        Select(index);
    }
    // Stays empty without a site, which tells the dialog to leave the address box alone.
    m_addressBox.reset();
    if (site.hasSite) {
        if (site.usbDhcp.isEmpty() || site.siteHost != site.usbDhcp) {
            m_addressBox = site.siteAddress;
        } else if (!m_usbMode && site.usbPresent) {
            // After a removal the link's address is still known until the main window clears
            // it; USB mode needs the unit itself.
            m_usb.ConnectionString = site.siteHost;
            ShowUsbMode();
        }
    }
    return changed;
}

// The selection of -1 makes the next refresh recreate entry 0 and select it. The USB record and
// mode are not touched here.
void DeviceConnectionPresenter::ClearEntries() {
    m_entries.clear();
    m_captions.clear();
    m_selected = -1;
}

void DeviceConnectionPresenter::UsbRemoved(const QString& usbDhcp) {
    if (!usbDhcp.isEmpty()) {
        // Entry 0 is the operator's own; only found units leave.
        for (std::size_t i = 1; i < m_entries.size(); ++i) {
            if (m_entries[i].ConnectionString == usbDhcp) {
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
                m_captions.erase(m_captions.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    m_usbEnabled = false;
    // Removing a row can leave the selection past the end: with three entries and row 2 selected,
    // one removal gives min(2, 1) = 1. Select then also ends USB mode.
    m_selected = std::min(m_selected, EntryCount() - 1);
    Select(std::max(m_selected, 0));
}

QString DeviceConnectionPresenter::EntryCaption(int index) const {
    return m_captions.at(static_cast<std::size_t>(index));
}

// Choosing a row always leaves USB mode. An out-of-range index is clamped, so 5 of 3 entries gives
// 2; the empty list is handled apart because clamp needs a valid range.
void DeviceConnectionPresenter::Select(int index) {
    m_usbMode = false;
    m_selected = m_entries.empty() ? -1 : std::clamp(index, 0, EntryCount() - 1);
}

// USB mode without an address would leave nothing to connect to, so it falls back to IP mode and
// returns false.
bool DeviceConnectionPresenter::ShowUsbMode() {
    if (m_usb.ConnectionString.isEmpty()) {
        ShowIpMode();
        return false;
    }
    m_usbMode = true;
    return true;
}

// Callers get a record in every case, an empty one when nothing is selected. The reference points
// into the presenter's state, so do not hold it across a refresh or removal.
const TSiteConnectionRec& DeviceConnectionPresenter::Current() const {
    static const TSiteConnectionRec kNone;
    if (m_usbMode) {
        return m_usb;
    }
    return m_selected >= 0 ? m_entries.at(static_cast<std::size_t>(m_selected)) : kNone;
}

// Writes to entry 0 whichever row is selected, so typed text cannot overwrite a found unit.
void DeviceConnectionPresenter::SetManualAddress(const QString& text) {
    if (!m_entries.empty()) {
        m_entries.front().ConnectionString = text;
    }
}

// Asks only whether there is an address; whether it parses is decided when the dialog connects.
bool DeviceConnectionPresenter::ConnectEnabled() const {
    return !Current().ConnectionString.isEmpty();
}

DeviceInformation DeviceConnectionPresenter::Information() const {
    const TSiteConnectionRec& record = Current();
    DeviceInformation info;
    info.connectionLabel =
        m_usbMode ? QStringLiteral("Connection:") : QStringLiteral("IP Address:");
    info.connection = m_usbMode ? QStringLiteral("USB") : record.ConnectionString;
    info.name = record.DeviceName;
    info.deviceType = record.DeviceType;
    info.deviceId = record.DeviceID;
    return info;
}

void DeviceConnectionPresenter::Check(SyncChoice choice) {
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        m_choices[i].checked = i == static_cast<std::size_t>(choice);
    }
}

// Falls back to Pull when no choice is marked.
SyncChoice DeviceConnectionPresenter::Checked() const {
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].checked) {
            return static_cast<SyncChoice>(i);
        }
    }
    return SyncChoice::Pull;
}

// Types 50 to 55 map to string numbers by position: 50 gives 122 and 53 gives 149. Anything
// outside, such as 49 or 56, gives 0, meaning no name.
int DeviceConnectionPresenter::ModelNameString(int deviceType) {
    static constexpr std::array<int, 6> kNames{122, 123, 124, 149, 291, 292};
    const int index = deviceType - 50;
    return index >= 0 && index < static_cast<int>(kNames.size())
               ? kNames[static_cast<std::size_t>(index)]
               : 0;
}

}  // namespace shell
