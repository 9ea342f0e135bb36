/*
 * Builds the items of the gating combos, finds the item for a stored value and lays out a
 * controller row, all from the arguments alone. MaxMicsItem takes its range from MaxMicsItems,
 * while LastMicItem searches a list LastMicEntries made, so each must get the same inputs as the
 * combo on screen. TGatingController places its controls by ArrangeRow.
 */
#include "console/tools/gating_builder_presenter.h"

namespace tools {

namespace {

constexpr int kControlHeight = 18;
constexpr int kGlobalMaxMics = 8;

// Left edge + width, as the row's positions count them.
int RightOf(const QRect& rect) {
    // QRect::right() would give one pixel less, x + width - 1.
    return rect.x() + rect.width();
}

}  // namespace

QStringList GatingBuilderPresenter::MaxMicsItems(int group, int micInputs) {
    QStringList items{QStringLiteral("All")};
    const int count = IsInternal(group) ? micInputs : kGlobalMaxMics;
    for (int n = 1; n <= count; ++n) {
        items << QString::number(n);
    }
    return items;
}

std::optional<int> GatingBuilderPresenter::MaxMicsItem(int group, int micInputs, int maxMics) {
    // Index and value coincide: an internal group with 4 inputs has 5 items, so 4 selects item 4
    // and 5 has none.
    if (maxMics < 0 || maxMics >= MaxMicsItems(group, micInputs).size()) {
        return std::nullopt;
    }
    return maxMics;
}

std::vector<LastMicEntry> GatingBuilderPresenter::LastMicEntries(
    int group, const std::vector<TMixerSelect>& inputs) {
    std::vector<LastMicEntry> entries{{QStringLiteral("Off"), kLastMicOff}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const int input = static_cast<int>(i) + 1;
        if (inputs[i].group == group) {
            entries.push_back(
                {inputs[i].name.isEmpty() ? QStringLiteral("Input %1").arg(input) : inputs[i].name,
                 input});
        }
    }
    entries.push_back({QStringLiteral("Last on"), kLastMicLastOn});
    return entries;
}

std::optional<int> GatingBuilderPresenter::LastMicItem(const std::vector<LastMicEntry>& entries,
                                                       int lastMicMode) {
    // Values are input numbers, not positions: with inputs 2 and 5 listed they are 0, 2, 5, 255,
    // and mode 5 gives item 2.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == lastMicMode) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

GatingBuilderPresenter::RowLayout GatingBuilderPresenter::ArrangeRow(int m) {
    RowLayout row;
    row.led = QRect(m, m, 18, kControlHeight);
    row.name = QRect(m + RightOf(row.led), m, 150, kControlHeight);
    row.configure = QRect(m + RightOf(row.name), m, 100, kControlHeight);
    row.none = QRect(RightOf(row.configure) + 3 * m, m, 18, kControlHeight);
    for (int j = 1; j <= kGatingGroupCount; ++j) {
        // The extra m sets the global groups apart: with m = 4, button 4 starts at 398 and button
        // 5 at 420.
        const int gap = j <= kInternalGatingGroups ? 4 * m : 5 * m;
        row.groups[static_cast<std::size_t>(j - 1)] =
            QRect(RightOf(row.none) + j * 18 + gap, m, 18, kControlHeight);
    }
    row.height = 2 * m + kControlHeight;
    return row;
}

}  // namespace tools
