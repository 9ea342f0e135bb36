#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "service/codec/bin_packet.h"
#include "service/objects/unit_obj.h"
#include "tests/support/test_device.h"

// A unit below a fake site that captures what the unit sends, with fake children of the kinds a
// test asks for. Shared by the tests of the unit object, its packet handling and its properties.
namespace unittest {

// A child of any kind: a TestDevice that records what the unit asks of it.
class FakeChild : public CQVXUnitChild {
  public:
    explicit FakeChild(com::ComPtr<testdev::TestDevice> device) : m_device(std::move(device)) {}

    CQVXBaseObj& BaseObject() override { return *m_device; }

    testdev::TestDevice& Device() { return *m_device; }

    HRESULT QueryKindInterface(void** value) override {
        *value = m_device->GetDispatch().Detach();
        return S_OK;
    }

    std::u16string GetChildName() override { return m_name; }

    HRESULT SetChildName(std::u16string_view name) override {
        m_name = name;
        return S_OK;
    }

    bool CapturePacket(std::unique_ptr<CQVXBinPacket>& packet) override {
        if (!m_captures) {
            return false;
        }
        captured.push_back(std::move(packet));
        return true;
    }

    HRESULT Execute() override {
        ++executed;
        return S_OK;
    }

    void AddInput(eGroup, std::int32_t, std::int32_t) override { ++inputs; }

    void AddOutput(eGroup, std::int32_t, std::int32_t) override { ++outputs; }

    bool m_captures = true;
    std::u16string m_name;
    std::vector<std::unique_ptr<CQVXBinPacket>> captured;
    int executed = 0;
    int inputs = 0;
    int outputs = 0;

  private:
    com::ComPtr<testdev::TestDevice> m_device;
};

// Kinds that exist in these tests, keeping the children they made.
struct Kinds {
    std::shared_ptr<UnitKinds> kinds = std::make_shared<UnitKinds>();
    std::vector<std::shared_ptr<FakeChild>> made;

    void Add(UnitChildKind kind, eObjectType type, eGroup group) {
        kinds->Register(kind, [this, type, group](eObjectType) {
            auto device = testdev::TestDevice::Create({type, group, false});
            auto child = std::make_shared<FakeChild>(device);
            made.push_back(child);
            return UnitChildObject{com::ComPtr<IUnknown>(device->GetDispatch().Get()), child.get()};
        });
    }
};

// A packet the unit handed to its site, with its queue priority.
struct Sent {
    std::unique_ptr<CQVXBinPacket> packet;
    int priority;
};

// The site: a root that takes the packets sent up, with their priorities, and answers what a
// unit asks of its site.
class CapturingSite
    : public TQVXBaseObj<CapturingSite, testdev::ITestDevice, testdev::CLSID_TestDevice>,
      public CQVXUnitSite {
  public:
    std::vector<Sent> sent;
    bool comm = false;
    bool daylightSaving = false;
    std::int32_t lastListener = -1;
    std::vector<std::string> names;
    std::vector<std::string> swaps;  // "type:idA<>idB"
    // When set, packets go here (a send queue) instead of `sent`.
    std::function<bool(std::unique_ptr<CQVXBinPacket>&, int)> forward;

    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        if (forward) {
            return forward(packet, priority);
        }
        sent.push_back({std::move(packet), priority});
        return true;
    }

    bool HasComm() override { return comm; }

    bool IsDataValid() override { return true; }

    void SetDefaults() override {}

    bool QueryProperty(ePropertyOrd) override { return false; }

    bool SendProperty(ePropertyOrd) override { return false; }

    void GetObjectTypeName(std::u16string& name, eObjectType& type) override {
        name = u"QVXSite";
        type = ID_QVXSite;
    }

    int Serialize(SerialDirection, SerialTarget, std::uint8_t*, std::size_t) override { return 0; }

    HRESULT get_Gain(double*) override { return E_NOTIMPL; }

    HRESULT put_Gain(double) override { return E_NOTIMPL; }

    HRESULT get_Mute(short*) override { return E_NOTIMPL; }

    HRESULT put_Mute(short) override { return E_NOTIMPL; }

    HRESULT put_Name(const BSTR&) override { return E_NOTIMPL; }

    bool SwapUnitsByType(eObjectType type, std::int32_t idA, std::int32_t idB) override {
        swaps.push_back(Num(type) + ":" + Num(idA) + "<>" + Num(idB));
        return true;
    }

    bool UnitComm(eObjectType, std::int32_t) override { return comm; }

    void UnitNameChanged(eObjectType, std::int32_t, std::string_view name, bool) override {
        names.emplace_back(name);
    }

    bool IsDaylightSaving() override { return daylightSaving; }

    void RouteERef(CQVXUnitObj&, std::int32_t, std::int32_t, const std::int32_t[4]) override {}

    std::int32_t LastPresetListener() override { return lastListener; }

    void SetLastPresetListener(std::int32_t listener) override { lastListener = listener; }

    static std::string Num(std::int32_t value) { return std::to_string(value); }

    std::vector<std::uint16_t> Commands() const {
        std::vector<std::uint16_t> commands;
        for (const Sent& s : sent) {
            commands.push_back(s.packet->GetCommand());
        }
        return commands;
    }
};

// Records the unit's AsyncSysResult events, and its data changes (which may come from another
// thread).
class UnitEventSink : public com::Object<com::DispatchImpl<_IQVXUnitEvents>> {
  public:
    struct SysResult {
        LONG check;
        LONG passFail;
        std::u16string text;
    };

