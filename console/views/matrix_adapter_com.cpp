/*
 * Serves a unit's crosspoint matrix to the grids from local caches. SetQvxUnit drops the old
 * state, registers the listener's filters, reads the matrix size and then fills the caches through
 * Reload. With a preset bound, the included rows are laid over the unit's matrix, and edits go to
 * the preset instead. An edit is written to the service first, then cached, then announced, with
 * this adapter's own handler suspended. Changes made elsewhere arrive in DataChanged, which
 * refreshes a cell, a row, a name or everything and tells the grids.
 */
#include "console/views/matrix_adapter_com.h"

#include "console/shell/service_error.h"
#include "console/views/suspended_handler.h"
#include "console/views/unit_notice.h"
#include "service/idl/expansion_interfaces.h"
#include "console/shell/qvx_utilities.h"

namespace views {

namespace {

// Stands for the whole matrix in a notice when found in place of a column or row index.
// DataChanged accepts it in either place; Clear sends it in both.
constexpr short kWholeMatrix = 255;

struct FilterRow {
    eGroup group;
    ePropertyOrd propId;
    const char* name;
};

// What the listener is asked to report. To follow a further property, add a row here and a branch
// for it in DataChanged.
constexpr FilterRow kFilters[] = {
    {grp_X, PRP_LEVEL, "MAdpt: LEVEL"},
    {grp_X, PRP_STATUS, "MAdpt: STATUS"},
    {grp_ALL, PRP_QVXPRESET, "MAdpt: PRESET"},
    {grp_ALL, PRP_PRESETROW, "MAdpt: PRESETROW"},
    {grp_X, PRP_STATUSROW, "MAdpt: STATUSROW"},
    {grp_ALL, PRP_NAME, "MAdpt: NAME"},
    {grp_ALL, PRP_CHILDNAME, "MAdpt: CNAME"},
};

// Which of a channel's names a group's notice refreshes.
struct NameSides {
    bool row;
    bool col;
};

// A group that is in neither list yields no side, and ReadNames then returns without asking the
// unit.
NameSides SidesOf(eGroup group) {
    switch (group) {
        case grp_I:
        case grp_M:
        case grp_L:
        case grp_TELCORX:
            return {true, false};
        case grp_O:
        case grp_TELCOTX:
            return {false, true};
        case grp_E:
        case grp_P:
        case grp_F:
            return {true, true};
        default:
            return {false, false};
    }
}

}  // namespace

TMatrixAdapterCom::TMatrixAdapterCom(shell::Prompter& prompter) : m_prompter(prompter) {
    // Needed although the arrays start zeroed: a channel count of 0 would pass for an answer
    // already read, so the counts must start at -1.
    EmptyCaches();
    // m_context limits the life of the connection: once it is destroyed, the lambda and its
    // captured `this` are no longer called.
    QObject::connect(&m_listener,
                     &shell::TkwQVXListener::DataChanged,
                     &m_context,
                     [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                         shell::Guarded(m_prompter, [&] { DataChanged(notice, propId); });
                     });
}

TMatrixAdapterCom::~TMatrixAdapterCom() {
    // Members declared after m_listener, such as m_cells, are destroyed before it. Disconnecting
    // first keeps a late notice from reaching caches that are gone.
    m_listener.Disconnect();
}

void TMatrixAdapterCom::EmptyCaches() {
    m_colChannels.fill(0);
    m_colGroups.fill(0);
    m_rowChannels.fill(0);
    m_rowGroups.fill(0);
    m_firstChannels.fill(0);
    // Here -1 means not read yet, since 0 is a real count. The channel and group arrays above use
    // 0 for that instead.
    m_channelCounts.fill(-1);
    m_colIndexes.clear();
    m_rowIndexes.clear();
    m_colCount = 0;
    m_rowCount = 0;
    m_virtualCount = 0;
}

void TMatrixAdapterCom::SetQvxUnit(IQVXUnitObj* unit) {
    if (unit && unit == m_unit.Get()) {
        Reload();
        return;
    }
    // The state of the former unit goes before anything is read from the new one, so a failing
    // call further down cannot leave old indexes, counts or a copied cell beside the new unit.
    m_unit = unit;
    m_matrix = nullptr;
    m_preset = nullptr;
    m_rowIncluded.fill(false);
    ClearCopy();
    EmptyCaches();
    m_listener.Clear();
    if (!unit) {
        m_listener.Disconnect();
        return;
    }
    m_listener.ConnectTo(*unit);
    RegisterFilters();
    shell::Check(unit->get_QVXMatrix(m_matrix.ReleaseAndGetAddressOf()));
    LONG typeId = 0;
    shell::Check(unit->get_TypeID(&typeId));
    if (typeId >= ID_QVXTykUnit && typeId <= ID_DovranceMorkUnit) {
        // The base version is named because this class overrides SetModel with an empty body.
        // ID_QVXTykUnit gives model 1, the next id 2, and so on; a type outside the range keeps
        // the model set before.
        TMatrixAdapterBase::SetModel(typeId - ID_QVXTykUnit + 1);
    }
    // Needs m_unit, which is set above; without a unit ChannelCount returns 0.
    m_virtualCount = ChannelCount(grp_V);
    if (m_matrix) {
        short count = 0;
        shell::Check(m_matrix->get_NumCols(&count));
        // The clamp keeps later indexes inside the fixed-size caches, whatever count the service
        // reports.
        m_colCount = std::clamp<int>(count, 0, kMatrixColumns);
        shell::Check(m_matrix->get_NumRows(&count));
        m_rowCount = std::clamp<int>(count, 0, kMatrixRows);
    }
    // Comes after the counts: the preset rows and the enable rules loop up to m_rowCount, so an
    // earlier load would leave them undone.
    Reload();
}

void TMatrixAdapterCom::RegisterFilters() {
    const UnitAddress address = AddressOf(*m_unit);
    for (const FilterRow& filter : kFilters) {
        m_listener.AddDataFilterS(address.typeId,
                                  address.deviceId,
                                  filter.group,
                                  255,
                                  255,
                                  filter.propId,
                                  QString::fromLatin1(filter.name));
    }
}

int TMatrixAdapterCom::ChannelCount(eGroup group) {
    if (!m_unit || !ValidGroup(group)) {
        return 0;
    }
    // The group itself is the index. ValidGroup admits 1 to 22, which fits the 23 slots and leaves
    // slot 0 unused.
    int& cached = m_channelCounts[group];
    if (cached < 0) {
        short value = 0;
        shell::Check(m_unit->get_ChannelCount(group, &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::FirstChannel(eGroup group) {
    if (!m_unit || !ValidGroup(group)) {
        return 0;
    }
    int& cached = m_firstChannels[group];
    // A first channel of 0 cannot be told from one not read yet, so that answer is requested again
    // on each call.
    if (cached == 0) {
        short value = 0;
        shell::Check(m_unit->get_FirstChannel(group, &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::LookupIndex(IndexCache& cache, int channel, eGroup group, bool row) {
    if (!m_matrix) {
        return -1;
    }
    // A new key starts at 0, which means unknown. If the call below throws, the entry stays 0 and
    // the next lookup asks again.
    int& cached = cache[{group, channel}];
    if (cached == 0) {
        short index = -1;
        const short ch = static_cast<short>(channel);
        shell::Check(row ? m_matrix->get_GetRowIndex(ch, group, &index)
                         : m_matrix->get_GetColIndex(ch, group, &index));
        // Turns the service's index from 0 into a position from 1: index 0 is stored as 1. Not
        // found, -1, becomes 0, a position that ColName and RowName answer with an empty string
        // and that is looked up again next time.
        cached = index + 1;
    }
    return cached;
}

int TMatrixAdapterCom::ColIndex(int channel, eGroup group) {
    return LookupIndex(m_colIndexes, channel, group, false);
}

int TMatrixAdapterCom::RowIndex(int channel, eGroup group) {
    return LookupIndex(m_rowIndexes, channel, group, true);
}

int TMatrixAdapterCom::ColChannel(int col) {
    // The limit is m_colCount and not ColCount(), so virtual columns can still be resolved while
    // they are hidden. The other column and row getters use the full counts as well.
    if (!m_matrix || col < 1 || col > m_colCount) {
        return -1;
    }
    int& cached = m_colChannels[col - 1];
    if (cached == 0) {
        short value = 0;
        // Columns count from 1 here and from 0 in the service, hence col - 1.
        shell::Check(m_matrix->get_GetColChannel(static_cast<short>(col - 1), &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::ColGroup(int col) {
    if (!m_matrix || col < 1 || col > m_colCount) {
        return -1;
    }
    int& cached = m_colGroups[col - 1];
    if (cached == 0) {
        eGroup value = grp_UNKNOWN;
        shell::Check(m_matrix->get_GetColGroup(static_cast<short>(col - 1), &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::RowChannel(int row) {
    if (!m_matrix || row < 1 || row > m_rowCount) {
        return -1;
    }
    int& cached = m_rowChannels[row - 1];
    if (cached == 0) {
        short value = 0;
        shell::Check(m_matrix->get_GetRowChannel(static_cast<short>(row - 1), &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::RowGroup(int row) {
    if (!m_matrix || row < 1 || row > m_rowCount) {
        return -1;
    }
    int& cached = m_rowGroups[row - 1];
    if (cached == 0) {
        eGroup value = grp_UNKNOWN;
        shell::Check(m_matrix->get_GetRowGroup(static_cast<short>(row - 1), &value));
        cached = value;
    }
    return cached;
}

int TMatrixAdapterCom::ColCount() {
    // With 20 columns, 4 of them virtual, this gives 20 when they are shown and 16 when hidden.
    // The virtual count is not clamped to the column count, so max keeps the result from going
    // below 0.
    return ShowVirtual() ? m_colCount : std::max(0, m_colCount - m_virtualCount);
}

QString TMatrixAdapterCom::ColName(int col) {
    return col >= 1 && col <= m_colCount ? m_colNames[col - 1] : QString();
}

QString TMatrixAdapterCom::RowName(int row) {
    return row >= 1 && row <= m_rowCount ? m_rowNames[row - 1] : QString();
}

QString TMatrixAdapterCom::ColNameOf(int channel, eGroup group) {
    return ColName(ColIndex(channel, group));
}

QString TMatrixAdapterCom::RowNameOf(int channel, eGroup group) {
    return RowName(RowIndex(channel, group));
}

bool TMatrixAdapterCom::ValidCell(int col, int row) const {
    return col >= 1 && col <= m_colCount && row >= 1 && row <= m_rowCount;
}

double TMatrixAdapterCom::Level(int col, int row) {
    return ValidCell(col, row) ? m_cells->Level[row - 1][col - 1] : 0.0;
}

int TMatrixAdapterCom::Status(int col, int row) {
    return ValidCell(col, row) ? m_cells->Status[row - 1][col - 1] : MTRX_INVALID;
}

bool TMatrixAdapterCom::CanCopyTo(MatrixCell source, MatrixCell target) {
    // Both rows must be in grp_M or neither: a grp_M row pastes only onto another grp_M row, while
    // rows of the remaining groups may be mixed freely.
    return (RowGroup(source.row) == grp_M) == (RowGroup(target.row) == grp_M);
}

bool TMatrixAdapterCom::RowIncluded(int row) {
    return m_preset && row >= 1 && row <= m_rowCount && m_rowIncluded[row - 1];
}

void TMatrixAdapterCom::BindPreset() {
    if (m_unit) {
        if (!PresetMode()) {
            m_preset = nullptr;
        } else {
            short listener = 0;
            shell::Check(m_unit->get_PresetListener(&listener));
            // A number of 0 or less loads nothing and leaves m_preset as it was.
            if (listener > 0) {
                shell::Check(m_unit->get_QVXPreset(listener, m_preset.ReleaseAndGetAddressOf()));
                LoadFromPreset();
            }
        }
    }
    // Last, because the enable rules ask RowIncluded, which depends on m_preset and on the flags
    // LoadFromPreset has just read.
    TMatrixAdapterBase::BindPreset();
}

IQVXMatrix& TMatrixAdapterCom::Target() const {
    // An IQVXPreset is also an IQVXMatrix, so the same put and get calls serve both. Callers must
    // have checked m_matrix, which is dereferenced when no preset is bound.
    return m_preset ? *m_preset : *m_matrix;
}

void TMatrixAdapterCom::LoadFromPreset() {
    if (!m_matrix || !m_preset) {
        return;
    }
    // The unit's matrix goes in first as the base layer: excluded rows keep its cells, and
    // included rows are then overwritten from the preset.
    ReadMatrix();
    for (int row = 1; row <= m_rowCount; ++row) {
        ReadPresetRow(row);
    }
}

void TMatrixAdapterCom::ReadPresetRow(int row) {
    const auto index = static_cast<short>(row - 1);
    VARIANT_BOOL included = VARIANT_FALSE;
    shell::Check(m_preset->get_PresetInclude(index, &included));
    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE and not with 1 or true.
    m_rowIncluded[row - 1] = included != VARIANT_FALSE;
    if (!m_rowIncluded[row - 1]) {
        return;
    }
    sCrossPoint record{};
    shell::Check(m_preset->get_CrossPointRow(index, &record));
    VARIANT_BOOL gateable = VARIANT_FALSE;
    shell::Check(m_preset->get_GetRowGateable(index, &gateable));
    auto& statuses = m_cells->Status[row - 1];
    // Each conversion also takes the status cached so far, so the row must hold valid data before
    // this loop. Here `col` counts from 0; the level loop below counts from 1.
    for (int col = 0; col < m_colCount; ++col) {
        statuses[col] = static_cast<eMatrixStatus>(
            StatusFromCrossPoint(record, col, gateable != VARIANT_FALSE, statuses[col]));
    }
    const int rowChannel = RowChannel(row);
    const auto rowGroup = static_cast<eGroup>(RowGroup(row));
    const int cols = std::min(ColCount(), m_colCount);
    for (int col = 1; col <= cols; ++col) {
        // A crosspoint the model lacks has no level to read.
        if (statuses[col - 1] != MTRX_INVALID) {
            shell::Check(m_preset->get_Level(rowChannel,
                                             rowGroup,
                                             ColChannel(col),
                                             static_cast<eGroup>(ColGroup(col)),
                                             &m_cells->Level[row - 1][col - 1]));
        }
    }
}

void TMatrixAdapterCom::SetRowIncluded(int row, bool included) {
    if (m_matrix && m_preset && row >= 1 && row <= m_rowCount) {
        const auto index = static_cast<short>(row - 1);
        VARIANT_BOOL current = VARIANT_FALSE;
        shell::Check(m_preset->get_PresetInclude(index, &current));
        // Writes only on a real change, so setting the same flag twice neither rewrites the
        // preset's row nor notifies the grids.
        if ((current != VARIANT_FALSE) != included) {
            const SuspendedHandler suspended(m_listener);
            shell::Check(
                m_preset->put_PresetInclude(index, included ? VARIANT_TRUE : VARIANT_FALSE));
            m_rowIncluded[row - 1] = included;
            if (included) {
                // A newly included row takes over the statuses now in the cache, so the preset
                // starts from what the grids hold for it.
                WriteCrossPointRow(row);
            }
            Notify([row](MatrixGridProtocol& grid) { grid.RowChanged(row); });
        }
    }
    // Runs even when nothing was written, and after m_rowIncluded is updated, because the rules
    // read that flag through RowIncluded.
    ApplyEnableRules(row);
}

void TMatrixAdapterCom::WriteCrossPointRow(int row) {
    const auto index = static_cast<short>(row - 1);
    auto presetCells = std::make_unique<sMatrixArray>();
    // The preset's present statuses are needed beside the cached ones, since
    // CrossPointFromStatuses builds the record from both.
    shell::Check(m_preset->get_MatrixArray(presetCells.get()));
    std::array<int, kMatrixColumns> statuses{};
    std::array<int, kMatrixColumns> presetStatuses{};
    for (int col = 0; col < kMatrixColumns; ++col) {
        statuses[col] = m_cells->Status[row - 1][col];
        presetStatuses[col] = presetCells->Status[row - 1][col];
    }
    VARIANT_BOOL gateable = VARIANT_FALSE;
    shell::Check(m_preset->get_GetRowGateable(index, &gateable));
    const sCrossPoint record =
        CrossPointFromStatuses(statuses, presetStatuses, gateable != VARIANT_FALSE);
    shell::Check(m_preset->put_CrossPointRow(index, &record));
}

void TMatrixAdapterCom::PresetRowChanged(int row) {
    if (!m_preset || row < 1 || row > m_rowCount) {
        return;
    }
    // Read before the rules and the notice: the rules need the new included flag, and the grids
    // fetch cells from the cache when told that the row changed.
    ReadPresetRow(row);
    ApplyEnableRules(row);
    Notify([row](MatrixGridProtocol& grid) { grid.RowChanged(row); });
}

void TMatrixAdapterCom::SetPresetMode(bool on) {
    TMatrixAdapterBase::SetPresetMode(on);
    // Follows the base call because BindPreset reads PresetMode() to decide whether to take up a
    // preset or drop it.
    BindPreset();
    ReloadAndRepaint();
}

// Takes indexes from 0, unlike the methods around it. SetStatus(3, 5) announces 2 and 4, and
// DataChanged adds 1 to each to get back to 3 and 5. Needs a bound unit.
void TMatrixAdapterCom::Announce(int col, int row, ePropertyOrd propId) {
    AnnounceChange(
        m_listener, *m_unit, grp_X, static_cast<short>(col), static_cast<short>(row), propId);
}

void TMatrixAdapterCom::SetStatus(int col, int row, int status) {
    if (!m_matrix || !ValidCell(col, row)) {
        return;
    }
    // Must live until after Announce, so that the adapter does not handle its own notice as a
    // change from elsewhere.
    const SuspendedHandler suspended(m_listener);
    shell::Check(Target().put_Status(RowChannel(row),
                                     static_cast<eGroup>(RowGroup(row)),
                                     ColChannel(col),
                                     static_cast<eGroup>(ColGroup(col)),
                                     static_cast<eMatrixStatus>(status)));
    // Cached only once the service has taken the value. The grids get no notice from here; when a
    // cell is pasted, the SetLevel call that follows sends it with both values in place.
    m_cells->Status[row - 1][col - 1] = static_cast<eMatrixStatus>(status);
    Announce(col - 1, row - 1, PRP_STATUS);
}

void TMatrixAdapterCom::SetLevel(int col, int row, double level) {
    if (!m_matrix || !ValidCell(col, row)) {
        return;
    }
    {
        const SuspendedHandler suspended(m_listener);
        shell::Check(Target().put_Level(RowChannel(row),
                                        static_cast<eGroup>(RowGroup(row)),
                                        ColChannel(col),
                                        static_cast<eGroup>(ColGroup(col)),
                                        level));
        m_cells->Level[row - 1][col - 1] = level;
        // Sent after the cache is updated, so a grid that reads Level() in reply gets the new
        // value.
        Notify([col, row](MatrixGridProtocol& grid) { grid.CellValueChanged(col, row); });
        Announce(col - 1, row - 1, PRP_LEVEL);
    }
}

void TMatrixAdapterCom::SetColName(int col, const QString& name) {
    if (!m_unit || col < 1 || col > m_colCount) {
        return;
    }
    shell::Check(m_unit->put_ChildLookup(
        ColGroup(col), static_cast<short>(ColChannel(col)), name.toStdU16String()));
    // Reached only if the unit accepted the name; on failure the old one stays cached. The grids
    // are not notified here.
    m_colNames[col - 1] = name;
}

void TMatrixAdapterCom::SetRowName(int row, const QString& name) {
    if (!m_unit || row < 1 || row > m_rowCount) {
        return;
    }
    shell::Check(m_unit->put_ChildLookup(
        RowGroup(row), static_cast<short>(RowChannel(row)), name.toStdU16String()));
    m_rowNames[row - 1] = name;
}

void TMatrixAdapterCom::Clear() {
    if (!m_matrix) {
        return;
    }
    shell::Check(m_matrix->MatrixClear());
    Reload();
    const SuspendedHandler suspended(m_listener);
    ReloadAndRepaint();
    // Passed as it is, with no 1 subtracted, so that receivers can recognise the whole-matrix
    // value.
    Announce(kWholeMatrix, kWholeMatrix, PRP_ALL);
}

void TMatrixAdapterCom::Reload() {
    if (m_matrix) {
        // With a preset bound the caches come from the preset again, so that they never keep
        // what the unit's matrix held before.
        if (m_preset) {
            LoadFromPreset();
        } else {
            ReadMatrix();
            BindPreset();
        }
    }
    Notify([](MatrixGridProtocol& grid) { grid.Reloaded(); });
}

void TMatrixAdapterCom::ReadMatrix() {
    shell::Check(m_matrix->get_MatrixArray(m_cells.get()));
    sMatrixLabels labels;
    shell::Check(m_matrix->get_MatrixLabels(&labels));
    // Names are read for the full width of the arrays, beyond m_colCount too; ColName and RowName
    // apply the limit when asked.
    for (int col = 0; col < kMatrixColumns; ++col) {
        m_colNames[col] = shell::FromBstr(labels.ColLabel[col]);
    }
    for (int row = 0; row < kMatrixRows; ++row) {
        m_rowNames[row] = shell::FromBstr(labels.RowLabel[row]);
    }
}

void TMatrixAdapterCom::ReadStatusRow(int row) {
    com::SafeArray statuses;
    shell::Check(m_matrix->get_StatusRow(static_cast<short>(row - 1), &statuses));
    // The service decides the array's length: copy at most the cached columns.
    const std::size_t count = std::min<std::size_t>(statuses.Count(), kMatrixColumns);
    for (std::size_t col = 0; col < count; ++col) {
        com::Variant value;
        shell::Check(statuses.GetElement(col, &value));
        // An element that is not a 16-bit integer is skipped, and its column keeps the cached
        // status.
        if (const std::int16_t* status = value.Get<std::int16_t>()) {
            m_cells->Status[row - 1][col] = static_cast<eMatrixStatus>(*status);
        }
    }
}

void TMatrixAdapterCom::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    // Matrix notices carry indexes from 0: channel 2 and item 4 mean column 3 and row 5. For name
    // notices, `channel` is a channel number and is used unchanged further down.
    const int col = notice.channel + 1;
    const int row = notice.item + 1;
    const bool matrixGroup = notice.group == grp_X;
    const bool wholeMatrix =
        matrixGroup && (notice.channel == kWholeMatrix || notice.item == kWholeMatrix);
    // The preset itself may be a different one now, so it is bound anew before the caches are
    // reloaded.
    if ((propId == PRP_ALL && notice.group == grp_S) || propId == PRP_QVXPRESET) {
        BindPreset();
        ReloadAndRepaint();
    } else if (propId == PRP_STATUS || propId == PRP_LEVEL) {
        if (wholeMatrix) {
            Reload();
        } else if (m_matrix && ValidCell(col, row)) {
            const int rowChannel = RowChannel(row);
            const auto rowGroup = static_cast<eGroup>(RowGroup(row));
            const int colChannel = ColChannel(col);
            const auto colGroup = static_cast<eGroup>(ColGroup(col));
            // With a preset bound, the cell is read from the preset even if the unit's matrix
            // caused the notice, so the cache does not mix the two.
            IQVXMatrix& source = Target();
            if (propId == PRP_STATUS) {
                shell::Check(source.get_Status(rowChannel,
                                               rowGroup,
                                               colChannel,
                                               colGroup,
                                               &m_cells->Status[row - 1][col - 1]));
            } else {
                shell::Check(source.get_Level(
                    rowChannel, rowGroup, colChannel, colGroup, &m_cells->Level[row - 1][col - 1]));
            }
            Notify([col, row](MatrixGridProtocol& grid) { grid.CellChanged(col, row); });
        }
    } else if (propId == PRP_PRESETROW) {
        PresetRowChanged(row);
    } else if (propId == PRP_STATUSROW) {
        // A preset being edited keeps its own rows: the unit's row reports do not show.
        if (m_preset) {
            return;
        }
        if (wholeMatrix) {
            Reload();
        } else if (m_matrix && row >= 1 && row <= m_rowCount) {
            ReadStatusRow(row);
            Notify([row](MatrixGridProtocol& grid) { grid.RowChanged(row); });
        }
    } else if (propId == PRP_ALL) {
        Reload();
    }
    // Stands apart from the chain above so that PRP_ALL can both reload the matrix and refresh a
    // channel's name. A whole-matrix notice stops in ReadNames, because grp_X has no name side.
    if ((propId == PRP_ALL || propId == PRP_NAME || propId == PRP_CHILDNAME) && notice.group > 0 &&
        notice.channel > 0) {
        ReadNames(notice.group, notice.channel);
    }
}

void TMatrixAdapterCom::ReadNames(eGroup group, short channel) {
    const NameSides sides = SidesOf(group);
    if (!m_unit || !m_matrix || (!sides.row && !sides.col)) {
        return;
    }
    QString rowName;
    QString colName;
    // A grp_E channel has two names: Name labels its row and OutputName its column. Channels of
    // the other groups have one name, used for whichever side they appear on.
    if (group == grp_E) {
        com::ComPtr<IQVXEAudioChannel> bus;
        shell::Check(m_unit->get_QVXEAudioChannel(channel, bus.ReleaseAndGetAddressOf()));
        if (!bus) {
            return;
        }
        BSTR name;
        shell::Check(bus->get_Name(&name));
        rowName = shell::FromBstr(name);
        shell::Check(bus->get_OutputName(&name));
        colName = shell::FromBstr(name);
    } else {
        BSTR name;
        shell::Check(m_unit->get_ChildLookup(group, channel, &name));
        rowName = colName = shell::FromBstr(name);
    }
    if (sides.row) {
        const int row = RowIndex(channel, group);
        // The lookup gives 0 for a channel that is not in the matrix and -1 without a matrix; both
        // are dropped here.
        if (row >= 1 && row <= m_rowCount) {
            m_rowNames[row - 1] = rowName;
            // LabelChanged takes an index from 0, unlike the cell and row notices, and `true`
            // marks a row label.
            Notify([row](MatrixGridProtocol& grid) { grid.LabelChanged(row - 1, true); });
        }
    }
    if (sides.col) {
        const int col = ColIndex(channel, group);
        if (col >= 1 && col <= m_colCount) {
            m_colNames[col - 1] = colName;
            Notify([col](MatrixGridProtocol& grid) { grid.LabelChanged(col - 1, false); });
        }
    }
}

}  // namespace views
