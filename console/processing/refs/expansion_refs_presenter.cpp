/*
 * Translates between positions in the output selector, counted from 0, and the stored OutputRef,
 * counted from 1, and builds the selector's texts. The two translations undo each other and rely
 * on the order OutputItems produces, so a change to one of the three must be carried into the
 * others.
 */
#include "console/processing/refs/expansion_refs_presenter.h"

#include "service/idl/object_types.h"

namespace processing {

namespace {

// A type-50 unit has nine outputs; its virtual references are numbered from 13 on.
constexpr int kTykOutputs = 9;
constexpr int kTykFirstVirtualRef = 13;

}  // namespace

bool ExpansionRefsPresenter::OffersUnitType(int unitType) {
    switch (unitType) {
        case ID_QVXTykUnit:
        case ID_QVXQarUnit:
        case ID_QVXPluxUnit:
        case ID_DovranceSarnUnit:
        case ID_DovranceMorkUnit:
            return true;
        default:
            return false;
    }
}

std::optional<int> ExpansionRefsPresenter::OutputRefOfItem(int unitType, int item) {
    if (!OffersUnitType(unitType) || item < 0) {
        return std::nullopt;
    }
    // For type 50, item 8 is output 9 and item 9 is the first virtual reference, 9 - 9 + 13 = 13.
    // For the other types item 9 is simply 10.
    if (unitType == ID_QVXTykUnit && item >= kTykOutputs) {
        return item - kTykOutputs + kTykFirstVirtualRef;
    }
    return item + 1;
}

std::optional<int> ExpansionRefsPresenter::ItemOfOutputRef(int unitType, int outputRef) {
    if (!OffersUnitType(unitType) || outputRef < 1) {
        return std::nullopt;
    }
    if (unitType == ID_QVXTykUnit && outputRef > kTykOutputs) {
        // Numbers 10 to 12 belong to no item; 13 gives 13 - 13 + 9 = 9.
        if (outputRef < kTykFirstVirtualRef) {
            return std::nullopt;
        }
        return outputRef - kTykFirstVirtualRef + kTykOutputs;
    }
    return outputRef - 1;
}

QStringList ExpansionRefsPresenter::OutputItems(const QStringList& outputNames,
                                                const QStringList& virtualNames) {
    QStringList items;
    // Numbering restarts for each list, so an unnamed first virtual reference is "Virtual Ref 1"
    // wherever it stands.
    const auto add = [&items](const QStringList& names, const char* fallback) {
        for (int i = 0; i < names.size(); ++i) {
            items << (names[i].isEmpty() ? QString::fromLatin1(fallback).arg(i + 1) : names[i]);
        }
    };
    add(outputNames, "Output %1");
    add(virtualNames, "Virtual Ref %1");
    return items;
}

}  // namespace processing
