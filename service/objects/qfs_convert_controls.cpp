/*
 * Converts older matrix tables, stored commands and GPIO command lists. A matrix is read as one
 * block of cells; ApplyTo then moves each cell to its current row and column, using counts that
 * CreateImporter takes from the unit's channel maps. GPIO commands take another path:
 * CreateImporter reads them, passes each through ConvertOldCommand and writes it into the object's
 * slots at once, so creating that importer already changes the object.
 */
#include "service/objects/qfs_convert_controls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "service/codec/command_numbers.h"
#include "service/objects/gpio.h"
#include "service/objects/matrix.h"
#include "service/records/gpio_pins.h"
#include "service/records/matrix_record.h"
#include "service/store/mem_obj.h"
#include "service/store/object_record.h"

namespace {

constexpr std::size_t kCellBytes = sizeof(sMatrixCell);
// The older table lacks the four processing rows and the eight processing and bus columns that
// the current one adds; its companion record holds four columns.
constexpr std::size_t kOldMissingRows = 4;
constexpr std::size_t kOldMissingColumns = 8;
constexpr std::size_t kCompanionColumns = 4;
constexpr std::uint8_t kSplitState = 6;
constexpr int kOldMatrixCompanionKind = 32;

constexpr std::size_t kCommandBytes = sizeof(sStoredCommand);

}  // namespace

CQfsConvertMatrix::CQfsConvertMatrix(const OldMatrixGeometry& geometry, bool companion)
    : m_geometry(geometry), m_companion(companion) {}

// Zero means that the matrix is too small to have had an older form; ApplyTo tests for it before
// dividing by this count.
std::size_t CQfsConvertMatrix::OldColumns() const {
    if (m_companion) {
        return kCompanionColumns;
    }
    return m_geometry.columns > kOldMissingColumns ? m_geometry.columns - kOldMissingColumns : 0;
}

int CQfsConvertMatrix::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    const std::size_t oldRows =
        m_geometry.rows > kOldMissingRows ? m_geometry.rows - kOldMissingRows : 0;
    const std::size_t expected = oldRows * OldColumns();
    // Only whole cells count. A short record still gives the cells it has but is marked
    // incomplete.
    m_cells = std::min(expected, length / kCellBytes);
    if (m_cells < expected) {
        MarkIncomplete();
    }
    // Nothing is read when there are no cells; if some were expected, the importer is already
    // marked incomplete.
    if (m_cells == 0) {
        return 0;
    }
    const OldField table[] = {
        {OldFieldKind::Block, static_cast<std::uint16_t>(m_cells * kCellBytes)}};
    return ReadFields(table, data, length);
}

// First and last older row, both included, of the run that stood before the bus channels and now
// stands after them: four rows on ID_QVXTykUnit, eight on the two models below it.
CQfsConvertMatrix::Bounds CQfsConvertMatrix::RowBounds() const {
    switch (m_geometry.unitModel) {
        case ID_QVXTykUnit:
            return {9, 12};
        case ID_QVXQarUnit:
        case ID_DovranceMorkUnit:
            return {12, 19};
        default:
            return {0, 0};
    }
}

CQfsConvertMatrix::Bounds CQfsConvertMatrix::ColumnBounds() const {
    if (m_geometry.unitModel == ID_QVXTykUnit) {
        return {10, 13};
    }
    return RowBounds();
}

// Swaps two neighbouring runs: the rows from lo to hi move behind the bus channels, and the bus
// channels move up to take their place. With bounds 9 and 12, busRows 9 and 12 bus channels, row 9
// goes to 9 + 12 + 0 = 21, row 13 to 9 and row 24 to 20. Rows outside both runs keep their number.
std::size_t CQfsConvertMatrix::NewRow(std::size_t row) const {
    const auto [lo, hi] = RowBounds();
    const std::size_t busRows = m_geometry.mics + m_geometry.lineInputs + m_geometry.telcoRx;
    if (row >= lo && row <= hi) {
        return busRows + m_geometry.busChannels + (row - lo);
    }
    if (row >= hi + 1 && row <= hi + m_geometry.busChannels) {
        return busRows + (row - hi - 1);
    }
    return row;
}

// The same swap for columns, with outputs and telephone transmit channels in front. With bounds 10
// and 13, busColumns 10 and 12 bus channels, column 10 goes to 22 and column 14 to 10.
std::size_t CQfsConvertMatrix::NewColumn(std::size_t column) const {
    const auto [lo, hi] = ColumnBounds();
    const std::size_t busColumns = m_geometry.outputs + m_geometry.telcoTx;
    if (column >= lo && column <= hi) {
        return busColumns + m_geometry.busChannels + (column - lo);
    }
    if (column >= hi + 1 && column <= hi + m_geometry.busChannels) {
        return busColumns + (column - hi - 1);
    }
    return column;
}

