#pragma once

#include "service/objects/site_unit.h"

// The site's units as the service makes them: CCOMQVXUnitObj objects with the children their
// models have among the server's classes.
SiteUnitFactory UnitObjFactory();
