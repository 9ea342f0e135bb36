/*
 * Puts fakes on both sides of a site under test: units with a tiny record below it, and an engine
 * that records what it is given where a real one would transmit. SiteTest creates the site with
 * factories for both and connects a sink to its events. A packet sent through the site ends in the
 * engine's list of sent packets, while Deliver hands the site a packet as if a unit had sent it.
 * The engine and the sinks keep their records under their own mutexes, and tests read copies. The
 * site owns the engine, so a borrowed engine pointer is good only while that site lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/engine/site_engine.h"
#include "service/idl/listener_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/site.h"
#include "service/store/serialize.h"

// A small unit class, an engine that captures what the site hands it, and a sink of the site's
// events, for the tests of the site until the real unit class and engine take their place.
namespace sitetest {

// Adds no methods to IQVXBaseObj; it only gives the fake unit an interface id of its own.
struct IFakeUnit : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{2D1BC7E8-9B53-4C86-9C9C-5B3DF2F81C11}");
    using BaseInterface = IQVXBaseObj;
};

inline constexpr CLSID CLSID_FakeUnit = com::MakeGuid("{4C0A1F3E-7E1B-4D2F-8E55-1F6A3C2B9D07}");

// A unit with a small record: its unit id and its name.
class FakeUnit : public TQVXBaseObj<FakeUnit, IFakeUnit, CLSID_FakeUnit> {
  public:
    // The unit's guard is held while its state is set up. The type goes in before InitializeObject
    // runs, because GetObjectTypeName answers from m_type.
    static com::ComPtr<FakeUnit> Create(eObjectType type) {
        com::ComPtr<FakeUnit> unit = com::Make<FakeUnit>();
        Guard guard(*unit);
        unit->m_type = type;
        unit->SetGroup(grp_U);
        unit->InitializeObject();
        return unit;
    }

    // Accepts whatever the record holds, so a test of invalid records needs the real unit class.
    bool IsDataValid() override { return true; }

    // Puts back unit id 0 and an empty name only. The counters, the clock text and the captured
    // macro packets stay as they are.
    void SetDefaults() override { m_record = Record{}; }

    // Answers at once while connected, as a unit whose record arrived.
    bool QueryProperty(ePropertyOrd /*propertyOrd*/) override {
        // Counted whether or not there is a connection; the quality moves to current only with
        // one.
        ++queries;
        if (HasComm()) {
            SetQuality(QUALITY_CURRENT);
        }
        return true;
    }

    // Builds no packet: the request is counted and reported as done, so nothing reaches the engine
    // from here.
    bool SendProperty(ePropertyOrd /*propertyOrd*/) override {
        ++sends;
        return true;
    }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override {
        typeName = u"FakeUnit";
        objectType = m_type;
    }

    // The same two calls serve every direction and target, so their order alone fixes the record's
    // layout. A field added to one direction is thereby added to all.
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override {
        QVXSerialize serializer(direction, target, buffer, size);
        serializer.SerializeLongField(true, false, m_record.unitId);
        serializer.SerializeWideField(true, false, m_record.name, std::size(m_record.name));
        return serializer.GetCount();
    }

    // A unit id of 0 stands for a unit whose id is not known yet; MatchesUnit then goes by the
    // device id.
    struct Record {
        std::uint32_t unitId = 0;
        char16_t name[17] = {};
    };

    eObjectType m_type = ID_QVXTykUnit;
    Record m_record;
    int queries = 0;
    int sends = 0;
    // The value of the last report applied; ReleaseSafetyMute answers true while it is above zero.
    std::int32_t safetyMute = 0;
    // Counts calls to ReleaseSafetyMute, including those that answer false.
    int released = 0;
    std::u16string clock;
    // The macro number and the command of each captured packet; the packet's address and value are
    // not kept.
    std::vector<std::pair<std::int32_t, std::uint16_t>> macroPackets;
    // A test clears this to have RecordIntoMacro decline a packet, which then goes on to the units
    // as usual.
    bool hasMacros = true;
};

// Fits a FakeUnit to the interface through which the site handles its units. The handle keeps a
// reference, so the unit lives at least as long as the handle, and what the site reports is stored
// in the FakeUnit, where tests can read it.
class FakeUnitHandle final : public SiteUnit {
  public:
    explicit FakeUnitHandle(com::ComPtr<FakeUnit> unit) : m_unit(std::move(unit)) {}

    CQVXBaseObj& Base() override { return *m_unit; }

    IDispatch* Dispatch() override { return m_unit->GetDispatch().Get(); }

