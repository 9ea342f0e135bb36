#include <condition_variable>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/sync/task_thread.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/listener.h"
#include "service/objects/meter_view.h"
#include "service/objects/site.h"
#include "service/objects/site_values.h"
#include "service/objects/unit_handle.h"
#include "service/objects/web_designer.h"

namespace {

constexpr std::u16string_view kNoProtocol = u"No protocol object.";
constexpr std::u16string_view kIllegalAddress = u"Illegal TCP Address.";
constexpr std::u16string_view kUnableToSend = u"Unable to send QVX Command!";

// Calls of the engine into a site that this thread is running.
thread_local int t_engineCallDepth = 0;

// Ends the workers and engines of sites let go on one of their own threads.
platform::sync::TaskThread& EndedSites() {
    static platform::sync::TaskThread thread;
    return thread;
}

// Sites whose worker or engine may still run: from construction until both are gone.
struct RunningSites {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;

    void Add() {
        std::lock_guard lock(mutex);
        ++count;
    }

    void Remove() {
        std::lock_guard lock(mutex);
        --count;
        cv.notify_all();
    }
};

RunningSites& Running() {
    static RunningSites sites;
    return sites;
}

}  // namespace

bool CCOMQVXSite::WaitForEndedSites(platform::sync::Clock& clock, platform::sync::Tick timeoutMs) {
    RunningSites& running = Running();
    std::unique_lock lock(running.mutex);
    return platform::sync::WaitUntil(
        clock, lock, running.cv, timeoutMs, [&] { return running.count == 0; });
}

// The site as its engine sees it. The engine calls without holding a lock of its own; each call
// holds a reference on the site for its run (so the site is never taken apart under it) and
// takes the site's tree lock where it touches the tree. None waits for the engine. Once the
// site is going, calls do nothing.
class CCOMQVXSite::EngineLink final : public IProtocolSite {
  public:
    explicit EngineLink(CCOMQVXSite& site) : m_site(&site) {}

    // No call reaches the site after this returns.
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_site = nullptr;
    }

    void FireAsyncUpdate(std::u16string_view text, std::int32_t percent) override {
        With([&](CCOMQVXSite& site) { site.FireAsyncUpdate(text, percent); });
    }

    void FireAsyncFinish(eAsyncFinish code, std::u16string_view why) override {
        With([&](CCOMQVXSite& site) { site.FireAsyncFinish(code, why); });
    }

    void FireAsyncError(std::int32_t code, std::u16string_view text) override {
        With([&](CCOMQVXSite& site) { site.FireAsyncError(code, text); });
    }

    void FireAnimateComm() override {
        With([](CCOMQVXSite& site) { site.FireAnimateComm(); });
    }

    void FireAsyncRequestUserPassword() override {
        With([](CCOMQVXSite& site) { site.FireAsyncRequestUserPassword(); });
    }

    bool GetCredentials(std::u16string& user, std::u16string& password) override {
        bool cancelled = true;
        With([&](CCOMQVXSite& site) { cancelled = site.GetCredentials(user, password); });
        return cancelled;
    }

    void ReportAsyncError(std::u16string_view text, std::int32_t code) override {
        With([&](CCOMQVXSite& site) { site.ReportAsyncError(text, code); });
    }

    void SetConnected(bool on) override {
        With([&](CCOMQVXSite& site) {
            Guard guard(site);
            site.SetConnected(on);
        });
    }

    bool IsResetPending() override {
        bool pending = false;
        With([&](CCOMQVXSite& site) { pending = site.IsResetPending(); });
        return pending;
    }

    void ClearResetPending() override {
        With([](CCOMQVXSite& site) { site.ClearResetPending(); });
    }

    bool GetUnitComm(UnitAddress unit) override {
        bool comm = true;
        With([&](CCOMQVXSite& site) { comm = site.GetUnitComm(unit.type, unit.id); });
        return comm;
    }

    void SetUnitComm(UnitAddress unit, bool on) override {
        With([&](CCOMQVXSite& site) { site.SetUnitComm(unit.type, unit.id, on); });
    }

    bool HasUnitAt(UnitAddress unit) override {
        bool has = false;
        With([&](CCOMQVXSite& site) {
            Guard guard(site);
            has = site.FindUnit(unit.type, unit.id) != nullptr;
        });
        return has;
    }

    void SetUnitConnectedFlag(UnitAddress unit, bool on) override {
        With([&](CCOMQVXSite& site) {
            Guard guard(site);
            if (SiteUnit* found = site.FindUnit(unit.type, unit.id)) {
                found->Base().SetConnectedFlag(on);
            }
        });
    }

    std::vector<UnitAddress> ListUnitsInComm() override {
        std::vector<UnitAddress> units;
        With([&](CCOMQVXSite& site) {
            Guard guard(site);
            for (int i = 0; i < site_units::kAddressableSlots; ++i) {
                const Slot& slot = site.m_slots[static_cast<std::size_t>(i)];
                if (slot.unit && slot.inComm) {
                    const auto address = site_units::AddressOfSlot(i);
                    units.push_back({address->unitType, address->deviceId});
                }
            }
        });
        return units;
    }

    bool ReleaseSafetyMute(UnitAddress unit) override {
        bool released = false;
        With([&](CCOMQVXSite& site) {
            Guard guard(site);
            SiteUnit* found = site.FindUnit(unit.type, unit.id);
            released = found != nullptr && found->ReleaseSafetyMute();
        });
        return released;
    }

    void ReceivePacket(CQVXBinPacket& packet) override {
        With([&](CCOMQVXSite& site) {
            if (packet.GetCommand() == cmd::kLvlQuery) {
                site.ReceiveLevels(packet);
                return;
            }
            Guard guard(site);
            site.ReceivePacket(packet);
        });
    }

  private:
    template <typename Call>
    void With(Call call) {
        com::ComPtr<CCOMQVXSite> site;
        {
            std::lock_guard lock(m_mutex);
            if (m_site == nullptr || !m_site->TryAddRefOwner()) {
                return;
            }
            site = com::ComPtr<CCOMQVXSite>::Adopt(m_site);
        }
        ++t_engineCallDepth;
        call(*site);
        site.Reset();
        --t_engineCallDepth;
    }

    std::mutex m_mutex;
    CCOMQVXSite* m_site;
};

