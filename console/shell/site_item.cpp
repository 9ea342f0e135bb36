/*
 * Keeps the open site documents and runs the actions on one of them: connecting, saving,
 * selecting, and judging which units still fit. The collection owns the items and makes them in
 * NewSite or AddForDocument; Delete takes one through disconnect, deselection, unit removal and
 * the sdDelete notice before freeing it. Changes are announced through the manager, which also
 * records the selected and the connecting site. Selection therefore runs from item to manager and
 * back, and the owner can veto it on the way.
 */
#include "console/shell/site_item.h"

#include <pwd.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_limits.h"
#include "service/idl/mixer_interfaces.h"

namespace shell {

// Empty when the user id has no passwd entry. The name is copied at once, as getpwuid returns
// storage that a later call may overwrite.
QString LoginName() {
    const passwd* user = getpwuid(getuid());
    return user && user->pw_name ? QString::fromLocal8Bit(user->pw_name) : QString();
}

TQVXSiteItem::TQVXSiteItem(TQVXSites& sites, com::ComPtr<IQVXSite> site)
    : m_sites(sites), m_site(std::move(site)), m_units(*this) {}

TQVXSiteItem::~TQVXSiteItem() = default;

TQVXSiteManager& TQVXSiteItem::Manager() const {
    return m_sites.Manager();
}

bool TQVXSiteItem::HasComm() const {
    VARIANT_BOOL comm = VARIANT_FALSE;
    m_site->get_HasComm(&comm);
    return comm != VARIANT_FALSE;
}

void TQVXSiteItem::Connect(TSyncType syncType) {
    TQVXSiteManager& manager = Manager();
    // One connection at a time, from its start (not only once it is open) to its end.
    if (manager.ConnectingSite()) {
        return;
    }
    if (m_units.Count() > 0 && syncType == stPrompt) {
        syncType = manager.Owner().SyncTypeQuery(syncType);
    }
    // Also ends the call for stPrompt on a site without units, where the owner is not asked for a
    // direction.
    if (syncType != stDocument && syncType != stDevice) {
        return;
    }
    try {
        // The first login goes out with the user's own name, or empty only when left so.
        BSTR user;
        Check(m_site->get_TCPUser(&user));
        if (user.empty() && !manager.Owner().CredentialRequest(*this, *m_site, false)) {
            return;
        }
        // Subscribes to the site's events before AsyncConnect, so that the first reports already
        // find the handler and the connecting site.
        manager.StartConnecting(*this);
        Check(m_site->put_DefaultDownload(syncType == stDevice ? VARIANT_TRUE : VARIANT_FALSE));
        // Stays set until the first newly added unit is found, which ConnectingUnitFound then
        // selects.
        m_connecting = true;
        Check(m_site->AsyncConnect());
        m_syncType = syncType;
        SetState(2);
        BSTR address;
        Check(m_site->get_TCPAddress(&address));
        const QString usbAddress = manager.GetUSBDHCPString();
        // The emptiness test matters: with no USB address known, an empty TCP address would
        // otherwise match it and count as kind 2.
        m_kind = !usbAddress.isEmpty() && QString::fromStdU16String(address) == usbAddress ? 2 : 1;
    } catch (const ServiceError& error) {
        m_connecting = false;
        manager.RaiseManagerError(error.Description(), {}, TQVXSiteManager::kConnectFailed);
        // Gives back the connecting slot; left taken, it would make Connect return early for
        // whichever site asks next.
        Disconnect();
    }
}

void TQVXSiteItem::Disconnect() {
    if (m_kind == 2) {
        m_site->put_TCPAddress(u"");
    }
    m_site->AsyncDisconnect();
    // Cuts the event link, so a later finish event no longer reaches the manager; the unit and
    // site states are therefore reset here by hand.
    Manager().EndConnecting(*this);
    for (int i = 0; i < m_units.Count(); ++i) {
        m_units.GetItem(i)->SetState(1);
    }
    SetState(1);
    m_syncType = stNotSet;
}

bool TQVXSiteItem::SaveDocument(const QString& fileName) {
    if (FAILED(m_site->SaveDocument(fileName.toStdU16String(), VARIANT_TRUE, VARIANT_TRUE))) {
        Manager().RaiseManagerError(QStringLiteral("Error: Saving Site Document."), {}, 0);
        return false;
    }
    const QFileInfo file(fileName);
    Manager().SetDocumentFolder(file.absolutePath());
    // Drops just the last suffix: "Hall.v2.dvn" gives the caption "Hall.v2".
    m_caption = file.completeBaseName();
    m_convertedUnsaved = false;
    return true;
}

// Asks the manager for the change instead of setting the flag. SelectSite writes m_selected once
// the owner agrees, so Selected() may be unchanged afterwards.
void TQVXSiteItem::SetSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    TQVXSiteManager& manager = Manager();
    if (selected) {
        manager.SelectSite(m_destroying ? nullptr : this);
        return;
    }
    if (manager.SelectedSite() != this) {
        m_selected = false;
        return;
    }
    if (m_sites.Count() > 1) {
        const int index = m_sites.IndexOf(this);
        // Passes the selection to the previous site, or from the first to the second: index 2
        // hands over to 1, index 0 to 1.
        m_sites.GetItem(index == 0 ? 1 : index - 1)->SetSelected(true);
    } else {
        manager.SelectSite(nullptr);
    }
}

