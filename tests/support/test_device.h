/*
 * Builds a small in-memory tree of devices whose traffic a test can inspect. Create makes an
 * object and Adopt links it below a parent; packets going up end in the list of the object whose
 * `site` option is set, while received ones pass down until an address matches. The record, the
 * logs and the comm flag are shared state, which the test accessors touch under a Guard.
 * EventSink, once connected through Advise, hears the events a device fires and keeps them under
 * its own mutex.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/codec/bin_packet.h"
#include "service/model/base_obj_com.h"
#include "service/model/property_model.h"
#include "service/store/serialize.h"

// A small device class and a fake site root for the tests of the base object, its COM face,
// the listener and the clipboard, until the real site, unit and channel classes exist.
namespace testdev {

// SendProperty builds its packets with kCmdGain, while ReceivePacket acts on kCmdMute alone.
inline constexpr std::uint16_t kCmdGain = 18;
inline constexpr std::uint16_t kCmdMute = 41;

struct ITestDevice : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{476F9FFD-DC8F-4A2C-A7F9-DEA74E4FD54A}");
    using BaseInterface = IQVXBaseObj;

    // dB, -65 to 20, kept in hundredths.
    virtual HRESULT get_Gain(double* value) = 0;
    virtual HRESULT put_Gain(double value) = 0;
    virtual HRESULT get_Mute(short* value) = 0;
    // 0, 1 or 2 (toggle).
    virtual HRESULT put_Mute(short value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
};

inline constexpr CLSID CLSID_TestDevice = com::MakeGuid("{9159A207-3B8D-42A4-99B2-848D75DDD31B}");

// A device object with a small record (gain, mute, name). Configured before it is initialised:
// its type, group, whether it is a site root (index level -1, answers HasComm itself, takes the
// packets sent up).
class TestDevice : public TQVXBaseObj<TestDevice, ITestDevice, CLSID_TestDevice> {
  public:
    struct Options {
        eObjectType type = ID_QVXOutput;
        eGroup group = grp_O;
        bool site = false;
    };

    static com::ComPtr<TestDevice> Create(Options options) {
        com::ComPtr<TestDevice> device = com::Make<TestDevice>();
        // Declared after `device`, so it is destroyed first, while the object is still referenced.
        Guard guard(*device);
        // Options and group are set before InitializeObject, because overrides such as HasComm and
        // GetObjectTypeName read m_options.
        device->m_options = options;
        device->SetGroup(options.group);
        device->InitializeObject();
        return device;
    }

    // Adds `child` below this object at `level` with `index`, as a unit adds its channels.
    void Adopt(TestDevice& child, int level, std::uint32_t index) {
        Guard guard(*this);
        AddChild(&child, level, index);
        child.RefreshAddress();
    }

    // What was sent and asked for, in order.
    std::vector<ePropertyOrd> Sent() {
        Guard guard(*this);
        // Returns a copy made under the Guard, so the test can examine it while the device goes on
        // logging.
        return m_sent;
    }

    std::vector<ePropertyOrd> Queried() {
        Guard guard(*this);
        return m_queried;
    }

    // Packets that reached this object as the site root.
    std::size_t PacketsTaken() {
        Guard guard(*this);
        return m_packets.size();
    }

    // Matters only on a site root; elsewhere HasComm asks the base class and ignores this flag. It
    // starts as false, so a root has no comm until a test sets it.
    void SetComm(bool comm) {
        Guard guard(*this);
        m_comm = comm;
    }

    std::int16_t GainHundredths() {
        Guard guard(*this);
        return m_record.gain;
    }

    std::uint8_t MuteByte() {
        Guard guard(*this);
        return m_record.mute;
    }

    // ITestDevice
    HRESULT get_Gain(double* value) override {
        return Get(value, [this] { return m_record.gain / 100.0; });
    }

    HRESULT put_Gain(double value) override {
        Guard guard(*this);
        // The check comes before the conversion, so a rejected value leaves the record untouched.
        // Accepted gains fit a 16-bit field: -12.5 is kept as -1250, and get_Gain divides by 100.0
        // to give -12.5 again.
        if (std::optional<RangeError> error = CheckRangeReal(value, -65, 20)) {
            return RangeFailure(*error);
        }
        PutValue(m_record.gain, ToHundredthsShort(value), PRP_GAIN);
        return S_OK;
    }

    HRESULT get_Mute(short* value) override {
        return Get(value, [this] { return static_cast<short>(m_record.mute); });
    }

    HRESULT put_Mute(short value) override {
        Guard guard(*this);
        if (std::optional<RangeError> error = CheckRangeShort(value, 0, 2)) {
            return RangeFailure(*error);
        }
        PutValue(m_record.mute, static_cast<std::uint8_t>(value), PRP_MUTE);
        return S_OK;
    }

    HRESULT put_Name(const BSTR& value) override {
        Guard guard(*this);
        SetWideProperty(PRP_NAME, m_record.name, std::size(m_record.name), value, true, true);
        return S_OK;
    }

    // CQVXBaseObj
    bool IsDataValid() override { return m_record.gain >= -6500 && m_record.gain <= 2000; }

    // The member initialisers of Record are the defaults: gain 0, mute 0 and an empty name. A gain
    // of 0 also satisfies IsDataValid.
    void SetDefaults() override { m_record = Record{}; }

    bool QueryProperty(ePropertyOrd propertyOrd) override {
        // Only logs the request and reports success; no packet is made, so the value doesn't
        // change here.
        m_queried.push_back(propertyOrd);
        return true;
    }

    bool SendProperty(ePropertyOrd propertyOrd) override {
        // Logged before the packet exists, so m_sent also counts sends that fail. The packet
        // carries the gain whatever propertyOrd is; the log is what tells properties apart.
        m_sent.push_back(propertyOrd);
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(kCmdGain, m_record.gain);
        // Without a packet the addressing is skipped, but SendPacket still runs, and a site root
        // answers false to the null pointer.
        if (packet) {
            packet->SetAddress(static_cast<std::uint8_t>(GetIndex(1)), GetGroup(), m_record.gain);
            packet->SetOwner(PacketOwner());
        }
        return SendPacket(packet, 2);
    }

    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        if (!m_options.site) {
            return CQVXBaseObj::SendPacket(packet, priority);
        }
        if (!packet) {
            return false;
        }
        // Takes ownership, so the caller's pointer is null after a true result.
        m_packets.push_back(std::move(packet));
        return true;
    }

    bool HasComm() override { return m_options.site ? m_comm : CQVXBaseObj::HasComm(); }

    bool ReceivePacket(CQVXBinPacket& packet) override {
        // A site root never applies a packet to itself. Other commands and addresses go to the
        // children, whose result is returned.
        if (packet.GetCommand() != kCmdMute || m_options.site ||
            !packet.MatchesAddress(static_cast<std::int32_t>(GetIndex(1)), GetGroup())) {
            return ReceivePacketChildren(packet);
        }
        // An unchanged mute raises no event, yet the packet still counts as handled. SetDirty
        // comes before FireDataChanged, so a sink's handler runs after the object has been marked.
        if (ApplyOnOffArgByte(packet, -1, m_record.mute).changed) {
            SetDirty(true);
            FireDataChanged(PRP_MUTE, 0);
        }
        return true;
    }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override {
        typeName = m_options.site ? u"QVXSite" : u"TestDevice";
        objectType = m_options.type;
    }

    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override {
        QVXSerialize serializer(direction, target, buffer, size);
        // One sequence serves both directions, so the order gain, mute, name is the stored layout.
        // Reordering these calls would misread data written earlier.
        serializer.SerializeShortField(true, true, m_record.gain);
        serializer.SerializeByteField(true, true, m_record.mute);
        serializer.SerializeWideField(true, true, m_record.name, std::size(m_record.name));
        return serializer.GetCount();
    }

  private:
    struct Record {
        std::int16_t gain = 0;
        std::uint8_t mute = 0;
        // Its size reaches both SetWideProperty and Serialize through std::size, so changing it
        // alters what they are given as the name's capacity.
        char16_t name[17] = {};
    };

    Options m_options;
    Record m_record;
    bool m_comm = false;
    // The logs and m_packets only grow, so a test that wants the effect of one step must compare
    // with the size before it.
    std::vector<ePropertyOrd> m_sent;
    std::vector<ePropertyOrd> m_queried;
    std::vector<std::unique_ptr<CQVXBinPacket>> m_packets;
};

// A sink of _IQVXBaseObjEvents that records what it hears and may run a handler per event.
class EventSink : public com::Object<com::DispatchImpl<_IQVXBaseObjEvents>> {
  public:
    struct Heard {
        std::vector<eQuality> qualities;
        std::vector<ePropertyOrd> data;
        std::vector<short> dirty;
    };

    HRESULT QualityChanged(eQuality newQuality) override {
        Record([&](Heard& h) { h.qualities.push_back(newQuality); });
        return S_OK;
    }

    HRESULT DataChanged(ePropertyOrd propertyOrd) override {
        Record([&](Heard& h) { h.data.push_back(propertyOrd); });
        // Runs after Record has released m_mutex, so a handler may call Get or Reset without
        // deadlocking, and Get already includes this event.
        if (m_onData) {
            m_onData(propertyOrd);
        }
        return S_OK;
    }

    HRESULT DirtyChanged(short dirty) override {
        Record([&](Heard& h) { h.dirty.push_back(dirty); });
        return S_OK;
    }

    Heard Get() {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

    void Reset() {
        std::lock_guard lock(m_mutex);
        m_heard = Heard{};
    }

    // Set the handler before connecting the sink: m_onData is read and written without the mutex.
    void OnData(std::function<void(ePropertyOrd)> handler) { m_onData = std::move(handler); }

  private:
    template <typename F>
    void Record(F f) {
        std::lock_guard lock(m_mutex);
        // Runs under m_mutex, which isn't recursive, so `f` must not call Get or Reset.
        f(m_heard);
    }

    std::mutex m_mutex;
    Heard m_heard;
    std::function<void(ePropertyOrd)> m_onData;
};

// Connects `sink` to the object's _IQVXBaseObjEvents; returns the cookie.
inline DWORD Advise(IUnknown* object, IUnknown* sink) {
    // Neither the container nor the connection point is checked, so `object` must offer both. The
    // cookie is what Unadvise needs later to disconnect the sink.
    com::ComPtr<IConnectionPointContainer> container =
        com::QueryAs<IConnectionPointContainer>(object);
    com::ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(sink, &cookie);
    return cookie;
}

inline DWORD Advise(TestDevice* device, IUnknown* sink) {
    // The temporary pointer from GetDispatch lives until the inner Advise returns.
    return Advise(device->GetDispatch().Get(), sink);
}

// The description of this thread's error info, cleared; empty when none was set.
inline std::u16string TakeErrorText() {
    // Taking the info clears it, so a second call gives an empty text. Call this on the thread
    // that made the failing call.
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    return info ? std::u16string(info->description) : std::u16string();
}

}  // namespace testdev
