#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/idl/preset_interfaces.h"
#include "service/objects/control_child.h"
#include "service/objects/preset_packet_list.h"
#include "service/records/matrix_record.h"
#include "service/records/preset_record.h"
#include "service/store/stored_command.h"

class CCOMQVXMatrix;
class CCOMQVXUnitObj;

// Texts of the preset.
namespace preset_text {
inline constexpr std::u16string_view kName = u"Value must be 1-16 characters.";
inline constexpr std::u16string_view kDescription = u"Value must be 1-31 characters.";
inline constexpr std::u16string_view kRowBounds = u"Row out of bounds.";
inline constexpr std::u16string_view kRowRange = u"Row is out of range.";
inline constexpr std::u16string_view kGetRowPointer =
    u"Invalid Pointer passed to get_CrossPointRow.";
inline constexpr std::u16string_view kPutRowPointer = u"Invalid Crosspoint Object.";
inline constexpr std::u16string_view kRowPointer = u"Invalid CrossPoint Object.";
inline constexpr std::u16string_view kPin = u"Pin must be 1-25.";
inline constexpr std::u16string_view kPinGet = u"Pin must be 1-25";
inline constexpr std::u16string_view kCommandLength = u"Command must be 0 to 127 characters.";
inline constexpr std::u16string_view kCompile = u"Error compiling command.";
inline constexpr std::u16string_view kOneArgument =
    u"GPIO commands can only have one binary argument.";
inline constexpr std::u16string_view kNoParent = u"Parent object does not exist.";
inline constexpr std::u16string_view kNoCollectParent = u"No parent.";
inline constexpr std::u16string_view kInTransaction = u"Already in transaction on this preset.";
inline constexpr std::u16string_view kUnitInPresetMode =
    u"Unit is already in preset mode for a preset.";
inline constexpr std::u16string_view kIncoming =
    u"Cannot begin transactions; data is incoming from the unit.";
inline constexpr std::u16string_view kNoTransaction = u"Not in transaction on this preset.";
inline constexpr std::u16string_view kEditMode = u"Cannot execute preset; In preset edit mode.";
inline constexpr std::u16string_view kNotSynchronized =
    u"Cannot execute preset; Contents of box and current object not synchronized.";
inline constexpr std::u16string_view kNested = u"Presets Nested beyond 4 Levels";
inline constexpr std::u16string_view kTooLarge =
    u"Preset object is too large; Reduce crosspoints, Save again.";
inline constexpr std::u16string_view kInvalidRecord = u"Invalid Preset object";
inline constexpr std::u16string_view kNoMatrixParent = u"Preset has no parent.";
inline constexpr std::u16string_view kNoUnitMatrix = u"Matrix does not have a parent unit.";
inline constexpr std::u16string_view kNotPresetMode = u"Not in preset mode.";
inline constexpr std::u16string_view kRowNotIncluded = u"Row not included in preset.";
inline constexpr std::u16string_view kObjectNotFound = u"Object not found!";
}  // namespace preset_text