void TQVXSiteItem::SetState(int state) {
    m_state = state;
    Manager().RaiseSiteUpdate(this, sdState);
}

QString TQVXSiteItem::SiteName() const {
    BSTR name;
    m_site->get_Name(&name);
    return QString::fromStdU16String(name);
}

eQuality TQVXSiteItem::GetQuality() const {
    eQuality quality = QUALITY_UNKNOWN;
    m_site->get_Quality(&quality);
    return quality;
}

// Without communication the flag is kept and nothing is sent; a repeated value returns early.
void TQVXSiteItem::SetSafetyMute(bool on) {
    if (on == m_safetyMute) {
        return;
    }
    m_safetyMute = on;
    SendWhenConnected(on ? u"#** SFTYMUTE 1" : u"#** SFTYMUTE 0");
}

void TQVXSiteItem::ResetUnits() {
    SendWhenConnected(u"#** RESET");
}

void TQVXSiteItem::SendWhenConnected(const char16_t* command) {
    if (HasComm()) {
        Check(m_site->SiteCommand(command));
    }
}

// Offers the restart at once when this site is both selected and connecting. Otherwise the flag
// waits until SelectSite finds the site at current quality.
void TQVXSiteItem::SetRestartPending(bool pending) {
    m_restartPending = pending;
    TQVXSiteManager& manager = Manager();
    if (m_restartPending && manager.SelectedSite() == this && manager.ConnectingSite() == this) {
        manager.PostRestartOffer(*this);
        m_restartPending = false;
    }
}

void TQVXSiteItem::UpdateSigGenState() {
    Manager().RaiseSigGenChanged(this, SigGenActive());
}

// A unit whose generator cannot be fetched or read counts as off; the first enabled one settles
// the answer.
bool TQVXSiteItem::SigGenActive() const {
    if (m_destroying) {
        return false;
    }
    for (int i = 0; i < m_units.Count(); ++i) {
        const TQVXUnitItem* unit = m_units.GetItem(i);
        if (unit->Destroying() || !unit->Unit()) {
            continue;
        }
        com::ComPtr<IQVXSignalGenerator> generator;
        eOnOffToggle enable{};
        if (SUCCEEDED(unit->Unit()->get_QVXSignalGenerator(generator.ReleaseAndGetAddressOf())) &&
            generator && SUCCEEDED(generator->get_Enable(&enable)) && enable == 1) {
            return true;
        }
    }
    return false;
}

bool TQVXSiteItem::WithinLimits(int type, bool ownWeight) const {
    const UnitTypeLimit* limit = LimitOf(type);
    if (!limit) {
        return false;
    }
    if (UnitCount(type) >= limit->maxUnits) {
        return false;
    }
    // Type 52 is bound by its unit count alone, not by the microphone budget.
    if (type == 52) {
        return true;
    }
    // With ownWeight, a unit that fills the budget exactly still fits; without it, any weight left
    // over is enough.
    return ownWeight ? m_micWeight + limit->micWeight <= kMicBudget : m_micWeight < kMicBudget;
}

bool TQVXSiteItem::CanAddUnit(int type) const {
    return Manager().Mode() == mtConfig && WithinLimits(type, true);
}

int TQVXSiteItem::UnitCount(int type) const {
    int count = 0;
    for (int i = 0; i < m_units.Count(); ++i) {
        const TQVXUnitItem* unit = m_units.GetItem(i);
        // A unit being destroyed no longer counts, so its place is free before the item is gone.
        count += unit->TypeID() == type && !unit->Destroying();
    }
    return count;
}

int TQVXSiteItem::TotalUnits() const {
    int total = 0;
    for (const UnitTypeLimit& limit : kUnitTypeLimits) {
        total += UnitCount(limit.type);
    }
    return total;
}

// Returns a bit mask in which bit n set means device ID n is free. For type 51 the high byte
// starts as used: with units at 0 and 2, used is 0xFF05 and the result 0x00FA.
std::uint16_t TQVXSiteItem::FreeDeviceIDs(int type) const {
    std::uint16_t used = type == 51 ? 0xFF00 : 0;
    const int idLimit = type == 52 ? 16 : 8;
    for (int i = 0; i < m_units.Count(); ++i) {
        const TQVXUnitItem* unit = m_units.GetItem(i);
        const int id = unit->GetDeviceID();
        if (unit->TypeID() == type && id >= 0 && id < idLimit) {
            used |= static_cast<std::uint16_t>(1u << id);
        }
    }
    return static_cast<std::uint16_t>(~used);
}

