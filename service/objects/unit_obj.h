#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/codec/soft_dict.h"
#include "service/codec/unit_models.h"
#include "service/idl/unit_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/unit_base.h"
#include "service/objects/unit_children.h"
#include "service/objects/unit_site.h"
#include "service/records/unit_settings.h"

// Texts of the unit object.
namespace unit_text {
inline constexpr std::u16string_view kAlreadyTyped =
    u"Unit already has a type;  This can only be called once.";
inline constexpr std::u16string_view kInvalidArgument = u"Invalid argument.";
inline constexpr std::u16string_view kDescription = u"Value must be 1-255 characters.";
inline constexpr std::u16string_view kNoBounds = u"Invalid channel boundaries.";
inline constexpr std::u16string_view kTooMany = u"Too many characters.";
inline constexpr std::u16string_view kBadName =
    u"Name must be 1 to 15 letters, digits or '-', not starting with a digit or '-' and not "
    u"ending with '-'.";
inline constexpr std::u16string_view kPosition = u"Position can be 0-4";
inline constexpr std::u16string_view kOffToggle = u"Value must be between OFF(0) and TOGGLE(2).";
inline constexpr std::u16string_view kPasscode = u"Front Panel Passcode must be 4 characters.";
inline constexpr std::u16string_view kPasscodeDigits = u"Front Panel Passcode must be 4 digits.";
inline constexpr std::u16string_view kClockLength = u"Clock must < 32 characters long.";
inline constexpr std::u16string_view kClockFormat =
    u"Clock must be DD/MM/YYYY HH:MM:SS W with a valid date and time.";
inline constexpr std::u16string_view kBadTime =
    u"Invalid time conversion.  Time must be MM/DD/YYYY HH:MM:SS";
inline constexpr std::u16string_view kInvalidValues = u"Invalid Unit Values";
inline constexpr std::u16string_view kLogNotSaved = u"Could not save QVXNet Log";
inline constexpr std::u16string_view kBaudRate =
    u"Baud rate must be 9600, 19200, 38400, 57600 or 115200.";
inline constexpr std::u16string_view kNotRecorded =
    u"The listening preset does not record this object; the change was not sent.";
inline constexpr std::u16string_view kCancelFailed = u"Failed to Cancel Upload!";
inline constexpr std::u16string_view kSysChecksFailed = u"Could not send SysChecks.";
inline constexpr std::u16string_view kResetFailed = u"Could not send Reset.";
inline constexpr std::u16string_view kDownloadLogFailed = u"Could not download log.";
inline constexpr std::u16string_view kClearLogFailed = u"Could not clear log.";
inline constexpr std::u16string_view kUploadFailed = u"Failed";
inline constexpr std::u16string_view kNoPreset = u"The preset object is not valid.";
inline constexpr std::u16string_view kForeignPreset = u"The preset belongs to another unit.";
}  // namespace unit_text

// A child kind the unit lacks.
inline constexpr HRESULT kErrNoChild = MakeHresult(0x80040212u);

// One mixer of a site (kwQVXUnitObj): its identity, settings record and program strings, the
// state it reports, its channel and control objects (made through the registered kinds), and
// the packets between them and the site: outgoing packets are stamped with the model's device
// type and the unit's device id (or taken by a recording preset), incoming ones are applied
// when addressed to the unit and passed to the child they address otherwise.
//
// Threads: as every device object (base_obj_com.h): members take the tree lock; the receive
// thread reaches ReceivePacket with it held.
class CCOMQVXPreset;

