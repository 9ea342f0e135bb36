/*
 * Decides which columns of a device row belong to which device type and converts a microphone's
 * equaliser between its flat columns and a list of filters. Columns are looked up by name, and the
 * filter slots are then reached by arithmetic from the first one, so saving, storing and loading
 * agree on one layout. The remaining rules step the coarse gain switch and decide whether leaving
 * a tree node asks first. No state is kept between calls.
 */
#include "console/diagnostics/av_device_rules.h"

#include <algorithm>

namespace diagnostics {

namespace {

// The lookup result is dereferenced unchecked, so `name` must be a column that DeviceColumnIndex
// knows.
int Column(const char* name) {
    return *DeviceColumnIndex(QLatin1String(name));
}

constexpr std::array<const char*, 15> kMicrophoneColumns{"dp_phantom_power",
                                                         "dp_ptt_mode",
                                                         "dp_ptt_threshold",
                                                         "dp_gain_use1",
                                                         "dp_gain_fine1",
                                                         "dp_gain_course1",
                                                         "dp_gain_use3",
                                                         "dp_gain_fine3",
                                                         "dp_gain_course3",
                                                         "dp_gain_use6",
                                                         "dp_gain_fine6",
                                                         "dp_gain_course6",
                                                         "dp_gain_use9",
                                                         "dp_gain_fine9",
                                                         "dp_gain_course9"};

// The five columns of a filter slot follow one another from dp_use_filter1 on.
enum FilterField { kUse, kFilterType, kFrequency, kGain, kBandwidth, kFieldCount };

// `slot` counts from 1. The gain of slot 3 lies (3 - 1) * 5 + 3 = 13 columns after dp_use_filter1,
// so the order of FilterField must match the order of the columns.
std::size_t FilterColumn(int slot, FilterField field) {
    return static_cast<std::size_t>(Column("dp_use_filter1") + (slot - 1) * kFieldCount + field);
}

}  // namespace

// The result depends on the side the switch comes from: typing 30 gives 35 from label 14 (21, 28,
// 35) but 28 from label 50 (41, 35, 28). Values beyond the ends stop at 0 or 56.
int CoarseStep(int label, int typed) {
    auto pos = static_cast<std::size_t>(
        std::find(kCoarseLabels.begin(), kCoarseLabels.end(), label) - kCoarseLabels.begin());
    // A label not in the table starts the walk from the first one, 0.
    if (pos == kCoarseLabels.size()) {
        pos = 0;
    }
    if (kCoarseLabels[pos] < typed) {
        while (pos + 1 < kCoarseLabels.size() && kCoarseLabels[pos] < typed) {
            ++pos;
        }
    } else {
        while (pos > 0 && kCoarseLabels[pos] > typed) {
            --pos;
        }
    }
    return kCoarseLabels[pos];
}

bool AsksBeforeLeaving(const NodeRef& from, const NodeRef& to) {
    // A category node qualifies by its kind alone, whatever its value; a device node does not, so
    // moving to or from a single microphone still asks.
    const auto microphoneBrowse = [](const NodeRef& node) {
        return (node.kind == NodeRef::Kind::Type && node.value == kMicrophone) ||
               node.kind == NodeRef::Kind::Category;
    };
    return !(microphoneBrowse(from) && microphoneBrowse(to));
}

// A microphone gets 6 common columns, 15 of its own and 4 * 5 filter columns, 41 in all, or 42 in
// master edit. An unknown type gets just the common ones.
std::vector<int> WrittenColumns(int type, bool masterEdit) {
    std::vector<int> columns{
        kColName, kColPrice, kColModel, kColManufacturer, kColType, kColSubtype};
    if (masterEdit) {
        columns.push_back(kColReadOnly);
    }
    const auto add = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            columns.push_back(Column(name));
        }
    };
    switch (type) {
        case kMicrophone:
            for (const char* name : kMicrophoneColumns) {
                columns.push_back(Column(name));
            }
            for (int slot = 1; slot <= kFilterSlots; ++slot) {
                for (int field = kUse; field < kFieldCount; ++field) {
                    columns.push_back(
                        static_cast<int>(FilterColumn(slot, static_cast<FilterField>(field))));
                }
            }
            break;
        case kDvdCd:
            add({"dp_stereo_input", "dp_input_gain"});
            break;
        case kVideoCodec:
        case kVcr:
        case kSoundCard:
            add({"dp_output_gain", "dp_stereo_output", "dp_stereo_input", "dp_input_gain"});
            break;
        case kAmplifier:
            add({"dp_channels", "dp_output_gain"});
            break;
        default:
            break;
    }
    return columns;
}

// Filters after the fourth are dropped. A slot left without a filter loses only its use flag; its
// other four columns keep their old values, which LoadFilterSlots skips.
void StoreFilterSlots(DeviceRow& row, const std::vector<FilterSlot>& nodes) {
    for (int slot = 1; slot <= kFilterSlots; ++slot) {
        row[FilterColumn(slot, kUse)] = false;
    }
    for (int slot = 1; slot <= kFilterSlots && slot <= static_cast<int>(nodes.size()); ++slot) {
        const FilterSlot& node = nodes[static_cast<std::size_t>(slot - 1)];
        row[FilterColumn(slot, kUse)] = node.enabled;
        row[FilterColumn(slot, kFilterType)] = node.type;
        row[FilterColumn(slot, kFrequency)] = node.frequency;
        row[FilterColumn(slot, kGain)] = node.gain;
        row[FilterColumn(slot, kBandwidth)] = node.bandwidth;
    }
}

// Gaps close up: with slots 1 and 3 in use the list has two entries, and storing it again puts
// them into slots 1 and 2.
std::vector<FilterSlot> LoadFilterSlots(const DeviceRow& row) {
    std::vector<FilterSlot> inUse;
    for (int slot = 1; slot <= kFilterSlots; ++slot) {
        if (!row[FilterColumn(slot, kUse)].toBool()) {
            continue;
        }
        inUse.push_back({true,
                         row[FilterColumn(slot, kFilterType)].toInt(),
                         row[FilterColumn(slot, kFrequency)].toDouble(),
                         row[FilterColumn(slot, kGain)].toDouble(),
                         row[FilterColumn(slot, kBandwidth)].toDouble()});
    }
    return inUse;
}

}  // namespace diagnostics