// The site as its meter poller sees it; called from the poller's worker without the site's lock.
class CCOMQVXSite::MeterLink final : public MeterPollerSite {
  public:
    explicit MeterLink(CCOMQVXSite& site) : m_site(site) {}

    bool UnitComm(std::int32_t unitType, std::int32_t deviceId) override {
        return m_site.GetUnitComm(unitType, deviceId);
    }

    bool SendMeterPacket(std::unique_ptr<CQVXBinPacket>& packet) override {
        Guard guard(m_site);
        return m_site.SendPacket(packet, kMeterPriority);
    }

  private:
    static constexpr int kMeterPriority = 0;

    CCOMQVXSite& m_site;
};

CCOMQVXSite::CCOMQVXSite() : m_listeners(std::make_shared<CQVXListenerList>()) {
    Running().Add();
}

void CCOMQVXSite::Start(SiteOptions options) {
    if (options.clock) {
        m_clock = options.clock;
    }
    m_timing = options.timing;
    m_unitFactory = options.unitFactory ? std::move(options.unitFactory)
                                        : UnitObjFactory(std::move(options.softDict));
    m_serviceVersion = options.versionText.substr(0, SiteRecord::kVersionCapacity - 1);
    SiteValueDefaults defaults = ReadSiteValueDefaults(platform::registry::Registry());
    {
        Guard guard(*this);
        SetSiteContext(m_listeners);
        if (options.clipboard) {
            SetClipboard(options.clipboard);
        }
        InitializeObject();
        m_queryTime = Now();
        m_meterLink = std::make_unique<MeterLink>(*this);
        m_meters = std::make_shared<CQVXMeterCollection>(*m_meterLink, *m_clock);
        m_meterView = CCOMQVXMeterView::CreateObject();
        AddChild(m_meterView.Get(), 0, 0);
        m_meterView->RefreshAddress();
        StartSharedValues(std::move(defaults));
        m_refSel = CCOMQVXSiteRefSel::CreateObject();
        AddChild(m_refSel.Get(), 0, 1);
        m_refSel->RefreshAddress();
        m_refSel->SetTargets(this);
    }
    if (options.engineFactory) {
        m_engineLink = std::make_unique<EngineLink>(*this);
        m_engine = options.engineFactory(*m_clock);
        if (m_engine) {
            m_engine->SetSite(m_engineLink.get());
        }
    }
    if (options.startTick) {
        m_worker = std::make_unique<platform::sync::WorkerThread>(*m_clock);
        m_worker->AddTimer(m_timing.tickMs, [this] { Tick(); });
        m_worker->Start();
    }
}

CCOMQVXSite::~CCOMQVXSite() {
    Shutdown();
}

