#pragma once

#include <memory>

#include "service/objects/site_unit.h"

class CQVXSoftDict;

// The site's units as the service makes them: CCOMQVXUnitObj objects with the children their
// models have among the server's classes, checking their dictionaries with `softDict` (none:
// not checked).
SiteUnitFactory UnitObjFactory(std::shared_ptr<CQVXSoftDict> softDict = nullptr);
