/*
 * Turns a unit type, lists of names and a few measurements into plain values for the reference
 * builder: captions, list entries, row rectangles and yes/no answers. The functions are static and
 * keep no state, so they can be called in any order. What ties them together is the item number,
 * group and channel in one integer: ReferenceItems gives it to each entry, and ItemIndex finds the
 * entry again from it.
 */
#include "console/processing/refs/aec_ref_builder_presenter.h"

#include <algorithm>

#include "service/idl/object_types.h"

namespace processing {

namespace {

constexpr int kFirstLabelLeft = 6;
constexpr int kFirstLabelTop = 15;
constexpr int kRowGap = 6;

const QString kAecCaption = QStringLiteral(" AEC References");

QString NameOr(const QString& name, const char* fallback, int number) {
    return name.isEmpty() ? QString::fromLatin1(fallback).arg(number) : name;
}

}  // namespace

// Each case sets only what differs from the defaults in AecRefLayout. A new unit type needs a case
// of its own, or callers get none.
std::optional<AecRefLayout> AECRefBuilderPresenter::LayoutOf(int unitType) {
    AecRefLayout layout;
    layout.referencesCaption = kAecCaption;
    switch (unitType) {
        case ID_QVXTykUnit:
            layout.micRows = 4;
            return layout;
        case ID_QVXQarUnit:
        case ID_DovranceSarnUnit:
            return layout;
        case ID_QVXPluxUnit:
            layout.leftSection = false;
            layout.legend = false;
            return layout;
        case ID_DovranceQZUnit:
            layout.trackingBox = false;
            return layout;
        case ID_DovranceMorkUnit:
            layout.referencesCaption = QStringLiteral(" PA Adapt Reference");
            return layout;
        default:
            return std::nullopt;
    }
}

std::vector<AecReferenceItem> AECRefBuilderPresenter::ReferenceItems(
    const QStringList& outputs, const QStringList& ebusRefs, const QStringList& virtualRefs) {
    std::vector<AecReferenceItem> items;
    // Channels count from 1 in each list, so output 1 and virtual reference 1 differ only in the
    // group part of their numbers.
    const auto add = [&items](const QStringList& names, const char* fallback, int group) {
        for (int i = 0; i < names.size(); ++i) {
            items.push_back({NameOr(names[i], fallback, i + 1), ItemNumber(group, i + 1)});
        }
    };
    add(outputs, "Output %1", grp_O);
    add(ebusRefs, "Ebus Ref. %1", grp_A);
    add(virtualRefs, "Virtual Ref. %1", grp_V);
    return items;
}

std::optional<int> AECRefBuilderPresenter::ItemIndex(const std::vector<AecReferenceItem>& items,
                                                     int number) {
    const auto found = std::find_if(
        items.begin(), items.end(), [number](const auto& item) { return item.number == number; });
    if (found == items.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - items.begin());
}

QStringList AECRefBuilderPresenter::TrackingItems(const QStringList& outputs) {
    // "None" takes index 0, so output n sits at index n.
    QStringList items{QStringLiteral("None")};
    for (int i = 0; i < outputs.size(); ++i) {
        items << NameOr(outputs[i], "Output %1", i + 1);
    }
    return items;
}

AecRows AECRefBuilderPresenter::ArrangeRows(
    int boxWidth, int count, int labelHeight, int listHeight, int bottomSpacing) {
    AecRows result;
    int top = kFirstLabelTop;
    const int width = boxWidth - 2 * kFirstLabelLeft;
    for (int i = 0; i < count; ++i) {
        AecRow row;
        row.label = QRect(kFirstLabelLeft, top, width, labelHeight);
        // QRect::bottom() is top + height - 1, hence each + 1. With labels 13 high and lists 21
        // high, the first label covers 15 to 27, its list 28 to 48, and the next label starts at
        // 49 + 6 = 55.
        row.list = QRect(kFirstLabelLeft, row.label.bottom() + 1, width, listHeight);
        top = row.list.bottom() + 1 + kRowGap;
        result.rows.push_back(row);
    }
    // back() must not be called on an empty vector, so a count of zero gets its height from the
    // top margin.
    result.boxHeight = result.rows.empty() ? kFirstLabelTop + bottomSpacing
                                           : result.rows.back().list.bottom() + 1 + bottomSpacing;
    return result;
}

// With no included rows any_of gives false, and the row is disabled.
bool AECRefBuilderPresenter::VirtualRefRowEnabled(const std::vector<int>& includedRowStatuses) {
    return std::any_of(includedRowStatuses.begin(), includedRowStatuses.end(), [](int status) {
        return status != MTRX_DISABLED && status != MTRX_INVALID;
    });
}

}  // namespace processing