void CCOMQVXSite::Shutdown() {
    // The last reference may go on the site's own worker or on one of the engine's threads (an
    // event handler that lets the site go, in a report or in a packet owner's quality change):
    // neither can wait for itself, so then their owners are handed to a thread of their own
    // that ends them once the current call has returned.
    const bool onOwnThread = (m_worker && m_worker->IsCurrentThread()) || t_engineCallDepth > 0 ||
                             (m_engine && m_engine->IsOwnThread());
    // Children that a client still holds, the meter poller and the engine's reports reach the
    // site under its tree lock: taken away under it, the engine, the poller and the worker are
    // in no call any more, and a later call finds none and fails as when not connected. They
    // are ended after the lock is left, since their threads take it too.
    std::unique_ptr<ISiteEngine> engine;
    std::shared_ptr<CQVXMeterCollection> meters;
    std::unique_ptr<platform::sync::WorkerThread> worker;
    {
        Guard guard(*this);
        if (m_engineLink) {
            m_engineLink->Detach();
        }
        engine = std::move(m_engine);
        meters = std::move(m_meters);
        worker = std::move(m_worker);
        for (Slot& slot : m_slots) {
            if (slot.unit) {
                std::unique_ptr<SiteUnit> unit = std::move(slot.unit);
                RemoveChild(&unit->Base());
            }
            slot.inComm = false;
        }
        if (m_meterView) {
            m_meterView->Detach();
            m_meterView = nullptr;
        }
        StopSharedValues();
        if (m_refSel) {
            m_refSel->SetTargets(nullptr);
            m_refSel->Detach();
            m_refSel = nullptr;
        }
        m_unitCount = 0;
        m_listeners->Close();
    }
    if (worker) {
        worker->Stop();
    }
    // Meters that a client still holds may keep the poller a while; its worker, which calls
    // into the site, ends here.
    if (meters) {
        meters->Stop();
    }
    if (engine) {
        engine->SetSite(nullptr);
    }
    if (onOwnThread) {
        EndedSites().Post([worker = std::shared_ptr(std::move(worker)),
                           engine = std::shared_ptr(std::move(engine)),
                           link = std::shared_ptr(std::move(m_engineLink))]() mutable {
            worker.reset();
            engine.reset();
            link.reset();
            Running().Remove();
        });
    } else {
        worker.reset();
        engine.reset();
        Running().Remove();
    }
}

bool CCOMQVXSite::HasComm() {
    return m_engine && m_engine->IsConnected();
}

bool CCOMQVXSite::IsResetPending() {
    Guard guard(*this);
    return m_resetSent;
}

void CCOMQVXSite::ClearResetPending() {
    Guard guard(*this);
    m_resetSent = false;
}

void CCOMQVXSite::SetConnected(bool online) {
    if (online != m_online) {
        if (online) {
            m_online = true;
            m_lossReported = false;
            if (m_engine) {
                m_engine->ClearFirstUnitFound();
            }
            m_queryTime = Now();
            SendQuery(cmd::kUid, kDeviceAll, kDeviceAll, 2, this);
            SetQuality(QUALITY_PENDING_DOWN);
            if (m_refSel) {
                m_refSel->ClearForConnection();
            }
        } else {
            m_online = false;
            for (Slot& slot : m_slots) {
                if (slot.unit) {
                    slot.unit->Base().SetConnected(false);
                }
                slot.inComm = false;
            }
            SetQuality(HasDocumentData() ? QUALITY_CACHE : QUALITY_DEFAULT);
        }
        if (m_refSel) {
            m_refSel->SetConnected(online);
        }
        m_syncPending = true;
    }
}

HRESULT CCOMQVXSite::get_Connected(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (!m_engine) {
        return Error(kErrNotFound, kNoProtocol);
    }
    *value = com::ToVariantBool(m_engine->IsConnected());
    return S_OK;
}

HRESULT CCOMQVXSite::get_Authentication(eAuth* value) {
    return Get(value, [this] {
        return m_engine ? static_cast<eAuth>(m_engine->GetAccessLevel()) : AUTH_ADMIN;
    });
}

HRESULT CCOMQVXSite::get_ConnectedUnit(IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    if (!m_engine || !m_engine->IsConnected()) {
        return S_FALSE;
    }
    const auto address = m_engine->GetFirstUnitFound();
    SiteUnit* unit =
        address ? FindUnit(DeviceTypeToObjectType(address->first), address->second) : nullptr;
    if (!unit) {
        return S_FALSE;
    }
    *value = unit->Dispatch();
    (*value)->AddRef();
    return S_OK;
}

