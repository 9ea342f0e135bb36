#pragma once

#include <QString>

namespace shell {

class TQVXSiteItem;
class TQVXUnitItem;

// What stands behind a site's or unit's data quality, for the operator: the site's quality
// and last reported error, then each unit (or only `unit`) that is not current with its
// quality, its own last error and its objects that are not current either. Reads the service's
// objects; GUI thread.
QString QualityReport(const TQVXSiteItem& site, const TQVXUnitItem* unit = nullptr);

}  // namespace shell