// The owner can refuse the change. On a site that is not selected only the marks move; SelectSite
// binds the unit's events when that site's turn comes.
void TQVXSiteItem::SelectUnit(TQVXUnitItem* unit) {
    if (unit == m_selectedUnit) {
        return;
    }
    TQVXSiteManager& manager = Manager();
    if (!manager.Owner().UnitChangeQuery()) {
        return;
    }
    if (m_selectedUnit) {
        m_selectedUnit->m_selected = false;
    }
    m_selectedUnit = unit;
    if (unit) {
        unit->m_selected = true;
    }
    if (manager.SelectedSite() != this) {
        return;
    }
    manager.BindSelectedUnit(unit, false);
    manager.RaiseUnitSelection(this, unit);
}

TQVXSites::TQVXSites(TQVXSiteManager& manager) : m_manager(manager) {}

TQVXSites::~TQVXSites() = default;

int TQVXSites::IndexOf(const TQVXSiteItem* item) const {
    const auto found = std::ranges::find_if(
        m_items, [item](const std::unique_ptr<TQVXSiteItem>& own) { return own.get() == item; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

bool TQVXSites::LimitReached() {
    if (m_manager.MaxSites() != 0 && Count() >= m_manager.MaxSites()) {
        m_manager.RaiseManagerError(QStringLiteral("Maximum number of sites reached."), {}, 0);
        return true;
    }
    return false;
}

TQVXSiteItem& TQVXSites::Add(com::ComPtr<IQVXSite> site) {
    // Items sit behind unique_ptr, so the returned reference stays valid when the vector grows.
    m_items.push_back(std::make_unique<TQVXSiteItem>(*this, std::move(site)));
    return *m_items.back();
}

TQVXSiteItem* TQVXSites::NewSite() {
    if (LimitReached()) {
        return nullptr;
    }
    // The owner fills the new item's own site object, so the clipboard is left alone.
    com::ComPtr<IQVXSite> site = m_manager.Context().service.CreateSite();
    Check(site->put_Name(UniqueSiteName().toStdU16String()));
    Check(site->put_DocumentName(u""));
    // No item exists yet, so a refusal just lets the site object go.
    if (!m_manager.Owner().SiteCreate(*site)) {
        return nullptr;
    }
    TQVXSiteItem& item = Add(std::move(site));
    item.SetCaption(UniqueDocumentCaption());
    // Announced before it is selected, so that receivers know the item when the selection signal
    // arrives.
    m_manager.RaiseSiteUpdate(&item, sdAdd);
    item.SetSelected(true);
    return &item;
}

TQVXSiteItem* TQVXSites::AddForDocument() {
    if (LimitReached()) {
        return nullptr;
    }
    // Chosen before Add, so the new item's own site name does not take part in the comparison.
    const QString name = UniqueSiteName();
    TQVXSiteItem& item = Add(m_manager.Context().service.CreateSite());
    // OpenInto captions, announces and selects this item after loading the document.
    if (m_manager.OpeningDocument()) {
        return &item;
    }
    IQVXSite& site = item.Site();
    Check(site.put_Name(name.toStdU16String()));
    Check(site.put_DocumentName(u""));
    Check(site.put_Author(LoginName().toStdU16String()));
    // A document made by connecting is named after its site, as a new site's document is.
    item.SetCaption(name);
    m_manager.RaiseSiteUpdate(&item, sdAdd);
    item.SetSelected(true);
    return &item;
}

// Takes the lowest free number, ignoring case: with "Site1" and "site3" open it returns "Site2".
QString TQVXSites::UniqueSiteName() const {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Site%1").arg(n);
        if (std::ranges::none_of(m_items, [&name](const auto& item) {
                return item->SiteName().compare(name, Qt::CaseInsensitive) == 0;
            })) {
            return name;
        }
    }
}

QString TQVXSites::UniqueDocumentCaption() const {
    for (int n = 1;; ++n) {
        const QString caption = QStringLiteral("Untitled-%1").arg(n);
        if (std::ranges::none_of(m_items, [&caption](const auto& item) {
                return item->Caption().compare(caption, Qt::CaseInsensitive) == 0;
            })) {
            return caption;
        }
    }
}

void TQVXSites::Delete(TQVXSiteItem* item) {
    if (!Contains(item)) {
        return;
    }
    // Set first, because SelectSite does not ask the owner when the site it leaves is being
    // destroyed.
    item->m_destroying = true;
    if (item->HasComm() || m_manager.ConnectingSite() == item) {
        item->Disconnect();
    }
    if (!m_manager.Destroying()) {
        for (int i = 0; i < item->m_units.Count(); ++i) {
            item->m_units.GetItem(i)->m_destroying = true;
        }
        if (m_manager.SelectedSite() == item) {
            item->SetSelected(false);
        }
    }
    item->m_units.Clear();
    // The item still exists during this notice and is freed right after it, so receivers must drop
    // their pointers here.
    m_manager.RaiseSiteUpdate(item, sdDelete);
    m_items.erase(m_items.begin() + IndexOf(item));
}

void TQVXSites::Clear() {
    // Going from the back moves no other item, and each site gets the same disconnect and notice
    // as a single deletion.
    while (!m_items.empty()) {
        Delete(m_items.back().get());
    }
}

}  // namespace shell
