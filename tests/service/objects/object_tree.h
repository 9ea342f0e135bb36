#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/model/base_obj_com.h"
#include "service/model/listeners.h"
#include "service/model/meter_collection.h"

// A site root and a unit as the channel objects see them, until the real site and unit take
// their place in these tests: the site takes the packets sent up, answers HasComm, owns a meter
// poller and hears complaints; the unit stamps its device type and id and may record a preset.
namespace objtest {

// Adds no methods to IQVXBaseObj. It gives both fakes an interface with an id of its own, and
// BaseInterface names the parent interface.
struct IFakeNode : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{3C7E3B0A-51D4-4F7C-9B0E-8E2A7D6C1F42}");
    using BaseInterface = IQVXBaseObj;
};

// Site and unit share the interface but need distinct class ids; these differ in the last digit.
inline constexpr CLSID CLSID_FakeSite = com::MakeGuid("{6A0D6C55-3E8E-4D31-A2B9-0F4B8C2E7D11}");
inline constexpr CLSID CLSID_FakeUnit = com::MakeGuid("{6A0D6C55-3E8E-4D31-A2B9-0F4B8C2E7D12}");

// The changes offered to a site's listeners.
class RecordingHub final : public CQVXListeners {
  public:
    struct Change {
        ChangeAddress address;
        ePropertyOrd propertyOrd;
    };

    // Quality changes are dropped, so Changes() lists data changes alone.
    void NotifyQualityChanged(const ChangeAddress&, IDispatch*, eQuality) override {}

    // Keeps the address and the property but not the IDispatch, so a recorded change does not keep
    // its object alive.
    void NotifyDataChanged(const ChangeAddress& address,
                           IDispatch*,
                           ePropertyOrd propertyOrd) override {
        std::lock_guard lock(m_mutex);
        m_changes.push_back({address, propertyOrd});
    }

    // Returns an empty pointer, so changes are read through Changes() and not through a listener
    // object.
    com::ComPtr<IQVXListener> CreateListener() override { return {}; }

    void Close() override {}

    // Returns a copy and leaves the list as it is; call Reset to start a new count.
    std::vector<Change> Changes() {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

    void Reset() {
        std::lock_guard lock(m_mutex);
        m_changes.clear();
    }

  private:
    std::mutex m_mutex;
    std::vector<Change> m_changes;
};

class FakeSite final : public TQVXBaseObj<FakeSite, IFakeNode, CLSID_FakeSite>,
                       public MeterPollerOwner,
                       public MeterPollerSite {
  public:
    // The hub must exist before SetSiteContext is given it. The poller comes last and is built on
    // the site itself, so it depends on the site staying alive.
    static com::ComPtr<FakeSite> Create(platform::sync::Clock& clock) {
        com::ComPtr<FakeSite> site = CreateObject();
        Guard guard(*site);
        site->m_hub = std::make_shared<RecordingHub>();
        site->SetSiteContext(site->m_hub);
        site->m_poller = std::make_shared<CQVXMeterCollection>(*site, clock);
        return site;
    }

    // Drops the site's share of the poller while the other members still exist, since the poller
    // refers back to this site.
    ~FakeSite() override { m_poller.reset(); }

    void SetComm(bool comm) {
        Guard guard(*this);
        m_comm = comm;
    }

    // The packets that reached the site, taken out.
    std::vector<std::unique_ptr<CQVXBinPacket>> TakePackets() {
        Guard guard(*this);
        return std::exchange(m_packets, {});
    }

    std::vector<std::u16string> Complaints() {
        Guard guard(*this);
        return m_complaints;
    }

    RecordingHub& Hub() { return *m_hub; }

    // What the site's tick does for the records asked for again.
    void ServeRetries() {
        Guard guard(*this);
        ServeRecordRetries();
    }

    // Receives a packet as from the connection: down the tree.
    bool Deliver(CQVXBinPacket& packet) {
        Guard guard(*this);
        packet.SetDirection(PacketDirection::Received);
        return ReceivePacketChildren(packet);
    }

    // MeterPollerOwner
    std::shared_ptr<CQVXMeterCollection> GetMeterPoller() override { return m_poller; }

    // MeterPollerSite
    bool UnitComm(std::int32_t, std::int32_t) override { return true; }

    // Takes the guard itself, while SendPacket below leaves locking to its caller. The packet is
    // moved out, so the caller's pointer is empty afterwards, and it lands in the same list as the
    // others.
    bool SendMeterPacket(std::unique_ptr<CQVXBinPacket>& packet) override {
        Guard guard(*this);
        m_packets.push_back(std::move(packet));
        return true;
    }

    // CQVXBaseObj
    bool HasComm() override { return m_comm; }

    bool IsDataValid() override { return true; }

    void SetDefaults() override {}

    bool QueryProperty(ePropertyOrd) override { return false; }

    bool SendProperty(ePropertyOrd) override { return false; }

    // Refuses an empty pointer and otherwise takes ownership. It does not look at m_comm or the
    // priority, so packets are captured in order of arrival even when HasComm is false.
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int) override {
        if (!packet) {
            return false;
        }
        m_packets.push_back(std::move(packet));
        return true;
    }

