#include "service/host/damage_log.h"

#include <string>

#include "platform/registry/damage_teller.h"

namespace host {

DamageLog::DamageLog(const platform::log::Logger& logger) {
    platform::registry::TellDamageBy(
        [&logger](const std::string& message) { logger.Warning(message); });
}

DamageLog::~DamageLog() {
    platform::registry::TellDamageBy({});
}

}  // namespace host