HRESULT CCOMQVXSite::AsyncConnect() {
    Guard guard(*this);
    if (!m_engine) {
        return Error(kErrNotFound, kNoProtocol);
    }
    const std::u16string address = FieldText(m_record.tcpAddress, SiteRecord::kTcpAddressCapacity);
    if (address.empty()) {
        return Error(kErrRange, kIllegalAddress);
    }
    // The site's own port: units behind port forwarding (and the simulator) listen elsewhere.
    m_engine->SetConnectionParams(address, m_record.tcpPort, m_tcpUser, m_tcpPass);
    m_errorReported = false;
    return m_engine->StartConnect() == 0 ? S_OK : E_FAIL;
}

HRESULT CCOMQVXSite::AsyncDisconnect() {
    {
        Guard guard(*this);
        if (!m_engine) {
            return Error(kErrNotFound, kNoProtocol);
        }
    }
    // Without the lock: the safety-mute replies it waits for (at most the engine's limit) come
    // through the receive thread, which needs it.
    m_engine->RequestDisconnect();
    return S_OK;
}

HRESULT CCOMQVXSite::AsyncQuery() {
    Guard guard(*this);
    if (!m_engine) {
        return Error(kErrNotFound, kNoProtocol);
    }
    m_engine->ClearFirstUnitFound();
    m_queryTime = Now();
    if (!SendQuery(cmd::kUid, kDeviceAll, kDeviceAll, 2, this)) {
        return Error(kErrNotFound, kUnableToSend);
    }
    return S_OK;
}

HRESULT CCOMQVXSite::ReSync() {
    Guard guard(*this);
    if (!HasComm()) {
        return S_OK;
    }
    for (Slot& slot : m_slots) {
        if (slot.unit) {
            slot.unit->Base().SetQuality(QUALITY_PENDING_DOWN);
            slot.unit->Base().Refresh();
            m_queryTime = Now();
        }
    }
    m_syncPending = true;
    return S_OK;
}

void CCOMQVXSite::Tick() {
    // Held for the run: events fired on the way may let the client's last reference go.
    if (!TryAddRefOwner()) {
        return;
    }
    const com::ComPtr<CCOMQVXSite> self = com::ComPtr<CCOMQVXSite>::Adopt(this);
    bool lost = false;
    if (m_engine) {
        m_engine->CheckConnection();
        Guard guard(*this);
        lost = m_lossReported && m_online;
        m_lossReported = false;
    }
    // The watchdog or the peer reported the connection lost: it is closed, and the queue's
    // waiting work goes with it.
    if (lost) {
        m_engine->RequestDisconnect();
    }
    Guard guard(*this);
    ServePendingSync();
    if (m_recordRetriesDue) {
        m_recordRetriesDue = false;
        ServeRecordRetries();
    }
    MarkSilentUnits();
    ++m_tickCount;
    SendKeepAlive();
}

void CCOMQVXSite::NoteRecordRetryDue() {
    m_recordRetriesDue = true;
}

void CCOMQVXSite::ServePendingSync() {
    if (!m_syncPending || !HasComm() || Now() - m_queryTime <= m_timing.quietMs) {
        return;
    }
    // The site values and the web designer are the site's own subtree to push or pull.
    if (GetPushOnConnect()) {
        SendProperty(PRP_ALL);
        SetPushOnConnect(false);
    } else {
        // A new connection or a resync: a record given up before is asked for again.
        for (CQVXBaseObj* shared : {static_cast<CQVXBaseObj*>(m_siteValues.Get()),
                                    static_cast<CQVXBaseObj*>(m_webDesigner.Get())}) {
            if (shared) {
                shared->AskForRecordAnew();
            }
        }
        QueryProperty(PRP_ALL);
    }
    m_syncPending = false;
}

void CCOMQVXSite::MarkSilentUnits() {
    if (!HasComm() || Now() - m_queryTime <= m_timing.quietMs) {
        return;
    }
    for (Slot& slot : m_slots) {
        // A unit with children would not take the quality from SetQuality (its quality follows
        // theirs), and they have not answered either: the whole unit is marked.
        if (slot.unit && !slot.unit->Base().IsConnected() &&
            slot.unit->Base().GetQuality() != QUALITY_CURRENT_ERROR) {
            slot.unit->Base().SetTreeQuality(QUALITY_CURRENT_ERROR);
        }
    }
}

void CCOMQVXSite::SendKeepAlive() {
    if (m_timing.keepAliveTicks == 0 || m_tickCount % m_timing.keepAliveTicks != 0 || !HasComm() ||
        (GetQuality() != QUALITY_CURRENT && GetQuality() != QUALITY_CURRENT_ERROR)) {
        return;
    }
    SendQuery(cmd::kVer, kDeviceThis, kDeviceThis, 1, this);
}
