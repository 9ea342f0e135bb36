/*
 * Computes where everything on a label-editor page goes, as plain data, without making a widget or
 * asking the unit. LayoutLabelPage walks kSections in order with a running y, while
 * SectionChannels gives the numbers each section shows and Caption turns them into text. The
 * section index ties these together: the table, the switch and the special cases in the loop count
 * on the same order, so moving or adding a section means changing each of them.
 */
#include "console/views/label_editor_layout.h"

namespace views {

namespace {

constexpr int kLabelWidth = 150;
constexpr int kBusFirstToBus = 12;

// BusLetters start at O and BlockLetters at A, so number 3 reads Q in one and C in the other.
enum class Numbering { Numbers, BusLetters, BlockLetters };

struct SectionSpec {
    eGroup group;
    const char* heading;
    const char* prefix;
    Numbering numbering;
    int column;  // 0 sources, 2 destinations
};

// In building order: the sources down column 0, the destinations down column 2.
constexpr std::array<SectionSpec, kLabelSections> kSections{{
    {grp_M, "Microphones", "Mic", Numbering::Numbers, 0},
    {grp_L, "Line Inputs", "Input", Numbering::Numbers, 0},
    {grp_TELCORX, "Telco RX", "Telco RX", Numbering::Numbers, 0},
    {grp_E, "EBus Input", "From EBus", Numbering::BusLetters, 0},
    {grp_P, "Processes", "Process", Numbering::BlockLetters, 0},
    {grp_F, "Faders", "Fader", Numbering::Numbers, 0},
    {grp_O, "Line Outputs", "Output", Numbering::Numbers, 2},
    {grp_TELCOTX, "Telco Tx", "Telco Tx", Numbering::Numbers, 2},
    {grp_E, "EBus Output", "To EBus", Numbering::BusLetters, 2},
}};

QString Caption(const SectionSpec& spec, int number) {
    switch (spec.numbering) {
        case Numbering::BusLetters:
            return QStringLiteral("%1 %2").arg(QString::fromLatin1(spec.prefix),
                                               QString(QChar(u'O' + number - 1)));
        case Numbering::BlockLetters:
            return QStringLiteral("%1 %2").arg(QString::fromLatin1(spec.prefix),
                                               QString(QChar(u'A' + number - 1)));
        case Numbering::Numbers:
            break;
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(spec.prefix)).arg(number);
}

// The channels of a section: (first number shown, count).
std::pair<int, int> SectionChannels(int section, const LabelChannelCounts& c) {
    switch (section) {
        case 0:
            return {1, c.mics};
        case 1:
            // Lines are numbered on from the microphones: with 8 microphones and 4 lines they are
            // 9 to 12, and their names are addressed by those numbers too.
            return {c.mics + 1, c.lines};
        case 2:
            return {1, c.telcoRx};
        case 3:
            return {1, c.bus};
        case 4:
            return {1, c.processing};
        case 5:
            return {1, c.faders};
        case 6:
            return {1, c.outputs};
        case 7:
            return {1, c.telcoTx};
        default:
            return {1, c.bus};
    }
}

}  // namespace

LabelPageLayout LayoutLabelPage(int unitType,
                                const LabelChannelCounts& counts,
                                int spacing,
                                int rowHeight) {
    const int s = spacing;
    const int h = rowHeight;
    LabelPageLayout page;
    // With spacing 10 the columns start at 0, 170, 320 and 490, and each field is 140 wide.
    page.columns = {0, kLabelWidth + 2 * s, 2 * (kLabelWidth + s), 3 * kLabelWidth + 4 * s};
    const int top = 2 * h;
    const int width = kLabelWidth - s;
    int y = top;
    for (int section = 0; section < kLabelSections; ++section) {
        const SectionSpec& spec = kSections[static_cast<std::size_t>(section)];
        // The destinations start beside the sources they mirror.
        if (section == 6) {
            y = top;
        } else if (section == 7) {
            // Reads a top stored earlier in this loop, so the Telco RX and EBus Input sections
            // must be built before their counterparts.
            y = page.sectionTops[2];
        } else if (section == 8) {
            y = page.sectionTops[3];
        }
        // Stored even when the section has no channels, because a destination may still align to
        // it.
        page.sectionTops[static_cast<std::size_t>(section)] = y;
        const auto [first, count] = SectionChannels(section, counts);
        const int labelX = page.columns[static_cast<std::size_t>(spec.column)];
        const int editX = page.columns[static_cast<std::size_t>(spec.column + 1)];
        if (count > 0) {
            page.headings.push_back(
                {section, QString::fromLatin1(spec.heading), QRect(labelX, y, width, h)});
            // No spacing follows a heading. With height 20 and spacing 5, two microphones put the
            // heading at 40, rows at 60 and 85, and the next section at 110.
            y += h;
            for (int i = 0; i < count; ++i) {
                const int number = first + i;
                // The first EBus Output row addresses channel 13 in the child lookup, yet is
                // captioned O and announced as 1.
                const int channel = section == 8 ? number + kBusFirstToBus : number;
                page.rows.push_back({section,
                                     spec.group,
                                     static_cast<short>(channel),
                                     static_cast<short>(number),
                                     Caption(spec, number),
                                     QRect(labelX, y, width, h),
                                     QRect(editX, y, width, h)});
                y += h + s;
            }
        }
        // Added even when there are no line inputs; it moves the later sources down a row, and the
        // destinations aligned to them as well.
        if (section == 1 && (unitType == ID_QVXTykUnit || unitType == ID_DovranceSarnUnit)) {
            y += h;
        }
        // The maximum is needed because y jumps back up for the destinations; it includes the
        // spacing after the last row.
        page.bottom = std::max(page.bottom, y);
    }
    return page;
}

int LabelSectionOfGroup(eGroup group) {
    // Leaves out the last section, which shares its group with EBus Input, so grp_E gives 3.
    for (int section = 0; section < 8; ++section) {
        if (kSections[static_cast<std::size_t>(section)].group == group) {
            return section;
        }
    }
    return -1;
}

}  // namespace views
