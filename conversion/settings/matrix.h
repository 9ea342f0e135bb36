#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "conversion/settings/matrix_models.h"
#include "conversion/settings/serialize_base.h"

namespace Settings {

class CXmlArchive;

// One crosspoint as the document carries it. A new element is all zero.
class CMatrixElement {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t UniqueId = 0;
    std::uint8_t SrcGroup = 0;
    std::uint8_t SrcChannel = 0;
    std::uint8_t DstGroup = 0;
    std::uint8_t DstChannel = 0;
    fw::_SMatrixValues MatrixValues{};

    // Sets the four and UniqueId: SrcGroup << 24 | SrcChannel << 16 | DstGroup << 8 | DstChannel.
    void SetEnds(std::uint8_t srcGroup,
                 std::uint8_t srcChannel,
                 std::uint8_t dstGroup,
                 std::uint8_t dstChannel);
};

// The routing matrix of a unit: Rows x Columns crosspoints sized and filled for UnitType by
// SetDefaults.
class CMatrix final : public CSerialize<fw::_SMatrixValues> {
  public:
    static constexpr char kClassName[] = "CMatrix";

    // Writes GridData() as Data, whatever Data holds.
    void serialize(CXmlArchive& archive, unsigned int version);

    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    // The crosspoints row by row.
    std::vector<CMatrixElement> Grid;
    // What the document carries, keyed by UniqueId (RebuildData).
    std::map<std::uint32_t, CMatrixElement> Data;

    CMatrix() { CMatrix::SetDefaults(); }

    // Sizes the grid for the model, discarding its contents, and fills its default routing
    // (a code without a matrix of its own: 43 x 48 crosspoints, all off).
    void SetDefaults() override;
    // The model's rule, nothing corrected; false for a grid not sized for the model.
    bool IsValid() const override;
    // The model's rule, fixable statuses corrected in the grid (the crosspoints keep their
    // ends); false, the grid unchanged, for a grid not sized for the model.
    virtual bool ValidateAndClamp();

    // Every crosspoint of the grid with a status or gain, under its UniqueId.
    std::map<std::uint32_t, CMatrixElement> GridData() const;
    // Data becomes GridData().
    void RebuildData();

    // The crosspoint of row and column, both from 1; throws std::out_of_range outside the grid.
    CMatrixElement& At(std::uint32_t row, std::uint32_t column);
    const CMatrixElement& At(std::uint32_t row, std::uint32_t column) const;

  private:
    // The model's row when the grid has its size; nullptr otherwise or without a rule.
    const MatrixModel* SizedModel() const;
    std::vector<fw::_SMatrixValues> Values() const;
};

}  // namespace Settings
