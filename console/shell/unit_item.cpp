/*
 * Keeps a site's unit items in step with the service's unit objects. New items come from the
 * operator's command or from an existing unit object; both ways go through Add, then Sort, then an
 * update to the manager. Removal goes through Free, which undoes the item's share of the site's
 * state before the item is erased. The mic weight and the selection live in the site item, so
 * adding and freeing must stay balanced.
 */
#include "console/shell/unit_item.h"

#include <QFile>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_limits.h"

namespace shell {

namespace {

// The record of a template carried into a new unit: a single-object document in the private
// folder, so that what the operator copied stays on the clipboard.
constexpr char kTemplateFile[] = "UnitTemplate.dvo";

// A unit's name is its host name: the service takes at most 15 characters.
constexpr qsizetype kMaxUnitNameLength = 15;

// Type 50 with id 3 gives 12803 and type 51 with id 0 gives 13056, so types stay apart for ids
// from 0 to 255.
int SortKey(const TQVXUnitItem& unit) {
    return unit.TypeID() * 256 + unit.GetDeviceID();
}

}  // namespace

TQVXUnitItem::TQVXUnitItem(TQVXUnits& units, com::ComPtr<IQVXUnitObj> unit, int typeId)
    : SelectedGroup(typeId == 52 ? 7 : 3),
      m_units(units),
      m_unit(std::move(unit)),
      m_typeId(typeId) {}

TQVXSiteItem& TQVXUnitItem::SiteItem() const {
    return m_units.SiteItem();
}

void TQVXUnitItem::SetState(int state) {
    if (state == m_state) {
        return;
    }
    // Stored before the update is raised, so that handlers already read the new state.
    m_state = state;
    SiteItem().Manager().RaiseUnitUpdate(this, udState);
}

void TQVXUnitItem::SetSelected(bool selected) {
    TQVXSiteItem& site = SiteItem();
    if (selected == m_selected || site.Destroying()) {
        return;
    }
    if (selected) {
        site.SelectUnit(this);
        return;
    }
    // The site's selection is already elsewhere, so only this item's own flag needs clearing.
    if (site.SelectedUnit() != this) {
        m_selected = false;
        return;
    }
    if (m_units.Count() < 2) {
        site.SelectUnit(nullptr);
        return;
    }
    const int index = m_units.IndexOf(this);
    // The previous unit takes over, or the next one for the first: of three units, index 2 hands
    // over to 1, and index 0 also to 1.
    site.SelectUnit(m_units.GetItem(index == 0 ? 1 : index - 1));
}

int TQVXUnitItem::GetDeviceID() const {
    short id = -1;
    if (m_unit) {
        m_unit->get_DeviceID(&id);
    }
    return id;
}

int TQVXUnitItem::GetTypeID() const {
    LONG type = 0;
    if (m_unit) {
        m_unit->get_TypeID(&type);
    }
    return static_cast<int>(type);
}

QString TQVXUnitItem::Name() const {
    BSTR name;
    if (m_unit) {
        m_unit->get_Name(&name);
    }
    return QString::fromStdU16String(name);
}

int TQVXUnitItem::MicWeightOf() const {
    return MicWeightOfType(GetTypeID());
}

bool TQVXUnitItem::HasComm() const {
    VARIANT_BOOL comm = VARIANT_FALSE;
    if (m_unit) {
        m_unit->get_HasComm(&comm);
    }
    // A true VARIANT_BOOL is -1, not 1, hence the comparison with the false value.
    return comm != VARIANT_FALSE;
}

// Asks the unit object rather than the stored type, so every Has test built on this is false once
// the object is released.
bool TQVXUnitItem::TypeIn(std::initializer_list<int> types) const {
    return std::ranges::find(types, GetTypeID()) != types.end();
}

int TQVXUnitItem::ChannelCount(eGroup group) const {
    short count = 0;
    if (m_unit) {
        m_unit->get_ChannelCount(group, &count);
    }
    return count;
}

TQVXUnits::TQVXUnits(TQVXSiteItem& siteItem) : m_siteItem(siteItem) {}

TQVXUnits::~TQVXUnits() = default;

TQVXSiteManager& TQVXUnits::Manager() const {
    return m_siteItem.Manager();
}

int TQVXUnits::IndexOf(const TQVXUnitItem* unit) const {
    const auto found = std::ranges::find_if(
        m_items, [unit](const std::unique_ptr<TQVXUnitItem>& item) { return item.get() == unit; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

TQVXUnitItem* TQVXUnits::CreateUnit(int type) {
    if (m_siteItem.TotalUnits() >= kMaxUnitsPerSite) {
        return nullptr;
    }
    TQVXSiteManager& manager = Manager();
    if (!m_siteItem.WithinLimits(type, true)) {
        // Picks the message only: at a mic weight of 60, a type weighing 8 would reach 68, above
        // the budget of 64, and gets the microphone text.
        if (type != 52 && m_siteItem.MicWeight() + MicWeightOfType(type) > kMicBudget) {
            manager.RaiseManagerError(
                QStringLiteral("Unit can't be created! Maximum number of mic's exceeded."), {}, 0);
        } else {
            manager.RaiseManagerError(
                QStringLiteral("Unit can't be created! Maximum number of %ss exceeded."),
                {DefaultUnitName(type)},
                0);
        }
        return nullptr;
    }
    const com::ComPtr<IQVXUnitObj> unitTemplate = manager.Context().service.CreateUnit();
    Check(unitTemplate->CreateUnit(static_cast<eObjectType>(type)));
    Check(unitTemplate->put_Name(UniqueDefaultName(type).toStdU16String()));
    int deviceId = NextFreeDeviceID(type);
    // Nothing has been added to the site yet, so a refusal here leaves nothing to undo.
    if (!manager.Owner().UnitCreate(*unitTemplate, type, deviceId)) {
        return nullptr;
    }
    com::ComPtr<IDispatch> added;
    if (FAILED(m_siteItem.Site().get_AddUnit(static_cast<eObjectType>(type),
                                             static_cast<short>(deviceId),
                                             added.ReleaseAndGetAddressOf())) ||
        !added) {
        return nullptr;
    }
    com::ComPtr<IQVXUnitObj> unit = added.As<IQVXUnitObj>();
    if (!unit) {
        return nullptr;
    }
    // The template's record, without children, goes in through a document of the private
    // folder; the clipboard keeps what the operator copied. The new unit keeps its address.
    const QString file = QString::fromStdString(
        (manager.Context().directories.PrivateDir() / kTemplateFile).string());
    // Set before saving, so that the record read back carries the id the unit was added with.
    Check(unitTemplate->put_DeviceID(static_cast<short>(deviceId)));
    Check(unitTemplate->SaveDocument(file.toStdU16String(), VARIANT_FALSE, VARIANT_FALSE));
    const HRESULT opened = unit->OpenDocument(file.toStdU16String(), VARIANT_FALSE, VARIANT_TRUE);
    QFile::remove(file);
    // Checked only after the file is removed, so that a failed open leaves no file behind.
    Check(opened);
    TQVXUnitItem& item = Add(std::move(unit), type);
    // Sorting moves the owning pointers and not the items, so `item` stays valid.
    Sort();
    manager.RaiseUnitUpdate(&item, udAdd);
    // Selected after the add update, so that views hear of the unit before it becomes the
    // selection.
    item.SetSelected(true);
    return &item;
}

TQVXUnitItem* TQVXUnits::AddUnitObject(int type, com::ComPtr<IQVXUnitObj> unit) {
    if (m_siteItem.TotalUnits() >= kMaxUnitsPerSite || !m_siteItem.WithinLimits(type, false)) {
        return nullptr;
    }
    TQVXUnitItem& item = Add(std::move(unit), type);
    Sort();
    Manager().RaiseUnitUpdate(&item, udAdd);
    m_siteItem.UpdateSigGenState();
    return &item;
}

// Appends without sorting, which is left to the caller, and charges the weight that Free later
// takes off again.
TQVXUnitItem& TQVXUnits::Add(com::ComPtr<IQVXUnitObj> unit, int type) {
    m_items.push_back(std::make_unique<TQVXUnitItem>(*this, std::move(unit), type));
    m_siteItem.m_micWeight += MicWeightOfType(type);
    return *m_items.back();
}

TQVXUnitItem* TQVXUnits::FindUnit(int type, int deviceId) const {
    for (const auto& item : m_items) {
        if (item->TypeID() == type && item->GetDeviceID() == deviceId) {
            return item.get();
        }
    }
    return nullptr;
}

QString TQVXUnits::DefaultUnitName(int type) const {
    QString name = Manager().Owner().DeviceNameRequest(type);
    // The owner's name wins over the table's; a type with neither gets an empty name.
    if (name.isEmpty()) {
        if (const UnitTypeLimit* limit = LimitOf(type)) {
            name = QString::fromLatin1(limit->fallbackName.data(),
                                       static_cast<qsizetype>(limit->fallbackName.size()));
        }
    }
    return name;
}

QString TQVXUnits::UniqueDefaultName(int type) const {
    // The display name ("Jyr Unit") becomes a network name: only letters, digits and '-'.
    QString base = LimitOf(type) ? DefaultUnitName(type) : QStringLiteral("Unknown");
    // "Jyr Unit" becomes "JyrUnit"; accented letters go too, since only ASCII ones pass.
    base.removeIf([](QChar c) {
        return !(c.unicode() < 128 && c.isLetterOrNumber()) && c != QLatin1Char('-');
    });
    for (int n = 0;; ++n) {
        const QString number = QStringLiteral("-%1").arg(n);
        // The base is cut to make room for the number: "DovranceKasdre" has 14 characters, so its
        // first name is "DovranceKasdr-0", exactly 15.
        const QString name = base.left(kMaxUnitNameLength - number.size()) + number;
        const bool used = std::ranges::any_of(m_items, [&name](const auto& item) {
            return item->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!used) {
            return name;
        }
    }
}

// Finds the lowest gap within one type: ids 0, 1 and 3 in use give 2. Units of different types may
// share an id.
int TQVXUnits::NextFreeDeviceID(int type) const {
    int id = 0;
    while (std::ranges::any_of(m_items, [type, id](const auto& item) {
        return item->GetTypeID() == type && item->GetDeviceID() == id;
    })) {
        ++id;
    }
    return id;
}

void TQVXUnits::Delete(TQVXUnitItem* unit) {
    const int index = IndexOf(unit);
    // A null pointer or a unit of another collection ends here.
    if (index < 0) {
        return;
    }
    // Runs while the item is still in the list, because choosing the next selection needs its
    // index.
    Free(*unit);
    m_items.erase(m_items.begin() + IndexOf(unit));
}

void TQVXUnits::Clear() {
    while (!m_items.empty()) {
        Delete(m_items.back().get());
    }
}

void TQVXUnits::Free(TQVXUnitItem& unit) {
    unit.m_destroying = true;
    TQVXSiteManager& manager = Manager();
    // When the whole manager goes down, the weight, the selection, the site object and the views
    // are left alone.
    if (!manager.Destroying()) {
        m_siteItem.m_micWeight -= MicWeightOfType(unit.TypeID());
        unit.SetSelected(false);
        const int deviceId = unit.GetDeviceID();
        m_siteItem.Site().RemoveUnit(static_cast<eObjectType>(unit.TypeID()),
                                     static_cast<short>(deviceId));
        // Raised while the item still holds its unit object, so that handlers can read its name
        // and id.
        manager.RaiseUnitUpdate(&unit, udDelete);
        if (!m_siteItem.Destroying()) {
            m_siteItem.UpdateSigGenState();
        }
    }
    // SetSelected does nothing while the site is being destroyed, so the site's pointer is cleared
    // here as well.
    if (m_siteItem.m_selectedUnit == &unit) {
        m_siteItem.m_selectedUnit = nullptr;
    }
    manager.ForgetUnit(&unit);
    // From here on the item reports device id -1 and type 0.
    unit.m_unit = nullptr;
}

void TQVXUnits::Sort() {
    std::ranges::stable_sort(
        m_items, [](const auto& a, const auto& b) { return SortKey(*a) < SortKey(*b); });
}

}  // namespace shell