class CCOMQVXUnitObj : public TQVXBaseObj<CCOMQVXUnitObj, IQVXUnitObj, CLSID_kwQVXUnitObj>,
                       public CQVXUnitObj {
  public:
    CCOMQVXUnitObj();
    ~CCOMQVXUnitObj() override;

    // A report the unit applies to its record alone (its table is in the packet handling).
    struct ReportRow;

    // The classes children are made from; the server's by default. Before the model is set.
    void SetKinds(std::shared_ptr<const UnitKinds> kinds) { m_kinds = std::move(kinds); }

    // The soft dictionary that checks the unit's command dictionary once the unit has been read
    // or sent whole; without one (the default) nothing is checked.
    void SetSoftDict(std::shared_ptr<CQVXSoftDict> softDict) { m_softDict = std::move(softDict); }

    // The computer's clock in seconds since 1970 (std::time by default), for Clock.
    void SetTimeSource(std::function<std::time_t()> now) { m_now = std::move(now); }

    // Operations the class adds.
    const std::u16string& GetDescription() const { return m_description; }

    HRESULT SetDescription(std::u16string_view description);
    com::ComPtr<IDispatch> GetChildMeter(eGroup group, std::int32_t channel, std::int32_t type);
    void RefreshQuality();
    void SetTypeID(eObjectType type);

    bool HasPresets() const { return m_counts.presets > 0; }

    const unit_model::ChannelCounts& GetModelCounts() const { return m_counts; }

    // Children of a kind, by number - 1 (null where the kind's class is missing).
    CQVXUnitChild* FindChild(UnitChildKind kind, std::int32_t number) const;

    std::int32_t GetAddressDeviceId() const { return m_addressDeviceId; }

    const unit_settings::sUnitSettings& GetSettings() const { return m_settings; }

    const unit_settings::ProgramStrings& GetProgramStrings() const { return m_programStrings; }

    // Safety mute from inside the service (going online): stored, sent, DataChanged.
    void SetSafetyMuteInternal(std::int16_t value);
    // The file the next PUTGET log reply is written to (AsyncDownloadLog); a reply that comes
    // without one pending is dropped.
    void ExpectLog(std::u16string fileName);

    // CQVXUnitObj
    void SetDeviceID(std::int32_t deviceId, bool notify) override;
    void SetUnitID(std::uint32_t unitId) override;
    bool MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) override;
    CQVXBaseObj* GetMatrix() override;
    void SetPresetMode(bool mode, std::int32_t listener) override;

    bool IsPresetMode() override { return m_presetMode; }

    void SetPresetExists(std::int32_t preset, bool exists) override;
    HRESULT RecallPresetLocally(std::int32_t preset, std::int32_t value) override;
    void SetMacroExists(std::int32_t macro, bool exists) override;
    bool RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) override;
    void SetLastMacro(std::int32_t macro, bool send) override;
    HRESULT RunMacroLocally(std::int32_t macro) override;
    std::int32_t GetERefValue(std::int32_t index) override;
    bool SetERefValue(std::int32_t index, std::int32_t channel, std::int32_t group) override;
    void RouteERef(std::int32_t index, const std::int32_t values[4]) override;
    void ApplyMacroMask(const CQVXBinPacket& packet) override;
    bool ResendPresetsAndMacros() override;

    // The members of IQVXBaseObj of the same names as the base operations below.
    using TQVXBaseObj::FireDataChanged;
    using TQVXBaseObj::Paste;
    using TQVXBaseObj::ReceiveComm;
    using TQVXBaseObj::SendComm;

    // CQVXBaseObj
    void SetConnected(bool online) override;
    // The engine drops the flag of a unit it gave up; a running upload ends then.
    void SetConnectedFlag(bool connected) override;
    void Refresh() override;
    void Attach(CQVXBaseObj* parent) override;
    bool IsDataValid() override;
    void SetDefaults() override;
    void FireDataChanged(ePropertyOrd propertyOrd, short flag) override;
    bool CanPaste(int level, eObjectType tag) override;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    bool QueryFor(eObjectType unitModel,
                  std::int32_t deviceId,
                  eGroup group,
                  std::int32_t channel,
                  std::int32_t item) override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    void ReceiveComm(bool withChildren, bool critical) override;
    void SendComm(bool withChildren, bool critical) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendFor(eObjectType unitModel,
                 std::int32_t deviceId,
                 eGroup group,
                 std::int32_t channel,
                 std::int32_t item) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override;
    bool ForwardToParent(std::int32_t first, std::int32_t second) override;
    void FireQualityChanged(eQuality quality) override;
    void Detach() override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    std::u16string_view RecordMissingText() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;
    // The unit's record of an older document (unit_import.cpp).
    int GetOldFormatKind() override;
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void ImportFromOld(CQfsBase& importer) override;

    bool IsRecordingPreset() override { return m_presetMode; }

    void MarkListeningPresetDirty() override;

    // IQVXUnitObj
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_UnitID(BSTR* value) override;
    HRESULT get_DeviceID(short* value) override;
    HRESULT put_DeviceID(short value) override;
    HRESULT get_MacAddress(BSTR* value) override;
    HRESULT get_DHCP(VARIANT_BOOL* value) override;
    HRESULT put_DHCP(VARIANT_BOOL value) override;
    HRESULT get_IPAddr(BSTR* value) override;
    HRESULT put_IPAddr(const BSTR& value) override;
    HRESULT get_Subnet(BSTR* value) override;
    HRESULT put_Subnet(const BSTR& value) override;
    HRESULT get_Gateway(BSTR* value) override;
    HRESULT put_Gateway(const BSTR& value) override;
    HRESULT get_DNS(VARIANT_BOOL* value) override;
    HRESULT put_DNS(VARIANT_BOOL value) override;
    HRESULT get_DNSAddr1(BSTR* value) override;
    HRESULT put_DNSAddr1(const BSTR& value) override;
    HRESULT get_DNSAddr2(BSTR* value) override;
    HRESULT put_DNSAddr2(const BSTR& value) override;
    HRESULT get_DomainName(BSTR* value) override;
    HRESULT put_DomainName(const BSTR& value) override;
    HRESULT get_BaudRate(LONG* value) override;
    HRESULT put_BaudRate(LONG value) override;
    HRESULT get_FlowControl(LONG* value) override;
    HRESULT put_FlowControl(LONG value) override;
    HRESULT get_Room(BSTR* value) override;
    HRESULT put_Room(const BSTR& value) override;
    HRESULT get_Version(BSTR* value) override;
    HRESULT get_DictionaryVer(short* value) override;
    HRESULT get_HostDSPDate(BSTR* value) override;
    HRESULT get_SatDSPDate(BSTR* value) override;
    HRESULT get_TelcoDSPDate(BSTR* value) override;
    HRESULT get_FPGAVer(BSTR* value) override;
    HRESULT get_AudioMaster(LONG* value) override;
    HRESULT put_AudioMaster(LONG value) override;
    HRESULT get_TimeoutMeterChannel(short* value) override;
    HRESULT put_TimeoutMeterChannel(short value) override;
    HRESULT get_TimeoutMeterGroup(LONG* value) override;
    HRESULT put_TimeoutMeterGroup(LONG value) override;
    HRESULT get_TimeoutMeterPosition(short* value) override;
    HRESULT put_TimeoutMeterPosition(short value) override;
    HRESULT get_FrontPanelTimeOut(short* value) override;
    HRESULT put_FrontPanelTimeOut(short value) override;
    HRESULT get_LockFrontPanel(LONG* value) override;
    HRESULT put_LockFrontPanel(LONG value) override;
    HRESULT get_SignalGeneratorTimeout(short* value) override;
    HRESULT put_SignalGeneratorTimeout(short value) override;
    HRESULT get_LastPreset(short* value) override;
    HRESULT get_LastMacro(short* value) override;
    HRESULT put_LastMacro(short value) override;
    HRESULT get_ProgramString(short index, BSTR* value) override;
    HRESULT put_ProgramString(short index, const BSTR& value) override;
    HRESULT get_ProgramStringIndex(short* value) override;
    HRESULT put_ProgramStringIndex(short value) override;
    HRESULT get_LogMask(short* value) override;
    HRESULT put_LogMask(short value) override;
    HRESULT get_Clock(BSTR* value) override;
    HRESULT put_Clock(const BSTR& value) override;
    HRESULT get_ChildGroup(LONG* value) override;
    HRESULT put_ChildGroup(LONG value) override;
    HRESULT get_ChildChannel(short* value) override;
    HRESULT put_ChildChannel(short value) override;
    HRESULT get_ChildName(BSTR* value) override;
    HRESULT get_ChildPropID(LONG* value) override;
    HRESULT put_ChildPropID(LONG value) override;
    HRESULT get_ChildLookup(LONG group, short channel, BSTR* value) override;
    HRESULT put_ChildLookup(LONG group, short channel, const BSTR& value) override;
    HRESULT get_GetChannelObject(short channel, LONG group, IDispatch** value) override;
    HRESULT get_ChannelCount(LONG group, short* value) override;
    HRESULT get_FirstChannel(LONG group, short* value) override;
    HRESULT TimeoutMeter(LONG group, short channel, short position) override;
    HRESULT SetLastPreset(short index, VARIANT_BOOL comm) override;
    HRESULT get_PresetMode(VARIANT_BOOL* value) override;
    HRESULT get_CtrlMaster(LONG* value) override;
    HRESULT put_CtrlMaster(LONG value) override;
    HRESULT get_PresetListener(short* value) override;
    HRESULT CreateUnit(eObjectType typeId) override;
    HRESULT get_UnitTypeName(BSTR* value) override;
    HRESULT get_QVXPreset(short index, IQVXPreset** value) override;
    HRESULT get_HasPreset(short index, VARIANT_BOOL* value) override;
    HRESULT get_QVXMacro(short index, IQVXMacro** value) override;
    HRESULT get_HasMacro(short index, VARIANT_BOOL* value) override;
    HRESULT get_QVXMIC(short index, IQVXMIC** value) override;
    HRESULT get_QVXMatrix(IQVXMatrix** value) override;
    HRESULT get_QVXEAudioChannel(short index, IQVXEAudioChannel** value) override;
    HRESULT get_QVXERefChannel(short index, IQVXERefChannel** value) override;
    HRESULT get_QVXProcBlock(short index, IQVXProcBlock** value) override;
    HRESULT get_QVXTelcoRX(IQVXTelcoRX** value) override;
    HRESULT get_QVXTelcoTX(IQVXTelcoTX** value) override;
    HRESULT get_QVXInput(short index, IQVXInput** value) override;
    HRESULT get_QVXOutput(short index, IQVXOutput** value) override;
    HRESULT get_QVXGatingGroup(short index, IQVXGatingGroup** value) override;
    HRESULT get_QVXGPIO(IQVXGPIO** value) override;
    HRESULT get_QVXSignalGenerator(IQVXSignalGenerator** value) override;
    HRESULT get_QVXPhoneBook(IQVXPhoneBook** value) override;
    HRESULT get_QVXFader(short index, IQVXFader** value) override;
    HRESULT get_QVXVirtualRef(short index, IQVXVirtualRef** value) override;
    HRESULT get_QVXTimedEvents(IQVXTimedEvents** value) override;
    HRESULT get_GateStatus(short index, VARIANT_BOOL* value) override;
    HRESULT get_GateStatusMask(LONG* value) override;
    HRESULT get_InputPresence(short index, VARIANT_BOOL* value) override;
    HRESULT get_InputPresenceMask(LONG* value) override;
    HRESULT get_OutputPresence(short index, VARIANT_BOOL* value) override;
    HRESULT get_OutputPresenceMask(LONG* value) override;
    HRESULT get_ProcBlockPresence(short index, VARIANT_BOOL* value) override;
    HRESULT get_ProcBlockPresenceMask(LONG* value) override;
    HRESULT get_FaderPresence(short index, VARIANT_BOOL* value) override;
    HRESULT get_FaderPresenceMask(LONG* value) override;
    HRESULT get_TelcoTXPresence(VARIANT_BOOL* value) override;
    HRESULT get_TelcoRXPresence(VARIANT_BOOL* value) override;
    HRESULT get_InputClip(short index, VARIANT_BOOL* value) override;
    HRESULT get_InputClipMask(LONG* value) override;
    HRESULT get_OutputClip(short index, VARIANT_BOOL* value) override;
    HRESULT get_OutputClipMask(LONG* value) override;
    HRESULT get_ProcBlockClip(short index, VARIANT_BOOL* value) override;
    HRESULT get_ProcBlockClipMask(LONG* value) override;
    HRESULT get_FaderClip(short index, VARIANT_BOOL* value) override;
    HRESULT get_FaderClipMask(LONG* value) override;
    HRESULT get_TelcoTXClip(VARIANT_BOOL* value) override;
    HRESULT get_TelcoRXClip(VARIANT_BOOL* value) override;
    HRESULT get_AMXDuet(LONG* value) override;
    HRESULT put_AMXDuet(LONG value) override;
    HRESULT get_SerEcho(LONG* value) override;
    HRESULT put_SerEcho(LONG value) override;
    HRESULT get_DeviceTypeID(LONG oldVal, LONG* value) override;
    HRESULT get_CountryCode(LONG* value) override;
    HRESULT put_CountryCode(LONG value) override;
    HRESULT SysConfig(
        short index, short testState, short device, short deviceId, short channel) override;
    HRESULT get_SysConfigTestState(short index, short* value) override;
    HRESULT put_SysConfigTestState(short index, short value) override;
    HRESULT get_SysConfigDevType(short index, short* value) override;
    HRESULT put_SysConfigDevType(short index, short value) override;
    HRESULT get_SysConfigDevID(short index, short* value) override;
    HRESULT put_SysConfigDevID(short index, short value) override;
    HRESULT get_SysConfigChannel(short index, short* value) override;
    HRESULT put_SysConfigChannel(short index, short value) override;
    HRESULT get_IPFilter(short index, BSTR* value) override;
    HRESULT put_IPFilter(short index, const BSTR& value) override;
    HRESULT get_UnitComm(VARIANT_BOOL* value) override;
    HRESULT get_SafetyMute(VARIANT_BOOL* value) override;
    HRESULT put_SafetyMute(VARIANT_BOOL value) override;
    HRESULT get_FrontPanelPasscode(BSTR* value) override;
    HRESULT put_FrontPanelPasscode(const BSTR& value) override;
    HRESULT get_UploadFinished(VARIANT_BOOL* value) override;
    HRESULT get_UploadStatus(short* value) override;
    HRESULT get_UploadPercent(short* value) override;
    HRESULT get_UploadMsg(BSTR* value) override;
    HRESULT get_UploadGroup(LONG* value) override;
    HRESULT get_UploadChannel(short* value) override;
    HRESULT AsyncUploadHTMLSkin(const BSTR& archiveFile) override;
    HRESULT AsyncUploadFirmware(const BSTR& firmwareFile) override;
    HRESULT AsyncDownloadLog(const BSTR& fileName) override;
    HRESULT AsyncClearLog() override;
    HRESULT AsyncCancelUpload(short group, short channel) override;
    HRESULT AsyncSysChecks(short mask) override;
    HRESULT AsyncReset() override;
    HRESULT SaveAsPresetToFile(const BSTR& fileName) override;
    HRESULT SaveAsPresetToPreset(IQVXPreset* preset) override;

  private:
    // The owner of upload packets: passes their fate on to the unit, and ends a running upload
    // when its transfer fails.
    class UploadOwner final : public IPacketOwner {
      public:
        explicit UploadOwner(CCOMQVXUnitObj& unit) : m_unit(unit) {}

        bool TryAddRefOwner() override { return m_unit.TryAddRefOwner(); }

        void ReleaseOwner() override { m_unit.ReleaseOwner(); }

        void SetPacketQuality(std::int32_t quality) override;

      private:
        CCOMQVXUnitObj& m_unit;
    };

    // QueryFor and SendFor: this unit's whole record for its own group, else its children.
    bool RouteToUnit(bool (CQVXBaseObj::*whole)(ePropertyOrd),
                     RouteFor children,
                     eObjectType unitModel,
                     std::int32_t deviceId,
                     eGroup group,
                     std::int32_t channel,
                     std::int32_t item);

    // What a report did to the unit's state.
    struct Applied {
        bool handled = false;
        bool changed = false;
        bool dirty = true;  // live state (clock, gates, progress) leaves the document clean
        ePropertyOrd ordinal = PRP_ALL;
    };

    void FireDataChangedAt(const ChangeAddress& address, ePropertyOrd propertyOrd);

    // Children.
    void CreateChildren();
    void AddChildren(UnitChildKind kind, std::int32_t count, std::int32_t first);
    void WireMatrix();
    void ReleaseChildren();
    std::int32_t CountOf(UnitChildKind kind) const;
    // The child a group and channel name; an error result with its text otherwise.
    HRESULT DispatchChild(std::int32_t group, std::int32_t channel, CQVXUnitChild*& child);
    // A child's kind interface through `value` (an interface pointer of the kind).
    HRESULT GetIndexedChild(UnitChildKind kind, short index, void** value);
    HRESULT GetSingleChild(UnitChildKind kind, void** value);
    CQVXUnitChild* ListeningPreset();
    CQVXUnitSite* Site();
    void TellSiteName(std::string_view oldName);

    // Packets.
    bool IsForUnit(const CQVXBinPacket& packet) const;
    bool ReceivePacketForChild(CQVXBinPacket& packet);
    Applied ApplyReport(CQVXBinPacket& packet);
    Applied ApplyRow(const ReportRow& row, CQVXBinPacket& packet);
    Applied ApplyClock(const CQVXBinPacket& packet);
    Applied ApplyPresence(const CQVXBinPacket& packet, bool clip);
    Applied ApplyPutGet(CQVXBinPacket& packet);
    Applied ApplyRecord(const CQVXBinPacket& packet);
    Applied ApplyLog(const CQVXBinPacket& packet);
    Applied ApplySysResult(const CQVXBinPacket& packet);
    Applied ApplySysConfig(const CQVXBinPacket& packet);
    // A DUPDATE progress report: live state, it never dirties the document.
    Applied ApplyUploadProgress(const CQVXBinPacket& packet);
    // Ends a running upload as failed (a failed transfer, a closed connection); DataChanged
    // (PRP_UPLOADUPD) once.
    void EndUpload();
    // File uploads: S_OK when queued, S_FALSE otherwise.
    HRESULT AsyncUpload(const BSTR& file, std::int16_t channel);
    // Fills `target` with the unit's current state as its save target: pins, every matrix row,
    // every gating group, no macro; the first failure of a step, the save run to its end.
    HRESULT SaveAsPreset(CCOMQVXPreset& target);
    HRESULT CopyPinsInto(CCOMQVXPreset& target);
    HRESULT CopyRowsInto(CCOMQVXPreset& target);
    bool SendQuery(std::unique_ptr<CQVXBinPacket> packet, int priority);
    bool QueryAll();
    // Asks the unit for its dictionary version through the soft dictionary, when there is one.
    void QueryUnitVersion();
    // The year of a unit's clock: below 200 it counts from 1900, then below 1950 from 2000.
    static int FullYear(int year);
    // Days of a month (1 to 12) of a full year; 0 for another month.
    static int DaysInMonth(int month, int fullYear);

    // Properties.
    bool SendSingle(std::unique_ptr<CQVXBinPacket> packet, int priority = 2);
    bool SendRecord(int priority);
    bool SendFullDownload();
    bool SendSysConfig();
    std::unique_ptr<CQVXBinPacket> NewSet(std::uint16_t command, std::int32_t value);
    std::unique_ptr<CQVXBinPacket> NewQuery(std::uint16_t command);
    // The put of a record field of 8, 16 or 32 bits: stored, dirty and sent when it differs.
    template <typename T>
    HRESULT PutField(std::size_t offset, T value, ePropertyOrd ordinal);
    // PutField behind a range check of lo..hi; a value outside is refused with the range.
    template <typename T>
    HRESULT PutRangedField(std::size_t offset,
                           std::int32_t value,
                           std::int32_t lo,
                           std::int32_t hi,
                           ePropertyOrd ordinal);
    // A byte put of off, on or toggle (0..2); another value is refused with their names.
    HRESULT PutOffToggleField(std::size_t offset, std::int32_t value, ePropertyOrd ordinal);
    HRESULT PutText(
        char* field, std::size_t capacity, const BSTR& value, ePropertyOrd ordinal, bool send);
    HRESULT PutAddress(std::uint32_t* field,
                       bool allowZeroEnds,
                       const BSTR& value,
                       ePropertyOrd ordinal);
    HRESULT GetAddress(const std::uint32_t* field, BSTR* value);
    // Sends the property of a put; false when a recording preset dropped what it sent, so that
    // the put can undo its change and refuse.
    bool SendPut(ePropertyOrd ordinal);
    // A put on the unit while a preset records that the preset cannot take.
    HRESULT RefuseUnrecorded();
    HRESULT PutSysConfigField(short index, short value, int field);
    HRESULT GetSysConfigField(short index,
                              short* value,
                              std::uint8_t unit_settings::sSysConfigEntry::*field);
    HRESULT GetMaskBit(std::uint32_t mask, short index, short last, VARIANT_BOOL* value);
    HRESULT GetTextField(const char* field, std::size_t capacity, BSTR* value);
    std::uint32_t GetSettingsValue(std::size_t offset, std::size_t width) const;
    void SetSettingsValue(std::size_t offset, std::size_t width, std::uint32_t value);

    std::shared_ptr<const UnitKinds> m_kinds;
    std::shared_ptr<CQVXSoftDict> m_softDict;
    std::function<std::time_t()> m_now;
    bool m_initialized = false;
    std::int32_t m_addressDeviceId = -1;
    unit_model::ChannelCounts m_counts;
    std::array<std::vector<CQVXUnitChild*>, kUnitChildKinds> m_children;
    std::vector<com::ComPtr<IUnknown>> m_childReferences;
    std::u16string m_description;
    std::int32_t m_childGroup = 0;
    std::int16_t m_childChannel = 0;
    std::int32_t m_childPropId = 0;

    bool m_presetMode = false;
    std::int32_t m_presetListener = -1;
    bool m_droppedByPreset = false;  // SendPacket dropped a packet the listening preset refused
    bool m_reportMissed = false;
    CQVXUnitChild* m_saveTarget = nullptr;
    // Macros 1-255 at 0-254, presets 1-32 at 256-287.
    std::bitset<288> m_presence;
    std::array<std::uint8_t, 32> m_localPresetState{};
    bool m_unitComm = false;
    bool m_critical = false;
    bool m_versionChecked = false;

    unit_settings::sUnitSettings m_settings{};
    unit_settings::ProgramStrings m_programStrings{};
    std::int16_t m_programStringIndex = 1;
    std::int16_t m_sysConfigIndex = 1;

    std::uint32_t m_gateStatusMask = 0;
    std::array<std::uint32_t, 6> m_presenceMasks{};  // input, output, proc, fader, telco rx, tx
    std::array<std::uint32_t, 6> m_clipMasks{};
    std::int64_t m_clockOffset = 0;
    std::int16_t m_safetyMute = 0;
    std::optional<std::u16string> m_pendingLog;
    UploadOwner m_uploadOwnerTarget{*this};
    std::shared_ptr<PacketOwnerLink> m_uploadOwner =
        std::make_shared<PacketOwnerLink>(m_uploadOwnerTarget);
};
