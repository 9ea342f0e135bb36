#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

class TQVXSiteItem;
class TQVXSiteManager;
class TQVXUnits;

// One unit of an open site: the service's unit object, its type, its connection state and
// what the views last showed of it. Made and freed by its collection. GUI thread.
class TQVXUnitItem {
  public:
    TQVXUnitItem(TQVXUnits& units, com::ComPtr<IQVXUnitObj> unit, int typeId);

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    TQVXSiteItem& SiteItem() const;

    // The unit type, set when the item is added; with the device id the item's identity.
    int TypeID() const { return m_typeId; }

    // 0 never seen, 1 offline, 2 online (found on the connected site).
    int State() const { return m_state; }

    bool Selected() const { return m_selected; }

    bool Destroying() const { return m_destroying; }

    // The macro the macro builder shows for this unit; 0 before it showed one.
    int CurrentMacro() const { return m_currentMacro; }

    void SetCurrentMacro(int macro) { m_currentMacro = macro; }

    // The last error the service reported for the unit while it was selected ("Event Code: N:
    // text"); empty when none came.
    const QString& LastError() const { return m_lastError; }

    void SetLastError(QString error) { m_lastError = std::move(error); }

    // Stores `state`; a change raises OnUnitUpdate(udState).
    void SetState(int state);

    // Selects the unit in its site, or moves the selection to a neighbour.
    void SetSelected(bool selected);

    // The unit object's DeviceID (-1 without one), TypeID (0 without one) and Name.
    int GetDeviceID() const;
    int GetTypeID() const;
    QString Name() const;
    int MicWeightOf() const;

    bool HasAECRefBuilder() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasControlBuilder() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasDatabaseBuilder() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasGatingBuilder() const { return TypeIn({50, 51, 53, 54, 55}); }

    bool HasMacroBuilder() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasWebBuilder() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasEventScheduler() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasPresets() const { return TypeIn({50, 51, 52, 53, 54, 55}); }

    bool HasTelco() const { return TypeIn({50, 52, 54}); }

    bool HasAEC() const { return TypeIn({50, 51, 53, 54}); }

    bool HasMicChannels() const { return TypeIn({50, 51, 53, 54, 55}); }

    bool HasMics() const { return ChannelCount(grp_M) > 0; }

    bool HasOutputs() const { return ChannelCount(grp_O) > 0; }

    bool HasComm() const;

    // The view last shown for this unit (-1: none yet); the main window shows it again when the
    // unit is selected.
    int LastViewAction = -1;

    // The group and channel the channel view shows for this unit.
    int SelectedGroup = 3;
    int SelectedChannel = 1;

  private:
    friend class TQVXUnits;
    friend class TQVXSiteItem;
    friend class TQVXSites;

    bool TypeIn(std::initializer_list<int> types) const;
    int ChannelCount(eGroup group) const;

    TQVXUnits& m_units;
    com::ComPtr<IQVXUnitObj> m_unit;
    int m_typeId;
    int m_state = 0;
    QString m_lastError;
    bool m_selected = false;
    bool m_destroying = false;
    int m_currentMacro = 0;
};

// The unit items of one site, kept sorted by type and device id. GUI thread.
class TQVXUnits {
  public:
    explicit TQVXUnits(TQVXSiteItem& siteItem);
    ~TQVXUnits();

    TQVXSiteItem& SiteItem() const { return m_siteItem; }

    int Count() const { return static_cast<int>(m_items.size()); }

    TQVXUnitItem* GetItem(int index) const { return m_items.at(index).get(); }

    int IndexOf(const TQVXUnitItem* unit) const;

    // The operator's Add-unit command: checks the limits (reporting a refusal), asks the owner,
    // adds the unit to the site and selects it. None when refused.
    TQVXUnitItem* CreateUnit(int type);

    // Takes over a unit object of an opened document or a connection; none, silently, beyond
    // the limits.
    TQVXUnitItem* AddUnitObject(int type, com::ComPtr<IQVXUnitObj> unit);

    TQVXUnitItem* FindUnit(int type, int deviceId) const;
    QString DefaultUnitName(int type) const;
    QString UniqueDefaultName(int type) const;
    int NextFreeDeviceID(int type) const;

    // Frees one unit item (removing its unit from the site object) / every one.
    void Delete(TQVXUnitItem* unit);
    void Clear();

    // Orders the items by type, then device id; ties keep their order.
    void Sort();

  private:
    TQVXUnitItem& Add(com::ComPtr<IQVXUnitObj> unit, int type);
    void Free(TQVXUnitItem& unit);
    TQVXSiteManager& Manager() const;

    TQVXSiteItem& m_siteItem;
    std::vector<std::unique_ptr<TQVXUnitItem>> m_items;
};

}  // namespace shell
