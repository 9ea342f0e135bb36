#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "service/idl/object_types.h"
#include "service/model/qfs_base.h"
#include "service/store/stored_command.h"

// The importers of the older matrix and control-pin records.

// Where an older matrix lands: the table's size and the unit's channel counts of the groups
// that the older software placed elsewhere.
struct OldMatrixGeometry {
    eObjectType unitModel = ID_QVXNone;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::size_t mics = 0;         // group 3
    std::size_t lineInputs = 0;   // group 7
    std::size_t telcoRx = 0;      // group 17
    std::size_t busChannels = 0;  // group 6
    std::size_t outputs = 0;      // group 2
    std::size_t telcoTx = 0;      // group 16
};

// The first older matrix record (kind 7) holds levels and states of the older table, the second
// (kind 32) the states of the last four columns. Processing and expansion-bus rows and columns
// move to where the current table has them; a cell that would land outside the table is
// skipped.
class CQfsConvertMatrix final : public CQfsBase {
  public:
    CQfsConvertMatrix(const OldMatrixGeometry& geometry, bool companion);

    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;
    // `record` is the table, row after row, 3 bytes a cell (state, level) in host order.
    bool ApplyTo(std::span<std::uint8_t> record) override;

  private:
    struct Bounds {
        std::size_t lo;
        std::size_t hi;
    };

    std::size_t OldColumns() const;
    std::size_t NewRow(std::size_t row) const;
    std::size_t NewColumn(std::size_t column) const;
    bool IsSplitCell(std::size_t row, std::size_t column) const;
    Bounds RowBounds() const;
    Bounds ColumnBounds() const;

    OldMatrixGeometry m_geometry;
    bool m_companion;
    std::size_t m_cells = 0;
};

namespace qfs {

// An older stored command into the current numbering and argument encoding, with its checksum
// recomputed; the commands that no longer exist become empty slots.
sStoredCommand ConvertOldCommand(const sStoredCommand& older);

}  // namespace qfs

// The older control-pin record: status entries (active, inactive), then edge entries (Low2High,
// High2Low), 16 bytes a command. The counts and the entries a Merq skips depend on the model.
class CQfsConvertGPIO final : public CQfsBase {
  public:
    explicit CQfsConvertGPIO(eObjectType unitModel);

    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;

    int StatusEntries() const;
    int EdgeEntries() const;
    // Whether the object keeps its own commands for status entry `entry` (from 0).
    bool KeepsStatusEntry(int entry) const;
    // The converted command `index` in reading order.
    sStoredCommand Command(std::size_t index) const;

  private:
    eObjectType m_unitModel;
};
