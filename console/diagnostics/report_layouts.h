#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "console/diagnostics/band_renderer.h"
#include "console/diagnostics/report_rows.h"

namespace diagnostics {

// The seven reports' page layouts; `printed` is the time the footers show.
ReportLayout DeviceListLayout(const std::vector<DeviceReportRow>& rows, const QDateTime& printed);
ReportLayout EventLogLayout(const std::vector<EventLogRow>& rows, const QDateTime& printed);
ReportLayout MacroDetailLayout(const std::vector<MacroDetailRow>& rows, const QDateTime& printed);
ReportLayout ChannelRouteLayout(const ChannelRoutingReport& report, const QDateTime& printed);
ReportLayout UnitReportLayout(const UnitReport& unit, const QDateTime& printed);
ReportLayout SiteReportLayout(const SiteReport& site, const QDateTime& printed);
// `lines`: the log's lines, one per line break.
ReportLayout ConversionLogLayout(const QString& lines, const QDateTime& printed);

// "M/d/yy h:mm:ss AP" in the C locale.
QString FooterTime(const QDateTime& printed);

}  // namespace diagnostics