// Expects older row and column numbers, so it must be asked before they are translated. On
// ID_QVXTykUnit the diagonal is one column to the right, just as its column bounds are one above
// its row bounds.
bool CQfsConvertMatrix::IsSplitCell(std::size_t row, std::size_t column) const {
    switch (m_geometry.unitModel) {
        case ID_QVXTykUnit:
            return column == row + 1 && row > 7;
        case ID_QVXQarUnit:
        case ID_DovranceMorkUnit:
            return column == row && row > 11;
        default:
            return false;
    }
}

bool CQfsConvertMatrix::ApplyTo(std::span<std::uint8_t> record) {
    const std::size_t oldColumns = OldColumns();
    // The record must hold the full current matrix; with that checked, the row and column test in
    // the loop is enough to keep each write inside it.
    if (oldColumns == 0 || record.size() < m_geometry.rows * m_geometry.columns * kCellBytes) {
        return false;
    }
    for (std::size_t index = 0; index < m_cells; ++index) {
        const std::size_t row = index / oldColumns;
        const std::size_t column = index % oldColumns;
        const std::size_t newRow = NewRow(row);
        // The companion's four columns go to the last four of the current matrix, so with 30
        // columns its column 0 lands in 26.
        const std::size_t newColumn =
            m_companion ? m_geometry.columns - kCompanionColumns + column : NewColumn(column);
        // A cell whose new place lies outside the matrix is dropped and the rest go on.
        if (newRow >= m_geometry.rows || newColumn >= m_geometry.columns) {
            continue;
        }
        const std::size_t from = index * kCellBytes;
        std::uint8_t* cell = record.data() + (newRow * m_geometry.columns + newColumn) * kCellBytes;
        cell[0] = Byte(from);
        // A companion record sets only the state byte; the level already in the cell stays.
        if (m_companion) {
            continue;
        }
        if (IsSplitCell(row, column)) {
            // Replaces the state just copied; the level is still converted below.
            cell[0] = kSplitState;
        }
        // Older levels are positive attenuations.
        const auto level = static_cast<std::int16_t>(-static_cast<std::int16_t>(Word(from + 1)));
        // The level follows the one-byte state and so may be unaligned, hence memcpy. An older 120
        // is stored as -120.
        std::memcpy(cell + 1, &level, sizeof(level));
    }
    return true;
}

namespace qfs {

namespace {

constexpr std::uint8_t kOldRefGroup = 21;
constexpr std::uint8_t kBusChannels = 12;

std::uint16_t WithBytes(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>((high << 8) | low);
}

// The argument word: the address half (channel high byte, group low byte) and the value V.
struct Argument {
    std::uint8_t channel;
    std::uint8_t group;
    std::uint16_t value;

    explicit Argument(std::uint32_t word)
        : channel(static_cast<std::uint8_t>(word >> 24)),
          group(static_cast<std::uint8_t>(word >> 16)),
          value(static_cast<std::uint16_t>(word)) {}

    // Inverse of the constructor, so a command that Reencode leaves alone keeps its argument word
    // unchanged.
    std::uint32_t Word() const { return (std::uint32_t{WithBytes(channel, group)} << 16) | value; }
};

// A remainder of 5 rounds down: 15 gives 10 and 16 gives 20. The result cannot overflow, since the
// largest input, 65,535, gives 65,530.
std::uint16_t RoundToTen(std::uint16_t value) {
    const std::uint16_t remainder = value % 10;
    return remainder <= 5 ? value - remainder : value + (10 - remainder);
}

// Expects the translated command number, not the older one. Both halves of the value are taken
// before the switch, because the cases overwrite it.
void Reencode(std::uint16_t command, Argument& a) {
    const auto high = static_cast<std::uint8_t>(a.value >> 8);
    const auto low = static_cast<std::uint8_t>(a.value);
    switch (command) {
        case cmd::kEref:
            // Here the value has its group in the low byte and a number in the high byte, where 0
            // becomes 1. Channel 13 of the older group becomes channel 1.
            if (low == kOldRefGroup) {
                a.channel = static_cast<std::uint8_t>(a.channel - kBusChannels);
                a.value = WithBytes(high == 0 ? 1 : high, grp_V);
            }
            break;
        case cmd::kRefSel:
            // Here the value is the other way round, group high and channel low. The group moves
            // from the address into the value, and grp_M takes its place in the address.
            if (a.group == kOldRefGroup) {
                a.group = grp_M;
                a.value = WithBytes(grp_V, low);
            } else if (a.group == grp_E) {
                a.group = grp_M;
                a.value = WithBytes(grp_E, static_cast<std::uint8_t>(low - kBusChannels));
            }
            break;
        case cmd::kRingerSel:
            ++a.value;
            break;
        case cmd::kHookD:
            a.value = RoundToTen(a.value);
            break;
        case cmd::kRefSet:
            if (a.group == kOldRefGroup) {
                a.group = grp_V;
            }
            break;
        case cmd::kMline:
            if (a.value == 1) {
                a.value = 56;
            } else if (a.value == 2) {
                a.value = 28;
            }
            break;
        default:
            break;
    }
}

}  // namespace

// The steps depend on each other: the number is translated first because Reencode switches on the
// new one, and the checksum comes last because command and argument have changed by then. A
// command with no current counterpart comes back as an all-zero record.
sStoredCommand ConvertOldCommand(const sStoredCommand& older) {
    constexpr std::uint16_t kRemovedCommand = 27;
    sStoredCommand command = older;
    command.command = TranslateOldCmdID(older.command);
    if (command.command == 0 || command.command == kRemovedCommand) {
        return sStoredCommand{};
    }
    Argument argument(command.argument);
    Reencode(command.command, argument);
    command.argument = argument.Word();
    command.checksum = ComputeStoredCommandChecksum(command);
    return command;
}

}  // namespace qfs