    void SetUnitType(eObjectType /*unitType*/) override {}

    // The device id is kept as the unit's index, which MatchesUnit reads back. The address is
    // refreshed after the index has changed, so that it is built from the new one.
    void SetDeviceId(std::int32_t deviceId, bool /*notify*/) override {
        m_unit->SetIndex(0, static_cast<std::uint32_t>(deviceId));
        m_unit->RefreshAddress();
    }

    void SetVersionText(std::string_view /*version*/) override {}

    // A known unit id decides alone: with id 7 at index 2, a question for (7, 5) matches and one
    // for (8, 2) does not. While the record's id is still 0 the device id decides, so the same
    // unit would then match (8, 2).
    bool MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) override {
        return m_unit->m_record.unitId == unitId ||
               (m_unit->m_record.unitId == 0 &&
                static_cast<std::int32_t>(m_unit->GetOwnIndex()) == deviceId);
    }

    // Setting the id the record already has does nothing, so a repeated report does not make the
    // unit dirty.
    void SetUnitId(std::uint32_t unitId) override {
        if (m_unit->m_record.unitId != unitId) {
            m_unit->m_record.unitId = unitId;
            m_unit->SetDirty(true);
        }
    }

    std::int32_t GetSafetyMute() override { return m_unit->safetyMute; }

    // The report's first argument replaces the old value; it is not added to it.
    void ApplySafetyMuteReport(CQVXBinPacket& packet) override {
        m_unit->safetyMute = static_cast<std::int32_t>(packet.GetArg(0));
    }

    bool ReleaseSafetyMute() override {
        ++m_unit->released;
        return m_unit->safetyMute > 0;
    }

    bool SetClock(std::u16string_view clockText) override {
        m_unit->clock = clockText;
        return true;
    }

    bool SetERefValue(std::int32_t /*index*/,
                      std::int32_t /*channel*/,
                      std::int32_t /*group*/) override {
        return false;
    }

    // False means that nothing was captured. The packet itself is left untouched either way, as
    // only its command is copied.
    bool RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) override {
        if (!m_unit->hasMacros) {
            return false;
        }
        m_unit->macroPackets.emplace_back(macro, packet.GetCommand());
        return true;
    }

  private:
    com::ComPtr<FakeUnit> m_unit;
};

// Each call of the returned factory makes a separate unit, owned through its handle.
inline SiteUnitFactory FakeUnitFactory() {
    return [](eObjectType type) -> std::unique_ptr<SiteUnit> {
        return std::make_unique<FakeUnitHandle>(FakeUnit::Create(type));
    };
}

// What the site handed its engine.
class CapturingEngine final : public ISiteEngine {
  public:
    // Holds copies of all that is checked later, because SendQVX destroys the packet once it has
    // taken it.
    struct Sent {
        std::uint16_t command = 0;
        std::uint8_t deviceType = 0;
        std::uint8_t deviceId = 0;
        std::uint8_t group = 0;
        std::uint8_t channel = 0;
        bool query = false;
        std::int32_t priority = 0;
        std::vector<std::uint32_t> args;
        std::vector<std::uint8_t> bytes;  // the wire form
        std::vector<std::uint8_t> data;   // a block command's data
        std::uint32_t timeout = 0;        // reply time-out, ms
    };

    void SetSite(IProtocolSite* site) override {
        std::lock_guard lock(m_mutex);
        m_site = site;
    }

    void SetConnectionParams(std::u16string address,
                             std::uint16_t port,
                             std::u16string user,
                             std::u16string password) override {
        // The parameters hide the members of the same names, so each member is reached through
        // this.
        std::lock_guard lock(m_mutex);
        this->address = std::move(address);
        this->port = port;
        this->user = std::move(user);
        this->password = std::move(password);
    }

    // Counts the attempt and stays offline; a test brings the engine online itself with GoOnline.
    std::int32_t StartConnect() override {
        std::lock_guard lock(m_mutex);
        ++starts;
        return 0;
    }

    void RequestDisconnect() override {
        std::lock_guard lock(m_mutex);
        ++disconnects;
    }

