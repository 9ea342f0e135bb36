#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/idl/matrix_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/unit_children.h"
#include "service/records/matrix_record.h"

// Texts of the matrix.
namespace matrix_text {
inline constexpr std::u16string_view kNoTable = u"Matrix does not have a parent unit.";
inline constexpr std::u16string_view kChannels = u"Channels must be 1-n.";
inline constexpr std::u16string_view kLevel = u"Level must be 12.0 to -60.0.";
inline constexpr std::u16string_view kStatus =
    u"Status must be between Disabled and PreAEC inclusive.";
inline constexpr std::u16string_view kProhibited = u"Prohibited crosspoints may not be set.";
inline constexpr std::u16string_view kSrcChannel = u"SrcChannel is out of range.";
inline constexpr std::u16string_view kDestChannel = u"DestChannel is out of range.";
inline constexpr std::u16string_view kSrcGroup =
    u"SrcGroup must be Inputs, Telco RX, K-Span, Processing, or Fader.";
inline constexpr std::u16string_view kDestGroup =
    u"DestGroup must be Outputs, Telco TX, K-Span, Processing, Fader, or Virtual Ref.";
inline constexpr std::u16string_view kRowRange = u"Row is out of range.";
inline constexpr std::u16string_view kRowBounds = u"Row out of bounds.";
inline constexpr std::u16string_view kColumnBounds = u"Column is out of bounds.";
inline constexpr std::u16string_view kColBounds = u"Col out of bounds.";
inline constexpr std::u16string_view kArrayPointer = u"Matrix Array Pointer is invalid.";
inline constexpr std::u16string_view kTruncated = u"Matrix Truncated!";
inline constexpr std::u16string_view kInvalid = u"Invalid Matrix Object";
}  // namespace matrix_text

// A unit's crosspoint matrix (kwQVXMatrix, object type 3, group X): the unit registers its
// inputs as rows and its outputs as columns, then the matrix builds the table of its device
// type. The table travels whole as one PUTGET block; single crosspoints go as MTRX and MTRXLVL,
// a clear as MTRXCLEAR; the unit's row reports (MTRX2) update a whole row. An address naming no
// row or column changes nothing.
//
// Threads: as every device object; members take the tree lock.
class CCOMQVXMatrix final : public TQVXBaseObj<CCOMQVXMatrix, IQVXMatrix, CLSID_kwQVXMatrix>,
                            public CQVXUnitChild {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXMatrix";
    static constexpr int kOldFormatKind = 7;

    // A row or column: the channel of the unit it stands for.
    struct Channel {
        std::int32_t group = 0;
        std::int32_t channel = 0;
    };

    // A crosspoint named by its source and destination channels.
    struct Address {
        std::int32_t srcChannel = 0;
        std::int32_t srcGroup = 0;
        std::int32_t destChannel = 0;
        std::int32_t destGroup = 0;
    };

    struct Cell {
        std::size_t row = 0;
        std::size_t column = 0;
    };

    CCOMQVXMatrix();

    // Look-ups (the preset shares them). Rows match groups loosely (255 any; inputs 1 match
    // microphones 3 and line inputs 7), columns exactly.
    std::optional<std::size_t> FindRow(std::int32_t group, std::int32_t channel) const;
    std::optional<std::size_t> FindColumn(std::int32_t group,
                                          std::int32_t channel,
                                          std::size_t hint) const;
    std::optional<Cell> Locate(const Address& address) const;
    Channel GetInputMap(std::size_t row) const;
    Channel GetOutputMap(std::size_t column) const;

    std::size_t GetRowCount() const { return m_rowCount; }

    std::size_t GetColumnCount() const { return m_columnCount; }

    std::size_t GetGateableCount() const { return m_gateable; }

    bool HasTable() const { return !m_cells.empty(); }

    const sMatrixCell& CellAt(const Cell& cell) const { return m_cells[Index(cell)]; }

    const Address& GetContext() const { return m_context; }

    // Changes of one crosspoint; a prohibited crosspoint or an equal value changes nothing.
    // With notify: dirty, and the context's command is sent. True when the cell changed.
    bool SetState(const Cell& cell, std::int32_t state, bool notify);
    bool SetLevel(const Cell& cell, std::int16_t hundredths, bool notify);
    // Makes the unit's matrix emit the crosspoint's MTRXLVL.
    void SetContextAndSendLevel(const Address& address);
    // Every crosspoint not prohibited to disabled and 0 dB; true when one changed.
    bool ClearCrosspoints(bool notify);

    // CQVXUnitChild
    CQVXBaseObj& BaseObject() override { return *this; }

    HRESULT QueryKindInterface(void** value) override;

    std::u16string GetChildName() override { return {}; }

    HRESULT SetChildName(std::u16string_view /*name*/) override { return S_OK; }

    void AddInput(eGroup group, std::int32_t channel, std::int32_t slot) override;
    void AddOutput(eGroup group, std::int32_t channel, std::int32_t slot) override;
    void BuildCrosspoints() override;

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
    bool IsDataValid() override;
    void SetDefaults() override;
    bool CanPaste(int level, eObjectType tag) override;
    using TQVXBaseObj::Paste;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    struct Change {
        bool handled = false;
        bool changed = false;
        ePropertyOrd propertyOrd = PRP_ALL;
    };

    std::size_t Index(const Cell& cell) const { return cell.row * m_columnCount + cell.column; }

    std::uint8_t DeviceType() const;
    bool IsProhibited(const Cell& cell) const;
    std::size_t CountRows(std::int32_t group) const;
    std::size_t CountColumns(std::int32_t group) const;
    std::optional<std::int32_t> IndexOf(std::span<const Channel> map,
                                        std::size_t count,
                                        std::int32_t group,
                                        std::int32_t channel) const;

    // The address a crosspoint member names, checked: channels above 0, a table, a row and a
    // column. The input group 1 names the microphone or the line input by its channel.
    HRESULT ResolveAddress(int srcChannel,
                           eGroup srcGroup,
                           int destChannel,
                           eGroup destGroup,
                           Cell& cell,
                           Address& address);
    HRESULT NeedTable();
    HRESULT ContextCell(Cell& cell);
    template <typename T, typename Read>
    HRESULT GetRowItem(short row, std::u16string_view outside, T* value, Read read);
    template <typename T, typename Read>
    HRESULT GetColumnItem(short column, std::u16string_view outside, T* value, Read read);
    // The unit's name of a row's or column's channel (bus channels' to-bus side as 13-24).
    std::u16string UnitName(const Channel& channel, bool column);

    Change ReceiveRow(const CQVXBinPacket& packet);
    Change ReceiveState(const CQVXBinPacket& packet);
    Change ReceiveLevel(const CQVXBinPacket& packet);
    Change ReceiveTable(const CQVXBinPacket& packet);
    // Fires the change with the crosspoint's column at level 1 and row at level 2 of the address.
    void FireAt(ePropertyOrd propertyOrd,
                std::optional<std::size_t> row,
                std::optional<std::size_t> column);

    static Address AddressOfWord(std::uint32_t word);
    std::uint32_t ContextWord() const;

    std::size_t m_rowCount = 0;
    std::size_t m_columnCount = 0;
    std::size_t m_gateable = 0;
    std::array<Channel, matrix_record::kMaxRows> m_inputs{};
    std::array<Channel, matrix_record::kMaxColumns> m_outputs{};
    std::vector<sMatrixCell> m_cells;
    Address m_context;
};
