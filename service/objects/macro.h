#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "service/codec/bin_packet_collection.h"
#include "service/idl/control_interfaces.h"
#include "service/objects/control_child.h"
#include "service/records/macro_record.h"

// Texts of the macro.
namespace macro_text {
inline constexpr std::u16string_view kIndex = u"Index must be 1 to CommandCount";
inline constexpr std::u16string_view kParse = u"Error Parsing Data";
inline constexpr std::u16string_view kInvalidCommand = u"Invalid command.";
inline constexpr std::u16string_view kCannotAdd = u"Error adding to collection";
inline constexpr std::u16string_view kDescription = u"Value must be 1-255 characters.";
inline constexpr std::u16string_view kInTransaction = u"Already in transaction on this macro.";
inline constexpr std::u16string_view kIncoming =
    u"Cannot begin transactions; data is incoming from the unit.";
inline constexpr std::u16string_view kNoTransaction = u"Not in transaction on this macro.";
inline constexpr std::u16string_view kEditMode = u"Cannot execute macro; In macro edit mode.";
inline constexpr std::u16string_view kNotSynchronized =
    u"Cannot execute macro; Contents of box and current object not synchronized.";
inline constexpr std::u16string_view kNested = u"Macros Nested beyond 4 Levels";
inline constexpr std::u16string_view kInvalidRecord = u"Invalid Macro object passed";
}  // namespace macro_text

// One macro of a unit (kwQVXMacro, object type 12, group C, channel = its number 1 to 255): a
// list of compiled commands within 3,052 bytes, edited as command text, recorded from the
// packets the unit's objects send during a transaction, executed on the unit or locally, and
// transferred as a PUTGET block of its 40-byte record and its content.
class CCOMQVXMacro final : public TQVXUnitControl<CCOMQVXMacro, IQVXMacro, CLSID_kwQVXMacro> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXMacro";
    static constexpr int kOldFormatKind = 17;
    // Nested local executions that may run on one thread.
    static constexpr int kMaxNesting = 5;

    CCOMQVXMacro();

    // The macro number, from 1.
    std::int32_t GetNumber() const { return m_number; }

    // Whether the macro holds commands (its content is not empty).
    bool IsDefined();

    // The storage its listed commands take.
    std::size_t GetUsedSpace() const { return m_usedSpace; }

    const std::vector<std::uint8_t>& GetContent() const { return m_content; }

    // CQVXUnitChild
    std::u16string GetChildName() override;
    HRESULT SetChildName(std::u16string_view name) override;
    void AppendPacket(const CQVXBinPacket& packet) override;
    HRESULT Execute() override;

    // IQVXMacro
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_MacroNo(short* value) override;
    HRESULT get_CommandCount(LONG* value) override;
    HRESULT get_Command(short index, BSTR* value) override;
    HRESULT put_Command(short index, const BSTR& value) override;
    HRESULT AddCommand(const BSTR& command, short index) override;
    HRESULT RemoveCommand(short index) override;
    HRESULT Clear() override;
    HRESULT BeginTrans() override;
    HRESULT Commit() override;
    HRESULT RollBack() override;
    HRESULT get_Description(BSTR* value) override;
    HRESULT put_Description(const BSTR& value) override;
    HRESULT MacroSpace(LONG* usedSpace, const BSTR& command, VARIANT_BOOL* fits) override;

    // CQVXBaseObj
    using TQVXUnitControl::Paste;
    using TQVXUnitControl::ReceiveComm;
    using TQVXUnitControl::SendComm;
    void TakeSnapshot(bool withChildren, eObjectType exceptType) override;
    void RestoreSnapshot(bool send,
                         bool withChildren,
                         eObjectType exceptType,
                         bool fireDataChanged,
                         bool setDirty) override;
    bool IsDataValid() override;
    void SetDefaults() override;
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
    // A command text compiled into a packet; none when it does not compile.
    static std::unique_ptr<CQVXBinPacket> Compile(std::u16string_view text, std::size_t maxLength);
    // A listed packet as text; none when there is no packet or it has no text form.
    std::optional<std::u16string> TextOf(std::size_t position) const;
    HRESULT OutOfSpace();
    // The list changed: the object is dirty and its content is rebuilt when next needed.
    void Changed();
    void WriteMacroContent();
    void ReadMacroContent();
    void ReceiveBlock(const CQVXBinPacket& packet);
    void TellUnitDefined();
    void RunLocally();
    CQVXBaseObj* Site();

    sMacro m_record{};
    std::array<char, 256> m_description{};
    CQVXBinPacketCollection m_commands;
    std::size_t m_usedSpace = 0;
    std::vector<std::uint8_t> m_content;
    std::int32_t m_number = 1;
    bool m_inTransaction = false;
    bool m_writePending = false;
    bool m_transfer = false;
    bool m_imported = false;  // the content is read in the older packet layout
};