    bool SendQVX(std::unique_ptr<CQVXBinPacket>& packet, std::int32_t priority) override {
        std::lock_guard lock(m_mutex);
        // A refused packet stays with the caller and is not recorded.
        if (!accept) {
            return false;
        }
        // The values are matched to the fields of Sent by position, so a field added there needs
        // its value at the same place here. The empty braces are the arguments, which the loop
        // below fills in.
        Sent sent{packet->GetCommand(),
                  packet->GetDeviceType(),
                  packet->GetDeviceId(),
                  packet->GetGroup(),
                  packet->GetChannel(),
                  packet->IsQuery(),
                  priority,
                  {},
                  packet->Serialize(),
                  packet->GetRawData(),
                  packet->GetTimeout()};
        for (std::size_t i = 0; i < packet->GetArgCount(); ++i) {
            sent.args.push_back(packet->GetArg(i));
        }
        m_sent.push_back(sent);
        // The emptied pointer shows the caller that the engine has taken the packet.
        packet.reset();
        return true;
    }

    bool IsConnected() const override { return connected; }

    std::int32_t GetAccessLevel() const override { return connected ? 2 : 3; }

    // Only the first call after a clear counts: once (3, 0) is stored, a later (2, 5) changes
    // nothing.
    void RecordFirstUnitFound(std::uint8_t deviceType, std::uint8_t deviceId) override {
        std::lock_guard lock(m_mutex);
        if (!m_first) {
            m_first.emplace(deviceType, deviceId);
        }
    }

    std::optional<std::pair<std::uint8_t, std::uint8_t>> GetFirstUnitFound() const override {
        std::lock_guard lock(m_mutex);
        return m_first;
    }

    void ClearFirstUnitFound() override {
        std::lock_guard lock(m_mutex);
        m_first.reset();
    }

    void SetPendingSafetyMutes(std::int32_t count) override { pendingSafetyMutes = count; }

    // The callback and the site are copied under the lock and used after it is released. The
    // callback may make the site call back into this engine, for example to send a packet, and
    // m_mutex cannot be locked twice by one thread.
    void CheckConnection() override {
        std::function<void(IProtocolSite&)> check;
        IProtocolSite* site = nullptr;
        {
            std::lock_guard lock(m_mutex);
            ++checks;
            check = onCheck;
            site = m_site;
        }
        if (check && site) {
            check(*site);
        }
    }

    // This engine has no thread of its own, so no caller can be on it.
    bool IsOwnThread() const override { return false; }

    // As the engine does when it comes online or goes offline.
    void GoOnline(bool on) {
        IProtocolSite* site = nullptr;
        {
            std::lock_guard lock(m_mutex);
            site = m_site;
        }
        // The flag changes before the site is told, so that a site asking IsConnected during the
        // call sees the new state. The lock is already released, because the site may call the
        // engine from there.
        connected = on;
        site->SetConnected(on);
    }

    // The lock covers only the reading of the pointer, not the use of the site. SetSite must have
    // been called with a site first.
    IProtocolSite& Site() {
        std::lock_guard lock(m_mutex);
        return *m_site;
    }

    // Empties the list as it hands it over, so each call returns only what was sent since the call
    // before.
    std::vector<Sent> TakeSent() {
        std::lock_guard lock(m_mutex);
        std::vector<Sent> sent;
        sent.swap(m_sent);
        return sent;
    }

    // Atomic because IsConnected and GetAccessLevel read it without taking m_mutex.
    std::atomic<bool> connected{false};
    // While false, SendQVX turns down each packet.
    std::atomic<bool> accept{true};
    std::atomic<std::int32_t> pendingSafetyMutes{0};
    std::u16string address;
    std::uint16_t port = 0;
    std::u16string user;
    std::u16string password;
    int starts = 0;
    int disconnects = 0;
    std::atomic<int> checks{0};
    // Run by CheckConnection on the thread that called it, without the lock held; an empty
    // function is skipped.
    std::function<void(IProtocolSite&)> onCheck;

  private:
    mutable std::mutex m_mutex;
    // Borrowed, not owned; calls through it are made without m_mutex held.
    IProtocolSite* m_site = nullptr;
    std::vector<Sent> m_sent;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> m_first;
};

// Everything a site raised, in order.
class SiteSink : public com::Object<com::DispatchImpl<_IQVXSiteEvents>> {
  public:
    struct UnitFound {
        eObjectType type;
        int id;
        std::u16string unitId;
        int condition;
    };

    // Each kind of event has its own list, so order is kept within a kind but not between two
    // kinds. A test that needs to know whether an error came before a finish cannot read it from
    // here.
    struct Heard {
        std::vector<eQuality> qualities;
        std::vector<ePropertyOrd> data;
        std::vector<std::pair<int, std::u16string>> asyncErrors;
        std::vector<std::pair<int, std::u16string>> errors;
        std::vector<eAsyncFinish> finishes;
        std::vector<std::u16string> updates;
        std::vector<UnitFound> found;
        std::vector<std::pair<eObjectType, int>> lost;
        std::vector<VARIANT_BOOL> dirty;
        std::vector<std::pair<int, std::u16string>> conversion;
        int credentialRequests = 0;
        int animate = 0;
    };

