#pragma once

#include <string_view>

#include "service/records/site_values_record.h"

namespace platform::registry {
class Registry;
}

// Where a site's built-in accounts and communities can be replaced: values of
// HKEY_LOCAL_MACHINE\Software\Tessaryn\Dormane\SiteDefaults, named as the record's fields.
namespace site_defaults {
inline constexpr std::string_view kKey = "Software\\Tessaryn\\Dormane\\SiteDefaults";
}  // namespace site_defaults

// The accounts and communities of a new record: the registry's SiteDefaults values where they
// are set, else the built-in ones. Reads the registry: call it without holding a tree lock.
SiteValueDefaults ReadSiteValueDefaults(const platform::registry::Registry& registry);
