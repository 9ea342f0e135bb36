#include "service/core/bin_packet.h"
#include "service/core/command_numbers.h"
#include "service/objects/listener.h"
#include "service/objects/site.h"
#include "service/objects/unit_handle.h"

namespace {

constexpr std::u16string_view kNoProtocol = u"No protocol object.";
constexpr std::u16string_view kIllegalAddress = u"Illegal TCP Address.";
constexpr std::u16string_view kUnableToSend = u"Unable to send QVX Command!";

}  // namespace

// The site as its engine sees it. The engine calls without holding a lock of its own; each call
// takes the site's tree lock where it touches the tree, and none waits for the engine.
class CCOMQVXSite::EngineLink final : public IProtocolSite {
  public:
    explicit EngineLink(CCOMQVXSite& site) : m_site(site) {}

    void FireAsyncUpdate(std::u16string_view text, std::int32_t percent) override {
        m_site.FireAsyncUpdate(text, percent);
    }

    void FireAsyncFinish(eAsyncFinish code) override { m_site.FireAsyncFinish(code); }

    void FireAsyncError(std::int32_t code, std::u16string_view text) override {
        m_site.FireAsyncError(code, text);
    }

    void FireAnimateComm() override { m_site.FireAnimateComm(); }

    void FireAsyncRequestUserPassword() override { m_site.FireAsyncRequestUserPassword(); }

    bool GetCredentials(std::u16string& user, std::u16string& password) override {
        return m_site.GetCredentials(user, password);
    }

    void ReportAsyncError(std::u16string_view text, std::int32_t code) override {
        m_site.ReportAsyncError(text, code);
    }

    void SetConnected(bool on) override {
        Guard guard(m_site);
        m_site.SetConnected(on);
    }

    bool IsResetPending() override { return m_site.IsResetPending(); }

    void ClearResetPending() override { m_site.ClearResetPending(); }

    bool GetUnitComm(UnitAddress unit) override { return m_site.GetUnitComm(unit.type, unit.id); }

    void SetUnitComm(UnitAddress unit, bool on) override {
        m_site.SetUnitComm(unit.type, unit.id, on);
    }

    bool HasUnitAt(UnitAddress unit) override {
        Guard guard(m_site);
        return m_site.FindUnit(unit.type, unit.id) != nullptr;
    }

    void SetUnitConnectedFlag(UnitAddress unit, bool on) override {
        Guard guard(m_site);
        if (SiteUnit* found = m_site.FindUnit(unit.type, unit.id)) {
            found->Base().SetConnectedFlag(on);
        }
    }

    std::vector<UnitAddress> ListUnitsInComm() override {
        Guard guard(m_site);
        std::vector<UnitAddress> units;
        for (int i = 0; i < site_units::kAddressableSlots; ++i) {
            const Slot& slot = m_site.m_slots[static_cast<std::size_t>(i)];
            if (slot.unit && slot.inComm) {
                const auto address = site_units::AddressOfSlot(i);
                units.push_back({address->unitType, address->deviceId});
            }
        }
        return units;
    }

    bool ReleaseSafetyMute(UnitAddress unit) override {
        Guard guard(m_site);
        SiteUnit* found = m_site.FindUnit(unit.type, unit.id);
        return found != nullptr && found->ReleaseSafetyMute();
    }

    void ReceivePacket(CQVXBinPacket& packet) override {
        Guard guard(m_site);
        m_site.ReceivePacket(packet);
    }

  private:
    CCOMQVXSite& m_site;
};

CCOMQVXSite::CCOMQVXSite() : m_listeners(std::make_shared<CQVXListenerList>()) {}

void CCOMQVXSite::Start(SiteOptions options) {
    if (options.clock) {
        m_clock = options.clock;
    }
    m_timing = options.timing;
    m_unitFactory = options.unitFactory ? std::move(options.unitFactory) : UnitObjFactory();
    m_serviceVersion = options.versionText.substr(0, SiteRecord::kVersionCapacity - 1);
    {
        Guard guard(*this);
        SetSiteContext(m_listeners);
        if (options.clipboard) {
            SetClipboard(options.clipboard);
        }
        InitializeObject();
        m_queryTime = Now();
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
    // The tick and the engine's threads end first; they call into the site.
    if (m_worker) {
        m_worker->Stop();
        m_worker.reset();
    }
    if (m_engine) {
        m_engine->SetSite(nullptr);
        m_engine.reset();
    }
    Guard guard(*this);
    for (Slot& slot : m_slots) {
        if (slot.unit) {
            std::unique_ptr<SiteUnit> unit = std::move(slot.unit);
            RemoveChild(&unit->Base());
        }
        slot.inComm = false;
    }
    m_unitCount = 0;
    m_listeners->Close();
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
    MarkSilentUnits();
    ++m_tickCount;
    SendKeepAlive();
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
        QueryProperty(PRP_ALL);
    }
    m_syncPending = false;
}

void CCOMQVXSite::MarkSilentUnits() {
    if (!HasComm() || Now() - m_queryTime <= m_timing.quietMs) {
        return;
    }
    for (Slot& slot : m_slots) {
        if (slot.unit && !slot.unit->Base().IsConnected() &&
            slot.unit->Base().GetQuality() != QUALITY_CURRENT_ERROR) {
            slot.unit->Base().SetQuality(QUALITY_CURRENT_ERROR);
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
