#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "console/diagnostics/report_rows.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace diagnostics {

// The report rows, read from the service's objects (each failing read throws
// shell::ServiceError, the rows read until then being dropped) or from the databases.

// One unit under its key.
UnitReport FillUnit(IQVXUnitObj& unit, const QString& key);
// `masterCaption`: the caption of the site's control-master unit ("<None>" without one).
SiteReportHeader FillSiteHeader(IQVXSite& site, const QString& masterCaption);
// The header, then the units of type 50 to 55, numbered from 1 across all types.
SiteReport FillSiteReport(IQVXSite& site, const QString& masterCaption);
std::vector<MacroDetailRow> FillMacroDetail(IQVXUnitObj& unit, IQVXMacro& macro);

// Every device of a known type by type name, then name, with its category; empty when the
// query fails.
std::vector<DeviceReportRow> ReadDeviceRows(const QSqlDatabase& database);
// The event log by time stamp.
std::vector<EventLogRow> ReadEventLogRows(const QSqlDatabase& database);

}  // namespace diagnostics
