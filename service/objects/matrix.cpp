/*
 * Holds a table of crosspoints, each with a state and a level in hundredths of a dB, and exchanges
 * it with the unit. Inputs and outputs are added first; BuildCrosspoints then allocates the cells,
 * after which the two maps no longer change. A client write finds its cell, goes through SetState
 * or SetLevel and is sent by SendProperty. A packet from the unit enters at ReceivePacket, changes
 * the cells without sending them back, and ends in a change event. SendProperty and the events for
 * single cells read their position from m_context, so it must name the changed cell before either
 * runs.
 */
#include "service/objects/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/com/bstr.h"
#include "service/codec/arg_text.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"
#include "service/idl/unit_interfaces.h"
#include "service/model/property_model.h"
#include "service/objects/send_priority.h"
#include "service/store/serialize.h"

namespace {

constexpr double kMinLevelDb = -60.0;
constexpr double kMaxLevelDb = 12.0;
// Bus channels name their to-bus side as 13 to 24 in the unit's look-up.
constexpr std::int32_t kToBusOffset = 12;

// The groups put_SrcGroup takes. grp_M and grp_L are absent: through that property a client names
// such inputs as grp_I, which RowGroupsMatch lets find them.
constexpr std::int32_t kSrcGroups[] = {grp_I, grp_P, grp_E, grp_F, grp_TELCORX};
constexpr std::int32_t kDestGroups[] = {grp_O, grp_P, grp_E, grp_F, grp_TELCOTX, grp_V};

// grp_I stands for both grp_M and grp_L, and grp_ALL for every group, on either side. grp_M and
// grp_L do not match each other, so a match of each with grp_I says nothing about the two
// together.
bool RowGroupsMatch(std::int32_t a, std::int32_t b) {
    auto isInput = [](std::int32_t g) { return g == grp_M || g == grp_L; };
    return a == b || a == grp_ALL || b == grp_ALL || (a == grp_I && isInput(b)) ||
           (b == grp_I && isInput(a));
}

bool Contains(std::span<const std::int32_t> list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A crosspoint's level in hundredths of a dB; the caller has checked its range.
std::int16_t ToLevelHundredths(double db) {
    // The range of -60 to 12 dB gives -6000 to 1200, which fits 16 bits.
    return static_cast<std::int16_t>(ToHundredths(db));
}

}  // namespace

CCOMQVXMatrix::CCOMQVXMatrix() {
    // The unit model set here is only a starting value; BuildCrosspoints replaces it with the
    // parent's type when there is a parent.
    SetGroup(grp_X);
    SetUnitModel(ID_QVXQarUnit);
}

// The first matching row wins. With grp_I or grp_ALL several rows may match the same channel, so
// the order of the slots decides which one is found.
std::optional<std::size_t> CCOMQVXMatrix::FindRow(std::int32_t group, std::int32_t channel) const {
    for (std::size_t row = 0; row < m_rowCount; ++row) {
        if (m_inputs[row].channel == channel && RowGroupsMatch(m_inputs[row].group, group)) {
            return row;
        }
    }
    return std::nullopt;
}

// The hint is a column to try first, and 0 means none. Callers pass the row number, which pays off
// where an input and its output have the same index. The hinted column is compared before it is
// used, so a wrong hint only costs the full search. If two columns carry the same address, the
// hinted one wins over the first.
std::optional<std::size_t> CCOMQVXMatrix::FindColumn(std::int32_t group,
                                                     std::int32_t channel,
                                                     std::size_t hint) const {
    auto names = [&](std::size_t column) {
        return m_outputs[column].group == group && m_outputs[column].channel == channel;
    };
    if (hint != 0 && hint < m_columnCount && names(hint)) {
        return hint;
    }
    for (std::size_t column = 0; column < m_columnCount; ++column) {
        if (names(column)) {
            return column;
        }
    }
    return std::nullopt;
}

// Works on the two maps alone and does not ask whether the cells exist. ReceiveState and
// ReceiveLevel therefore test HasTable before they call it.
std::optional<CCOMQVXMatrix::Cell> CCOMQVXMatrix::Locate(const Address& address) const {
    const std::optional<std::size_t> row = FindRow(address.srcGroup, address.srcChannel);
    if (!row) {
        return std::nullopt;
    }
    const std::optional<std::size_t> column =
        FindColumn(address.destGroup, address.destChannel, *row);
    if (!column) {
        return std::nullopt;
    }
    return Cell{*row, *column};
}

// A row past the map gives an empty Channel instead of failing, so get_MatrixLabels can walk every
// slot of the record. GetOutputMap does the same for columns.
CCOMQVXMatrix::Channel CCOMQVXMatrix::GetInputMap(std::size_t row) const {
    return row < m_rowCount ? m_inputs[row] : Channel{};
}

CCOMQVXMatrix::Channel CCOMQVXMatrix::GetOutputMap(std::size_t column) const {
    return column < m_columnCount ? m_outputs[column] : Channel{};
}

// Returns whether the cell changed, which the receiving side uses to decide on an event. A cell in
// MTRX_INVALID is a route the unit does not have and keeps that state whatever is asked.
bool CCOMQVXMatrix::SetState(const Cell& cell, std::int32_t state, bool notify) {
    sMatrixCell& target = m_cells[Index(cell)];
    if (target.state == MTRX_INVALID || target.state == state) {
        return false;
    }
    // A toggle is resolved before it is stored, so the cell holds a real state. Any state other
    // than disabled, gated included, toggles to disabled; disabled toggles to plain enabled.
    if (state == MTRX_TOGGLE) {
        state = target.state == MTRX_DISABLED ? MTRX_ENABLED : MTRX_DISABLED;
    }
    target.state = static_cast<std::uint8_t>(state);
    // SendProperty takes the cell from m_context and the value from the table, so the caller must
    // have set the context and the new state must already be stored. Received changes pass false
    // here, or they would be echoed to the unit.
    if (notify) {
        SetDirty(true);
        SendProperty(PRP_STATUS);
    }
    return true;
}

// Follows the same rules as SetState: no change on an invalid cell or an equal level, and a send
// only for changes made on this side. A level of -1250 means -12.5 dB.
bool CCOMQVXMatrix::SetLevel(const Cell& cell, std::int16_t hundredths, bool notify) {
    sMatrixCell& target = m_cells[Index(cell)];
    if (target.state == MTRX_INVALID || target.level == hundredths) {
        return false;
    }
    target.level = hundredths;
    if (notify) {
        SetDirty(true);
        SendProperty(PRP_LEVEL);
    }
    return true;
}

// Sends the level the table already holds for this address; nothing in the table changes. The
// context stays on the address afterwards.
void CCOMQVXMatrix::SetContextAndSendLevel(const Address& address) {
    m_context = address;
    SendProperty(PRP_LEVEL);
}

// Invalid cells are left alone, since overwriting them with disabled would open routes that
// SetState refuses.
bool CCOMQVXMatrix::ClearCrosspoints(bool notify) {
    bool changed = false;
    for (sMatrixCell& cell : m_cells) {
        if (cell.state != MTRX_INVALID && (cell.state != MTRX_DISABLED || cell.level != 0)) {
            cell = {MTRX_DISABLED, 0};
            changed = true;
        }
    }
    // The clear is sent even when the table here was already clear; only the return value tells
    // whether a cell changed.
    if (notify) {
        SetDirty(true);
        SendProperty(PRP_CLEAR);
    }
    return changed;
}

HRESULT CCOMQVXMatrix::QueryKindInterface(void** value) {
    if (!value) {
        return E_POINTER;
    }
    IQVXMatrix* itf = this;
    // The reference is taken for the caller, who has to release it.
    itf->AddRef();
    *value = itf;
    return S_OK;
}

// Group 0 marks a free slot; a taken slot, a slot out of range or an existing table makes the call
// do nothing. Later code reads rows 0 to m_rowCount - 1, so slots must be filled from 0 without
// gaps. The grp_M inputs must come first and be numbered from 1, because m_gateable serves both as
// a bound on rows and as a bound on channels.
void CCOMQVXMatrix::AddInput(eGroup group, std::int32_t channel, std::int32_t slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (slot < 0 || index >= m_inputs.size() || m_inputs[index].group != 0 || HasTable()) {
        return;
    }
    m_inputs[index] = {group, channel};
    if (group == grp_M) {
        ++m_gateable;
    }
    ++m_rowCount;
}

// The slot rules of AddInput apply here too: columns 0 to m_columnCount - 1 are taken as filled,
// so a gap would hide the last output.
void CCOMQVXMatrix::AddOutput(eGroup group, std::int32_t channel, std::int32_t slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (slot < 0 || index >= m_outputs.size() || m_outputs[index].group != 0 || HasTable()) {
        return;
    }
    m_outputs[index] = {group, channel};
    ++m_columnCount;
}

void CCOMQVXMatrix::BuildCrosspoints() {
    // The model has to be set before the cells are initialized, because DeviceType, which
    // InitMatrixCrosspoints is given below, is derived from it.
    if (CQVXBaseObj* parent = GetParent()) {
        SetUnitModel(parent->GetTypeID());
    }
    if (m_rowCount == 0 || m_columnCount == 0 || HasTable()) {
        return;
    }
    // Cells start disabled at 0 dB, one for each pair of row and column: 8 rows and 10 columns
    // give 80. InitMatrixCrosspoints then adapts them to the device type.
    m_cells.assign(m_rowCount * m_columnCount, sMatrixCell{MTRX_DISABLED, 0});
    InitMatrixCrosspoints(m_cells, DeviceType());
}

// Crosspoint members.

HRESULT CCOMQVXMatrix::ResolveAddress(int srcChannel,
                                      eGroup srcGroup,
                                      int destChannel,
                                      eGroup destGroup,
                                      Cell& cell,
                                      Address& address) {
    // The order of the tests decides which error the client sees: channel numbers, then the
    // missing table, then the source, then the destination.
    if (srcChannel < 1 || destChannel < 1) {
        return Error(kErrRange, matrix_text::kChannels);
    }
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    address = {srcChannel, srcGroup, destChannel, destGroup};
    // The general input group is replaced by the actual one, because this address becomes
    // m_context and is sent to the unit. With 8 gateable inputs, channel 8 becomes grp_M and
    // channel 9 becomes grp_L.
    if (srcGroup == grp_I) {
        address.srcGroup = static_cast<std::size_t>(srcChannel) > m_gateable ? grp_L : grp_M;
    }
    const std::optional<std::size_t> row = FindRow(address.srcGroup, srcChannel);
    if (!row) {
        return Error(kErrRange, matrix_text::kSrcChannel);
    }
    const std::optional<std::size_t> column = FindColumn(destGroup, destChannel, *row);
    if (!column) {
        return Error(kErrRange, matrix_text::kDestChannel);
    }
    cell = {*row, *column};
    return S_OK;
}

HRESULT CCOMQVXMatrix::NeedTable() {
    return HasTable() ? S_OK : Error(kErrRange, matrix_text::kNoTable);
}

// Reading leaves m_context alone, so it does not move the cell that the context members use. The
// value is written only when the address resolves.
HRESULT CCOMQVXMatrix::get_Status(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, eMatrixStatus* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    Cell cell;
    Address address;
    const HRESULT hr = ResolveAddress(srcChannel, srcGroup, destChannel, destGroup, cell, address);
    if (hr == S_OK) {
        *value = static_cast<eMatrixStatus>(CellAt(cell).state);
    }
    return hr;
}

HRESULT CCOMQVXMatrix::put_Status(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, eMatrixStatus value) {
    Guard guard(*this);
    Cell cell;
    Address address;
    if (HRESULT hr = ResolveAddress(srcChannel, srcGroup, destChannel, destGroup, cell, address);
        hr != S_OK) {
        return hr;
    }
    // The address is checked first, so a call with both a bad address and a bad state reports the
    // address.
    if (value < MTRX_DISABLED || value > MTRX_PREAEC) {
        return Error(kErrRange, matrix_text::kStatus);
    }
    // The context moves before the change because SendProperty, called from within SetState, looks
    // the cell up by it.
    m_context = address;
    // The result is ignored: an equal state or an invalid cell sends nothing and still returns
    // S_OK. put_ContextStatus differs here and reports an invalid cell as an error.
    SetState(cell, value, true);
    return S_OK;
}

// The stored hundredths are returned in dB, so 350 reads as 3.5. As in get_Status, the context
// does not move.
HRESULT CCOMQVXMatrix::get_Level(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    Cell cell;
    Address address;
    const HRESULT hr = ResolveAddress(srcChannel, srcGroup, destChannel, destGroup, cell, address);
    if (hr == S_OK) {
        *value = CellAt(cell).level / 100.0;
    }
    return hr;
}

HRESULT CCOMQVXMatrix::put_Level(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double value) {
    Guard guard(*this);
    // ResolveAddress tests the channels again, but testing them here makes a bad channel win over
    // a bad level when both are wrong.
    if (srcChannel < 1 || destChannel < 1) {
        return Error(kErrRange, matrix_text::kChannels);
    }
    if (!InRealRange(value, kMinLevelDb, kMaxLevelDb)) {
        return Error(kErrRange, matrix_text::kLevel);
    }
    Cell cell;
    Address address;
    if (HRESULT hr = ResolveAddress(srcChannel, srcGroup, destChannel, destGroup, cell, address);
        hr != S_OK) {
        return hr;
    }
    // As in put_Status, the context must name this cell before SetLevel sends it.
    m_context = address;
    SetLevel(cell, ToLevelHundredths(value), true);
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_SrcChannel(int* value) {
    return Get(value, [this] { return static_cast<int>(m_context.srcChannel); });
}

HRESULT CCOMQVXMatrix::put_SrcChannel(int value) {
    Guard guard(*this);
    // The upper bound is the number of rows that match the current source group, so the group
    // should be set before the channel. With 8 grp_M and 4 grp_L rows, grp_I allows 1 to 12.
    if (value < 1 || static_cast<std::size_t>(value) > CountRows(m_context.srcGroup)) {
        return Error(kErrRange, matrix_text::kSrcChannel);
    }
    m_context.srcChannel = value;
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_SrcGroup(eGroup* value) {
    return Get(value, [this] { return static_cast<eGroup>(m_context.srcGroup); });
}

// The channel is not checked against the new group. The pair may name no row until put_SrcChannel
// follows; ContextCell then returns the source channel error.
HRESULT CCOMQVXMatrix::put_SrcGroup(eGroup value) {
    Guard guard(*this);
    if (!Contains(kSrcGroups, value)) {
        return Error(kErrRange, matrix_text::kSrcGroup);
    }
    m_context.srcGroup = value;
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_DestChannel(int* value) {
    return Get(value, [this] { return static_cast<int>(m_context.destChannel); });
}

HRESULT CCOMQVXMatrix::put_DestChannel(int value) {
    Guard guard(*this);
    // As for the source, the bound depends on the group already chosen, but columns are counted by
    // exact group only.
    if (value < 1 || static_cast<std::size_t>(value) > CountColumns(m_context.destGroup)) {
        return Error(kErrRange, matrix_text::kDestChannel);
    }
    m_context.destChannel = value;
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_DestGroup(eGroup* value) {
    return Get(value, [this] { return static_cast<eGroup>(m_context.destGroup); });
}

// Leaves the destination channel as it is, so the channel is to be set after the group here as
// well.
HRESULT CCOMQVXMatrix::put_DestGroup(eGroup value) {
    Guard guard(*this);
    if (!Contains(kDestGroups, value)) {
        return Error(kErrRange, matrix_text::kDestGroup);
    }
    m_context.destGroup = value;
    return S_OK;
}

// Finds the cell for the members that take no address. The context may still hold grp_I, as it
// does after SetDefaults; it is not split into grp_M or grp_L here, because FindRow matches
// either.
HRESULT CCOMQVXMatrix::ContextCell(Cell& cell) {
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    const std::optional<std::size_t> row = FindRow(m_context.srcGroup, m_context.srcChannel);
    if (!row) {
        return Error(kErrRange, matrix_text::kSrcChannel);
    }
    const std::optional<std::size_t> column =
        FindColumn(m_context.destGroup, m_context.destChannel, *row);
    if (!column) {
        return Error(kErrRange, matrix_text::kDestChannel);
    }
    cell = {*row, *column};
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_ContextStatus(eMatrixStatus* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    Cell cell;
    const HRESULT hr = ContextCell(cell);
    if (hr == S_OK) {
        *value = static_cast<eMatrixStatus>(CellAt(cell).state);
    }
    return hr;
}

HRESULT CCOMQVXMatrix::put_ContextStatus(eMatrixStatus value) {
    Guard guard(*this);
    if (value < MTRX_DISABLED || value > MTRX_PREAEC) {
        return Error(kErrRange, matrix_text::kStatus);
    }
    Cell cell;
    if (HRESULT hr = ContextCell(cell); hr != S_OK) {
        return hr;
    }
    // SetState would silently leave such a cell unchanged; this test turns that into an error the
    // client can see.
    if (IsProhibited(cell)) {
        return Error(kErrRange, matrix_text::kProhibited);
    }
    SetState(cell, value, true);
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_ContextLevel(double* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    Cell cell;
    const HRESULT hr = ContextCell(cell);
    if (hr == S_OK) {
        *value = CellAt(cell).level / 100.0;
    }
    return hr;
}

HRESULT CCOMQVXMatrix::put_ContextLevel(double value) {
    Guard guard(*this);
    if (!InRealRange(value, kMinLevelDb, kMaxLevelDb)) {
        return Error(kErrRange, matrix_text::kLevel);
    }
    Cell cell;
    if (HRESULT hr = ContextCell(cell); hr != S_OK) {
        return hr;
    }
    // m_context already names this cell, so nothing has to be set before the send. An invalid cell
    // or an equal level changes nothing and still returns S_OK.
    SetLevel(cell, ToLevelHundredths(value), true);
    return S_OK;
}

// Rows, columns and the whole table.

HRESULT CCOMQVXMatrix::get_StatusRow(short row, com::SafeArray* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    // Rows are counted from 0 here, whereas channels count from 1.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCount) {
        return Error(kErrRange, matrix_text::kRowRange);
    }
    // The states go into a new array of 16-bit integers, one for each column, which is handed over
    // at the end; an error above leaves the caller's array untouched.
    std::optional<com::SafeArray> states = com::SafeArray::Create(VT_I2, m_columnCount);
    for (std::size_t column = 0; column < m_columnCount; ++column) {
        const sMatrixCell& cell = CellAt({static_cast<std::size_t>(row), column});
        states->PutElement(column, com::Variant(static_cast<std::int16_t>(cell.state)));
    }
    *value = std::move(*states);
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_LevelRow(short row, com::SafeArray* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCount) {
        return Error(kErrRange, matrix_text::kRowRange);
    }
    // The same shape as get_StatusRow, but with doubles holding dB instead of stored hundredths.
    std::optional<com::SafeArray> levels = com::SafeArray::Create(VT_R8, m_columnCount);
    for (std::size_t column = 0; column < m_columnCount; ++column) {
        const sMatrixCell& cell = CellAt({static_cast<std::size_t>(row), column});
        levels->PutElement(column, com::Variant(cell.level / 100.0));
    }
    *value = std::move(*levels);
    return S_OK;
}

// Fills only the rows and columns in use and leaves the rest of the caller's structure as it was.
// Without a table it writes nothing and still returns S_OK, unlike the row getters.
HRESULT CCOMQVXMatrix::get_MatrixArray(sMatrixArray* value) {
    Guard guard(*this);
    if (!value) {
        return Error(kErrNotFound, matrix_text::kArrayPointer);
    }
    for (std::size_t row = 0; row < m_rowCount && HasTable(); ++row) {
        for (std::size_t column = 0; column < m_columnCount; ++column) {
            const sMatrixCell& cell = CellAt({row, column});
            value->Status[row][column] = static_cast<eMatrixStatus>(cell.state);
            value->Level[row][column] = cell.level / 100.0;
        }
    }
    return S_OK;
}

// Fails while there is no table, even if inputs have already been added. get_NumCols behaves the
// same way for outputs.
HRESULT CCOMQVXMatrix::get_NumRows(short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = static_cast<short>(m_rowCount);
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_NumCols(short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = static_cast<short>(m_columnCount);
    return S_OK;
}

// Shared body of the getters for one row: `read` gets an index already checked against m_rowCount,
// and `outside` is the text for a row out of range. The range is tested before the table, so with
// no inputs added the error is about the row.
template <typename T, typename Read>
HRESULT CCOMQVXMatrix::GetRowItem(short row, std::u16string_view outside, T* value, Read read) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCount) {
        return Error(kErrRange, outside);
    }
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = read(static_cast<std::size_t>(row));
    return S_OK;
}

// The column counterpart of GetRowItem, with the same order of checks and the index bounded by
// m_columnCount.
template <typename T, typename Read>
HRESULT CCOMQVXMatrix::GetColumnItem(short column,
                                     std::u16string_view outside,
                                     T* value,
                                     Read read) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (column < 0 || static_cast<std::size_t>(column) >= m_columnCount) {
        return Error(kErrRange, outside);
    }
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = read(static_cast<std::size_t>(column));
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_GetRowGroup(short row, eGroup* value) {
    return GetRowItem(row, matrix_text::kRowBounds, value, [this](std::size_t r) {
        return static_cast<eGroup>(m_inputs[r].group);
    });
}

HRESULT CCOMQVXMatrix::get_GetRowChannel(short row, short* value) {
    return GetRowItem(row, matrix_text::kRowBounds, value, [this](std::size_t r) {
        return static_cast<short>(m_inputs[r].channel);
    });
}

HRESULT CCOMQVXMatrix::get_GetColGroup(short column, eGroup* value) {
    return GetColumnItem(column, matrix_text::kColumnBounds, value, [this](std::size_t c) {
        return static_cast<eGroup>(m_outputs[c].group);
    });
}

HRESULT CCOMQVXMatrix::get_GetColChannel(short column, short* value) {
    return GetColumnItem(column, matrix_text::kColumnBounds, value, [this](std::size_t c) {
        return static_cast<short>(m_outputs[c].channel);
    });
}

// A row out of range answers false and is not an error. The comparison relies on the grp_M inputs
// taking the first slots, as 8 of them make rows 0 to 7 gateable.
HRESULT CCOMQVXMatrix::get_GetRowGateable(short row, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = com::ToVariantBool(row >= 0 && static_cast<std::size_t>(row) < m_gateable);
    return S_OK;
}

// The name is the address text built from the row map, so the parent is not asked; get_RowLabel is
// the one that looks the name up in the unit.
HRESULT CCOMQVXMatrix::get_GetRowName(short row, BSTR* value) {
    return GetRowItem(row, matrix_text::kRowBounds, value, [this](std::size_t r) {
        return BSTR(
            com::Utf8ToUtf16Lossy(FormatAddressField(m_inputs[r].channel, m_inputs[r].group)));
    });
}

HRESULT CCOMQVXMatrix::get_GetColName(short column, BSTR* value) {
    return GetColumnItem(column, matrix_text::kColBounds, value, [this](std::size_t c) {
        return BSTR(
            com::Utf8ToUtf16Lossy(FormatAddressField(m_outputs[c].channel, m_outputs[c].group)));
    });
}

// Compares groups exactly, unlike FindRow: asking for grp_I does not find a row stored as grp_M.
// Only the first `count` entries are searched.
std::optional<std::int32_t> CCOMQVXMatrix::IndexOf(std::span<const Channel> map,
                                                   std::size_t count,
                                                   std::int32_t group,
                                                   std::int32_t channel) const {
    for (std::size_t i = 0; i < count; ++i) {
        if (map[i].group == group && map[i].channel == channel) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// A pair that no row carries gives -1 with S_OK; the only errors are a null pointer and a missing
// table.
HRESULT CCOMQVXMatrix::get_GetRowIndex(short channel, eGroup group, short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = static_cast<short>(IndexOf(m_inputs, m_rowCount, group, channel).value_or(-1));
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_GetColIndex(short channel, eGroup group, short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (HRESULT hr = NeedTable(); hr != S_OK) {
        return hr;
    }
    *value = static_cast<short>(IndexOf(m_outputs, m_columnCount, group, channel).value_or(-1));
    return S_OK;
}

// Returns an empty text when the parent is not a unit, the slot is unused or the unit's look-up
// fails, so the label getters have no error of their own for these cases.
std::u16string CCOMQVXMatrix::UnitName(const Channel& channel, bool column) {
    auto* unit = dynamic_cast<IQVXUnitObj*>(GetParent());
    if (unit == nullptr || channel.group == 0) {
        return {};
    }
    // Only columns are shifted: bus 1 is looked up as 13 when it is an output and as 1 when it is
    // an input.
    const std::int32_t number =
        column && channel.group == grp_E ? channel.channel + kToBusOffset : channel.channel;
    BSTR name;
    if (unit->get_ChildLookup(channel.group, static_cast<short>(number), &name) != S_OK) {
        return {};
    }
    return name;
}

HRESULT CCOMQVXMatrix::get_MatrixLabels(sMatrixLabels* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    // The loops run over the record's full size, not the counts in use, so labels of unused slots
    // are overwritten with empty text. No table is needed.
    for (std::size_t column = 0; column < matrix_record::kMaxColumns; ++column) {
        value->ColLabel[column] = UnitName(GetOutputMap(column), true);
    }
    for (std::size_t row = 0; row < matrix_record::kMaxRows; ++row) {
        value->RowLabel[row] = UnitName(GetInputMap(row), false);
    }
    return S_OK;
}

HRESULT CCOMQVXMatrix::get_PresetMatrix(VARIANT_BOOL* value) {
    return Get(value, [] { return VARIANT_FALSE; });
}

HRESULT CCOMQVXMatrix::get_PresetInclude(short /*row*/, VARIANT_BOOL* value) {
    return Get(value, [] { return VARIANT_TRUE; });
}

// The value is accepted and dropped; get_PresetInclude answers true for every row regardless.
HRESULT CCOMQVXMatrix::put_PresetInclude(short /*row*/, VARIANT_BOOL /*value*/) {
    return S_OK;
}

HRESULT CCOMQVXMatrix::MatrixClear() {
    Guard guard(*this);
    ClearCrosspoints(true);
    return S_OK;
}

// A negative index is caught before the cast, which would make it a huge number. An index past the
// last column also gives an empty label, through GetOutputMap. get_RowLabel follows the same
// pattern.
HRESULT CCOMQVXMatrix::get_ColumnLabel(short index, BSTR* value) {
    return Get(value, [this, index] {
        return BSTR(index < 0 ? std::u16string()
                              : UnitName(GetOutputMap(static_cast<std::size_t>(index)), true));
    });
}

HRESULT CCOMQVXMatrix::get_RowLabel(short index, BSTR* value) {
    return Get(value, [this, index] {
        return BSTR(index < 0 ? std::u16string()
                              : UnitName(GetInputMap(static_cast<std::size_t>(index)), false));
    });
}

// Base-object operations.

bool CCOMQVXMatrix::IsDataValid() {
    // A matrix that has not been built counts as valid, since there are no cells to check.
    return !HasTable() || IsValidMatrixRecord(m_cells, DeviceType());
}

// Resets only the context, to input 1 and output 1; the crosspoints are not touched.
void CCOMQVXMatrix::SetDefaults() {
    m_context = {1, grp_I, 1, grp_O};
}

// The caller's tag is ignored and the unit model is passed in its place. Paste does the same, so
// the check and the paste give the base class the same value.
bool CCOMQVXMatrix::CanPaste(int level, eObjectType /*tag*/) {
    return CQVXBaseObj::CanPaste(level, GetUnitModel());
}

void CCOMQVXMatrix::Paste(int level, bool withChildren, eObjectType /*tag*/, bool send) {
    CQVXBaseObj::Paste(level, withChildren, GetUnitModel(), send);
}

bool CCOMQVXMatrix::QueryProperty(ePropertyOrd propertyOrd) {
    // The unit is asked for the whole table only; a single state or level cannot be queried.
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockQueryPacket(0, grp_X, 1, GetChunkCount(m_cells.size() * sizeof(sMatrixCell)));
    packet->SetOwner(PacketOwner());
    if (!CQVXBaseObj::SendPacket(packet, kQueryPriority)) {
        return false;
    }
    // The quality turns to pending only after the packet was accepted, so a failed send does not
    // leave the object waiting for an answer.
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

bool CCOMQVXMatrix::SendProperty(ePropertyOrd propertyOrd) {
    std::unique_ptr<CQVXBinPacket> packet;
    switch (propertyOrd) {
        case PRP_ALL: {
            // The cells are copied first because the swap into wire order works in place; swapping
            // m_cells itself would corrupt the table in use.
            std::vector<std::uint8_t> bytes(m_cells.size() * sizeof(sMatrixCell));
            std::memcpy(bytes.data(), m_cells.data(), bytes.size());
            SwapMatrixCrosspoints(bytes, DeviceType());
            packet =
                CreateBlockSetPacket(0, grp_X, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
            if (packet) {
                packet->SetOwner(PacketOwner());
                packet->SetTimeout(kBlockTimeoutMs);
            }
            break;
        }
        case PRP_STATUS:
        case PRP_LEVEL: {
            Cell cell;
            // The cell comes from m_context, not from a parameter. If the context names no row or
            // column, nothing is sent.
            const std::optional<Cell> located = Locate(m_context);
            if (!located) {
                return false;
            }
            cell = *located;
            packet = CreateSetPacket(propertyOrd == PRP_STATUS ? cmd::kMtrx : cmd::kMtrxLvl, 0);
            if (packet) {
                packet->SetArg(0, ContextWord());
                // A level is widened with its sign before it becomes an unsigned word: -600 is
                // sent as 0xFFFFFDA8, and ReceiveLevel casts it back to a signed number.
                packet->SetArg(1,
                               propertyOrd == PRP_STATUS
                                   ? CellAt(cell).state
                                   : static_cast<std::uint32_t>(std::int32_t{CellAt(cell).level}));
            }
            break;
        }
        case PRP_CLEAR:
            packet = CreateSetPacket(cmd::kMtrxClear, 0);
            break;
        default:
            return false;
    }
    if (!packet || !CQVXBaseObj::SendPacket(packet, kSetPriority)) {
        return false;
    }
    // Only the transfer of the whole table marks the quality as pending; single states, levels and
    // clears leave it as it was.
    if (propertyOrd == PRP_ALL) {
        SetQuality(QUALITY_PENDING_UP);
    }
    return true;
}

bool CCOMQVXMatrix::ReceivePacket(CQVXBinPacket& packet) {
    // Packets must carry channel 0 of grp_X, except MTRX2, which is taken under any address
    // because its row is named in its first argument.
    if (!packet.MatchesAddress(0, grp_X) && packet.GetCommand() != cmd::kMtrx2) {
        return false;
    }
    Change change;
    std::optional<Cell> cell;
    switch (packet.GetCommand()) {
        case cmd::kMtrx2:
            change = ReceiveRow(packet);
            break;
        case cmd::kMtrx:
            change = ReceiveState(packet);
            break;
        case cmd::kMtrxLvl:
            change = ReceiveLevel(packet);
            break;
        case cmd::kMtrxClear:
            // Passing false keeps the clear from being sent back to the unit that reported it.
            change = {true, ClearCrosspoints(false), PRP_ALL};
            if (!change.changed) {
                // A clear of a clear table is still a clear the clients see.
                FireDataChanged(PRP_ALL, 0);
            }
            break;
        case cmd::kPutGet:
            change = ReceiveTable(packet);
            break;
        default:
            return CQVXBaseObj::ReceivePacket(packet);
    }
    if (!change.handled) {
        return false;
    }
    // The receivers move m_context to the changed cell only when something did change, so it can
    // be used here to find the indexes for the event.
    if (change.changed) {
        switch (change.propertyOrd) {
            case PRP_STATUS:
            case PRP_LEVEL:
                if (const std::optional<Cell> at = Locate(m_context)) {
                    FireAt(change.propertyOrd, at->row, at->column);
                }
                break;
            case PRP_STATUSROW:
                // A row packet may change several columns at once, so the event carries the row
                // and no particular column.
                FireAt(change.propertyOrd, FindRow(m_context.srcGroup, m_context.srcChannel), {});
                break;
            default:
                FireDataChanged(change.propertyOrd, 0);
                break;
        }
        SetDirty(true);
    }
    // A broadcast returns false even after it was applied here, the same answer as for a packet
    // this object does not take.
    return !packet.IsBroadcast();
}

void CCOMQVXMatrix::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXMatrix;
}

// The unit keeps the crosspoints as channel 0 of the group, whatever the object's own index.
CQVXBaseObj::RecordPlace CCOMQVXMatrix::RecordMissingPlace() const {
    RecordPlace place = CQVXBaseObj::RecordMissingPlace();
    place.channel = 0;
    return place;
}

int CCOMQVXMatrix::Serialize(SerialDirection direction,
                             SerialTarget target,
                             std::uint8_t* buffer,
                             std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    // The cells go through as one block of the table's present size. The table must therefore be
    // built before a record is loaded; without it the block is empty.
    serializer.SerializeBlock(true,
                              false,
                              reinterpret_cast<std::uint8_t*>(m_cells.data()),
                              m_cells.size() * sizeof(sMatrixCell));
    return serializer.GetCount();
}

// Receiving.

std::uint8_t CCOMQVXMatrix::DeviceType() const {
    return ObjectTypeToDeviceType(GetUnitModel());
}

bool CCOMQVXMatrix::IsProhibited(const Cell& cell) const {
    return CellAt(cell).state == MTRX_INVALID;
}

// Uses the loose match of RowGroupsMatch, so grp_I counts both kinds of input and grp_ALL counts
// every row in use.
std::size_t CCOMQVXMatrix::CountRows(std::int32_t group) const {
    return static_cast<std::size_t>(
        std::count_if(m_inputs.begin(), m_inputs.begin() + m_rowCount, [group](const Channel& c) {
            return RowGroupsMatch(c.group, group);
        }));
}

std::size_t CCOMQVXMatrix::CountColumns(std::int32_t group) const {
    return static_cast<std::size_t>(std::count_if(
        m_outputs.begin(), m_outputs.begin() + m_columnCount, [group](const Channel& c) {
            return c.group == group;
        }));
}

// Splits a word into four bytes, highest first: source channel, source group, destination channel,
// destination group. 0x03110208 gives channel 3 of group 17 to channel 2 of group 8.
CCOMQVXMatrix::Address CCOMQVXMatrix::AddressOfWord(std::uint32_t word) {
    return {static_cast<std::int32_t>(word >> 24),
            static_cast<std::int32_t>((word >> 16) & 0xFF),
            static_cast<std::int32_t>((word >> 8) & 0xFF),
            static_cast<std::int32_t>(word & 0xFF)};
}

// The reverse of AddressOfWord. Each part is cut to 8 bits, so a channel or group above 255 would
// not survive the trip.
std::uint32_t CCOMQVXMatrix::ContextWord() const {
    return (static_cast<std::uint32_t>(m_context.srcChannel & 0xFF) << 24) |
           (static_cast<std::uint32_t>(m_context.srcGroup & 0xFF) << 16) |
           (static_cast<std::uint32_t>(m_context.destChannel & 0xFF) << 8) |
           static_cast<std::uint32_t>(m_context.destGroup & 0xFF);
}

// MTRX2: three masks of columns, gated, non-gated and before the echo canceller (later ones
// win). Rows that do not gate take any route as plain on.
CCOMQVXMatrix::Change CCOMQVXMatrix::ReceiveRow(const CQVXBinPacket& packet) {
    const Address source = AddressOfWord(packet.GetArg(0));
    const std::optional<std::size_t> row = FindRow(source.srcGroup, source.srcChannel);
    // A row this matrix does not have still counts as handled, but with no change and so no event.
    if (!row || !HasTable()) {
        return {true, false, PRP_STATUSROW};
    }
    auto mask = [&](std::size_t first) {
        // Each mask takes two arguments, the low word first, and bit n stands for column n. In the
        // first mask, column 33 is bit 1 of argument 2.
        return (std::uint64_t{packet.GetArg(first + 1)} << 32) | packet.GetArg(first);
    };
    const std::uint64_t masks[] = {mask(1), mask(3), mask(5)};
    constexpr std::uint8_t kMaskStates[] = {MTRX_GATED, MTRX_NONGATED, MTRX_PREAEC};
    // The source must both match grp_M and have a channel within the gateable count; a grp_L row
    // fails the first test and grp_I passes it.
    const bool gateable = RowGroupsMatch(source.srcGroup, grp_M) &&
                          static_cast<std::size_t>(source.srcChannel) <= m_gateable;
    bool changed = false;
    for (std::size_t column = 0; column < m_columnCount; ++column) {
        sMatrixCell& cell = m_cells[Index({*row, column})];
        if (cell.state == MTRX_INVALID) {
            continue;
        }
        // Starting from disabled means a column in none of the masks is switched off: the packet
        // replaces the whole row and does not add to it.
        std::uint8_t state = MTRX_DISABLED;
        // A column set in the first and third masks ends as MTRX_PREAEC on a gateable row, but as
        // MTRX_ENABLED on any other.
        for (std::size_t m = 0; m < 3; ++m) {
            if ((masks[m] >> column) & 1u) {
                state = kMaskStates[m];
            }
        }
        if (state != MTRX_DISABLED && !gateable) {
            state = MTRX_ENABLED;
        }
        if (cell.state != state) {
            cell.state = state;
            changed = true;
        }
    }
    // Only the source half of the context moves, because the packet names no single destination;
    // the previous destination stays.
    if (changed) {
        m_context.srcChannel = source.srcChannel;
        m_context.srcGroup = source.srcGroup;
    }
    return {true, changed, PRP_STATUSROW};
}

CCOMQVXMatrix::Change CCOMQVXMatrix::ReceiveState(const CQVXBinPacket& packet) {
    // The first argument holds the packed address and the second the state. An unknown cell, an
    // invalid one or an equal state is handled without a change, and the context then stays where
    // it was.
    const Address address = AddressOfWord(packet.GetArg(0));
    const std::optional<Cell> cell = HasTable() ? Locate(address) : std::nullopt;
    if (!cell || !SetState(*cell, static_cast<std::int32_t>(packet.GetArg(1)), false)) {
        return {true, false, PRP_STATUS};
    }
    m_context = address;
    return {true, true, PRP_STATUS};
}

CCOMQVXMatrix::Change CCOMQVXMatrix::ReceiveLevel(const CQVXBinPacket& packet) {
    const Address address = AddressOfWord(packet.GetArg(0));
    const std::optional<Cell> cell = HasTable() ? Locate(address) : std::nullopt;
    if (!cell) {
        return {true, false, PRP_LEVEL};
    }
    double db = static_cast<std::int32_t>(packet.GetArg(1)) / 100.0;
    // A relative packet adds its value to the current level and stops at the limits: 10 dB plus 5
    // dB ends at 12 dB, stored as 1200.
    if (packet.IsRelative()) {
        db = std::clamp(CellAt(*cell).level / 100.0 + db, kMinLevelDb, kMaxLevelDb);
    }
    if (!SetLevel(*cell, ToLevelHundredths(db), false)) {
        return {true, false, PRP_LEVEL};
    }
    m_context = address;
    return {true, true, PRP_LEVEL};
}

CCOMQVXMatrix::Change CCOMQVXMatrix::ReceiveTable(const CQVXBinPacket& packet) {
    Change change{true, false, PRP_ALL};
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // A block without data brings no table: the record is requested again, the quality shows an
    // error, and the cells keep their values.
    if (data.empty()) {
        AskForRecordAgain();
        SetQuality(QUALITY_CURRENT_ERROR);
        return change;
    }
    RecordArrived();
    const std::size_t size = m_cells.size() * sizeof(sMatrixCell);
    // A short block is refused as a whole. A longer one is accepted, and the bytes beyond the
    // table's size are cut off below.
    if (data.size() < size) {
        GetIdentityText(matrix_text::kTruncated, packet.GetDeviceId(), 0, grp_X, 0);
        SetQuality(QUALITY_CURRENT_ERROR);
        return change;
    }
    // The swap and the validity check work on copies, so a block that fails the check leaves the
    // present table intact.
    std::vector<std::uint8_t> bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    SwapMatrixCrosspoints(bytes, DeviceType());
    std::vector<sMatrixCell> cells(m_cells.size());
    std::memcpy(cells.data(), bytes.data(), size);
    if (!IsValidMatrixRecord(cells, DeviceType())) {
        GetIdentityText(matrix_text::kInvalid, packet.GetDeviceId(), 0, grp_X, 0);
        SetQuality(QUALITY_CURRENT_ERROR);
        return change;
    }
    // Comparing first means a block equal to the table raises no event and does not make the
    // object dirty.
    if (std::memcmp(cells.data(), m_cells.data(), size) != 0) {
        m_cells = std::move(cells);
        change.changed = true;
    }
    // Reached for a valid block whether or not it differed, which ends the pending state set by
    // QueryProperty.
    SetQuality(GetConnectedQuality());
    return change;
}

// Clients read the position of a change from the object's indexes, so column and row are put into
// levels 1 and 2 while the event fires. Without a column, level 1 keeps its value; without a row,
// level 2 becomes 0.
void CCOMQVXMatrix::FireAt(ePropertyOrd propertyOrd,
                           std::optional<std::size_t> row,
                           std::optional<std::size_t> column) {
    const std::uint32_t ownIndex = GetOwnIndex();
    const int ownLevel = GetIndexLevel();
    SetIndex(1, static_cast<std::uint32_t>(column.value_or(GetIndex(1))));
    SetIndex(2, static_cast<std::uint32_t>(row.value_or(0)));
    FireDataChanged(propertyOrd, 0);
    // One of the two levels may be the object's own, so its index is saved before the first
    // SetIndex and put back after the event.
    SetIndex(ownLevel, ownIndex);
}
