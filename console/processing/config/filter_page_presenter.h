#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace processing {

// The editors of the Filter page whose presence depends on the active node's type.
enum FilterEditor : unsigned {
    feHighLowPass = 1u << 0,
    feQ = 1u << 1,
    feBandwidth = 1u << 2,
    feQLabel = 1u << 3,
    feBandwidthLabel = 1u << 4,
    feSlope = 1u << 5,
    feNotchGain = 1u << 6,  // the fixed "-80" field
    feGain = 1u << 7,
    feGainLabel = 1u << 8,
};

// Which editors a type shows (the rest are hidden), the captions of the two shared labels (empty:
// left as they are), the slopes offered and the frequency range.
struct FilterEditorArrangement {
    unsigned shown = 0;
    QString qLabel;
    QString gainLabel;
    std::vector<int> slopes;
    double frequencyMin = 20;
    double frequencyMax = 20000;
};

// The editors for a node type on a microphone (`microphone`) or a processing channel.
FilterEditorArrangement ArrangeFilterEditors(int type, bool microphone);

struct FilterTypeChoice {
    QString name;
    int type;
};

// The types the type list offers, sorted by name as the list shows them.
std::vector<FilterTypeChoice> FilterTypeChoices(bool microphone);

// The values of one section as the table view shows them.
struct FilterRowValues {
    int type = 0;
    double frequency = 0;
    double gain = 0;
    double q = 0;
    double bandwidth = 0;
    int slope = 12;
    int highLow = 2;
    bool bypassed = false;
};

// The table row of a section after its caption: comma-separated sub-items.
QString FilterRowText(const FilterRowValues& values);

// What the page makes of the bypass flags of the active plot's nodes.
struct BypassSync {
    bool bypassAllDown;
    bool bypassEnabled;
    // The plot's bypass-all to set, when it is to be set.
    std::optional<bool> setBypassAll;
};

BypassSync SyncBypass(int nodes, int bypassedNodes);

// The colour (0xRRGGBB) of processing channel entry `index` (channel index + 1).
std::uint32_t FilterChannelColor(int index);

inline constexpr std::uint32_t kMicrophonePlotColor = 0x008000;
inline constexpr std::uint32_t kActiveNodeColor = 0x00FF00;
inline constexpr std::uint32_t kBypassColor = 0x808080;

}  // namespace processing