    HRESULT QualityChanged(eQuality q) override {
        return Note([&](Heard& h) { h.qualities.push_back(q); });
    }

    HRESULT DataChanged(ePropertyOrd p) override {
        return Note([&](Heard& h) { h.data.push_back(p); });
    }

    HRESULT AsyncUpdate(const BSTR& message, int /*percent*/) override {
        return Note([&](Heard& h) { h.updates.push_back(message); });
    }

    HRESULT AsyncFinish(eAsyncFinish code) override {
        return Note([&](Heard& h) { h.finishes.push_back(code); });
    }

    HRESULT AsyncError(int number, const BSTR& message) override {
        return Note([&](Heard& h) { h.asyncErrors.emplace_back(number, message); });
    }

    HRESULT AnimateComm() override {
        return Note([](Heard& h) { ++h.animate; });
    }

    HRESULT AsyncUnitFound(eObjectType type, int id, const BSTR& unitId, int condition) override {
        return Note([&](Heard& h) { h.found.push_back({type, id, unitId, condition}); });
    }

    // Only the type and the id are kept; the text of the unit id is dropped.
    HRESULT AsyncUnitLost(eObjectType type, int id, const BSTR& /*unitId*/) override {
        return Note([&](Heard& h) { h.lost.emplace_back(type, id); });
    }

    // Answered but not recorded, so a test cannot tell from the record that this event was raised.
    HRESULT AsyncReceive(const BSTR& /*bytes*/) override { return S_OK; }

    HRESULT AsyncRequestPassword() override { return S_OK; }

    HRESULT AsyncRequestUserPassword() override {
        return Note([](Heard& h) { ++h.credentialRequests; });
    }

    HRESULT ConversionError(int number, const BSTR& message) override {
        return Note([&](Heard& h) { h.conversion.emplace_back(number, message); });
    }

    HRESULT Error(int number, const BSTR& message) override {
        return Note([&](Heard& h) { h.errors.emplace_back(number, message); });
    }

    HRESULT DirtyChanged(VARIANT_BOOL dirty) override {
        return Note([&](Heard& h) { h.dirty.push_back(dirty); });
    }

    // Returns a copy, so events that arrive later do not change what a test is checking. A test
    // that waits has to call this again for each look.
    Heard Get() {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

    // Lets a test check only what is raised from here on, for example after the events of
    // connecting.
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_heard = Heard{};
    }

  private:
    // The recorded events all change the record through here, under the lock, as the site may
    // raise them on a different thread from the one that reads them.
    template <typename F>
    HRESULT Note(F f) {
        std::lock_guard lock(m_mutex);
        f(m_heard);
        return S_OK;
    }

    std::mutex m_mutex;
    Heard m_heard;
};

// The data changes a listener reports, by channel and ordinal; safe from any thread.
class ChangeSink : public com::Object<com::DispatchImpl<_IQVXListenEvents>> {
  public:
    HRESULT QualityChanged(
        eObjectType, short, eGroup, short, short, IDispatch*, eQuality) override {
        return S_OK;
    }

    HRESULT DataChanged(eObjectType,
                        short,
                        eGroup,
                        short channel,
                        short item,
                        IDispatch*,
                        ePropertyOrd propertyOrd) override {
        // Both lists grow under one lock and are cleared together, so entry i of one belongs to
        // entry i of the other.
        std::lock_guard lock(m_mutex);
        m_changes.emplace_back(channel, propertyOrd);
        m_items.push_back(item);
        return S_OK;
    }

    // The item of each change, in the order of Changes().
    std::vector<short> Items() {
        // Items and Changes lock separately, so the two lists match in length only if no change
        // arrives between the calls.
        std::lock_guard lock(m_mutex);
        return m_items;
    }

