#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/connection_point.h"
#include "platform/sync/clock.h"
#include "platform/sync/worker_thread.h"
#include "service/engine/protocol_site.h"
#include "service/engine/site_engine.h"
#include "service/idl/site_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/model/meter_collection.h"
#include "service/objects/site_ref_sel.h"
#include "service/objects/site_unit.h"
#include "service/objects/site_unit_table.h"
#include "service/objects/unit_site.h"
#include "service/records/site_record.h"

class CCOMQVXMeterView;
class CCOMQVXSiteValues;
class CCOMQVXWebDesigner;
struct SiteValueDefaults;
class CQVXListenerList;
class CQVXSoftDict;

// Timings of the site's connection control, in milliseconds of the site's clock.
struct SiteTiming {
    platform::sync::Tick tickMs = 1000;   // the worker's tick
    platform::sync::Tick quietMs = 3000;  // grace after a query before units count as silent
    std::uint32_t keepAliveTicks = 30;    // a VER to the connected unit every this many ticks
};

// What a site is made with. The clock must outlive the site.
struct SiteOptions {
    platform::sync::Clock* clock = nullptr;  // the real clock when null
    // Makes the site's connection engine; without one the members that need it fail with
    // "No protocol object.".
    std::function<std::unique_ptr<ISiteEngine>(platform::sync::Clock&)> engineFactory;
    // Makes its units; without one AddUnit fails.
    SiteUnitFactory unitFactory;  // the service's unit objects when empty
    std::shared_ptr<core::ServerClipboard> clipboard;
    // Handed to the units of the default factory; none: their dictionaries are not checked.
    std::shared_ptr<CQVXSoftDict> softDict;
    std::string versionText = "0.0.0.0";  // the service's own version
    SiteTiming timing;
    bool startTick = true;  // false: the tick runs only when a test calls Tick()
};

