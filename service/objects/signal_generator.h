#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "service/codec/bin_packet.h"
#include "service/idl/mixer_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/unit_children.h"
#include "service/store/record_layout.h"

#pragma pack(push, 1)

struct sSigGen {
    std::uint32_t size;
    std::uint8_t channel;     // the input that takes the signal
    std::uint8_t group;       // its group: M, I or L
    std::uint8_t enable;      // 0 or 1
    std::uint8_t type;        // eSigGenType
    std::int16_t amplitude;   // hundredths of a dB
    std::uint32_t frequency;  // hundredths of a Hz
};

#pragma pack(pop)

static_assert(sizeof(sSigGen) == 14);

namespace sig_gen_record {

// The tone's lowest frequency, 20 Hz.
inline constexpr std::uint32_t kMinToneFrequency = 2000;

// Channel and group are checked by the device type's table.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sSigGen)),
    record::Value(offsetof(sSigGen, channel), record::FieldKind::U8, 1, 1, 255),
    record::Value(offsetof(sSigGen, group), record::FieldKind::U8, 3, 0, 255),
    record::Switch(offsetof(sSigGen, enable)),
    record::Value(offsetof(sSigGen, type), record::FieldKind::U8, 1, 1, 3),
    record::Value(offsetof(sSigGen, amplitude), record::FieldKind::I16, -2000, -6000, 2000),
    record::Value(offsetof(sSigGen, frequency), record::FieldKind::U32, 100000, 0, 2000000),
};
inline constexpr record::Layout kLayout{sizeof(sSigGen), kFields};
static_assert(record::IsWellFormed(kLayout));

// The highest channel of `group` a generator may feed on a unit of `deviceType` and the lowest;
// highest 0 when the group is not allowed there.
struct ChannelRange {
    int lowest;
    int highest;
};

ChannelRange TargetChannels(std::uint8_t deviceType, int group);
// The highest channel any group allows on the device type.
int MaxTargetChannel(std::uint8_t deviceType);

}  // namespace sig_gen_record

// Defaults on a unit of `deviceType`: channel 1 of the microphones (of the inputs on device
// types 2 and 14), off, pink noise, -20 dB, 1,000 Hz.
void InitSigGenRecord(sSigGen& gen, std::uint8_t deviceType);
bool IsValidSigGenRecord(const sSigGen& gen, std::uint8_t deviceType);

// Texts of the signal generator.
namespace sig_gen_text {
inline constexpr std::u16string_view kTargetGroup = u"Invalid target group.";
}  // namespace sig_gen_text

// The signal generator of a unit (kwQVXSignalGenerator, object type 13): pink or white noise or
// a tone into one input. It is addressed to the unit, not to a channel; its settings travel in
// SIGGEN and SIGGENEN, never as a PUTGET record.
class CCOMQVXSignalGenerator final
    : public TQVXBaseObj<CCOMQVXSignalGenerator, IQVXSignalGenerator, CLSID_kwQVXSignalGenerator>,
      public CQVXUnitChild {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXSignalGenerator";
    static constexpr int kOldFormatKind = 18;

    CCOMQVXSignalGenerator();

    const sSigGen& GetRecord() const { return m_record; }

    // CQVXUnitChild
    CQVXBaseObj& BaseObject() override { return *this; }

    HRESULT QueryKindInterface(void** value) override;

    std::u16string GetChildName() override { return std::u16string(kTypeName); }

    HRESULT SetChildName(std::u16string_view /*name*/) override { return S_OK; }

    // IQVXSignalGenerator
    HRESULT get_Channel(short* value) override;
    HRESULT put_Channel(short value) override;
    HRESULT get_Group(eGroup* value) override;
    HRESULT put_Group(eGroup value) override;
    HRESULT get_SigGenType(eSigGenType* value) override;
    HRESULT put_SigGenType(eSigGenType value) override;
    HRESULT get_Amplitude(double* value) override;
    HRESULT put_Amplitude(double value) override;
    HRESULT get_Frequency(double* value) override;
    HRESULT put_Frequency(double value) override;
    HRESULT get_Enable(eOnOffToggle* value) override;
    HRESULT put_Enable(eOnOffToggle value) override;

    // CQVXBaseObj
    bool IsDataValid() override;
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void SetVariant(eObjectType unitModel) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    std::uint8_t DeviceType() { return ObjectTypeToDeviceType(GetUnitModel()); }

    // A put of a setting: stored, dirty and sent when it differs.
    template <typename T, typename Store>
    void Put(T current, T value, Store store, ePropertyOrd propertyOrd) {
        if (current == value) {
            return;
        }
        store(value);
        SetDirty(true);
        SendProperty(propertyOrd);
    }

    std::unique_ptr<CQVXBinPacket> CreateSigGenPacket() const;

    alignas(8) sSigGen m_record{};
};
