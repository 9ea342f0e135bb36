/*
 * Turns the state of the selected site and unit into what the status bar shows: panel texts, lamp
 * colours, tool tips and panel widths. The quality functions look a number from 0 to 6 up in
 * parallel tables, which must stay in the same order and of the same length; any other number is
 * read as 0. The width calculation stands apart from these and works on pixel counts alone.
 * Nothing here keeps state between calls.
 */
#include "console/shell/status_display.h"

#include <algorithm>
#include <array>

namespace shell {

namespace {

struct QualityLook {
    const char* word;
    QRgb lamp;
    int frameState;
};

// By quality 0 to 6; 0 to 2 set the frame to "Not Connected" only without communication.
constexpr std::array<QualityLook, 7> kQualityLooks{{
    {"Default", qRgb(0, 85, 0), 1},
    {"Default", qRgb(0, 85, 0), 1},
    {"Default", qRgb(0, 85, 0), 1},
    {"Pending", qRgb(255, 255, 0), 2},
    {"Pending", qRgb(255, 255, 0), 2},
    {"Error", qRgb(255, 0, 255), 3},
    {"Good", qRgb(0, 255, 0), 3},
}};

constexpr std::array<const char*, 7> kQualityWords{
    "Unknown", "Default", "Cache", "Pending up", "Pending down", "Current error", "Current"};

// What each quality means, by quality 0 to 6, of the site's data or one unit's.
constexpr std::array<const char*, 7> kQualityMeanings{
    "has no values yet",
    "holds the document's own values: nothing has been read from or sent to the units",
    "holds values kept from an earlier connection",
    "is being sent to the units",
    "is being read from the units",
    "is connected, but some objects did not take or give their values",
    "agrees with the units",
};

const QualityLook& LookOf(int quality) {
    return kQualityLooks[quality >= 0 && quality < 7 ? static_cast<std::size_t>(quality) : 0];
}

// Takes up to `shortfall` pixels from `widths`, each down to its panel's `floor`, by like shares
// of what each can give, rounded so that together they give all they are asked; returns what
// they gave.
int GiveWay(int shortfall,
            const std::vector<StatusPanelRoom>& panels,
            int StatusPanelRoom::*floor,
            std::vector<int>& widths) {
    const auto canGive = [&](std::size_t i) { return std::max(widths[i] - panels[i].*floor, 0); };
    int givable = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        givable += canGive(i);
    }
    // A negative shortfall means there is room to spare and takes nothing; one beyond what the
    // panels can give is cut to that sum.
    const int giving = std::clamp(shortfall, 0, givable);
    int offered = 0;
    int given = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        offered += canGive(i);
        // Rounding the running total instead of each share loses no pixel. With 10 to take from
        // three panels that can give 5 each, the totals are 3, 6 and 10, so the panels give 3, 3
        // and 4. The sum in `offered` must grow before widths[i] shrinks, since canGive reads the
        // current width.
        const int upTo = givable > 0 ? giving * offered / givable : 0;
        widths[i] -= upTo - given;
        given = upTo;
    }
    return giving;
}

}  // namespace

QualityDisplay SiteQualityDisplay(int quality, bool hasComm) {
    const QualityLook& look = LookOf(quality);
    const bool notConnected = look.frameState == 1;
    // Quality 1 gives frame state 1 without communication, but 0 with it, so the frame keeps what
    // it shows; states 2 and 3 pass through either way.
    return {QStringLiteral("Site Data: ") + QString::fromLatin1(look.word),
            QColor(look.lamp),
            notConnected && hasComm ? 0 : look.frameState};
}

QualityDisplay UnitQualityDisplay(int quality, bool unitComm) {
    // Quality 5 covers two cases for a unit: one that communicates shows "Error", one that does
    // not shows "Offline" in its own colour. The frame state stays 0, as the frame belongs to the
    // site.
    if (quality == 5 && !unitComm) {
        return {QStringLiteral("Unit Data: Offline"), QColor(225, 0, 68), 0};
    }
    const QualityLook& look = LookOf(quality);
    return {QStringLiteral("Unit Data: ") + QString::fromLatin1(look.word), QColor(look.lamp), 0};
}

QString QualityToolTip(int quality, bool site, bool unitComm) {
    const std::size_t index = quality >= 0 && quality < 7 ? static_cast<std::size_t>(quality) : 0;
    // This must match the "Offline" case of UnitQualityDisplay, so that lamp and tip agree; a site
    // has no such case.
    if (!site && quality == 5 && !unitComm) {
        return QStringLiteral("The unit does not answer. Click to see why.");
    }
    const QString subject =
        site ? QStringLiteral("The site's data ") : QStringLiteral("The unit's data ");
    QString tip = subject + QString::fromLatin1(kQualityMeanings[index]) + QLatin1Char('.');
    if (quality == 5) {
        tip += QStringLiteral(" Click to see which and why.");
    }
    return tip;
}

QString QualityWord(int quality) {
    return QString::fromLatin1(
        kQualityWords[quality >= 0 && quality < 7 ? static_cast<std::size_t>(quality) : 0]);
}

QString ModePanelText(bool unitSelected, TModeType mode) {
    if (!unitSelected) {
        return QStringLiteral("Mode:");
    }
    switch (mode) {
        case mtPreset:
            return QStringLiteral("Mode: Preset");
        case mtDebug:
            return QStringLiteral("Mode: Debug");
        // Both modes leave the switch for the shared text below, as does a value outside the
        // enumeration.
        case mtConfig:
        case mtMacro:
            break;
    }
    return QStringLiteral("Mode: Configuration");
}

QString SiteUnitPanelText(const QString* siteCaption, const QString* unitCaption, int deviceId) {
    if (!siteCaption) {
        return QStringLiteral("Site: None    Unit: None");
    }
    if (!unitCaption) {
        return QStringLiteral("Site: ") + *siteCaption + QStringLiteral("     Unit: None");
    }
    return QStringLiteral("Site: ") + *siteCaption +
           QStringLiteral("    Unit: %1 (Device ID %2)").arg(*unitCaption).arg(deviceId);
}

std::vector<int> StatusPanelWidths(int room,
                                   int names,
                                   const std::vector<StatusPanelRoom>& panels) {
    std::vector<int> widths;
    // Counts the pixels missing once the names and all panels have their wish; it stays negative
    // while everything fits.
    int shortfall = names - room;
    for (const StatusPanelRoom& panel : panels) {
        // Starting at the largest of the three keeps a panel drawn too narrow for its texts from
        // starting below either floor.
        widths.push_back(std::max({panel.drawn, panel.need, panel.least}));
        shortfall += widths.back();
    }
    // The order matters: texts are shortened only when the spare width is used up. With room 300,
    // names 200 and two panels of least 20, need 60 and drawn 100, the shortfall is 100. The first
    // pass takes 80, leaving 60 each; the second takes the other 20, leaving 50 each. What is
    // still missing after both passes is left to the names.
    for (const auto floor : {&StatusPanelRoom::need, &StatusPanelRoom::least}) {
        shortfall -= GiveWay(shortfall, panels, floor, widths);
    }
    return widths;
}

}  // namespace shell
