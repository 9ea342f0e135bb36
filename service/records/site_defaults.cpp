/*
 * Starts from the defaults built into SiteValueDefaults and replaces those for which the registry
 * key yields a text. Without the key, the built-in set is returned as it is.
 */
#include "service/records/site_defaults.h"

#include <string>
#include <utility>

#include "platform/registry/registry.h"

SiteValueDefaults ReadSiteValueDefaults(const platform::registry::Registry& registry) {
    SiteValueDefaults defaults;
    const auto key = registry.OpenKey(platform::registry::Hive::LocalMachine, site_defaults::kKey);
    if (!key) {
        return defaults;
    }
    const std::pair<const char*, std::string*> values[] = {
        {"UserName", &defaults.userName},
        {"UserPass", &defaults.userPass},
        {"ManagerName", &defaults.managerName},
        {"ManagerPass", &defaults.managerPass},
        {"AdminName", &defaults.adminName},
        {"AdminPass", &defaults.adminPass},
        {"SNMPPublicCommunity", &defaults.snmpPublicCommunity},
        {"SNMPPrivateCommunity", &defaults.snmpPrivateCommunity},
    };
    for (const auto& [name, target] : values) {
        // Each value stands alone: one that cannot be read keeps its built-in text, so a key
        // holding just AdminName changes that field and no other.
        if (const auto text = key.Value().QueryString(name)) {
            *target = text.Value();
        }
    }
    return defaults;
}
