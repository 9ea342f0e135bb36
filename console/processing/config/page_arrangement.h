#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "service/idl/object_types.h"

namespace processing {

// The pages of the channel configuration dialog, in tab order.
enum class ConfigTab {
    AEC,
    NC,
    Filter,
    AGC,
    Gating,
    Delay,
    Compressor,
    TelcoSettings,
    TelcoMeters
};

inline constexpr int kConfigTabCount = 9;

// The tab's caption.
QString ConfigTabCaption(ConfigTab tab);

// The help topic a tab sets; none for a tab that leaves it as it is.
std::optional<int> ConfigTabHelpContext(ConfigTab tab);

// What the dialog shows for one channel: the tabs in order, the page the opening ordinal
// names (none: the first shown), the client size (empty: the design size) and whether the page
// sits at the top of its sheet instead of centred.
struct PageArrangement {
    std::vector<ConfigTab> tabs;
    std::optional<ConfigTab> current;
    QSize clientSize;
    bool pageAtTop = false;
    // A line input's one page is captioned "AGC".
    bool agcOnly = false;
};

inline constexpr QSize kChannelConfigDesignSize{964, 667};

PageArrangement ArrangePages(eGroup group, int unitType, int propId);

// "Channel Property Configuration: <name>", the group's name and number when the unit names
// the channel nothing.
QString ChannelConfigCaption(const QString& channelName, eGroup group, int channel);

}  // namespace processing