CQfsConvertGPIO::CQfsConvertGPIO(eObjectType unitModel) : m_unitModel(unitModel) {}

int CQfsConvertGPIO::StatusEntries() const {
    return m_unitModel == ID_QVXWyzUnit ? 9 : gpio::StatusEntries(1);
}

int CQfsConvertGPIO::EdgeEntries() const {
    return m_unitModel == ID_QVXWyzUnit ? 10 : gpio::EdgeEntries(1);
}

bool CQfsConvertGPIO::KeepsStatusEntry(int entry) const {
    // Entries 14 to 16 of a Merq drive no pin of its own.
    constexpr int kFirstMerqKept = 13;
    return m_unitModel == ID_QVXTykUnit && entry >= kFirstMerqKept;
}

int CQfsConvertGPIO::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    // Each entry has two commands, one per state or edge. With 9 status and 10 edge entries that
    // makes 2 * 19 = 38 commands.
    const std::size_t commands = 2 * static_cast<std::size_t>(StatusEntries() + EdgeEntries());
    const std::vector<OldField> fields(commands, OldField{OldFieldKind::Block, kCommandBytes});
    return ReadFields(fields, data, length);
}

sStoredCommand CQfsConvertGPIO::Command(std::size_t index) const {
    sStoredCommand older{};
    const std::span<const std::uint8_t> image = Image();
    // An index beyond the image leaves the command zeroed, and it is converted like any other.
    if ((index + 1) * kCommandBytes <= image.size()) {
        std::memcpy(&older, image.data() + index * kCommandBytes, kCommandBytes);
    }
    return qfs::ConvertOldCommand(older);
}

// The objects' importers.

std::unique_ptr<CQfsBase> CCOMQVXMatrix::CreateImporter(const mem::CMemObj& record) {
    // Counts the channels of one group among the first `size` entries, the part of the map this
    // unit uses.
    auto count = [](const auto& map, std::size_t size, std::int32_t group) {
        return static_cast<std::size_t>(
            std::count_if(map.begin(), map.begin() + size, [group](const Channel& c) {
                return c.group == group;
            }));
    };
    OldMatrixGeometry geometry;
    geometry.unitModel = GetUnitModel();
    geometry.rows = m_rowCount;
    geometry.columns = m_columnCount;
    geometry.mics = count(m_inputs, m_rowCount, grp_M);
    geometry.lineInputs = count(m_inputs, m_rowCount, grp_L);
    geometry.telcoRx = count(m_inputs, m_rowCount, grp_TELCORX);
    geometry.busChannels = count(m_inputs, m_rowCount, grp_E);
    geometry.outputs = count(m_outputs, m_columnCount, grp_O);
    geometry.telcoTx = count(m_outputs, m_columnCount, grp_TELCOTX);
    auto importer = std::make_unique<CQfsConvertMatrix>(
        geometry, static_cast<int>(record.GetType()) == kOldMatrixCompanionKind);
    importer->ConvertFromBuffer(record.GetData(), record.GetLength());
    return importer;
}

std::unique_ptr<CQfsBase> CCOMQVXGPIO::CreateImporter(const mem::CMemObj& record) {
    auto importer = std::make_unique<CQfsConvertGPIO>(GetUnitModel());
    importer->ConvertFromBuffer(record.GetData(), record.GetLength());
    // The commands go straight into port 1's slots.
    std::size_t index = 0;
    // The index advances in the loop header, so a skipped entry still uses up its two commands and
    // later ones stay aligned. The edge loop carries on from the same index: with 9 status entries
    // it starts at 18.
    for (int entry = 0; entry < importer->StatusEntries(); ++entry, index += 2) {
        if (!importer->KeepsStatusEntry(entry)) {
            Slot({gpio::List::StatusActive, 1, entry}) = importer->Command(index);
            Slot({gpio::List::StatusInactive, 1, entry}) = importer->Command(index + 1);
        }
    }
    for (int entry = 0; entry < importer->EdgeEntries(); ++entry, index += 2) {
        Slot({gpio::List::LowToHigh, 1, entry}) = importer->Command(index);
        Slot({gpio::List::HighToLow, 1, entry}) = importer->Command(index + 1);
    }
    return importer;
}
