#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tools {

// Gating group indices: 1-4 the internal groups, 5-8 the global groups A-D.
inline constexpr int kGatingGroupCount = 8;
inline constexpr int kInternalGatingGroups = 4;
inline constexpr int kLastMicOff = 0;
inline constexpr int kLastMicLastOn = 255;

// One input as the last-microphone lists see it: its group (0 with None set) and its name.
struct TMixerSelect {
    int group = 0;
    QString name;
};

struct LastMicEntry {
    QString text;
    int value;
};

// The rules of the gating builder without a display: the combos' items, the last-microphone
// lists, which controls are enabled, and the pixel layout of a controller row.
class GatingBuilderPresenter {
  public:
    static bool IsInternal(int group) { return group >= 1 && group <= kInternalGatingGroups; }

    // "All", then "1" to the number of inputs (internal groups) or to 8 (global groups).
    static QStringList MaxMicsItems(int group, int micInputs);

    // The item `MaxMics` selects; none when the value has no item.
    static std::optional<int> MaxMicsItem(int group, int micInputs, int maxMics);

    // "Off", the inputs of `group` in input order (input n at index n - 1 of `inputs`, an empty
    // name shown as "Input n"), "Last on".
    static std::vector<LastMicEntry> LastMicEntries(int group,
                                                    const std::vector<TMixerSelect>& inputs);

    // The entry whose value is `lastMicMode`; none when no entry has it.
    static std::optional<int> LastMicItem(const std::vector<LastMicEntry>& entries,
                                          int lastMicMode);

    // A group's name, first-microphone, maximum and last-microphone controls.
    static bool GroupControlsEnabled(bool presetMode, bool includedInPreset) {
        return !presetMode || includedInPreset;
    }

    // A row's group buttons: off with None set; in preset mode with a preset open only for an
    // input row the preset includes.
    static bool GroupButtonsEnabled(bool noneChecked,
                                    bool presetMode,
                                    bool presetOpen,
                                    bool rowIncluded) {
        return !noneChecked && !(presetMode && presetOpen && !rowIncluded);
    }

    struct RowLayout {
        QRect led, name, configure, none;
        std::array<QRect, kGatingGroupCount> groups;
        int height;
    };

    // A controller row with spacing `m`: every control 18 high at top m.
    static RowLayout ArrangeRow(int m);
};

}  // namespace tools
