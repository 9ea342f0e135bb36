#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace processing {

inline constexpr int kAecMicRows = 8;
inline constexpr int kAecVirtualRefRows = 4;

// How the reference builder shows a unit type.
struct AecRefLayout {
    int micRows = kAecMicRows;
    bool leftSection = true;
    bool trackingBox = true;
    bool legend = true;
    QString referencesCaption;
};

// One entry of a microphone's reference list: its text and group × 256 + channel.
struct AecReferenceItem {
    QString text;
    int number = 0;
};

struct AecRow {
    QRect label;
    QRect list;
};

// The rows of one box and the height the box takes.
struct AecRows {
    std::vector<AecRow> rows;
    int boxHeight = 0;
};

// The rules of the echo-canceller reference builder without a display: the layout by unit
// type, the reference items and the tracking lists, the boxes' rows and which rows a preset
// being edited leaves enabled.
class AECRefBuilderPresenter {
  public:
    // None for a unit type outside 50-55.
    static std::optional<AecRefLayout> LayoutOf(int unitType);

    static int ItemNumber(int group, int channel) { return group * 256 + channel; }

    static int GroupOf(int number) { return number / 256; }

    static int ChannelOf(int number) { return number & 255; }

    // The outputs, expansion-bus references and virtual references by name, an empty name
    // given as "Output %d", "Ebus Ref. %d" or "Virtual Ref. %d".
    static std::vector<AecReferenceItem> ReferenceItems(const QStringList& outputs,
                                                        const QStringList& ebusRefs,
                                                        const QStringList& virtualRefs);

    // The index of the item numbered `number`; none when no item has it.
    static std::optional<int> ItemIndex(const std::vector<AecReferenceItem>& items, int number);

    // A virtual reference's list: "None", then the outputs named as in ReferenceItems.
    static QStringList TrackingItems(const QStringList& outputs);

    // `count` label-over-list rows in a box `boxWidth` wide: the first label at (6, 15), each
    // list directly under its label, each next label 6 below the list above; the box ends
    // `bottomSpacing` below the last list.
    static AecRows ArrangeRows(
        int boxWidth, int count, int labelHeight, int listHeight, int bottomSpacing);

    // A virtual reference's row in a preset being edited: enabled when one of the rows the
    // preset includes routes into its column (a crosspoint status other than 0 and 6).
    static bool VirtualRefRowEnabled(const std::vector<int>& includedRowStatuses);
};

}  // namespace processing
