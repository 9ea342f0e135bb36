/*
 * Holds a unit's crosspoint grid and passes it through the rules of its matrix model. SetDefaults
 * sizes the grid from UnitType, and the checks refuse a grid of another size, so a change to a
 * model of different size needs SetDefaults first. The rules work on bare values, which are
 * therefore copied out of Grid and, where changed, copied back. Data is a separate copy that does
 * not follow later changes to the grid.
 */
#include "conversion/settings/matrix.h"

#include <stdexcept>

namespace Settings {

void CMatrixElement::SetEnds(std::uint8_t srcGroup,
                             std::uint8_t srcChannel,
                             std::uint8_t dstGroup,
                             std::uint8_t dstChannel) {
    SrcGroup = srcGroup;
    SrcChannel = srcChannel;
    DstGroup = dstGroup;
    DstChannel = dstChannel;
    // Group 3, channel 1 to group 23, channel 2 gives 0x03011702.
    UniqueId = (std::uint32_t{srcGroup} << 24) | (std::uint32_t{srcChannel} << 16) |
               (std::uint32_t{dstGroup} << 8) | dstChannel;
}

void CMatrix::SetDefaults() {
    Record = fw::_SMatrixValues{};
    const MatrixModel* model = FindMatrixModel(UnitType);
    Rows = model != nullptr ? model->rows : kOtherRows;
    Columns = model != nullptr ? model->columns : kOtherColumns;
    // The new elements have UniqueId 0 until SetEnds gives them their ends.
    Grid.assign(std::size_t{Rows} * Columns, CMatrixElement{});
    if (model == nullptr) {
        return;
    }
    std::vector<fw::_SMatrixValues> values(Grid.size());
    FillDefaultMatrix(values, *model);
    for (std::size_t i = 0; i < Grid.size(); ++i) {
        Grid[i].MatrixValues = values[i];
    }
}

bool CMatrix::IsValid() const {
    const MatrixModel* model = SizedModel();
    if (model == nullptr) {
        return false;
    }
    std::vector<fw::_SMatrixValues> values = Values();
    return CheckMatrix(values, *model, false);
}

bool CMatrix::ValidateAndClamp() {
    const MatrixModel* model = SizedModel();
    if (model == nullptr) {
        return false;
    }
    std::vector<fw::_SMatrixValues> values = Values();
    const bool valid = CheckMatrix(values, *model, true);
    for (std::size_t i = 0; i < Grid.size(); ++i) {
        // The status is all that CheckMatrix corrects. It is copied back even when valid is false,
        // so a grid that still fails keeps its fixes.
        Grid[i].MatrixValues.status = values[i].status;
    }
    return valid;
}

std::map<std::uint32_t, CMatrixElement> CMatrix::GridData() const {
    std::map<std::uint32_t, CMatrixElement> data;
    for (const CMatrixElement& element : Grid) {
        if (element.MatrixValues.status != 0 || element.MatrixValues.gain != 0) {
            // Elements that share a UniqueId overwrite each other and the last one stays, so the
            // ends have to be set beforehand.
            data[element.UniqueId] = element;
        }
    }
    return data;
}

void CMatrix::RebuildData() {
    Data = GridData();
}

CMatrixElement& CMatrix::At(std::uint32_t row, std::uint32_t column) {
    if (row < 1 || row > Rows || column < 1 || column > Columns) {
        throw std::out_of_range("crosspoint outside the matrix");
    }
    // With 46 columns, row 2, column 3 is index 1 * 46 + 2 = 48.
    return Grid.at(std::size_t{row - 1} * Columns + (column - 1));
}

const CMatrixElement& CMatrix::At(std::uint32_t row, std::uint32_t column) const {
    // The other At only looks the element up, so dropping const here modifies nothing.
    return const_cast<CMatrix*>(this)->At(row, column);
}

const MatrixModel* CMatrix::SizedModel() const {
    const MatrixModel* model = FindMatrixModel(UnitType);
    // These members are public and can change separately, so all three are compared; the rules
    // index the values by the model's size.
    if (model == nullptr || Rows != model->rows || Columns != model->columns ||
        Grid.size() != std::size_t{Rows} * Columns) {
        return nullptr;
    }
    return model;
}

std::vector<fw::_SMatrixValues> CMatrix::Values() const {
    std::vector<fw::_SMatrixValues> values;
    values.reserve(Grid.size());
    for (const CMatrixElement& element : Grid) {
        values.push_back(element.MatrixValues);
    }
    return values;
}

}  // namespace Settings