// The site object (coclass kwQVXSite): the root of one installation's device object tree. It
// owns its units (one per address of the 56), its listener list, its connection engine and a
// worker with the 1,000 ms tick of its connection control, routes packets up to the engine and
// down to the unit they address, takes the client's site commands, and saves and opens the
// whole tree as a site document. It also owns its meter poller, which asks the units for the
// levels of switched-on meters every 100 ms, and its meter view.
//
// Threads: client calls come on any thread, the engine's reports on its worker and receive
// threads, the tick on the site's worker. The site's tree lock is the per-site mutex: every
// member takes it, the unit table is changed and walked only under it, and events fire after it
// is released. Calls that wait for the engine (AsyncDisconnect) wait without it.
class CCOMQVXSite final : public TQVXBaseObj<CCOMQVXSite, IQVXSite, CLSID_kwQVXSite>,
                          public CQVXUnitSite,
                          public SiteReferenceTargets,
                          public MeterPollerOwner {
  public:
    static constexpr std::size_t kMaxTextLength = 64;
    static constexpr std::size_t kMaxDescriptionLength = 512;

    // A new, initialised site with its tick running (unless options say otherwise).
    static com::ComPtr<CCOMQVXSite> Create(SiteOptions options);

    // A site let go on its own worker or engine thread ends them on a thread of its own, and a
    // thread in a call may hold the last reference for a while: waits (bounded) until no site's
    // worker or engine is left, so that what they use (a test's clock) may go.
    static bool WaitForEndedSites(platform::sync::Clock& clock, platform::sync::Tick timeoutMs);

    CCOMQVXSite();
    ~CCOMQVXSite() override;

    // One tick of the worker: watchdog, pending sync, silent units, keep-alive.
    void Tick();

    // Services of the site used by the engine and the units (the site's tree lock is taken).
    bool GetUnitComm(std::int32_t unitType, std::int32_t deviceId);
    void SetUnitComm(std::int32_t unitType, std::int32_t deviceId, bool on);
    bool IsResetPending();
    void ClearResetPending();
    // Unless the client cancelled the credential request, gives TCPUser and TCPPass; returns
    // whether it was cancelled.
    bool GetCredentials(std::u16string& user, std::u16string& password);
    // AsyncError once per connection attempt.
    void ReportAsyncError(std::u16string_view text, std::int32_t code);
    void SetChildInfo(eObjectType unitType, std::int32_t deviceId, std::u16string_view name);
    // Units from a store's records: for each address with a unit record and no unit, one is
    // made; with events each raises AsyncUnitFound (condition 0).
    void CreateUnitsFromStore(mem::CMemObjCollection& store, bool withEvents, bool older);
    // The 920-byte site-values record; false (nothing copied) without site values.
    bool CopyNetworkRecord(sSiteValues& record) override;

    // Site events for the engine.
    void FireAsyncUpdate(std::u16string_view text, std::int32_t percent);
    // Keeps `why` as LastConnectError for every code but the disconnect's.
    void FireAsyncFinish(eAsyncFinish code, std::u16string_view why = {});
    void FireAsyncError(std::int32_t code, std::u16string_view text);
    void FireAnimateComm();
    void FireAsyncRequestUserPassword();
    void FireConversionError(std::int32_t code, std::u16string_view text) override;
    // Served by the next tick: objects of the tree ask for their records again.
    void NoteRecordRetryDue() override;

    // CQVXUnitSite: what a unit asks of its site.
    bool SwapUnitsByType(eObjectType unitType, std::int32_t idA, std::int32_t idB) override;
    bool UnitComm(eObjectType unitType, std::int32_t deviceId) override;
    void UnitNameChanged(eObjectType unitType,
                         std::int32_t deviceId,
                         std::string_view name,
                         bool changed) override;
    bool IsDaylightSaving() override;

    platform::sync::Clock& GetClock() override { return *m_clock; }

    void RouteERef(CQVXUnitObj& unit,
                   std::int32_t deviceId,
                   std::int32_t channel,
                   const std::int32_t values[4]) override;
    std::int32_t LastPresetListener() override;
    void SetLastPresetListener(std::int32_t listener) override;

    // SiteReferenceTargets: the reference selection reaches a unit's expansion reference.
    void ForwardReference(eObjectType unitType,
                          std::int32_t deviceId,
                          std::int32_t index,
                          std::int32_t output,
                          std::int32_t group) override;

    // MeterPollerOwner: the site's poller, as its meters find it.
    std::shared_ptr<CQVXMeterCollection> GetMeterPoller() override;

    // IConnectionPointContainer: the site raises _IQVXSiteEvents only.
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // IQVXBaseObj members the site answers itself.
    HRESULT put_DocumentName(const BSTR& value) override;
    HRESULT SaveDocument(const BSTR& documentName,
                         VARIANT_BOOL saveChildren,
                         VARIANT_BOOL clearDirty) override;
    HRESULT OpenDocument(const BSTR& documentName,
                         VARIANT_BOOL openForChildren,
                         VARIANT_BOOL bSuppress) override;
    HRESULT get_IsConvertedQfs(const BSTR& docName, VARIANT_BOOL* value) override;

    // IQVXSite
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_Author(BSTR* value) override;
    HRESULT put_Author(const BSTR& value) override;
    HRESULT get_Description(BSTR* value) override;
    HRESULT put_Description(const BSTR& value) override;
    HRESULT get_FilePassword(BSTR* value) override;
    HRESULT put_FilePassword(const BSTR& value) override;
    HRESULT get_Connected(VARIANT_BOOL* value) override;
    HRESULT get_AddUnit(eObjectType deviceType, short deviceId, IDispatch** value) override;
    HRESULT get_MacroUnit(int* value) override;
    HRESULT put_MacroUnit(int value) override;
    HRESULT get_MacroRecord(int* value) override;
    HRESULT put_MacroRecord(int value) override;
    HRESULT get_ChildDeviceID(short* value) override;
    HRESULT get_ChildName(BSTR* value) override;
    HRESULT get_ChildDeviceType(eObjectType* value) override;
    HRESULT get_MacroDeviceType(eObjectType* value) override;
    HRESULT put_MacroDeviceType(eObjectType value) override;
    HRESULT get_TCPAddress(BSTR* value) override;
    HRESULT put_TCPAddress(const BSTR& value) override;
    HRESULT get_TCPPort(short* value) override;
    HRESULT put_TCPPort(short value) override;
    HRESULT get_TCPUser(BSTR* value) override;
    HRESULT put_TCPUser(const BSTR& value) override;
    HRESULT get_TCPPass(BSTR* value) override;
    HRESULT put_TCPPass(const BSTR& value) override;
    HRESULT get_SafetyMute(VARIANT_BOOL* value) override;
    HRESULT get_QVXSiteRefSel(IDispatch** value) override;
    HRESULT get_QVXSiteValues(IDispatch** value) override;
    HRESULT get_HasUnit(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) override;
    HRESULT get_GetUnitCount(eObjectType deviceType, int* value) override;
    HRESULT get_GetFirstUnit(eObjectType deviceType, IDispatch** value) override;
    HRESULT get_GetNextUnit(eObjectType deviceType, IDispatch* lastObj, IDispatch** value) override;
    HRESULT get_GetItemUnit(eObjectType deviceType, short deviceId, IDispatch** value) override;
    HRESULT RemoveUnit(eObjectType deviceType, short deviceId) override;
    HRESULT AsyncConnect() override;
    HRESULT AsyncDisconnect() override;
    HRESULT AsyncQuery() override;
    HRESULT SwapUnitsByType(eObjectType deviceType, short devIdA, short devIdB) override;
    HRESULT SiteCommand(const BSTR& protocolCommand) override;
    HRESULT get_ChildGroup(eGroup* value) override;
    HRESULT get_ChildChannel(short* value) override;
    HRESULT get_ChildPropID(ePropertyOrd* value) override;
    HRESULT put_ChildPropID(ePropertyOrd value) override;
    HRESULT get_Authentication(eAuth* value) override;
    HRESULT get_QVXMeterView(IDispatch** value) override;
    HRESULT get_ConnectedUnit(IDispatch** value) override;
    HRESULT get_CurrentAccessLevel(eAuth* value) override;
    HRESULT get_MetersEnabled(VARIANT_BOOL* value) override;
    HRESULT put_MetersEnabled(VARIANT_BOOL value) override;
    HRESULT get_UnitComm(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) override;
    HRESULT ReSync() override;
    HRESULT get_QVXWebDesigner(IDispatch** value) override;
    HRESULT get_LastConnectError(BSTR* value) override;

    // CQVXBaseObj operations the site overrides.
    using TQVXBaseObj::FireDataChanged;
    using TQVXBaseObj::Paste;
    // With children, the units of the clipboard are made first (without events).
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    bool HasComm() override;
    void SetConnected(bool online) override;

    bool IsDataValid() override { return true; }

    void SetDefaults() override;
    void FireDataChanged(ePropertyOrd propertyOrd, short flag) override;
    void FireDirtyChanged(bool dirty) override;
    void FireQualityChanged(eQuality quality) override;
    void SaveToStore(int level,
                     bool withChildren,
                     bool clearDirty,
                     mem::CMemObjCollection* store) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override;
    void SetQuality(eQuality quality) override;
    void FireSiteError(std::int32_t errorNumber, std::u16string_view text, bool async) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;
    // The site's own record of an older document (site_import.cpp).
    int GetOldFormatKind() override;
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void ImportFromOld(CQfsBase& importer) override;

  private:
    class EngineLink;
    class MeterLink;

    struct Slot {
        std::unique_ptr<SiteUnit> unit;
        bool inComm = false;
    };

    void Start(SiteOptions options);
    void Shutdown();
    // The site values (index 2) and the web designer (index 3), made and let go with the site;
    // PUTGET blocks of their addresses go to them.
    void StartSharedValues(SiteValueDefaults defaults);
    void StopSharedValues();
    void ReceiveSharedValues(CQVXBinPacket& packet);
    void ForSharedValues(ePropertyOrd propertyOrd, bool (CQVXBaseObj::*transfer)(ePropertyOrd));

    platform::sync::Tick Now() const { return m_clock->Now(); }

    // Under the tree lock.
    Slot* FindSlot(std::int32_t unitType, std::int32_t deviceId);
    SiteUnit* FindUnit(std::int32_t unitType, std::int32_t deviceId);
    SiteUnit* FindUnitOfPacket(const CQVXBinPacket& packet);
    HRESULT CreateUnit(eObjectType unitType, std::int32_t deviceId, SiteUnit** created);
    void IdentifyUnit(const CQVXBinPacket& packet);
    void OnSafetyMuteReport(CQVXBinPacket& packet);
    // Without the tree lock: a LVLQUERY reply from the connection. Its levels reach the poller
    // after the lock is left, so each meter fires its event at once instead of queuing it.
    void ReceiveLevels(const CQVXBinPacket& packet);
    bool SendQuery(std::uint16_t command,
                   std::uint8_t deviceType,
                   std::uint8_t deviceId,
                   int priority,
                   const CQVXBaseObj* origin);
    void ServePendingSync();
    void MarkSilentUnits();
    void SendKeepAlive();
    // A text put of a site field: refused beyond `maxLength` (with "Value must be 0-N
    // characters.") or when it does not fit the field.
    HRESULT PutText(char16_t* field,
                    std::size_t capacity,
                    std::size_t maxLength,
                    const BSTR& value,
                    ePropertyOrd propertyOrd);

    // Offers a change to the site's listeners once the thread holds no tree lock.
    template <typename Notify>
    void NotifyListeners(Notify notify) {
        std::shared_ptr<CQVXListeners> hub = GetSiteContext();
        if (!hub || !TryAddRefOwner()) {
            return;
        }
        core::DeferEvent([self = com::ComPtr<CCOMQVXSite>::Adopt(this),
                          hub = std::move(hub),
                          address = GetChangeAddress(),
                          notify = std::move(notify)] {
            notify(*hub, address, static_cast<IQVXSite*>(self.Get()));
        });
    }

    // Fires a site event once the thread holds no tree lock; nothing once the site is going.
    template <typename Call>
    void FireSite(Call call) {
        if (!TryAddRefOwner()) {
            return;
        }
        core::DeferEvent([self = com::ComPtr<CCOMQVXSite>::Adopt(this), call = std::move(call)] {
            self->m_siteEvents.Fire(call);
        });
    }

    platform::sync::Clock* m_clock = &platform::sync::RealClock();
    SiteTiming m_timing;
    SiteUnitFactory m_unitFactory;
    std::string m_serviceVersion = "0.0.0.0";

    std::mutex m_siteSinkLock;
    com::ConnectionPointImpl<_IQVXSiteEvents> m_siteEvents{{*this, m_siteSinkLock}};
    std::shared_ptr<CQVXListenerList> m_listeners;

    std::unique_ptr<EngineLink> m_engineLink;
    std::unique_ptr<ISiteEngine> m_engine;
    std::unique_ptr<platform::sync::WorkerThread> m_worker;
    std::unique_ptr<MeterLink> m_meterLink;
    std::shared_ptr<CQVXMeterCollection> m_meters;
    com::ComPtr<CCOMQVXMeterView> m_meterView;
    com::ComPtr<CCOMQVXSiteValues> m_siteValues;
    com::ComPtr<CCOMQVXWebDesigner> m_webDesigner;
    com::ComPtr<CCOMQVXSiteRefSel> m_refSel;

    // Everything below under the tree lock.
    SiteRecord m_record;
    std::u16string m_tcpUser;
    std::u16string m_tcpPass;
    std::u16string m_lastConnectError;
    bool m_credentialsCancelled = false;
    std::array<Slot, site_units::kSlotCount> m_slots;
    std::int32_t m_unitCount = 0;
    std::uint32_t m_tickCount = 0;
    bool m_resetSent = false;
    bool m_syncPending = false;
    bool m_recordRetriesDue = false;
    bool m_online = false;
    bool m_errorReported = false;
    bool m_lossReported = false;
    std::int32_t m_safetyMute = 0;
    platform::sync::Tick m_queryTime = 0;
    eObjectType m_macroDeviceType = ID_QVXTykUnit;
    std::int32_t m_macroUnit = 0;
    std::int32_t m_macroRecord = 0;
    eObjectType m_childDeviceType = ID_QVXNone;
    std::uint16_t m_childDeviceId = 0;
    std::u16string m_childName;
    eGroup m_childGroup = grp_UNKNOWN;
    std::uint16_t m_childChannel = 1;
    ePropertyOrd m_childPropId = static_cast<ePropertyOrd>(-1);
    std::int32_t m_lastPresetListener = -1;
};
