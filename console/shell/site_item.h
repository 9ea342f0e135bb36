#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/shell/site_manager_types.h"
#include "console/shell/unit_item.h"
#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"

namespace shell {

class TQVXSiteManager;
class TQVXSites;

// The name the user logged on with: the author of a site made without a document.
QString LoginName();

// One open site document: the service's site object, its unit items, its caption, its
// connection state and selection. Made and freed by the collection. GUI thread.
class TQVXSiteItem {
  public:
    TQVXSiteItem(TQVXSites& sites, com::ComPtr<IQVXSite> site);
    ~TQVXSiteItem();
    TQVXSiteItem(const TQVXSiteItem&) = delete;
    TQVXSiteItem& operator=(const TQVXSiteItem&) = delete;

    IQVXSite& Site() const { return *m_site; }

    TQVXUnits& Units() { return m_units; }

    const TQVXUnits& Units() const { return m_units; }

    TQVXSiteManager& Manager() const;

    QString Caption() const { return m_caption; }

    void SetCaption(const QString& caption) { m_caption = caption; }

    bool Selected() const { return m_selected; }

    TQVXUnitItem* SelectedUnit() const { return m_selectedUnit; }

    // 0 never connected, 1 disconnected, 2 connection started (connecting or open).
    int State() const { return m_state; }

    // Link of the last connection: 1 network, 2 the USB-attached unit.
    int Kind() const { return m_kind; }

    TSyncType SyncType() const { return m_syncType; }

    bool RestartPending() const { return m_restartPending; }

    bool Connecting() const { return m_connecting; }

    bool Destroying() const { return m_destroying; }

    bool SafetyMute() const { return m_safetyMute; }

    // The last error the service reported for the site ("Event Code: N: text"); empty when
    // none came since the item was made.
    const QString& LastError() const { return m_lastError; }

    void SetLastError(QString error) { m_lastError = std::move(error); }

    // An older document converted on opening and not saved since: its ".dvn" name is only
    // proposed, and a file may already hold it.
    bool ConvertedUnsaved() const { return m_convertedUnsaved; }

    int MicWeight() const { return m_micWeight; }

    // Starts the site's connection; does nothing while the console holds one.
    void Connect(TSyncType syncType);
    void Disconnect();
    bool SaveDocument(const QString& fileName);
    void SetSelected(bool selected);
    void SetState(int state);
    QString SiteName() const;
    eQuality GetQuality() const;
    void SetSafetyMute(bool on);
    void ResetUnits();
    void SetRestartPending(bool pending);
    void UpdateSigGenState();
    bool SigGenActive() const;

    bool CanAddUnit(int type) const;
    int UnitCount(int type) const;
    int TotalUnits() const;
    std::uint16_t FreeDeviceIDs(int type) const;

    TQVXUnitItem* FindUnit(int type, int deviceId) const {
        return m_units.FindUnit(type, deviceId);
    }

    void SortUnits() { m_units.Sort(); }

    void SelectUnit(TQVXUnitItem* unit);

    // The saved state of the site navigation tree.
    TTreeState treeState;

  private:
    friend class TQVXSites;
    friend class TQVXUnits;
    friend class TQVXSiteManager;

    // Whether the limits admit one more unit of `type` (`ownWeight`: count the unit's own
    // microphone weight against the budget).
    bool WithinLimits(int type, bool ownWeight) const;
    // Sends one site command when the site has communication.
    void SendWhenConnected(const char16_t* command);
    bool HasComm() const;

    TQVXSites& m_sites;
    com::ComPtr<IQVXSite> m_site;
    TQVXUnits m_units;
    QString m_caption;
    bool m_selected = false;
    TQVXUnitItem* m_selectedUnit = nullptr;
    int m_state = 0;
    int m_kind = 0;
    TSyncType m_syncType = stNotSet;
    bool m_restartPending = false;
    bool m_connecting = false;
    bool m_destroying = false;
    bool m_safetyMute = false;
    QString m_lastError;
    bool m_convertedUnsaved = false;
    int m_micWeight = 0;
};

// The open sites in opening order. GUI thread.
class TQVXSites {
  public:
    explicit TQVXSites(TQVXSiteManager& manager);
    ~TQVXSites();

    TQVXSiteManager& Manager() const { return m_manager; }

    int Count() const { return static_cast<int>(m_items.size()); }

    TQVXSiteItem* GetItem(int index) const { return m_items.at(index).get(); }

    int IndexOf(const TQVXSiteItem* item) const;

    bool Contains(const TQVXSiteItem* item) const { return IndexOf(item) >= 0; }

    // The File New command; none when the limit is reached or the owner refuses.
    TQVXSiteItem* NewSite();

    // A site for a document being opened (returned unchanged), or, outside OpenDocument, a new
    // empty site for a connection without a document. None at the limit.
    TQVXSiteItem* AddForDocument();

    QString UniqueSiteName() const;
    QString UniqueDocumentCaption() const;

    // Frees one site item / every one.
    void Delete(TQVXSiteItem* item);
    void Clear();

  private:
    bool LimitReached();
    TQVXSiteItem& Add(com::ComPtr<IQVXSite> site);

    TQVXSiteManager& m_manager;
    std::vector<std::unique_ptr<TQVXSiteItem>> m_items;
};

}  // namespace shell