    // Keeps the text and ignores the code and the flag. The view is copied into a string, so it
    // need not outlive the call.
    void FireSiteError(std::int32_t, std::u16string_view text, bool) override {
        m_complaints.emplace_back(text);
    }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override {
        typeName = u"QVXSite";
        objectType = ID_QVXSite;
    }

    int Serialize(SerialDirection, SerialTarget, std::uint8_t*, std::size_t) override { return 0; }

  private:
    std::shared_ptr<RecordingHub> m_hub;
    std::shared_ptr<CQVXMeterCollection> m_poller;
    // False until a test calls SetComm, so a new site reports no connection.
    bool m_comm = false;
    std::vector<std::unique_ptr<CQVXBinPacket>> m_packets;
    std::vector<std::u16string> m_complaints;
};

// Sits between site and channels, gives channels their unit type and counts the preset marks they
// cause.
class FakeUnit final : public TQVXBaseObj<FakeUnit, IFakeNode, CLSID_FakeUnit> {
  public:
    // A unit of `unitType` (50 to 55) with `deviceId`, below `site`.
    static com::ComPtr<FakeUnit> Create(FakeSite& site,
                                        eObjectType unitType,
                                        std::uint8_t deviceId) {
        // The type is set before the unit joins the tree, and the address is refreshed after
        // AddChild has given the unit its parent and index. The device id becomes index 0, which
        // SendPacket reads back.
        com::ComPtr<FakeUnit> unit = CreateObject();
        Guard guard(site);
        unit->m_unitType = unitType;
        unit->SetObjectType(unitType);
        unit->SetUnitModel(unitType);
        site.AddChild(unit.Get(), 0, deviceId);
        unit->RefreshAddress();
        return unit;
    }

    // Adds a channel as the unit does: numbered, addressed, told the unit type.
    template <typename Channel>
    void Adopt(Channel& channel, std::uint32_t number) {
        // The channel must be in the tree before its address is refreshed. Its number goes in at
        // level 1, below the unit's device id at level 0.
        Guard guard(*this);
        AddChild(&channel, 1, number);
        channel.RefreshAddress();
        channel.SetVariant(m_unitType);
    }

    void SetRecording(bool recording) {
        Guard guard(*this);
        m_recording = recording;
    }

    int PresetMarks() {
        Guard guard(*this);
        return m_presetMarks;
    }

    bool IsRecordingPreset() override { return m_recording; }

    // Counts calls and does not just set a flag, so a test can tell one mark from several.
    void MarkListeningPresetDirty() override { ++m_presetMarks; }

    // Overwrites the device type and id, so a channel need not know its unit. The cast loses
    // nothing, as Create took the id as a uint8_t. An empty pointer is passed on unstamped and
    // refused by the site.
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        if (packet) {
            packet->SetDeviceType(ObjectTypeToDeviceType(m_unitType));
            packet->SetDeviceId(static_cast<std::uint8_t>(GetIndex(0)));
        }
        return CQVXBaseObj::SendPacket(packet, priority);
    }

    bool IsDataValid() override { return true; }

    void SetDefaults() override {}

    bool QueryProperty(ePropertyOrd) override { return false; }

    bool SendProperty(ePropertyOrd) override { return false; }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override {
        typeName = u"Unit";
        objectType = m_unitType;
    }

    int Serialize(SerialDirection, SerialTarget, std::uint8_t*, std::size_t) override { return 0; }

  private:
    // A placeholder value until Create sets the real type.
    eObjectType m_unitType = ID_QVXTykUnit;
    bool m_recording = false;
    int m_presetMarks = 0;
};

}  // namespace objtest
