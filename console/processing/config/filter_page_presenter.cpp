/*
 * Turns plain values into what a filter editing page displays: which editors a node type needs,
 * which types can be picked, one table row of text, the bypass state and a plot colour. The
 * functions touch no widget and keep no state between calls, so they can run in any order. A node
 * type is the index into both kArrangements and kTypeNames, so the two tables must keep the same
 * order and length. KnownType guards lookups with a caller's type, while the type lists index with
 * their own constants.
 */
#include "console/processing/config/filter_page_presenter.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace processing {

namespace {

constexpr unsigned kAllEditors = feHighLowPass | feQ | feBandwidth | feQLabel | feBandwidthLabel |
                                 feSlope | feNotchGain | feGain | feGainLabel;
// Crossover types reuse the two shared labels: the Q label captions the high/low list and the gain
// label captions the slope list.
constexpr unsigned kCrossoverShown = feSlope | feGainLabel | feQLabel | feHighLowPass;
constexpr unsigned kBandShown = feQ | feBandwidth | feQLabel | feBandwidthLabel | feGainLabel;

struct ArrangementRow {
    unsigned shown;
    const char* qLabel;
    const char* gainLabel;
};

// Indexed by type; microphones use the same rows without the slope and high/low lists.
constexpr std::array<ArrangementRow, 12> kArrangements{{
    {feGain | feGainLabel, "", "Gain"},  // none
    {0, "", ""},                         // all pass
    {0, "", ""},                         // low pass
    {0, "", ""},                         // high pass
    {feGain | feGainLabel, "", "Gain"},  // low shelving
    {feGain | feGainLabel, "", "Gain"},  // high shelving
    {kBandShown | feGain, "Q", "Gain"},  // PEQ
    {0, "", ""},                         // CD horn
    {kCrossoverShown, "High/Low", "Slope"},
    {kCrossoverShown, "High/Low", "Slope"},
    {kCrossoverShown, "High/Low", "Slope"},
    {kBandShown | feNotchGain, "Q", "Gain"},  // notch
}};

// Must match the positions of these types in the tables above and below.
constexpr int kCdHorn = 7;
constexpr int kLinkwitzRiley = 10;

struct TypeName {
    const char* choice;  // in the type list
    const char* row;     // in the table view
};

constexpr std::array<TypeName, 12> kTypeNames{{
    {"", ""},
    {"All Pass", "All-Pass"},
    {"Low Pass", "Low-Pass"},
    {"High Pass", "High-Pass"},
    {"Low Shelving", "Low-Shelving"},
    {"High Shelving", "High-Shelving"},
    {"PEQ", "PEQ"},
    {"CD Horn", "CD-Horn"},
    {"Bessel", "Bessel"},
    {"Butterworth", "Butterworth"},
    {"Linkwitz-Riley", "Linkwitz-Riley"},
    {"Notch", "Notch"},
}};

// Type numbers offered on a microphone. Type 0 is in neither list, so it can be displayed but not
// picked.
constexpr std::array<int, 5> kMicrophoneTypes = {6, 1, 2, 3, 11};
constexpr std::array<int, 11> kProcessingTypes = {6, 2, 3, 1, 5, 4, 7, 11, 9, 10, 8};

constexpr std::array<std::uint32_t, 8> kChannelColors = {
    0xFF0000,  // red
    0x008000,  // green
    0x0000FF,  // blue
    0xFF8000,  // orange
    0x008080,  // teal
    0x000080,  // navy
    0x800080,  // purple
    0x800000,  // maroon
};

bool KnownType(int type) {
    return type >= 0 && type < static_cast<int>(kArrangements.size());
}

QString Fixed2(double value) {
    return QString::number(value, 'f', 2);
}

}  // namespace

