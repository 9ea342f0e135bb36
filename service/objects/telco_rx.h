#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"
#include "service/idl/telco_interfaces.h"
#include "service/objects/channel.h"
#include "service/records/telco_rx_record.h"

// The telephone line of a unit and the audio it brings in (kwQVXTelcoRX, object type 21, group
// 17): hook, dialling, answering, ringer, tones and call information, with five meters. Units
// of models 50, 52 and 54 make one, channel 1. The call is timed on the site's clock.
class CCOMQVXTelcoRX final : public TQVXChannel<CCOMQVXTelcoRX, IQVXTelcoRX, CLSID_kwQVXTelcoRX> {
  public:
    static constexpr std::u16string_view kTypeName = u"Telco Rx";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Telco object";
    // Meter types a client may name: 3 and 4 are the ERL and ERLE meters (5 and 6).
    static constexpr std::int32_t kMeterTypeCount = 7;

    CCOMQVXTelcoRX();

    const sTelcoRx& GetRecord() const { return m_record; }

    // The meter of a type, 3 and 4 standing for 5 and 6.
    com::ComPtr<CCOMQVXMeter> GetMeterOfType(std::int32_t type) const override;

    // IQVXChannel
    HRESULT get_GetMeter(eMeterType type, IQVXMeter** value) override;
    HRESULT get_NumMeters(short* value) override;

    // IQVXTelcoRX
    HRESULT get_LevelControl(eOnOffToggle* value) override;
    HRESULT put_LevelControl(eOnOffToggle value) override;
    HRESULT get_TAMode(eTAMode* value) override;
    HRESULT put_TAMode(eTAMode value) override;
    HRESULT get_AutoAnswer(std::int32_t* value) override;
    HRESULT put_AutoAnswer(std::int32_t value) override;
    HRESULT get_AutoDisconnect(eAutoDiscType* value) override;
    HRESULT put_AutoDisconnect(eAutoDiscType value) override;
    HRESULT get_HookLength(short* value) override;
    HRESULT put_HookLength(short value) override;
    HRESULT get_TelcoEnable(eOnOffToggle* value) override;
    HRESULT put_TelcoEnable(eOnOffToggle value) override;
    HRESULT get_LastNumber(BSTR* value) override;
    HRESULT SpeedDial(short index) override;
    HRESULT Dial(const BSTR& dialVal) override;
    HRESULT HookFlash() override;
    HRESULT Null() override;
    HRESULT get_RXBoostLevel(short* value) override;
    HRESULT put_RXBoostLevel(short value) override;
    HRESULT get_RXBoostEnable(eOnOffToggle* value) override;
    HRESULT put_RXBoostEnable(eOnOffToggle value) override;
    HRESULT get_AudibleConnect(eOnOffToggle* value) override;
    HRESULT put_AudibleConnect(eOnOffToggle value) override;
    HRESULT get_AudibleConnectLevel(double* value) override;
    HRESULT put_AudibleConnectLevel(double value) override;
    HRESULT get_DialToneLevel(double* value) override;
    HRESULT put_DialToneLevel(double value) override;
    HRESULT get_RingerLevel(double* value) override;
    HRESULT put_RingerLevel(double value) override;
    HRESULT get_RingerSel(short* value) override;
    HRESULT put_RingerSel(short value) override;
    HRESULT get_LocalNumber(BSTR* value) override;
    HRESULT put_LocalNumber(const BSTR& value) override;
    HRESULT get_Vorellphase(eOnOffToggle* value) override;
    HRESULT put_Vorellphase(eOnOffToggle value) override;
    HRESULT get_DTMFLevel(double* value) override;
    HRESULT put_DTMFLevel(double value) override;
    HRESULT ReDial() override;
    HRESULT get_RXReduction(eOnOffToggle* value) override;
    HRESULT put_RXReduction(eOnOffToggle value) override;
    HRESULT get_AutoAnswerRings(short* value) override;
    HRESULT put_AutoAnswerRings(short value) override;
    HRESULT get_NC(short* value) override;
    HRESULT put_NC(short value) override;
    HRESULT get_NCSel(eOnOffToggle* value) override;
    HRESULT put_NCSel(eOnOffToggle value) override;
    HRESULT get_Ringer(eOnOffToggle* value) override;
    HRESULT put_Ringer(eOnOffToggle value) override;
    HRESULT get_CallDuration(std::int32_t* value) override;
    HRESULT RingerTest() override;
    HRESULT get_CallerID(BSTR* value) override;

    // CQVXBaseObj
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    int GetOldFormatKind() override;
    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.head; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    void MergeReceivedRecord(const CQVXBinPacket& packet, std::span<std::uint8_t> record) override;

  private:
    static constexpr std::array<eMeterType, 5> kMeterTypes{
        MT_INPUT, MT_POSTGAIN, MT_ERL, MT_ERLE, MT_ERL_ERLE};

    // The site's clock, which times calls; the real clock outside a site.
    platform::sync::Clock& Clock();

    // A byte of the record: an on/off put, or a put within [lo, hi].
    HRESULT PutOnOff(std::uint8_t sTelcoRx::*field, std::int32_t value, ePropertyOrd propertyOrd);
    HRESULT PutByte(std::uint8_t sTelcoRx::*field,
                    std::int32_t value,
                    std::int32_t lo,
                    std::int32_t hi,
                    ePropertyOrd propertyOrd);
    HRESULT PutToneLevel(std::int16_t sTelcoRx::*field, double value, ePropertyOrd propertyOrd);
    HRESULT SendAction(ePropertyOrd propertyOrd);

    void StartCall();
    channel::Received ApplyDialReport(const CQVXBinPacket& packet);
    channel::Received ApplyLineReport(CQVXBinPacket& packet);
    channel::Received ApplyCallDuration(const CQVXBinPacket& packet);
    channel::Received ApplyCallerId(const CQVXBinPacket& packet);

    alignas(8) sTelcoRx m_record{};
    // The last dial string sent with Dial or reported by the unit.
    char m_dialBuffer[telco_rx_record::kLastNumberCharacters + 1]{};
    std::int16_t m_speedDial = 1;
    // The line went off hook and no dial report has been taken since.
    bool m_freshCall = false;
    // When the current call started on Clock(); none on hook.
    std::optional<platform::sync::Tick> m_callStart;
};