    std::vector<SysResult> results;

    HRESULT QualityChanged(eQuality) override { return S_OK; }

    HRESULT DataChanged(ePropertyOrd propertyOrd) override {
        std::lock_guard lock(m_mutex);
        m_data.push_back(propertyOrd);
        return S_OK;
    }

    // How many DataChanged events of the ordinal came.
    int DataChangedCount(ePropertyOrd propertyOrd) {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_data.begin(), m_data.end(), propertyOrd));
    }

    HRESULT AsyncUpdate(const BSTR&, LONG) override { return S_OK; }

    HRESULT AsyncFinish(LONG) override { return S_OK; }

    HRESULT AsyncError(LONG, const BSTR&) override { return S_OK; }

    HRESULT AsyncSysResult(LONG check, LONG passFail, const BSTR& text) override {
        results.push_back({check, passFail, text});
        return S_OK;
    }

  private:
    std::mutex m_mutex;
    std::vector<ePropertyOrd> m_data;
};

// Connects a sink to one of the unit's event interfaces.
template <typename Events>
void AdviseUnit(CCOMQVXUnitObj& unit, IUnknown* sink) {
    com::ComPtr<IConnectionPointContainer> container =
        com::QueryAs<IConnectionPointContainer>(unit.GetDispatch().Get());
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(Events::kIid, point.ReleaseAndGetAddressOf()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
}

template <typename T>
std::string Num(T value) {
    return std::to_string(static_cast<long long>(value));
}

// A record address field (network byte order) as a dotted quad.
inline std::string Dotted(std::uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    return inet_ntoa(value);
}

inline std::string Utf8(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

using testdev::TakeErrorText;

// Which fake kinds a fixture registers.
enum class With { Children, PresetsOnly };

struct Fixture {
    Kinds kinds;
    com::ComPtr<CapturingSite> site = CapturingSite::CreateObject();
    com::ComPtr<CCOMQVXUnitObj> unit = com::Make<CCOMQVXUnitObj>();
    com::ComPtr<testdev::EventSink> events = com::Make<testdev::EventSink>();
    com::ComPtr<UnitEventSink> unitEvents = com::Make<UnitEventSink>();

    explicit Fixture(eObjectType type, std::int32_t deviceId = 2, With with = With::Children) {
        if (with == With::Children) {
            kinds.Add(UnitChildKind::Output, ID_QVXOutput, grp_O);
        }
        kinds.Add(UnitChildKind::Preset, ID_QVXPreset, grp_S);
        kinds.Add(UnitChildKind::Macro, ID_QVXMacro, grp_C);
        if (with == With::Children) {
            kinds.Add(UnitChildKind::Matrix, ID_QVXMatrix, grp_X);
        }
        {
            CQVXBaseObj::Guard guard(*unit);
            unit->InitializeObject();
            unit->SetKinds(kinds.kinds);
            EXPECT_EQ(unit->CreateUnit(type), S_OK);
            CQVXBaseObj::Guard siteGuard(*site);
            site->AddChild(unit.Get(), 0, static_cast<std::uint32_t>(deviceId));
            unit->SetDeviceID(deviceId, false);
        }
        AdviseUnit<_IQVXBaseObjEvents>(*unit, events.Get());
        AdviseUnit<_IQVXUnitEvents>(*unit, unitEvents.Get());
    }

    // A report of the unit on its own initiative, addressed to this unit, word 0 set.
    std::unique_ptr<CQVXBinPacket> Report(std::uint16_t command, std::uint32_t word0) {
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, 0);
        packet->SetArg(0, word0);
        Address(*packet);
        return packet;
    }

    // The same for a channel-addressed command.
    std::unique_ptr<CQVXBinPacket> ReportAt(std::uint16_t command,
                                            std::uint8_t channel,
                                            std::uint8_t group,
                                            std::int16_t value) {
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, 0);
        packet->SetAddress(channel, group, value);
        Address(*packet);
        return packet;
    }

    // A PUTGET reply of group U carrying `data` for channel 0 (the record) or 1 (the log).
    std::unique_ptr<CQVXBinPacket> BlockReply(std::uint8_t channel,
                                              const std::uint8_t* data,
                                              std::size_t size) {
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockSetPacket(channel, grp_U, 1, data, size, kPutGetChunkSize);
        if (size == 0) {
            packet->ClearRawData();
        }
        Address(*packet);
        return packet;
    }

    void Address(CQVXBinPacket& packet) {
        packet.SetDeviceType(ObjectTypeToDeviceType(unit->GetTypeID()));
        packet.SetDeviceId(static_cast<std::uint8_t>(unit->GetAddressDeviceId()));
        packet.SetDirection(PacketDirection::Received);
    }

    bool Receive(CQVXBinPacket& packet) {
        CQVXBaseObj::Guard guard(*unit);
        return unit->ReceivePacket(packet);
    }

    void SetComm(bool comm) {
        CQVXBaseObj::Guard guard(*site);
        site->comm = comm;
    }

    bool Dirty() {
        VARIANT_BOOL dirty = 0;
        unit->get_Dirty(&dirty);
        return dirty != 0;
    }

    void ClearDirty() {
        CQVXBaseObj::Guard guard(*unit);
        unit->SetDirty(false);
    }

    // The child of a kind by number, as its fake.
    FakeChild* Child(UnitChildKind kind, std::int32_t number) {
        return static_cast<FakeChild*>(unit->FindChild(kind, number));
    }
};

}  // namespace unittest
