/*
 * Decides what the channel configuration dialog shows for a channel, without touching a widget.
 * ArrangePages chooses tabs and size by group, then turns the opening ordinal into a current page
 * by looking it up in a table built for that group. Captions and help topics come from a fixed
 * table indexed by the tab's enumerator. The functions keep no state, so they can be called in any
 * order.
 */
#include "console/processing/config/page_arrangement.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/shell/qvx_utilities.h"
#include "service/idl/property_ord.h"

namespace processing {

namespace {

struct TabInfo {
    const char* caption;
    int helpContext;  // 0: left as it is
};

// Indexed by the ConfigTab value, so the rows must stay in enumerator order; a tab added in the
// middle of the enum needs its row at the same place.
constexpr std::array<TabInfo, kConfigTabCount> kTabs = {{
    {"AEC", 4},
    {"NC", 46},
    {"Filter", 29},
    {"AGC/ALC", 1},
    {"Gating", 31},
    {"Delay", 0},
    {"Compressor", 0},
    {"Telco Settings", 68},
    {"Telco Meters", 68},
}};

using OrdinalPage = std::pair<int, ConfigTab>;

// The page control sits at top 10; the dialog keeps 43 below it for the Close button.
constexpr int kPageControlTop = 10;
constexpr int kBelowPages = 43;

// The height adds the strip above and below the pages: a microphone's 552 becomes 10 + 552 + 43 =
// 605, while the width passes through unchanged.
QSize ClientSize(int width, int pagesHeight) {
    return {width, kPageControlTop + pagesHeight + kBelowPages};
}

// The first matching row wins, and an empty table always gives no page.
std::optional<ConfigTab> PageOfOrdinal(const std::vector<OrdinalPage>& table, int propId) {
    for (const auto& [ordinal, tab] : table) {
        if (ordinal == propId) {
            return tab;
        }
    }
    return std::nullopt;
}

}  // namespace

QString ConfigTabCaption(ConfigTab tab) {
    return QString::fromLatin1(kTabs.at(static_cast<std::size_t>(tab)).caption);
}

std::optional<int> ConfigTabHelpContext(ConfigTab tab) {
    const int context = kTabs.at(static_cast<std::size_t>(tab)).helpContext;
    // Turns the table's 0 into an empty optional, so Delay and Compressor give no topic while
    // Gating gives 31.
    return context ? std::optional(context) : std::nullopt;
}

PageArrangement ArrangePages(eGroup group, int unitType, int propId) {
    using T = ConfigTab;
    PageArrangement arrangement;
    std::vector<OrdinalPage> ordinals;
    switch (group) {
        case grp_M:
            // Units of type 55 have no echo or noise canceller on their microphones.
            if (unitType == ID_DovranceMorkUnit) {
                arrangement.tabs = {T::Filter, T::AGC, T::Gating};
            } else {
                arrangement.tabs = {T::AEC, T::NC, T::Filter, T::AGC, T::Gating};
            }
            // Two ordinals may lead to the same page, as PRP_AGC and PRP_SLVL do. The AEC and NC
            // rows stay in for type 55 as well, because the check after the switch drops pages
            // that are not among the tabs.
            ordinals = {{PRP_GATESTATUS, T::Gating},
                        {PRP_AGC, T::AGC},
                        {PRP_SLVL, T::AGC},
                        {PRP_AEC, T::AEC},
                        {PRP_NCSEL, T::NC},
                        {PRP_FILTERPROPID, T::Filter}};
            arrangement.clientSize = ClientSize(818, 552);
            break;
        case grp_P:
            arrangement.tabs = {T::Filter, T::Delay, T::Compressor};
            ordinals = {{PRP_FILTERPROPID, T::Filter},
                        {PRP_COMPSELECT, T::Compressor},
                        {PRP_DELAYSELECT, T::Delay}};
            arrangement.clientSize = ClientSize(620, 580);
            break;
        case grp_L:
            // No ordinals are listed for this group, so whichever one is passed, the single AGC
            // tab becomes current.
            arrangement.tabs = {T::AGC};
            arrangement.clientSize = ClientSize(383, 425);
            arrangement.pageAtTop = true;
            arrangement.agcOnly = true;
            break;
        case grp_TELCORX:
            arrangement.tabs = {T::NC, T::TelcoSettings, T::TelcoMeters};
            ordinals = {{PRP_NCSEL, T::NC},
                        {PRP_AUTOANSWER, T::TelcoSettings},
                        {PRP_AUTODISCONNECT, T::TelcoSettings},
                        {PRP_RINGER, T::TelcoSettings}};
            arrangement.clientSize = ClientSize(550, 560);
            break;
        default:
            // An unknown group returns here with no tabs, no current page and an empty size. It
            // must not go on, since `front` on an empty vector is undefined.
            return arrangement;
    }
    // For a microphone, PRP_GATESTATUS opens Gating; on type 55, PRP_AEC finds the AEC page, which
    // is not among the tabs, so Filter opens instead.
    const std::optional<ConfigTab> named = PageOfOrdinal(ordinals, propId);
    // An ordinal naming a hidden page (AEC or NC on type 55) leaves the first tab current.
    if (named && std::find(arrangement.tabs.begin(), arrangement.tabs.end(), *named) !=
                     arrangement.tabs.end()) {
        arrangement.current = named;
    } else {
        arrangement.current = arrangement.tabs.front();
    }
    return arrangement;
}

QString ChannelConfigCaption(const QString& channelName, eGroup group, int channel) {
    const QString name = channelName.isEmpty()
                             ? QStringLiteral("%1 %2").arg(shell::GroupName(group)).arg(channel)
                             : channelName;
    return QStringLiteral("Channel Property Configuration: %1").arg(name);
}

}  // namespace processing