FilterEditorArrangement ArrangeFilterEditors(int type, bool microphone) {
    FilterEditorArrangement arrangement;
    // An unknown type gets the defaults: no editors, empty captions, no slopes and 20 to 20000 for
    // the frequency.
    if (!KnownType(type)) {
        return arrangement;
    }
    const ArrangementRow& row = kArrangements[static_cast<std::size_t>(type)];
    arrangement.shown = row.shown & kAllEditors;
    arrangement.qLabel = QString::fromLatin1(row.qLabel);
    arrangement.gainLabel = QString::fromLatin1(row.gainLabel);
    // Returns before the slopes and the narrower range are applied, so a CD horn type here would
    // still get 20 to 20000.
    if (microphone) {
        arrangement.shown &= ~(feSlope | feHighLowPass);
        return arrangement;
    }
    if (row.shown & feSlope) {
        // Linkwitz-Riley leaves out 18; the other two crossover types offer all three slopes.
        arrangement.slopes =
            type == kLinkwitzRiley ? std::vector<int>{12, 24} : std::vector<int>{12, 18, 24};
    }
    if (type == kCdHorn) {
        arrangement.frequencyMin = 500;
        arrangement.frequencyMax = 5000;
    }
    return arrangement;
}

std::vector<FilterTypeChoice> FilterTypeChoices(bool microphone) {
    std::vector<FilterTypeChoice> choices;
    const auto add = [&](int type) {
        choices.push_back(
            {QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)].choice), type});
    };
    if (microphone) {
        std::for_each(kMicrophoneTypes.begin(), kMicrophoneTypes.end(), add);
    } else {
        std::for_each(kProcessingTypes.begin(), kProcessingTypes.end(), add);
    }
    // Sorting moves each type number along with its name, so a list position is not a type. The
    // microphone list comes out as All Pass, High Pass, Low Pass, Notch, PEQ.
    std::sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return choices;
}

// Each type yields five items, with dashes for values it lacks, so the columns stay aligned. A PEQ
// at 1000 with gain 3, Q 1.4 and bandwidth 1 gives "PEQ,1000.00,3.00,1.40/1.00,Off".
// QString::number ignores the locale, so no decimal comma can split an item.
QString FilterRowText(const FilterRowValues& v) {
    const QString name = KnownType(v.type)
                             ? QString::fromLatin1(kTypeNames[static_cast<std::size_t>(v.type)].row)
                             : QString();
    const QString bypass = v.bypassed ? QStringLiteral("On") : QStringLiteral("Off");
    const QString none = QStringLiteral("-----");
    QStringList items = {name, Fixed2(v.frequency)};
    switch (v.type) {
        case 4:
        case 5:
            items << Fixed2(v.gain) << none;
            break;
        case 6:
            items << Fixed2(v.gain) << Fixed2(v.q) + '/' + Fixed2(v.bandwidth);
            break;
        case 8:
        case 9:
        case 10:
            items << QString::number(v.slope)
                  << (v.highLow == 2   ? QStringLiteral("Lowpass")
                      : v.highLow == 3 ? QStringLiteral("Highpass")
                                       : QString());
            break;
        case 11:
            // A notch has a fixed gain, so v.gain is ignored and the row reads -80.00.
            items << Fixed2(-80) << Fixed2(v.q) + '/' + Fixed2(v.bandwidth);
            break;
        default:
            items << none << none;
            break;
    }
    items << bypass;
    return items.join(',');
}

BypassSync SyncBypass(int nodes, int bypassedNodes) {
    // The test for nodes keeps an empty plot, where 0 equals 0, from counting as fully bypassed.
    if (nodes > 0 && bypassedNodes == nodes) {
        return {true, false, true};
    }
    // With 2 of 3 nodes bypassed the plot's flag is left alone; with no nodes it is cleared.
    return {false, true, nodes == 0 ? std::optional(false) : std::nullopt};
}

std::uint32_t FilterChannelColor(int index) {
    return index >= 0 && index < static_cast<int>(kChannelColors.size())
               ? kChannelColors[static_cast<std::size_t>(index)]
               : 0x000000;
}

}  // namespace processing
