#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace processing {

// The rules of the expansion references panel without a display: which units may serve a
// site's expansion-bus reference, how an output selector's item maps to the reference's
// `OutputRef` and back, and the output selector's texts.
class ExpansionRefsPresenter {
  public:
    // Units of every type but 53 are offered.
    static bool OffersUnitType(int unitType);

    // The `OutputRef` of an output selector item (outputs first, then virtual references); none
    // for a unit type that is not offered or a negative item.
    static std::optional<int> OutputRefOfItem(int unitType, int item);

    // The item that stands for a stored `OutputRef`; none when no item does (0, a type not
    // offered, or a number between a type-50 unit's outputs and its virtual references).
    static std::optional<int> ItemOfOutputRef(int unitType, int outputRef);

    // The output selector's texts: the outputs' names then the virtual references' names, an
    // empty name replaced by "Output n" or "Virtual Ref n".
    static QStringList OutputItems(const QStringList& outputNames, const QStringList& virtualNames);
};

}  // namespace processing
