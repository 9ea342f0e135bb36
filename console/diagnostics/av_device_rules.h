#pragma once

#include <QString>
#include <array>
#include <vector>

#include "console/diagnostics/av_device_columns.h"

namespace diagnostics {

// Device type codes the page knows.
enum DeviceType : int {
    kMicrophone = 1,
    kDvdCd = 2,
    kVideoCodec = 3,
    kVcr = 4,
    kSoundCard = 5,
    kAmplifier = 6,
};

// The one microphone category with push-to-talk settings.
inline constexpr int kPushToTalkCategory = 3;

// The coarse gain switch's nine labels, in dB.
inline constexpr std::array<int, 9> kCoarseLabels{0, 7, 14, 21, 28, 35, 41, 50, 56};

// The label the coarse switch ends on when the spin is typed to `typed` while the switch shows
// `label`: it steps upward while its label is below the value, or downward while above it.
int CoarseStep(int label, int typed);

// The amplifier's channel counts, in the order of its box.
inline constexpr std::array<int, 5> kChannelCounts{1, 2, 4, 6, 8};

// A tree node's record: its kind and the type code, category code or dp_id.
struct NodeRef {
    enum class Kind { Type = 0, Category = 1, Device = 2 };
    Kind kind = Kind::Type;
    qint64 value = 0;

    bool operator==(const NodeRef&) const = default;
};

// Whether leaving `from` for `to` with an edit pending asks "Save Changes?": not when both are
// the microphone type node or one of its categories.
bool AsksBeforeLeaving(const NodeRef& from, const NodeRef& to);

// The columns a save writes for a device of `type`: the common ones, dp_readonly in master
// edit, and the type's own.
std::vector<int> WrittenColumns(int type, bool masterEdit);

// One equaliser filter of a microphone.
struct FilterSlot {
    bool enabled = true;
    int type = 6;
    double frequency = 1000;
    double gain = 0;
    double bandwidth = 1;
};

inline constexpr int kFilterSlots = 4;

// Clears the four slots' use columns, then fills slot 1 to 4 from `nodes` in order.
void StoreFilterSlots(DeviceRow& row, const std::vector<FilterSlot>& nodes);

// The slots in use, in slot order.
std::vector<FilterSlot> LoadFilterSlots(const DeviceRow& row);

// The sub-folders of the export folder, by device type code; 0 is the whole library's.
inline constexpr std::array<const char*, 7> kExportFolders{
    "All", "Microphone", "DVD_CD", "Video Codecs", "VCR", "Sound Card", "Amplifier"};

}  // namespace diagnostics
