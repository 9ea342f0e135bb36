#include "console/shell/status_display.h"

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

}  // namespace

QualityDisplay SiteQualityDisplay(int quality, bool hasComm) {
    const QualityLook& look = LookOf(quality);
    const bool notConnected = look.frameState == 1;
    return {QStringLiteral("Site Data: ") + QString::fromLatin1(look.word),
            QColor(look.lamp),
            notConnected && hasComm ? 0 : look.frameState};
}

QualityDisplay UnitQualityDisplay(int quality, bool unitComm) {
    if (quality == 5 && !unitComm) {
        return {QStringLiteral("Unit Data: Offline"), QColor(225, 0, 68), 0};
    }
    const QualityLook& look = LookOf(quality);
    return {QStringLiteral("Unit Data: ") + QString::fromLatin1(look.word), QColor(look.lamp), 0};
}

QString QualityToolTip(int quality, bool site, bool unitComm) {
    const std::size_t index = quality >= 0 && quality < 7 ? static_cast<std::size_t>(quality) : 0;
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

}  // namespace shell