    std::vector<std::pair<short, ePropertyOrd>> Changes() {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

    void Reset() {
        std::lock_guard lock(m_mutex);
        m_changes.clear();
        m_items.clear();
    }

  private:
    std::mutex m_mutex;
    std::vector<std::pair<short, ePropertyOrd>> m_changes;
    std::vector<short> m_items;
};

// Connects the sink to the site's events; false when the site refused.
inline bool Advise(CCOMQVXSite& site, SiteSink& sink) {
    com::ComPtr<IConnectionPoint> point;
    if (FAILED(site.FindConnectionPoint(_IQVXSiteEvents::kIid, point.ReleaseAndGetAddressOf()))) {
        return false;
    }
    // The cookie is not kept, so nothing here can disconnect the sink again.
    DWORD cookie = 0;
    return SUCCEEDED(point->Advise(static_cast<IDispatch*>(&sink), &cookie));
}

// A path as the service's document calls take it.
inline BSTR Wide(const std::filesystem::path& path) {
    // Each byte of the path becomes one wide character, which gives the same text for ASCII paths.
    const std::string text = path.string();
    return BSTR(text.begin(), text.end());
}

// Gives "(none)" when no error information is set, so a test can compare the text in either case.
inline std::u16string ErrorText() {
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    return info ? info->description : u"(none)";
}

// A PUTGET reply of the unit (type, id) for (group, channel) carrying `data`.
inline CQVXBinPacket BlockFromUnit(eObjectType type,
                                   std::uint8_t id,
                                   std::uint8_t group,
                                   std::uint8_t channel,
                                   const std::vector<std::uint8_t>& data) {
    // The builder for an outgoing block does the framing; the direction and the device are then
    // overwritten, so that the packet reads as one that came from the unit.
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(channel, group, 1, data.data(), data.size(), kPutGetChunkSize);
    if (data.empty()) {
        packet->ClearRawData();
    }
    packet->SetDirection(PacketDirection::Received);
    packet->SetDeviceType(ObjectTypeToDeviceType(type));
    packet->SetDeviceId(id);
    return *packet;
}

// The clock is a fake and the site's own tick is not started, so time moves for the site only when
// a test moves it.
class SiteTest : public ::testing::Test {
  protected:
    void SetUp() override { Make(true); }

    // Builds a new site and a new sink in place of those of SetUp; passing false creates the site
    // without the capturing engine's factory.
    void Make(bool withEngine) {
        SiteOptions options;
        options.clock = &m_clock;
        options.startTick = false;
        options.unitFactory = sitetest::FakeUnitFactory();
        options.versionText = "1.2.3.4";
        if (withEngine) {
            // The site gets the ownership with the returned pointer; m_engine only remembers where
            // the engine is.
            options.engineFactory = [this](platform::sync::Clock&) {
                auto engine = std::make_unique<CapturingEngine>();
                m_engine = engine.get();
                return engine;
            };
        }
        m_site = CCOMQVXSite::Create(std::move(options));
        m_sink = com::Make<SiteSink>();
        ASSERT_TRUE(sitetest::Advise(*m_site, *m_sink));
    }

    com::ComPtr<IDispatch> Add(eObjectType type, short id) {
        com::ComPtr<IDispatch> unit;
        EXPECT_EQ(m_site->get_AddUnit(type, id, unit.ReleaseAndGetAddressOf()), S_OK);
        return unit;
    }

    // The pointer carries no reference, so it is good while the site keeps the unit. The cast
    // holds because this fixture's factory makes only FakeUnits.
    FakeUnit* Unit(eObjectType type, short id) {
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(type, id, unit.ReleaseAndGetAddressOf());
        return static_cast<FakeUnit*>(core::LiveObjects::FindByDispatch(unit.Get()));
    }

    // A packet as a unit sends it.
    static CQVXBinPacket FromUnit(std::uint16_t command,
                                  eObjectType type,
                                  std::uint8_t id,
                                  std::uint32_t arg0) {
        CQVXBinPacket packet;
        packet.SetCommand(command);
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(ObjectTypeToDeviceType(type));
        packet.SetDeviceId(id);
        packet.SetArg(0, arg0);
        return packet;
    }

    void Deliver(CQVXBinPacket packet) { m_engine->Site().ReceivePacket(packet); }

    // SendPacket runs with the site's guard held. A packet that the site does not take is
    // destroyed on return, as this function owns it.
    bool Send(std::unique_ptr<CQVXBinPacket> packet, int priority = 1) {
        CQVXBaseObj::Guard guard(*m_site);
        return m_site->SendPacket(packet, priority);
    }

    eQuality QualityOf(FakeUnit* unit) {
        CQVXBaseObj::Guard guard(*unit);
        return unit->GetQuality();
    }

    eQuality SiteQuality() {
        eQuality quality = QUALITY_UNKNOWN;
        m_site->get_Quality(&quality);
        return quality;
    }

    // Declared before the site, which holds its address: members are destroyed in reverse order,
    // so the clock outlives it.
    platform::sync::FakeClock m_clock;
    CapturingEngine* m_engine = nullptr;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<SiteSink> m_sink;
};

}  // namespace sitetest
