/*
 * Sets the application-wide look and number format, then judges whether the font found keeps the
 * forms' proportions. LogFontStandIn reads back the font that PrepareApplication set and puts it
 * to HasDrawnMetrics, so it has to run after it. The verdict rests on a fixed table of family
 * names, not on measured widths.
 */
#include "console/shell/controls/application_style.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>
#include <QStyleFactory>
#include <array>
#include <clocale>

#include "console/shell/controls/form_scaling.h"
#include "platform/file/size_limit.h"
#include "platform/log/logger.h"

namespace controls {

namespace {

struct MetricFamily {
    const char* name;
    std::array<const char*, 3> faces;  // faces with its widths, the name itself first
};

// Free faces made with the widths of the fonts the forms name.
constexpr std::array<MetricFamily, 3> kMetricFamilies{{
    {"Arial", {"Arial", "Liberation Sans", "Arimo"}},
    {"Arial Narrow", {"Arial Narrow", "Liberation Sans Narrow", nullptr}},
    {"Tahoma", {"Tahoma", nullptr, nullptr}},
}};

}  // namespace

void PrepareApplication(const QString& name, const QString& fontName) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(name);
    QLocale::setDefault(QLocale::c());
    // Qt's application object adopts the environment's locale on Unix when constructed, so this
    // must come after it, or C functions could write 1.5 as 1,5.
    std::setlocale(LC_NUMERIC, "C");
    platform::file::FailWritesPastTheSizeLimit();
    QApplication::setFont(QFont(fontName, kFormPointSize));
    const QString scalingName = QStringLiteral("tessarynFormScaling");
    // The object name marks the scaler as installed: a second call adds no second filter.
    if (!qApp->findChild<QObject*>(scalingName, Qt::FindDirectChildrenOnly)) {
        auto* scaling = new FormScaling(qApp);
        scaling->setObjectName(scalingName);
        qApp->installEventFilter(scaling);
    }
}

// Arial resolved to Liberation Sans fails the direct comparison but matches a face in Arial's row:
// true. Resolved to DejaVu Sans it matches none: false. A family without a row passes only as
// itself.
bool HasDrawnMetrics(const QFont& font) {
    const QString asked = font.family();
    const QString resolved = QFontInfo(font).family();
    if (resolved.compare(asked, Qt::CaseInsensitive) == 0) {
        return true;
    }
    for (const MetricFamily& family : kMetricFamilies) {
        if (asked.compare(QLatin1String(family.name), Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const char* face : family.faces) {
            if (face && resolved.compare(QLatin1String(face), Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

void LogFontStandIn(const platform::log::Logger& log) {
    const QFont font = QApplication::font();
    if (HasDrawnMetrics(font)) {
        return;
    }
    log.Warning(QStringLiteral("The forms' font \"%1\" is shown in \"%2\", whose characters are "
                               "of other widths: texts may not fit their room (install "
                               "fonts-liberation2)")
                    .arg(font.family(), QFontInfo(font).family())
                    .toStdString());
}

}  // namespace controls