// One preset of a unit (kwQVXPreset, object type 11, group S, channel = its number 1 to 32), or
// the unit's save target: a stored partial state of the unit. Its content holds packets in wire
// form: a row packet per included matrix row, the records and levels collected at Commit, the
// commands of control pins, the macros and program strings to run. A transaction puts the unit
// into preset mode, in which the packets its objects send are captured instead of sent.
//
// Threads: as every device object; members take the tree lock.
class CCOMQVXPreset final : public TQVXUnitControl<CCOMQVXPreset, IQVXPreset, CLSID_kwQVXPreset> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXPreset";
    static constexpr int kOldFormatKind = 16;
    // Nested local executions that may run on one thread.
    static constexpr int kMaxNesting = 5;
    static constexpr std::size_t kPinSlots = 100;

    // The crosspoints of one row: -1 set, 0 clear.
    struct Row {
        std::array<std::int16_t, matrix_record::kMaxColumns> cross1{};
        std::array<std::int16_t, matrix_record::kMaxColumns> cross2{};
        std::array<std::int16_t, matrix_record::kMaxColumns> cross3{};
        std::int16_t included = 0;
    };

    CCOMQVXPreset();

    std::int32_t GetNumber() const { return m_number; }

    // Content, a description or a name.
    bool IsDefined();

    // The unit's save target: attached for one save, it is in its transaction from the start and
    // its Commit only collects and rebuilds the content.
    void SetListener(bool listener);

    // Older-format content: while set, the content is decoded with the older packet layout.
    void SetImported(bool imported) { m_imported = imported; }

    const std::vector<std::uint8_t>& GetContent() const { return m_content; }

    // CQVXUnitChild
    std::u16string GetChildName() override;
    HRESULT SetChildName(std::u16string_view name) override;
    bool CapturePacket(std::unique_ptr<CQVXBinPacket>& packet) override;
    bool Captures(eGroup group, std::int32_t channel) override;
    HRESULT Execute() override;

    // IQVXPreset
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_PresetNo(short* value) override;
    HRESULT get_PresetMode(short* value) override;
    HRESULT get_CrossPointRow(short row, sCrossPoint* value) override;
    HRESULT put_CrossPointRow(short row, const sCrossPoint* value) override;
    HRESULT SetCrossPointRow(short index, const sCrossPoint* value) override;
    HRESULT get_PinMask(short index, ePinCondition* value) override;
    HRESULT put_PinMask(short index, ePinCondition value) override;
    HRESULT get_MixerSelect(short index, short* value) override;
    HRESULT put_MixerSelect(short index, short value) override;
    HRESULT get_MacroSelect(short index, short* value) override;
    HRESULT put_MacroSelect(short index, short value) override;
    HRESULT BeginTrans() override;
    HRESULT Commit() override;
    HRESULT RollBack() override;
    HRESULT get_GPIO(short pin, short active, short portNum, BSTR* value) override;
    HRESULT put_GPIO(short pin, short active, short portNum, const BSTR& value) override;
    HRESULT GetCrossPointRow(short index, sCrossPoint* value) override;
    HRESULT get_PresetDirty(short* value) override;
    HRESULT get_ContextRow(short* value) override;
    HRESULT get_HasGPIO(short pin, short active, short portNum, short* value) override;
    HRESULT put_HasGPIO(short pin, short active, short portNum, short value) override;
    HRESULT get_Description(BSTR* value) override;
    HRESULT put_Description(const BSTR& value) override;
    HRESULT get_GetChannelObject(short channel, LONG group, IDispatch** value) override;
    HRESULT get_StringSelect(short index, short* value) override;
    HRESULT put_StringSelect(short index, short value) override;
    HRESULT SetPresetDirty() override;

    // IQVXMatrix
    HRESULT get_Status(int srcChannel,
                       eGroup srcGroup,
                       int destChannel,
                       eGroup destGroup,
                       eMatrixStatus* value) override;
    HRESULT put_Status(int srcChannel,
                       eGroup srcGroup,
                       int destChannel,
                       eGroup destGroup,
                       eMatrixStatus value) override;
    HRESULT get_Level(
        int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double* value) override;
    HRESULT put_Level(
        int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double value) override;
    HRESULT get_SrcChannel(int* value) override;
    HRESULT put_SrcChannel(int value) override;
    HRESULT get_SrcGroup(eGroup* value) override;
    HRESULT put_SrcGroup(eGroup value) override;
    HRESULT get_DestChannel(int* value) override;
    HRESULT put_DestChannel(int value) override;
    HRESULT get_DestGroup(eGroup* value) override;
    HRESULT put_DestGroup(eGroup value) override;
    HRESULT get_ContextStatus(eMatrixStatus* value) override;
    HRESULT put_ContextStatus(eMatrixStatus value) override;
    HRESULT get_ContextLevel(double* value) override;
    HRESULT put_ContextLevel(double value) override;
    HRESULT get_StatusRow(short row, com::SafeArray* value) override;
    HRESULT get_LevelRow(short row, com::SafeArray* value) override;
    HRESULT get_MatrixArray(sMatrixArray* value) override;
    HRESULT get_NumRows(short* value) override;
    HRESULT get_NumCols(short* value) override;
    HRESULT get_GetRowGroup(short row, eGroup* value) override;
    HRESULT get_GetRowChannel(short row, short* value) override;
    HRESULT get_GetColGroup(short column, eGroup* value) override;
    HRESULT get_GetColChannel(short column, short* value) override;
    HRESULT get_GetRowGateable(short row, VARIANT_BOOL* value) override;
    HRESULT get_GetRowName(short row, BSTR* value) override;
    HRESULT get_GetColName(short column, BSTR* value) override;
    HRESULT get_GetRowIndex(short channel, eGroup group, short* value) override;
    HRESULT get_GetColIndex(short channel, eGroup group, short* value) override;
    HRESULT get_MatrixLabels(sMatrixLabels* value) override;
    HRESULT get_PresetMatrix(VARIANT_BOOL* value) override;
    HRESULT get_PresetInclude(short row, VARIANT_BOOL* value) override;
    HRESULT put_PresetInclude(short row, VARIANT_BOOL value) override;
    HRESULT MatrixClear() override;
    HRESULT get_ColumnLabel(short index, BSTR* value) override;
    HRESULT get_RowLabel(short index, BSTR* value) override;

    // CQVXBaseObj
    using TQVXUnitControl::Copy;
    using TQVXUnitControl::OpenDefault;
    using TQVXUnitControl::Paste;
    using TQVXUnitControl::ReceiveComm;
    using TQVXUnitControl::SendComm;
    // Marks the preset changed (the unit's objects changed while it records).
    void SetDirty(bool dirty) override;
    void TakeSnapshot(bool withChildren, eObjectType exceptType) override;
    void RestoreSnapshot(bool send,
                         bool withChildren,
                         eObjectType exceptType,
                         bool fireDataChanged,
                         bool setDirty) override;
    bool IsDataValid() override;
    void SetDefaults() override;
    void OpenDefault(bool withChildren, bool updateRemote) override;
    void Copy(int level, bool withChildren) override;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    void ReceiveComm(bool withChildren, bool critical) override;
    void SendComm(bool withChildren, bool critical) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void SetTransferFlag(bool transfer) override;
    void OnAddressChanged() override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void ImportFromOld(CQfsBase& importer) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    struct PinSlot {
        bool has = false;
        sStoredCommand command{};  // command 0: none
    };

    CCOMQVXUnitObj* Unit();
    CCOMQVXMatrix* Matrix();
    std::size_t NumRows();
    std::size_t NumCols();
    std::size_t Gateable();
    eObjectType UnitType();
    std::uint8_t DeviceId();

    // The preset changed: preset-dirty, and its content is rebuilt when next needed.
    void Changed();
    // A matrix member answered by the unit's matrix; "Preset has no parent." without one.
    template <typename Call>
    HRESULT ForwardToMatrix(Call call);
    HRESULT NeedMatrix(CCOMQVXMatrix*& matrix, std::u16string_view missing);
    HRESULT CheckEditableRow(CCOMQVXMatrix*& matrix, std::size_t row);
    std::int32_t StateOf(std::size_t row, std::size_t column);
    void SetStateOf(std::size_t row, std::size_t column, std::int32_t state);
    void PutRow(std::size_t row, const sCrossPoint& value);
    void IncludeRow(std::size_t row, bool include);
    // The crosspoint a four-part address names; none without a matrix or outside it.
    std::optional<std::pair<std::size_t, std::size_t>> CellOf(int srcChannel,
                                                              eGroup srcGroup,
                                                              int destChannel,
                                                              eGroup destGroup);
    static std::size_t SlotOf(short pin, short active, short portNum);
    template <typename Flags>
    HRESULT GetFlag(const Flags& flags, short index, short last, short* value);
    template <typename Flags>
    HRESULT PutFlag(Flags& flags, short index, short last, short value);

    HRESULT Collect();
    void CollectChannel(CCOMQVXUnitObj& unit, std::int32_t group, std::int32_t channel);
    void CollectCrosspoint(CCOMQVXUnitObj& unit,
                           CCOMQVXMatrix& matrix,
                           std::size_t row,
                           std::size_t column);
    std::unique_ptr<CQVXBinPacket> RowPacket(std::size_t row);
    std::unique_ptr<CQVXBinPacket> PinPacket(std::size_t slot) const;
    // Rebuilds the content (when write-pending or forced); false when it would be too large.
    bool WriteContentBuffer(bool force, bool report);
    void ReadContentBuffer(bool force);
    void DecodeRow(CQVXBinPacket& packet);
    // The three masks of an older row packet, rebuilt into today's columns.
    std::array<std::uint64_t, 3> OlderRowMasks(const CQVXBinPacket& packet);
    // A record or filter packet of an older content in today's form.
    static std::unique_ptr<CQVXBinPacket> TodaysRecordPacket(std::unique_ptr<CQVXBinPacket> older);
    // A frame of an older content that no object takes.
    void ReportUnconverted(std::uint16_t command);
    void DecodePin(const CQVXBinPacket& packet);
    // The stored packets, given to the unit's objects as if the unit had reported them.
    void ApplyToUnit(bool withPins);
    void ReceiveBlock(const CQVXBinPacket& packet);
    void TellUnitDefined();
    void RecordToWorkingCopies();
    void WorkingCopiesToRecord();
    void PasteRecord(int level, bool withChildren, eObjectType tag, bool send);

    sPreset m_record{};
    std::u16string m_name;
    std::string m_description;
    std::vector<std::uint8_t> m_content;
    std::array<Row, matrix_record::kMaxRows> m_rows{};
    std::bitset<matrix_record::kMaxRows> m_rowCopied;
    std::bitset<8> m_mixers;
    std::bitset<255> m_macros;
    std::bitset<8> m_strings;
    std::array<PinSlot, kPinSlots> m_pins;
    PresetPacketList m_records;  // whole-record writes and filters
    PresetPacketList m_levels;   // crosspoint levels
    std::int32_t m_number = 1;
    std::size_t m_contextRow = 0;
    std::uint32_t m_chunksPending = 0;
    bool m_receiveChanged = false;
    bool m_inTransaction = false;
    bool m_presetDirty = false;
    bool m_writePending = false;
    bool m_readPending = false;
    bool m_capture = false;
    bool m_imported = false;
    bool m_listener = false;
    bool m_transfer = false;
};
